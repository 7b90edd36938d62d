#include "image_set_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "image_rendering.h"
#include "image_table.h"

namespace console_images {

namespace {

// Each image under its own path as its alias, so that a screen's relative name finds it however the
// tree is laid out on disk; rcc takes names with blanks as they stand.
QByteArray ResourceFileText() {
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeDTD(QStringLiteral("<!DOCTYPE RCC>"));
    xml.writeStartElement(QStringLiteral("RCC"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("qresource"));
    xml.writeAttribute(QStringLiteral("prefix"), QStringLiteral("/"));
    for (const image_entry_t& entry : ScreenImages()) {
        xml.writeStartElement(QStringLiteral("file"));
        xml.writeAttribute(QStringLiteral("alias"), entry.path);
        xml.writeCharacters(kImageTreeFolder + QLatin1Char('/') + entry.path);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

}  // namespace

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool WriteFileIfChanged(const QString& path, const QByteArray& content) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCritical("Cannot create the folder of %s", qPrintable(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qCritical("Cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool WriteImageSet(const QString& folder) {
    const QDir root(folder);
    for (const image_entry_t& entry : ScreenImages()) {
        const QString path = root.filePath(kImageTreeFolder + QLatin1Char('/') + entry.path);
        if (!WriteFileIfChanged(path, EncodePng(Render(entry)))) return false;
    }
    // The resource file last, so that it never names an image that is not there yet.
    return WriteFileIfChanged(root.filePath(WindowIcon().path), EncodePng(Render(WindowIcon()))) &&
           WriteFileIfChanged(root.filePath(kResourceFileName), ResourceFileText());
}

}  // namespace console_images
