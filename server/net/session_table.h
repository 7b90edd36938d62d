#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// The sessions of the logged-in users: at most one per user, made by the user's first login, shared
// by the user's later logins and ended by a logout. A session knows only its user's id; the user's
// record is read again for every request. Main thread only.
class SessionTable {
  public:
    // The user's session, opened now when there is none.
    QString Open(qint64 userId);
    // The user id of a session, or -1.
    qint64 UserOf(const QString& sessionId) const;
    // Whether the user has a session now.
    bool IsOpen(qint64 userId) const;
    // Ends a session; nothing when it does not exist.
    void Close(const QString& sessionId);

  private:
    QHash<QString, qint64> users_;     // session id -> user id
    QHash<qint64, QString> sessions_;  // user id -> session id
};
