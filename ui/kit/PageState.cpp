#include "ui/kit/PageState.hpp"

#include <QEvent>
#include <QMetaObject>

namespace qr {

PageState::PageState(QWidget* parent) : QWidget(parent) {}

PageState::~PageState() {
    dispose();
}

void PageState::setListener(std::unique_ptr<ScreenListenerBase> listener) {
    listener_ = std::move(listener);
}

void PageState::ensureStarted() {
    if (started_ || disposed_) {
        return;
    }
    started_ = true;
    if (listener_) {
        listener_->start();
    }
    start();
    runBuild();
}

void PageState::requestRebuild() {
    if (rebuildPending_ || disposed_) {
        return;
    }
    rebuildPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildPending_ = false;
            if (!disposed_ && started_) {
                runBuild();
            }
        },
        Qt::QueuedConnection);
}

void PageState::runBuild() {
    ++builds_;
    build();
    update();
}

void PageState::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (listener_) {
        listener_->detach();
    }
    subscriptions_.clear();
    alive_.revoke();
    afterFirstFrame_.clear();
    onDispose();
}

void PageState::afterFirstFrame(std::function<void()> callback) {
    if (disposed_) {
        return;
    }
    if (firstFramePainted_) {
        QMetaObject::invokeMethod(this, guarded(std::move(callback)), Qt::QueuedConnection);
        return;
    }
    afterFirstFrame_.push_back(std::move(callback));
}

void PageState::listen(Listenable& notifier, std::function<void()> callback) {
    subscriptions_.push_back(notifier.addListener(guarded(std::move(callback))));
}

void PageState::disposeTree(QWidget* root) {
    if (root == nullptr) {
        return;
    }
    const auto pages = root->findChildren<PageState*>();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        (*it)->dispose();
    }
    if (auto* page = qobject_cast<PageState*>(root)) {
        page->dispose();
    }
}

bool PageState::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        ensureStarted();
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint) {
        markFirstFrame();
    }
    return handled;
}

void PageState::markFirstFrame() {
    if (firstFramePainted_ || disposed_) {
        return;
    }
    firstFramePainted_ = true;
    // After the frame, not inside its painting: the callbacks may change
    // fields and ask for rebuilds.
    for (auto& callback : std::exchange(afterFirstFrame_, {})) {
        QMetaObject::invokeMethod(this, guarded(std::move(callback)), Qt::QueuedConnection);
    }
}

}  // namespace qr
