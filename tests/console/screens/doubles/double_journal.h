#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

class QJSEngine;

// What the screens' test doubles were asked, and what they answer: the doubles record every call here
// and take their answers from here; the screen tests script the answers and read the calls through the
// QML singleton "Doubles" (module "ScreenTest" 1.0).
//
// A key names a method or a property of a double as "Type.member" with the type's name in the module
// ("SettingsInfo.getNetMode"). An answer is a value, or a function that gets the call's arguments as
// an array and returns the value. Unscripted calls answer the neutral value of their return type.
class DoubleJournal : public QObject {
    Q_OBJECT
  public:
    static DoubleJournal* GetInstance();

    // The engine that runs the answers' functions; set when a screen test's engine first asks for
    // the singleton.
    void UseEngine(QJSEngine* engine);

    // For the doubles. Call records the call and returns its answer (invalid when none is scripted);
    // Read returns a property's answer without recording it.
    QVariant Call(const QString& key, const QVariantList& args);
    QVariant Read(const QString& key, const QVariantList& args = {});
    void Add(QObject* instance, const QString& type);
    void Remove(QObject* instance);

    // For the tests. reset() forgets the calls and the answers (ScreenTestCase does it before every
    // test function).
    Q_INVOKABLE void reset();
    Q_INVOKABLE void answer(const QString& key, const QJSValue& value);
    // The arguments of each call of `key`, oldest first.
    Q_INVOKABLE QVariantList calls(const QString& key) const;
    Q_INVOKABLE int count(const QString& key) const;
    // Every call as "Type.method", oldest first.
    Q_INVOKABLE QStringList journal() const;
    // Forgets the calls only: for a test that looks at what one action sends.
    Q_INVOKABLE void clearCalls();
    // The live doubles of a type, oldest first: a test emits their signals (instances("UserInfo")[0]
    // .sessionLost()).
    Q_INVOKABLE QVariantList instances(const QString& type) const;

  signals:
    // A test scripted the answer of `key`: a double emits the notify signal of that property.
    void answered(const QString& key);

  private:
    struct call_t {
        QString key;
        QVariantList args;
    };

    DoubleJournal() = default;
    QVariant Answer(const QString& key, const QVariantList& args);

    std::vector<call_t> calls_;
    QHash<QString, QJSValue> answers_;
    std::vector<std::pair<QPointer<QObject>, QString>> instances_;
    QJSEngine* engine_ = nullptr;
};
