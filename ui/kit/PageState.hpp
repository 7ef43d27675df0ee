#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Notifier.hpp"
#include "device/base/LivenessGuard.hpp"
#include "ui/kit/ScreenListener.hpp"

namespace qr {

// The mutable half of a screen: the fields its build reads. Setters change
// fields and ask for a rebuild; any number of requests in one turn of the
// event loop give one `build`. Started once before its first build (when it is
// first shown, or when its owner starts it early), disposed when its page
// leaves the view tree (by the navigator, or at the latest by its destructor).
class PageState : public QWidget {
    Q_OBJECT

public:
    explicit PageState(QWidget* parent = nullptr);
    ~PageState() override;

    // Starts the listener and builds, once; later calls do nothing.
    void ensureStarted();
    bool started() const { return started_; }

    void requestRebuild();
    // How many times it has built, for the tests.
    int builds() const { return builds_; }

    // Ends the page for its callbacks: detaches the listener and every
    // subscription, cancels guarded work and the first-frame callbacks, then
    // runs `onDispose`. Idempotent.
    void dispose();
    bool disposed() const { return disposed_; }

    // Runs once after the page's first frame was painted; not at all when the
    // page is disposed first.
    void afterFirstFrame(std::function<void()> callback);
    // Counts the frame that showed this page's owner as this page's first
    // frame, for a page kept alive but hidden beside the one that is shown
    // (the tabs of a tab bar): its first-frame callbacks run as the shown
    // page's do. Nothing after the first frame.
    void markFirstFrame();

    // `f`, made to do nothing once the page is disposed: for everything that
    // resumes later (a pushed route's result, a store's answer, a timer).
    template <typename F>
    auto guarded(F f) const {
        return alive_.guard(std::move(f));
    }
    LivenessGuard::Watch watch() const { return alive_.watch(); }

    // A subscription of the page itself (for views without a listener
    // object); guarded and detached with the page.
    void listen(Listenable& notifier, std::function<void()> callback);

    // Disposes every page state in `root`'s tree, children before parents.
    static void disposeTree(QWidget* root);

protected:
    // The listener, kept and detached by the page; started in `ensureStarted`.
    void setListener(std::unique_ptr<ScreenListenerBase> listener);
    ScreenListenerBase* listener() const { return listener_.get(); }

    // Subscriptions and first synchronisation; the listener has started.
    virtual void start() {}
    // Brings the children up to date with the fields; never changes state.
    virtual void build() {}
    // Releases what the page owns (timers, animations) after the listener
    // has detached.
    virtual void onDispose() {}

    bool event(QEvent* event) override;

private:
    void runBuild();

    bool started_ = false;
    bool disposed_ = false;
    bool rebuildPending_ = false;
    int builds_ = 0;
    bool firstFramePainted_ = false;
    std::vector<std::function<void()>> afterFirstFrame_;
    std::unique_ptr<ScreenListenerBase> listener_;
    std::vector<Subscription> subscriptions_;
    LivenessGuard alive_;
};

}  // namespace qr
