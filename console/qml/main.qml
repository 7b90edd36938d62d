import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import com.re.revivar 1.0

// The first screen: the product's name and a plain login, until the login screen takes its place. It
// says in the log when its first frame, and then a newly logged-in user, is on the screen, for the tests
// that take its picture.
ApplicationWindow {
    id: window

    property bool announceUser: true

    function logIn() {
        var error = loginVerify.verifyLoginPwd(user.text, password.text)
        errorText.text = error
        if (error === "") {
            password.text = ""
            announceUser = true
        }
    }

    objectName: "main.window"
    visible: true
    width: 1024
    height: 768
    title: "Norvel Wardline"
    onFrameSwapped: {
        if (announceUser) {
            announceUser = false
            console.log("Shown: " + userLine.text)
        }
    }

    LoginVerifyObject {
        id: loginVerify
    }

    UserInfo {
        id: userInfo
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Text {
            objectName: "main.title"
            Layout.alignment: Qt.AlignHCenter
            text: window.title
            font.pixelSize: 32
        }

        TextField {
            id: user

            objectName: "login.user"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 320
            placeholderText: "Имя пользователя"
            focus: true
            onAccepted: password.forceActiveFocus()
        }

        TextField {
            id: password

            objectName: "login.password"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 320
            placeholderText: "Пароль"
            echoMode: TextInput.Password
            onAccepted: window.logIn()
        }

        Button {
            objectName: "login.enter"
            Layout.alignment: Qt.AlignHCenter
            text: "Войти"
            onClicked: window.logIn()
        }

        Text {
            id: errorText

            objectName: "login.error"
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            color: "#c62828"
        }

        Text {
            id: userLine

            objectName: "main.user"
            Layout.alignment: Qt.AlignHCenter
            // Re-read whenever the client tells of a changed user.
            text: {
                userInfo.name
                return userInfo.userNameAndOpportunities()
            }
            font.pixelSize: 18
        }
    }
}
