#include "ui/kit/Navigator.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "device/log/Log.hpp"
#include "ui/kit/PageState.hpp"

namespace qr {

// One route on screen: a page filling the navigator, or a dialog centred over
// its barrier, which swallows every touch meant for the routes below.
class Navigator::RouteHost : public QWidget {
public:
    RouteHost(Navigator& navigator, std::unique_ptr<QWidget> content, RouteKind kind)
        : QWidget(&navigator), navigator_(navigator), kind_(kind), content_(content.release()) {
        content_->setParent(this);
        if (kind_ == RouteKind::dialog) {
            setAttribute(Qt::WA_NoSystemBackground);
        }
        setGeometry(navigator.rect());
        layoutContent();
    }

    QWidget* content() const { return content_; }
    RouteKind kind() const { return kind_; }

    void layoutContent() {
        if (kind_ == RouteKind::page) {
            content_->setGeometry(rect());
            return;
        }
        // The toolkit's dialog insets: 40 px at the sides, 24 at top and bottom.
        const QRect room = rect().adjusted(40, 24, -40, -24);
        QSize size = content_->sizeHint().boundedTo(room.size());
        size = size.expandedTo(content_->minimumSizeHint().boundedTo(room.size()));
        QRect box(QPoint(), size);
        box.moveCenter(rect().center());
        content_->setGeometry(box);
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutContent(); }

    void paintEvent(QPaintEvent*) override {
        if (kind_ == RouteKind::dialog) {
            QPainter painter(this);
            painter.fillRect(rect(), QColor::fromRgba(barrierColour));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A press inside the content that the content left alone is not one.
        event->accept();
        if (kind_ == RouteKind::dialog && event->button() == Qt::LeftButton &&
            !content_->geometry().contains(event->position().toPoint())) {
            pressedOnBarrier_ = true;
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (std::exchange(pressedOnBarrier_, false) &&
            rect().contains(event->position().toPoint()) &&
            !content_->geometry().contains(event->position().toPoint())) {
            navigator_.onBarrierTapped(this);
        }
    }

private:
    Navigator& navigator_;
    RouteKind kind_;
    QWidget* content_;
    bool pressedOnBarrier_ = false;
};

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    qApp->installEventFilter(this);
}

Navigator::~Navigator() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    // Pages go top first, each disposed before it is destroyed.
    while (!routes_.empty()) {
        removeTop(QVariant(), false);
    }
}

Navigator* Navigator::of(const QWidget* view) {
    for (const QWidget* w = view; w != nullptr; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) {
            return navigator;
        }
    }
    return nullptr;
}

void Navigator::push(std::unique_ptr<QWidget> content, RouteOptions options) {
    if (!content) {
        return;
    }
    auto* host = new RouteHost(*this, std::move(content), options.kind);
    routes_.push_back(Route{host, host->content(), std::move(options)});
    host->show();
    host->raise();
    if (isVisible()) {
        host->setFocus();
    }
}

void Navigator::pushPage(std::unique_ptr<QWidget> page, Completion done) {
    push(std::move(page), RouteOptions{RouteKind::page, {}, std::move(done)});
}

void Navigator::showDialog(std::unique_ptr<QWidget> dialog, Completion done, bool dismissible) {
    RouteOptions options{RouteKind::dialog, {}, std::move(done)};
    if (!dismissible) {
        options.canPop = [] { return false; };
    }
    push(std::move(dialog), std::move(options));
}

bool Navigator::maybePopWith(const QVariant& result) {
    if (routes_.size() <= 1) {
        return false;
    }
    const Route& top = routes_.back();
    if (top.options.canPop && !top.options.canPop()) {
        return false;
    }
    removeTop(result, true);
    return true;
}

void Navigator::pop(const QVariant& result) {
    if (routes_.size() > 1) {
        removeTop(result, true);
    }
}

bool Navigator::popRoute(const QWidget* view, const QVariant& result) {
    const int index = indexOf(view);
    if (index <= 0) {
        return false;
    }
    while (static_cast<int>(routes_.size()) > index + 1) {
        removeTop(QVariant(), true);
    }
    removeTop(result, true);
    return true;
}

void Navigator::popUntilFirst() {
    while (routes_.size() > 1) {
        removeTop(QVariant(), true);
    }
}

QWidget* Navigator::routeContent(int index) const {
    if (index < 0 || index >= depth()) {
        return nullptr;
    }
    return routes_[static_cast<std::size_t>(index)].content;
}

QWidget* Navigator::topContent() const {
    return routes_.empty() ? nullptr : routes_.back().content;
}

Navigator::RouteKind Navigator::topKind() const {
    return routes_.empty() ? RouteKind::page : routes_.back().options.kind;
}

void Navigator::showMessageDialog(const MessageDialogContent& content) {
    if (!messageDialogBuilder_) {
        logError("Navigator", "No message dialog view to show \"" + content.title + "\"");
        return;
    }
    showDialog(messageDialogBuilder_(content), {}, true);
}

void Navigator::removeTop(const QVariant& result, bool completeRoute) {
    Route route = std::move(routes_.back());
    routes_.pop_back();
    if (route.host) {
        // Its page states stop listening now; the widgets go once the event
        // that closed them (often a click inside them) is over.
        PageState::disposeTree(route.host);
        route.host->hide();
        route.host->deleteLater();
    }
    if (!routes_.empty() && routes_.back().host && isVisible()) {
        routes_.back().host->setFocus();
    }
    if (completeRoute && route.options.onComplete) {
        complete(std::move(route.options.onComplete), result);
    }
}

void Navigator::complete(Completion done, const QVariant& result) {
    QMetaObject::invokeMethod(this,
                              alive_.guard([done = std::move(done), result] { done(result); }),
                              Qt::QueuedConnection);
}

int Navigator::indexOf(const QWidget* view) const {
    for (const QWidget* w = view; w != nullptr; w = w->parentWidget()) {
        for (std::size_t i = 0; i < routes_.size(); ++i) {
            if (routes_[i].host == w) {
                return static_cast<int>(i);
            }
        }
        if (w == this) {
            break;
        }
    }
    return -1;
}

void Navigator::resizeEvent(QResizeEvent*) {
    for (const Route& route : routes_) {
        if (route.host) {
            route.host->setGeometry(rect());
        }
    }
}

bool Navigator::ownsEventTarget(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        // Key events of a focused window reach its QWindow first; the widget
        // delivery follows and is the one handled here.
        return false;
    }
    // Also the window itself: it takes the keys while nothing has the focus.
    return widget->window() == window();
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) && !key->isAutoRepeat() &&
            ownsEventTarget(watched)) {
            maybePop();
            return true;
        }
    } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::BackButton && ownsEventTarget(watched)) {
            if (type == QEvent::MouseButtonPress) {
                maybePop();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Navigator::onBarrierTapped(RouteHost* host) {
    if (!routes_.empty() && routes_.back().host == host) {
        maybePop();
    }
}

}  // namespace qr
