#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include "qml_types.h"

namespace {

// Every screen document of the program's resources compiles against the real module and the Qt Quick
// modules installed here: a missing import, type or document shows at once, not when a person first opens
// the screen that names it.
TEST(ScreenDocuments, EveryDocumentCompilesWithTheRealTypes) {
    qml_types::RegisterQmlTypes();
    QQmlEngine engine;
    int documents = 0;
    QDirIterator found(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString document = found.next();
        if (document.startsWith(QLatin1String(":/qt-project.org"))) continue;
        // A singleton is compiled where a document uses it, and cannot be a component of its own.
        QFile text(document);
        if (text.open(QIODevice::ReadOnly) && text.readAll().contains("pragma Singleton")) continue;
        ++documents;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + document));
        EXPECT_TRUE(component.isReady())
            << document.toStdString() << ": " << component.errorString().toStdString();
    }
    EXPECT_GE(documents, 20) << "the screens were not found in the resources";
}

}  // namespace
