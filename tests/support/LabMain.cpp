#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/Lab.hpp"

// Main of every test executable that starts real sockets: the process moves to
// a private network namespace before anything else runs, and refuses to run
// when it still sees a real interface.
int main(int argc, char** argv) {
    if (!qr::test::enterLabUnlessListing(argc, argv)) {
        return 2;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
