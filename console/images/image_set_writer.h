#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace console_images {

// What WriteImageSet puts into its folder, beside the window icon (named by WindowIcon()).
inline const QString kImageTreeFolder = QStringLiteral("tree");
inline const QString kResourceFileName = QStringLiteral("console_images.qrc");

// Writes into a folder: every screen image under "tree/" at its path, the resource file that compiles
// them in under those paths, and the window icon. A file that already holds the same bytes is
// left alone, so that a rebuilt generator that draws the same images rebuilds nothing after it. False,
// with the reason logged, when a file cannot be written.
bool WriteImageSet(const QString& folder);

// The image as PNG bytes.
QByteArray EncodePng(const QImage& image);

// Writes a file, creating its folders, unless it already holds these bytes.
bool WriteFileIfChanged(const QString& path, const QByteArray& content);

}  // namespace console_images
