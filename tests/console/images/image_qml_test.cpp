#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <memory>

#include "image_table.h"

namespace {

// Where screen documents stand in the resource tree, and how they reach "res/" from there.
struct document_place_t {
    const char* url;
    const char* toRoot;
};

const document_place_t kPlaces[] = {
    {"qrc:/Probe.qml", ""},
    {"qrc:/forms/filters/Probe.qml", "../../"},
};

}  // namespace

// A screen names an image relative to its own document, and a name with "@2x" shows at half its pixels.
TEST(ConsoleImagesInQml, DocumentsFindEveryImageAtItsSideInLogicalPixels) {
    QQmlEngine engine;
    for (const document_place_t& place : kPlaces) {
        for (const console_images::image_entry_t& entry : console_images::ScreenImages()) {
            const QString name = QString::fromUtf8(place.toRoot) + entry.path;
            SCOPED_TRACE(QStringLiteral("%1 from %2").arg(name, place.url).toStdString());
            QQmlComponent component(&engine);
            component.setData(
                QStringLiteral("import QtQuick 2.15\nImage { source: \"%1\" }").arg(name).toUtf8(),
                QUrl(QString::fromUtf8(place.url)));
            const std::unique_ptr<QObject> image(component.create());
            ASSERT_TRUE(image) << component.errorString().toStdString();
            EXPECT_EQ(image->property("status").toInt(), 1) << "not Image.Ready";
            EXPECT_EQ(image->property("implicitWidth").toInt(), entry.size);
            EXPECT_EQ(image->property("implicitHeight").toInt(), entry.size);
        }
    }
}
