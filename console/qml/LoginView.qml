import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import com.re.revivar 1.0

// The login screen. A refused login keeps the screen, frames both inputs red and shows the refusal: in a
// message box after "Войти", in the status line after Enter or Return (which the inputs pass on to the
// screen). The remembered credentials fill the form.
Rectangle {
    id: loginView

    // A message for the status line at start (the session was lost), or empty.
    property string notice: ""
    // Whether the last login was refused: both inputs are framed red.
    property bool refused: false

    signal login()

    function logIn(byKey) {
        var error = loginVerify.verifyLoginPwd(userInput.text, passwordInput.text)
        if (error !== "") {
            refused = true
            if (byKey) {
                showStatus("res/alert.png", error)
            } else {
                errorDialog.text = error
                errorDialog.open()
            }
            return
        }
        refused = false
        statusImage.source = "res/allow.png"
        statusText.text = "Login success!"
        if (byKey)
            statusLine.visible = true
        if (remember.checked)
            loginVerify.cacheData(userInput.text, passwordInput.text, true)
        else
            loginVerify.cacheData("", "", false)
        login()
    }

    function showStatus(image, text) {
        statusImage.source = image
        statusText.text = text
        statusLine.visible = true
    }

    function fillRemembered() {
        var cached = loginVerify.getCahchedData()
        if (cached === "")
            return
        var remembered
        try {
            remembered = JSON.parse(cached)
        } catch (error) {
            return
        }
        if (remembered === null || typeof remembered !== "object" || Object.keys(remembered).length === 0)
            return
        userInput.text = remembered.login || ""
        passwordInput.text = remembered.pwd || ""
        remember.checked = remembered.flag === true
    }

    objectName: "login"
    color: Theme.slate
    focus: true
    Keys.onReturnPressed: logIn(true)
    Keys.onEnterPressed: logIn(true)
    Component.onCompleted: {
        fillRemembered()
        if (notice !== "")
            showStatus("res/alert.png", notice)
        userInput.forceActiveFocus()
    }

    LoginVerifyObject {
        id: loginVerify
    }

    WindowButtons {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.margin
    }

    Column {
        anchors.centerIn: parent
        width: 280
        spacing: Theme.spacing

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacing

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.modeImageSize
                height: Theme.modeImageSize
                source: "res/icons/WDL Logo@2x.png"
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Norvel"
                color: Theme.slateText
                font.pixelSize: 24
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Wardline"
                color: Theme.slateText
                font.pixelSize: 25
                font.bold: true
            }
        }

        Item {
            width: 1
            height: 2 * Theme.margin
        }

        Text {
            text: "Имя пользователя:"
            color: Theme.slateText
            font.pixelSize: Theme.fontSize
        }

        TextField {
            id: userInput

            objectName: "login.user"
            width: parent.width
            height: Theme.inputHeight
            font.pixelSize: Theme.fontSize
            style: loginInputStyle
            KeyNavigation.tab: passwordInput
        }

        Text {
            text: "Пароль:"
            color: Theme.slateText
            font.pixelSize: Theme.fontSize
        }

        TextField {
            id: passwordInput

            objectName: "login.password"
            width: parent.width
            height: Theme.inputHeight
            font.pixelSize: Theme.fontSize
            echoMode: TextInput.Password
            style: loginInputStyle
            KeyNavigation.tab: enter
        }

        CheckBox {
            id: remember

            objectName: "login.remember"
            checked: true
            activeFocusOnTab: false
            style: CheckBoxStyle {
                spacing: Theme.spacing
                indicator: Image {
                    width: Theme.linkImageSize
                    height: Theme.linkImageSize
                    source: control.checked ? "res/check_button_on.png" : "res/check_button_off.png"
                }
                label: Text {
                    text: "Запомнить меня"
                    color: Theme.slateText
                    font.pixelSize: Theme.fontSize
                }
            }
        }

        Button {
            id: enter

            objectName: "login.enter"
            width: parent.width
            height: Theme.buttonHeight
            text: "Войти"
            KeyNavigation.tab: userInput
            style: ButtonStyle {
                background: Rectangle {
                    color: control.pressed ? Qt.darker(Theme.dialogButton, 1.15) : Theme.dialogButton
                    radius: 2

                    FocusRing {
                        shown: control.activeFocus
                        colour: Theme.barText
                        inset: 3
                    }
                }
                label: Text {
                    text: control.text
                    color: Theme.barText
                    font.pixelSize: Theme.fontSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            onClicked: loginView.logIn(false)
        }

        // The status line keeps its place, so that the form does not move when it shows.
        Item {
            width: parent.width
            height: 2 * Theme.inputHeight

            Row {
                id: statusLine

                objectName: "login.status"
                anchors.top: parent.top
                anchors.topMargin: Theme.spacing
                width: parent.width
                spacing: Theme.spacing
                visible: false

                Image {
                    id: statusImage

                    objectName: "login.statusImage"
                    width: Theme.linkImageSize
                    height: Theme.linkImageSize
                    source: "res/alert.png"
                }

                Text {
                    id: statusText

                    objectName: "login.statusText"
                    width: parent.width - statusImage.width - parent.spacing
                    anchors.verticalCenter: statusImage.verticalCenter
                    color: Theme.slateText
                    font.pixelSize: Theme.fontSize
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    Text {
        objectName: "login.version"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.margin
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Версия программного обеспечения " + Qt.application.version
        color: Theme.slateTextDisabled
        font.pixelSize: Theme.smallSize
    }

    Component {
        id: loginInputStyle

        TextFieldStyle {
            textColor: Theme.darkText
            passwordCharacter: "*"
            background: InputFrame {
                idle: Theme.inputFrame
                focused: control.activeFocus
                refused: loginView.refused
            }
        }
    }

    MessageBox {
        id: errorDialog

        objectName: "login.errorDialog"
        critical: true
        title: "Norvel Wardline"
    }
}
