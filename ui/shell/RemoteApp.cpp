#include "ui/shell/RemoteApp.hpp"

#include <QResizeEvent>
#include <QString>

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

}  // namespace qr
