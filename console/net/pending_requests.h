#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "server_call.h"

// The requests that one model or object of the screens has posted and not yet had answered. The object is
// busy while there are any, and its screens show so; the answers come to it in the order it posted the
// requests, and none comes once it is gone.
class PendingRequests : public QObject {
    Q_OBJECT
  public:
    // `owner` holds this object and is the one the answers are for.
    explicit PendingRequests(QObject* owner);

    // server_call::Post for the owner; busy until `done` has run.
    void Post(const QString& operation, const QString& page, const QString& action, const QJsonObject& data,
              server_call::answer_done_t done);
    bool Busy() const { return count_ > 0; }

  signals:
    // Busy() changed; announced after the answer's own work, so that a next request posted from it keeps
    // the owner busy throughout.
    void busyChanged();

  private:
    int count_ = 0;
};
