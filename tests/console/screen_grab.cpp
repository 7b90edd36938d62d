// Saves a picture of an X display, or of one window of it, as a PNG file: the console's end-to-end tests
// take their screenshots with it (run with QT_QPA_PLATFORM=xcb and DISPLAY set).
//
//   console_screen_grab OUTPUT.png [WINDOW-ID]

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_screen_grab OUTPUT.png [WINDOW-ID]\n");
        return 2;
    }
    const WId window = argc > 2 ? WId(QByteArray(argv[2]).toULongLong()) : 0;
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "console_screen_grab: no picture saved\n");
        return 1;
    }
    return 0;
}
