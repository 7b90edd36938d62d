#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <utility>

class PendingRequests;
struct server_answer_t;

// Turns connections picked on a screen (from the traffic journal or the active connections) into one user
// filter that blocks or allows them: each address and protocol-and-ports value is a reference-book item,
// then one rule names them all, and the rules are applied.
//
// An empty list of a rule means "any": a filter that lost an address on the way would block or allow far
// more than the user picked. So every input is read and checked before anything is sent, and a filter is
// made whole or not at all: an unreadable input, an empty list of connections or a failed step makes no
// rule, and the items this call registered are removed again. A value that the books already hold as an
// item of its own (a book named after it, holding just it) is named again, not registered anew.
//
// Nothing waits for the server: createBlockedFilterDone tells each call's outcome, in the order of the
// calls, and `busy` holds meanwhile. Calls made while one runs wait their turn.
class FilterCreator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit FilterCreator(QObject* parent = nullptr);
    ~FilterCreator() override;

    // json: {"name", "conn": [{"prt", "src", "dst"}, ...], "blocked", "fwmode"}; with `app` the rule's name
    // is marked as made for an application.
    Q_INVOKABLE void createBlockedFilter(const QString& json, bool app = false);

    QString lastError() const { return lastError_; }
    bool busy() const;

  signals:
    void lastErrorChanged();
    void busyChanged();
    // Empty when the filter was made and applied; else why not.
    void createBlockedFilterDone(const QString& error);

  private:
    // One filter being made: what was read from the input, and what the steps found and registered.
    struct creation_t;

    // The filter that `json` asks for, checked whole; nothing, and `error` set, when it cannot be made.
    static std::unique_ptr<creation_t> Read(const QString& json, bool app, QString& error);
    void StartNext();
    // The steps, each posted once the one before was answered.
    void ListBooks();
    void Register();
    void ListRules();
    void AddRule(const QJsonArray& rules);
    // Removes what this call registered, then reports `error`.
    void Undo(const QString& error);
    void Finish(const QString& error);

    PendingRequests* requests_;
    std::deque<std::pair<QString, bool>> waiting_;
    std::unique_ptr<creation_t> creation_;
    QString lastError_;
};
