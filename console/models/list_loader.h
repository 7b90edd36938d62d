#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// Loads the rows of one model with a "list" request without blocking the window: the server may take
// long to answer (it serves one request at a time), so the request is posted (WrapTcpClient::PostQuery)
// and the rows come when its answer does. One load at a time: a load asked for meanwhile waits, the
// newest replacing any other that waits, and only the answer of the newest load is handed on, so the
// rows always end as the last request asked.
class ListLoader : public QObject {
    Q_OBJECT
  public:
    // `rowsKey` names the answer's array of rows.
    ListLoader(const QString& page, const QString& rowsKey, QObject* parent);

    void Load(const QJsonObject& data);
    bool IsBusy() const { return busy_; }

  signals:
    void busyChanged();
    // The rows of the newest load, or none after a failure (logged); emitted before busy ends.
    void loaded(const QJsonArray& rows);

  private:
    void Send(const QJsonObject& data);
    void Received(const QJsonObject& answer, const QString& error);
    void SetBusy(bool busy);

    const QString page_;
    const QString rowsKey_;
    bool busy_ = false;
    std::optional<QJsonObject> waiting_;
};
