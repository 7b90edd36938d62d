#include <gtest/gtest.h>

#include <QGuiApplication>

// Images and the Qt Quick image type need a GUI application but no screen. The minimal platform gives it
// and, unlike the offscreen one, frees all it takes at exit, which the sanitized build checks.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
