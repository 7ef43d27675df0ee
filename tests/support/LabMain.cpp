#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "support/Lab.hpp"

// Main of every test executable that starts real sockets: the process moves to
// a private network namespace before anything else runs, and refuses to run
// when it still sees a real interface.
int main(int argc, char** argv) {
    // Listing the tests (at build time) opens no socket and needs no lab.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--gtest_list_tests") {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    qr::test::enterLabNamespace();
    std::string why;
    if (!qr::test::inLabNamespace(&why)) {
        std::fprintf(stderr, "lab: refusing to run outside the lab network: %s\n", why.c_str());
        return 2;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
