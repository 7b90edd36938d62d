#include <gtest/gtest.h>

#include <QCoreApplication>

// The dispatcher hands the answers that its threads work out over through the event loop of the thread
// that asked, which Qt runs only once the application object exists.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
