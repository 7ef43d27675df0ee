#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryFile>

#include "ui/theme/Fonts.hpp"

// Screen tests run without a display, in the program's fonts, on one screen
// larger than the main window (so that centring is seen as on a desktop).
// QT_QPA_PLATFORM set to another platform (xcb, to watch) is kept.
int main(int argc, char** argv) {
    QTemporaryFile screens;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        if (!screens.open()) {
            return 1;
        }
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,
            "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon-remote-ui-tests"));
    if (!qr::theme::applyAppFont()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
