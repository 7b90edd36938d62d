/*
 * Keeps two hashes in step, session id to user id and user id to session id, so a user's later
 * logins reuse the open session and closing removes both entries.
 */
#include "session_table.h"

#include <QUuid>

QString SessionTable::Open(qint64 userId) {
    const auto existing = sessions_.constFind(userId);
    if (existing != sessions_.constEnd()) return existing.value();
    // 122 random bits from the system's generator, written without braces.
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    users_.insert(session, userId);
    sessions_.insert(userId, session);
    return session;
}

qint64 SessionTable::UserOf(const QString& sessionId) const {
    return users_.value(sessionId, -1);
}

bool SessionTable::IsOpen(qint64 userId) const {
    return sessions_.contains(userId);
}

void SessionTable::Close(const QString& sessionId) {
    const auto found = users_.find(sessionId);
    if (found == users_.end()) return;
    // The user id is read through the iterator, so the reverse entry must be removed before that
    // iterator is erased.
    sessions_.remove(found.value());
    users_.erase(found);
}
