#pragma once

#include <QSignalSpy>
#include <QString>
#include <QTest>

// What the console's tests wait for: nothing of the console waits for the server, so a test waits for
// the answer to have come.

// Waits until a model or object has no request waiting for the server: a load has its rows.
template <typename Model>
bool WaitLoaded(const Model& model) {
    return QTest::qWaitFor([&] { return !model.busy(); }, 5000);
}

// What `object` told through `done` (a signal whose first argument is a text: an operation's outcome)
// once `operate` had run, at once (a refusal of the console's own) or when the answer came; kNoOutcome
// when it told nothing.
inline constexpr const char kNoOutcome[] = "<no outcome>";
template <typename Object, typename Signal, typename Operate>
QString Outcome(Object& object, Signal done, Operate operate) {
    QSignalSpy told(&object, done);
    operate();
    if (told.isEmpty() && !told.wait(5000)) return QString::fromLatin1(kNoOutcome);
    return told.takeFirst().at(0).toString();
}
