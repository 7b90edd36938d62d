#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <type_traits>
#include <utility>

#include "double_journal.h"

// A double's link to the journal: it announces the double as a live instance of its type, records its
// calls and returns their scripted answers, and emits a property's notify signal when a test scripts
// that property anew (notify signals without arguments only).
class DoubleRecorder {
  public:
    DoubleRecorder(QObject* self, const char* type);
    ~DoubleRecorder();
    DoubleRecorder(const DoubleRecorder&) = delete;
    DoubleRecorder& operator=(const DoubleRecorder&) = delete;

    template <typename T = void>
    T Call(const char* method, const QVariantList& args = {}) const {
        const QVariant answer = DoubleJournal::GetInstance()->Call(Key(method), args);
        if constexpr (!std::is_void_v<T>) return Convert<T>(answer);
    }

    template <typename T>
    T Read(const char* property, const QVariantList& args = {}) const {
        return Convert<T>(DoubleJournal::GetInstance()->Read(Key(property), args));
    }

    // Runs `answer` once control is back in the event loop, as the real types' answers of the server come.
    void Later(std::function<void()> answer) const {
        QMetaObject::invokeMethod(self_, std::move(answer), Qt::QueuedConnection);
    }

  private:
    template <typename T>
    static T Convert(const QVariant& answer) {
        if constexpr (std::is_same_v<T, QVariant>)
            return answer;
        else
            return answer.isValid() ? qvariant_cast<T>(answer) : T{};
    }

    QString Key(const char* member) const { return type_ + '.' + QLatin1String(member); }
    void EmitNotify(const QString& key) const;

    QObject* self_;
    QString type_;
};
