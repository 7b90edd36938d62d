/*
 * Ties one double to the journal for the double's lifetime: it is registered on construction and
 * removed on destruction. When a test scripts a key it refreshes QML bindings by invoking the
 * matching property's notify signal.
 */
#include "double_recorder.h"

#include <QMetaMethod>
#include <QMetaProperty>

DoubleRecorder::DoubleRecorder(QObject* self, const char* type) : self_(self), type_(QLatin1String(type)) {
    DoubleJournal* journal = DoubleJournal::GetInstance();
    journal->Add(self, type_);
    // `self` is the connection's context, so the lambda is disconnected when the double is
    // destroyed.
    QObject::connect(journal, &DoubleJournal::answered, self,
                     [this](const QString& key) { EmitNotify(key); });
}

DoubleRecorder::~DoubleRecorder() {
    DoubleJournal::GetInstance()->Remove(self_);
}

void DoubleRecorder::EmitNotify(const QString& key) const {
    // The dot is part of the prefix: with type "UserInfo", "UserInfoX.name" is ignored, while
    // "UserInfo.name" looks up the property "name".
    if (!key.startsWith(type_ + '.')) return;
    const QMetaObject* meta = self_->metaObject();
    const int index = meta->indexOfProperty(key.mid(type_.size() + 1).toLatin1().constData());
    if (index < 0) return;
    const QMetaMethod notify = meta->property(index).notifySignal();
    // Keys naming methods, and properties without a notify signal, are ignored.
    if (notify.isValid() && notify.parameterCount() == 0) notify.invoke(self_, Qt::DirectConnection);
}
