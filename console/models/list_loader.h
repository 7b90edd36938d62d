#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

class PendingRequests;

// Loads the rows of one model with a "list" request without blocking the window: the server may take
// long to answer (it serves one request at a time), so the request is posted and the rows come when its
// answer does. One load at a time: a load asked for meanwhile waits, the newest replacing any other that
// waits, and only the answer of the newest load is handed on, so the rows always end as the last request
// asked. A load that fails says why, and the model shows that instead of an empty list.
class ListLoader : public QObject {
    Q_OBJECT
  public:
    // `rowsKey` names the answer's array of rows.
    ListLoader(const QString& page, const QString& rowsKey, QObject* parent);

    void Load(const QJsonObject& data);
    bool IsBusy() const;
    // Why the last load failed; empty after one that did not.
    QString LastError() const { return lastError_; }

  signals:
    void busyChanged();
    void lastErrorChanged();
    // The rows of the newest load, or none after a failure; emitted before busy ends.
    void loaded(const QJsonArray& rows);

  private:
    void Send(const QJsonObject& data);

    const QString page_;
    const QString rowsKey_;
    PendingRequests* requests_;
    std::optional<QJsonObject> waiting_;
    QString lastError_;
};
