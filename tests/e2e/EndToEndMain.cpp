#include <gtest/gtest.h>

#include <QApplication>

#include "support/Lab.hpp"
#include "ui/theme/Fonts.hpp"

// The program's whole journey in the lab: the process enters its own network
// namespace while it is still single-threaded, then makes one widget
// application as the program's main does (no shared GL context: the sign-in
// window runs in the web view helper; the per-user folders hang on the
// program's name).
int main(int argc, char** argv) {
    if (!qr::test::enterLabUnlessListing(argc, argv)) {
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote"));
    if (!qr::theme::applyAppFont()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
