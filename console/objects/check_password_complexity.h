#pragma once

#include <QObject>
#include <QString>

// Decides, before an account's password is sent to the server, whether it is acceptable: the server
// stores any password it is given. Characters are Unicode code points, so that a character outside the
// Basic Multilingual Plane (an emoji) counts once and as what it is, not as two surrogate halves.
class CheckPasswordComplexity : public QObject {
    Q_OBJECT
  public:
    explicit CheckPasswordComplexity(QObject* parent = nullptr);

    // At least 8 characters, none more than twice, no 3-character piece of the login in it, and at least
    // one upper-case letter, lower-case letter, decimal digit and special character. A login with a
    // control character or white space in it admits no password.
    Q_INVOKABLE bool checkComplexPassword(const QString& login, const QString& password) const;
    // Not empty, and no control character or white space.
    Q_INVOKABLE bool checkSimplePassword(const QString& password) const;
};
