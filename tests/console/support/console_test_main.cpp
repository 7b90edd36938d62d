#include <gtest/gtest.h>

#include <QApplication>

// Qt's offscreen platform never deletes its screen: under the leak checker that is not ours to report.
// (tests/e2e/offscreen-leaks.supp says the same for the console program itself.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

// The console's objects want the application object of the console; no test needs a real display.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
