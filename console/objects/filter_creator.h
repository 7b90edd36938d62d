#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>

class QJsonObject;

// Turns connections picked on a screen (from the traffic journal or the active connections) into one user
// filter that blocks or allows them: each address and protocol-and-ports value becomes a reference-book
// item of its own, then one rule names them all, and the rules are applied.
//
// An empty list of a rule means "any": a filter that lost an address on the way would block or allow far
// more than the user picked. So every input is read and checked before anything is sent, and a filter is
// made whole or not at all: an unreadable input, an empty list of connections or a failed registration
// makes no rule, and the reason is the operation's result (and lastError).
class FilterCreator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit FilterCreator(QObject* parent = nullptr);

    // json: {"name", "conn": [{"prt", "src", "dst"}, ...], "blocked", "fwmode"}; with `app` the rule's name
    // is marked as made for an application. Empty when the filter was made and applied; else why not.
    Q_INVOKABLE QString createBlockedFilter(const QString& json, bool app = false);

    QString lastError() const { return lastError_; }

  signals:
    void lastErrorChanged();

  private:
    QString Create(const QJsonObject& input, bool app);
    // Registers `value` as a new item of `itemtype`; its id, or -1 with `error` set.
    static int RegisterValue(const QString& value, int itemtype, QString& error);
    QString Finish(const QString& error);

    QString lastError_;
};
