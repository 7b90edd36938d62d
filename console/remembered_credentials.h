#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The content of the remembered-credentials file: nothing, or three lines, each ended by "\n": the
// login and the password, each as UTF-8 enciphered with SimpleCrypt and written in Base64, and the flag
// "1" or "0". Files written by earlier consoles read the same way.
namespace remembered_credentials {

struct credentials_t {
    QString login;
    QString pwd;
    bool flag = false;
};

// The file's content; empty when the login or the password is empty. Nothing when a text is too long
// to be enciphered.
std::optional<QByteArray> Encode(const credentials_t& credentials);

// What the content says. A line that does not decipher gives an empty text; the flag is set when its
// line is a non-zero number (line ends, "\r\n" too, and spaces around it do not count).
credentials_t Decode(const QByteArray& content);

// {"login": ..., "pwd": ..., "flag": ...} as indented JSON text, for the login screen.
QString ToJson(const credentials_t& credentials);

}  // namespace remembered_credentials
