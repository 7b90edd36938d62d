#include <QGuiApplication>
#include <QString>
#include <cstdio>

#include "contact_sheet.h"
#include "image_set_writer.h"

namespace {

const char kUsage[] = "usage: console_image_generator FOLDER\n";

}  // namespace

// Draws the console's images into a folder at build time: the screen images with their resource file,
// the window icon, and a contact sheet of the whole set.
int main(int argc, char** argv) {
    if (argc != 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    // A build has no display, and the contact sheet needs only fonts: the minimal platform gives them
    // without a screen (and, unlike the offscreen one, frees all it takes, which the sanitized build checks).
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool written =
        console_images::WriteImageSet(folder) &&
        console_images::WriteFileIfChanged(folder + QStringLiteral("/images-contact-sheet.png"),
                                           console_images::EncodePng(console_images::ContactSheet()));
    return written ? 0 : 1;
}
