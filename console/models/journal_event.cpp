#include "journal_event.h"

namespace {

const QString kAppMark = QStringLiteral("[:app]");

}  // namespace

JournalEvent JournalEvent::FromJson(const QJsonObject& group) {
    JournalEvent event;
    event.date = group.value("date").toString();
    event.src = group.value("src").toString();
    event.dst = group.value("dst").toString();
    event.rid = group.value("rid").toInt();
    event.rname = group.value("rname").toString();
    // A name that is nothing but the mark keeps it: cut, it would show as no name at all.
    const int mark = event.rname.indexOf(kAppMark);
    if (mark > 0) event.rname.truncate(mark);
    event.count = group.value("count").toInt();
    event.action = group.value("action").toString();
    event.protocol = group.value("protocol").toInt();
    return event;
}
