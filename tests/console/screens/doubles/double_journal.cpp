/*
 * Keeps one process-wide record of the doubles' calls, the tests' scripted answers and the live
 * doubles. Call both logs and answers, while Read only answers. Scripted answers that are
 * functions run in the engine set by UseEngine. answer() also emits answered, so recorders can
 * refresh properties bound in QML.
 */
#include "double_journal.h"

#include <QDebug>
#include <QJSEngine>
#include <algorithm>

DoubleJournal* DoubleJournal::GetInstance() {
    // Created on first use and never deleted, so it remains valid for doubles destroyed late in
    // the process.
    static DoubleJournal* const instance = new DoubleJournal;
    return instance;
}

void DoubleJournal::UseEngine(QJSEngine* engine) {
    engine_ = engine;
}

QVariant DoubleJournal::Call(const QString& key, const QVariantList& args) {
    calls_.push_back({key, args});
    return Answer(key, args);
}

QVariant DoubleJournal::Read(const QString& key, const QVariantList& args) {
    return Answer(key, args);
}

// Unscripted keys give an invalid QVariant, which the recorder turns into T{}. A function answer
// receives one argument, the call's arguments as an array: for checkName("a") it is called with
// ["a"]. Without an engine, or if the function throws, the result is also invalid and a warning is
// logged.
QVariant DoubleJournal::Answer(const QString& key, const QVariantList& args) {
    const auto found = answers_.constFind(key);
    if (found == answers_.constEnd()) return QVariant();
    QJSValue answer = found.value();
    if (!answer.isCallable()) return answer.toVariant();
    if (!engine_) {
        qWarning().noquote() << "Doubles: no engine to run the answer of" << key;
        return QVariant();
    }
    const QJSValue result = answer.call({engine_->toScriptValue(args)});
    if (result.isError()) {
        qWarning().noquote() << "Doubles: the answer of" << key << "failed:" << result.toString();
        return QVariant();
    }
    return result.toVariant();
}

void DoubleJournal::Add(QObject* instance, const QString& type) {
    instances_.emplace_back(instance, type);
}

// Removes every entry for that object, not just the first.
void DoubleJournal::Remove(QObject* instance) {
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                    [instance](const auto& entry) { return entry.first == instance; }),
                     instances_.end());
}

// The instances are kept, because the doubles themselves are still alive across tests.
void DoubleJournal::reset() {
    calls_.clear();
    answers_.clear();
}

// Scripting a key again replaces the earlier answer; the signal fires even when the value is
// unchanged.
void DoubleJournal::answer(const QString& key, const QJSValue& value) {
    answers_.insert(key, value);
    emit answered(key);
}

QVariantList DoubleJournal::calls(const QString& key) const {
    QVariantList found;
    for (const call_t& call : calls_)
        if (call.key == key) found.append(QVariant(call.args));
    return found;
}

int DoubleJournal::count(const QString& key) const {
    return int(
        std::count_if(calls_.begin(), calls_.end(), [&key](const call_t& call) { return call.key == key; }));
}

QStringList DoubleJournal::journal() const {
    QStringList keys;
    for (const call_t& call : calls_) keys.append(call.key);
    return keys;
}

void DoubleJournal::clearCalls() {
    calls_.clear();
}

QVariantList DoubleJournal::instances(const QString& type) const {
    QVariantList found;
    // A QPointer becomes null once its object is destroyed, so entries for dead doubles are
    // skipped here rather than removed.
    for (const auto& [instance, name] : instances_)
        if (instance && name == type) found.append(QVariant::fromValue<QObject*>(instance.data()));
    return found;
}
