#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <string>
#include <vector>

namespace {

// Every image name in the screen documents of the program's resources, with the document that names it.
struct named_image_t {
    QString document;
    QString image;
};

std::vector<named_image_t> NamedImages() {
    static const QRegularExpression name(QStringLiteral("\"((?:\\.\\./)*res/[^\"\\\\]*)"));
    std::vector<named_image_t> named;
    QDirIterator documents(QStringLiteral(":/"), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                           QDir::Files, QDirIterator::Subdirectories);
    while (documents.hasNext()) {
        const QString document = documents.next();
        if (document.startsWith(QLatin1String(":/qt-project.org"))) continue;
        QFile file(document);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = name.globalMatch(text); match.hasNext();)
            named.push_back({document, match.next().captured(1)});
    }
    return named;
}

// A screen names an image relative to its own document; every such name leads to a compiled-in image.
TEST(ScreenImages, EveryImageThatAScreenNamesIsCompiledIn) {
    const std::vector<named_image_t> named = NamedImages();
    ASSERT_GE(named.size(), 20u) << "the screens were not found in the resources";
    for (const named_image_t& entry : named) {
        const QUrl resolved = QUrl(QStringLiteral("qrc") + entry.document).resolved(QUrl(entry.image));
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + resolved.path()))
            << entry.image.toStdString() << " named in " << entry.document.toStdString() << " is "
            << resolved.toString().toStdString();
    }
}

}  // namespace
