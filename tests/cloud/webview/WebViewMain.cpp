#include <gtest/gtest.h>

#include <QApplication>

// The browser engine wants one widget application for the whole process,
// made before any test; listing the tests needs no display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote-webview-tests"));
    return RUN_ALL_TESTS();
}
