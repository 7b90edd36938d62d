#include <gtest/gtest.h>

#include <QCoreApplication>

// The socket tests run event loops on threads of their own, which Qt allows only once the application
// object exists.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
