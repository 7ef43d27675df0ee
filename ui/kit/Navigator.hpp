#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/AppNavigator.hpp"
#include "device/base/LivenessGuard.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

// The app's stack of routes: full pages, and dialogs centred over a barrier.
// The first route (the navigation shell) is never popped. Nothing here runs a
// nested event loop: a route's result reaches its opener through a completion
// callback, on a later turn of the event loop.
//
// Back (Esc, the Back key, the mouse's back button) and taps on a dialog's
// barrier ask the top route; a route whose `canPop` says no stays.
class Navigator : public QWidget, public AppNavigator {
    Q_OBJECT

public:
    enum class RouteKind { page, dialog };
    // The route's result; invalid when the route was closed without one.
    using Completion = std::function<void(const QVariant& result)>;

    struct RouteOptions {
        RouteKind kind = RouteKind::page;
        // Asked by back and by taps outside a dialog; empty allows.
        std::function<bool()> canPop;
        Completion onComplete;
    };

    // Dialog barrier: the toolkit's usual translucent black.
    static constexpr QRgb barrierColour = theme::dialogBarrier;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `view`, from `view` up; none outside one.
    static Navigator* of(const QWidget* view);

    void push(std::unique_ptr<QWidget> content, RouteOptions options);
    void pushPage(std::unique_ptr<QWidget> page, Completion done = {});
    // A dialog that only its own buttons close (back and outside taps are
    // refused), unless `dismissible`.
    void showDialog(std::unique_ptr<QWidget> dialog, Completion done = {},
                    bool dismissible = false);

    // Back: pops the top route unless it is the first or refuses. True when
    // it popped.
    bool maybePopWith(const QVariant& result);
    // Pops the top route, refusal or not (a route's own buttons); never the
    // first.
    void pop(const QVariant& result = {});
    // Pops the route that holds `view` (and every route above it), refusal or
    // not. False when `view` is on no route or on the first.
    bool popRoute(const QWidget* view, const QVariant& result = {});
    // Closes every route but the first, top first, without asking them; their
    // openers hear an invalid result.
    void popUntilFirst();

    int depth() const { return static_cast<int>(routes_.size()); }
    // The content of route `index` (0 is the first).
    QWidget* routeContent(int index) const;
    QWidget* topContent() const;
    RouteKind topKind() const;

    // How a message dialog looks; until one is installed the request is only
    // logged.
    using MessageDialogBuilder =
        std::function<std::unique_ptr<QWidget>(const MessageDialogContent& content)>;
    void setMessageDialogBuilder(MessageDialogBuilder builder) {
        messageDialogBuilder_ = std::move(builder);
    }

    // AppNavigator: a dismissible message dialog, and back.
    void showMessageDialog(const MessageDialogContent& content) override;
    void maybePop() override { maybePopWith(QVariant()); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RouteHost;
    struct Route {
        QPointer<RouteHost> host;
        QWidget* content = nullptr;
        RouteOptions options;
    };

    void removeTop(const QVariant& result, bool complete);
    void complete(Completion done, const QVariant& result);
    int indexOf(const QWidget* view) const;
    bool ownsEventTarget(QObject* watched) const;
    void onBarrierTapped(RouteHost* host);

    std::vector<Route> routes_;
    MessageDialogBuilder messageDialogBuilder_;
    LivenessGuard alive_;
};

}  // namespace qr
