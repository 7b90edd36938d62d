// The console's end-to-end tests take their screenshots with it, and find where to click on them.
//
//   console_screen_grab OUTPUT.png [WINDOW-ID [X Y WIDTH HEIGHT]]
//       saves a picture of an X display, or of one window of it, or of a part of that window from its top
//       left corner (run with QT_QPA_PLATFORM=xcb and DISPLAY set)
//   console_screen_grab --locate RRGGBB PICTURE.png
//       prints "X Y WIDTH HEIGHT", the smallest rectangle that holds every pixel of exactly that colour,
//       or nothing (and exits 1) when there is none
//   console_screen_grab --colour-at X Y PICTURE.png
//       prints the colour of that pixel as RRGGBB, or nothing (and exits 1) when the picture has no such
//       pixel

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

namespace {

int Locate(const QString& colourText, const QString& path) {
    const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QRgb colour = qRgb(0, 0, 0) | colourText.toUInt(nullptr, 16);
    QRect found;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == colour) found |= QRect(x, y, 1, 1);
    }
    if (found.isNull()) return 1;
    std::printf("%d %d %d %d\n", found.x(), found.y(), found.width(), found.height());
    return 0;
}

int ColourAt(int x, int y, const QString& path) {
    const QImage picture(path);
    if (!picture.valid(x, y)) return 1;
    std::printf("%06x\n", picture.pixel(x, y) & 0xffffffu);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--locate")
        return Locate(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && QByteArray(argv[1]) == "--colour-at")
        return ColourAt(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
                        QString::fromLocal8Bit(argv[4]));
    QGuiApplication application(argc, argv);
    if (argc != 2 && argc != 3 && argc != 7) {
        std::fprintf(stderr,
                     "usage: console_screen_grab OUTPUT.png [WINDOW-ID [X Y WIDTH HEIGHT]]\n"
                     "       console_screen_grab --locate RRGGBB PICTURE.png\n"
                     "       console_screen_grab --colour-at X Y PICTURE.png\n");
        return 2;
    }
    const WId window = argc > 2 ? WId(QByteArray(argv[2]).toULongLong()) : 0;
    // The whole window unless a part of it is asked for.
    int part[4] = {0, 0, -1, -1};
    for (int i = 0; argc == 7 && i < 4; ++i) part[i] = QByteArray(argv[3 + i]).toInt();
    const QPixmap picture =
        QGuiApplication::primaryScreen()->grabWindow(window, part[0], part[1], part[2], part[3]);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "console_screen_grab: no picture saved\n");
        return 1;
    }
    return 0;
}
