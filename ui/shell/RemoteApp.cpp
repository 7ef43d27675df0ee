#include "ui/shell/RemoteApp.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <memory>
#include <utility>

#include "core/AppServices.hpp"
#include "ui/dialogs/Dialogs.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/kit/RestorationScope.hpp"
#include "ui/shell/MainNavigation.hpp"

namespace qr {

RemoteApp::RemoteApp(ShellPages pages, QWidget* parent, ShellBehaviour shell)
    : QWidget(parent), restoration_(new RestorationScope(this)), navigator_(new Navigator(this)) {
    setWindowTitle(QString::fromUtf8(title));
    AppLayout::instance().updateFromWindowHeight(height());
    navigator_->setGeometry(rect());
    installMessageDialogs(*navigator_);
    appServices().cloudAgent().setNavigator(navigator_);
    navigator_->push(std::make_unique<MainNavigation>(std::move(pages), shell),
                     Navigator::RouteOptions{});
}

RemoteApp::~RemoteApp() {
    PageState::disposeTree(navigator_);
    if (hasAppServices()) {
        appServices().cloudAgent().setNavigator(nullptr);
    }
    delete navigator_;
}

void RemoteApp::resizeEvent(QResizeEvent* event) {
    // The mode first: the pages read it while they lay out.
    AppLayout::instance().updateFromWindowHeight(event->size().height());
    navigator_->setGeometry(rect());
}

MainWindow::MainWindow(ShellPages pages, QWidget* parent, ShellBehaviour shell)
    : QWidget(parent), app_(new RemoteApp(std::move(pages), this, shell)) {
    setWindowTitle(QString::fromUtf8(RemoteApp::title));
    resize(startWidth, startHeight);
}

void MainWindow::resizeEvent(QResizeEvent*) {
    app_->setGeometry(rect());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();
}

void applyWindowOptions(QWidget& window, const std::function<void()>& ready) {
    const Qt::WindowStates cleared =
        Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized;
    window.setWindowState(window.windowState() & ~cleared);
    window.resize(MainWindow::startWidth, MainWindow::startHeight);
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
    if (ready) {
        ready();
    }
}

void showAndFocusWindow(QWidget& window) {
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus();
}

}  // namespace qr
