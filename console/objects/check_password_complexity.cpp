/*
 * Judges a password by its Unicode code points: each check turns the string into UCS-4 once and
 * walks that vector. The complex check rejects on length, repeats and the login's own characters
 * first, and only then searches for login pieces and tests the character classes.
 */
#include "check_password_complexity.h"

#include <QChar>
#include <QMap>
#include <QVector>

namespace {

constexpr int kMinLength = 8;
constexpr int kMaxRepeats = 2;
constexpr int kLoginPiece = 3;

// Unicode category Cc: C0 and C1 controls and DEL. Letters of any script are never controls.
bool IsControl(uint c) {
    return QChar::category(c) == QChar::Other_Control;
}

bool IsControlOrSpace(uint c) {
    return IsControl(c) || QChar::isSpace(c);
}

bool IsSpecial(uint c) {
    return !QChar::isLetterOrNumber(c) && QChar::isPrint(c);
}

bool RepeatsTooOften(const QVector<uint>& password) {
    QMap<uint, int> counts;
    for (uint c : password) {
        // Counts occurrences anywhere in the password, not runs: "aXaYa" fails at its third 'a'
        // although no two are adjacent.
        if (++counts[c] > kMaxRepeats) return true;
    }
    return false;
}

bool ContainsLoginPiece(const QVector<uint>& login, const QString& password) {
    for (int i = 0; i + kLoginPiece <= login.size(); ++i) {
        // Login "admin" gives the pieces "adm", "dmi" and "min". A login under three code points
        // gives none, so this step passes any password. The search is case-sensitive, so "ADM"
        // does not match "adm".
        const QString piece = QString::fromUcs4(login.constData() + i, kLoginPiece);
        if (password.contains(piece, Qt::CaseSensitive)) return true;
    }
    return false;
}

bool HasEveryClass(const QVector<uint>& password) {
    bool upper = false, lower = false, digit = false, letter = false, special = false;
    for (uint c : password) {
        upper = upper || QChar::isUpper(c);
        lower = lower || QChar::isLower(c);
        digit = digit || QChar::isDigit(c);
        letter = letter || QChar::isLetter(c);
        special = special || IsSpecial(c);
    }
    return upper && lower && digit && letter && special;
}

}  // namespace

CheckPasswordComplexity::CheckPasswordComplexity(QObject* parent) : QObject(parent) {}

bool CheckPasswordComplexity::checkComplexPassword(const QString& login, const QString& password) const {
    const QVector<uint> passwordChars = password.toUcs4();
    const QVector<uint> loginChars = login.toUcs4();
    // Measured in code points, so eight emoji are long enough.
    if (passwordChars.size() < kMinLength) return false;
    if (RepeatsTooOften(passwordChars)) return false;
    for (uint c : loginChars) {
        if (IsControlOrSpace(c)) return false;
    }
    if (ContainsLoginPiece(loginChars, password)) return false;
    return HasEveryClass(passwordChars);
}

bool CheckPasswordComplexity::checkSimplePassword(const QString& password) const {
    if (password.isEmpty()) return false;
    for (uint c : password.toUcs4()) {
        if (IsControlOrSpace(c)) return false;
    }
    return true;
}
