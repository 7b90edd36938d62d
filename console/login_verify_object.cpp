/*
 * Serves the login screen. verifyLoginPwd sends the login to the server through the shared TCP
 * client and logs the outcome. cacheData encodes the credentials and writes them to the file that
 * CredentialsFile::InHome names, and getCahchedData reads that file back as JSON text.
 */
#include "login_verify_object.h"

#include "console_log.h"
#include "credentials_file.h"
#include "remembered_credentials.h"
#include "server_call.h"
#include "wrap_tcp_client.h"

LoginVerifyObject::LoginVerifyObject(QObject* parent) : QObject(parent) {}

QString LoginVerifyObject::verifyLoginPwd(const QString& login, const QString& pwd) {
    // The client is fetched for a fixed local address and port, and it may be null when it cannot
    // be had.
    const std::shared_ptr<WrapTcpClient> client =
        WrapTcpClient::GetInstance(QStringLiteral("127.0.0.1"), 65000);
    if (!client) {
        qCWarning(lcConsoleLogin) << server_call::kNoClientLog;
        return QString::fromLatin1(server_call::kNoClient);
    }
    const QString result = client->Login(login, pwd);
    // An empty result from Login means success; any other text is the refusal, which is passed on
    // unchanged.
    if (result.isEmpty())
        qCDebug(lcConsoleLogin).noquote() << "Login success: " + login;
    else
        qCDebug(lcConsoleLogin).noquote() << "Login refused: " + login + ": " + result;
    return result;
}

bool LoginVerifyObject::cacheData(const QString& login, const QString& pwd, bool saveFlag) {
    const std::optional<QByteArray> content = remembered_credentials::Encode({login, pwd, saveFlag});
    // When encoding fails, the earlier file is left as it was and the screen is told nothing was
    // written.
    if (!content) {
        qCWarning(lcConsoleLogin) << "Credentials not enciphered";
        return false;
    }
    return CredentialsFile::InHome().Write(*content);
}

QString LoginVerifyObject::getCahchedData() {
    const std::optional<QByteArray> content = CredentialsFile::InHome().Read();
    // A missing or unreadable file gives an empty text, which the screen takes as nothing
    // remembered.
    if (!content) return QString();
    return remembered_credentials::ToJson(remembered_credentials::Decode(*content));
}
