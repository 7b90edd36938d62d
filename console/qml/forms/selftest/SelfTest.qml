import QtQuick 2.15
import QtQuick.Controls 1.4
import com.re.revivar 1.0
import "../.."

// The state of the firewall's last self-test, and a button that asks for a new one. The engine runs an
// asked-for test a few seconds after the request: the page shows the state once it has been read (the
// server may take half a minute to tell it) and again once the test has run, and says meanwhile that it
// waits; a failed request shows the server's reason. The state is first read when the page is first shown.
Item {
    id: selfTestView

    // What the last reading of the state gave: {"success", "time", "integrity", "ravlo"}.
    readonly property var info: parse(selfTestPage.info)
    property bool read: false

    function parse(text) {
        try {
            return JSON.parse(text)
        } catch (unreadable) {
            return {}
        }
    }

    function readOnce() {
        if (read || !visible)
            return
        read = true
        selfTestPage.getSelftestInfo()
    }

    onVisibleChanged: readOnce()
    Component.onCompleted: readOnce()

    SelfTestPage {
        id: selfTestPage
    }

    JournalHead {
        id: head

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: "Журнал самотестирования"
        spacing: Theme.margin

        ActionLink {
            objectName: "selfTest.run"
            anchors.verticalCenter: parent.verticalCenter
            image: "../../res/icons/general-start@4x.png"
            caption: "Запустить самотестирование"
            enabled: !selfTestPage.running
            onClicked: selfTestPage.runSelfTest()
        }

        BusyIndicator {
            objectName: "selfTest.busy"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSize
            height: Theme.iconSize
            running: selfTestPage.busy
            visible: running
        }

        Text {
            objectName: "selfTest.waiting"
            anchors.verticalCenter: parent.verticalCenter
            visible: selfTestPage.running
            text: "Самотестирование выполняется..."
            color: Theme.text
            font.pixelSize: Theme.fontSize
        }
    }

    Text {
        id: failure

        objectName: "selfTest.error"
        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        visible: selfTestPage.lastError !== ""
        text: selfTestPage.lastError
        color: Theme.inputFrameError
        font.pixelSize: Theme.fontSize
        wrapMode: Text.Wrap
    }

    Column {
        anchors.top: failure.visible ? failure.bottom : head.bottom
        anchors.left: parent.left
        anchors.margins: Theme.margin
        spacing: Theme.margin

        Repeater {
            model: [
                { name: "time", label: "Время проведения тестирования:",
                  value: selfTestView.info.time ? selfTestView.info.time : "Не проводилось" },
                { name: "database", label: "Подключение к БД:",
                  value: selfTestView.info.success === true ? "Завершено успешно" : "Завершено с ошибкой" },
                { name: "blocking", label: "Блокировка доступа пользователей:", value: "Отсутствует" },
                { name: "integrity", label: "Целостность журнала аудита:",
                  value: selfTestView.info.integrity === true ? "Не нарушена" : "Нарушена" },
                { name: "ravlo", label: "Интеграция с RAVLO",
                  value: selfTestView.info.ravlo === true ? "Включена" : "Отключена" }
            ]

            Row {
                spacing: Theme.margin

                Text {
                    width: Theme.selfTestLabelWidth
                    text: modelData.label
                    color: Theme.darkText
                    font.pixelSize: Theme.fontSize
                }

                Text {
                    objectName: "selfTest." + modelData.name
                    text: modelData.value
                    color: Theme.text
                    font.pixelSize: Theme.fontSize
                }
            }
        }
    }
}
