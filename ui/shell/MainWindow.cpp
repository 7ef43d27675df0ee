/*
 * The main window holds a RemoteApp that is kept at the window's whole area on every resize, and
 * closing the window quits the application. applyWindowOptions takes a window out of full screen,
 * maximized and minimized, sizes it, centres it and fixes its minimum before calling `ready`;
 * showAndFocusWindow restores, shows and raises it.
 */
#include "ui/shell/MainWindow.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

#include <utility>

#include "ui/shell/RemoteApp.hpp"

namespace qr {

MainWindow::MainWindow(ShellPages pages, QWidget* parent, ShellBehaviour shell)
    : QWidget(parent), app_(new RemoteApp(std::move(pages), this, shell)) {
    setWindowTitle(QString::fromUtf8(RemoteApp::title));
    resize(startWidth, startHeight);
}

void MainWindow::resizeEvent(QResizeEvent*) {
    // The app always covers the window exactly, so the app does its own layout inside that area.
    app_->setGeometry(rect());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Quitting the event loop ends the program even while another top-level window is still open.
    QCoreApplication::quit();
}

void applyWindowOptions(QWidget& window, const std::function<void()>& ready) {
    const Qt::WindowStates cleared =
        Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized;
    // Only these three state bits are cleared, so any other state bits stay as they were.
    window.setWindowState(window.windowState() & ~cleared);
    window.resize(MainWindow::startWidth, MainWindow::startHeight);
    // screenAt gives null when the pointer is on no screen, and the primary screen is used
    // instead.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // The window's own area is centred; a frame the window manager adds
        // goes round it.
        window.setGeometry(area.x() + (area.width() - MainWindow::startWidth) / 2,
                           area.y() + (area.height() - MainWindow::startHeight) / 2,
                           MainWindow::startWidth, MainWindow::startHeight);
    }
    window.setMinimumSize(MainWindow::startWidth, MainWindow::startHeight);
    // An empty callback is skipped.
    if (ready) {
        ready();
    }
}

void showAndFocusWindow(QWidget& window) {
    if (window.isMinimized()) {
        // Only the minimized bit is cleared, so a window that is also maximized stays maximized.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus();
}

}  // namespace qr
