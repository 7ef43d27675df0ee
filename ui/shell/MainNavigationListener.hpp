#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

#include "core/CloudAccount.hpp"
#include "device/base/LivenessGuard.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/shell/MainNavigation.hpp"

namespace qr {

// The reconnect's two cases besides the plain one.
struct ReconnectOptions {
    // The last attempt ended in an error or a time-out: a local record is
    // tried through the cloud, a cloud record is connected through it.
    bool afterError = false;
    // A polling round has ended: a cloud record found nowhere on the local
    // network goes to its cloud route.
    bool afterPolling = false;
};

// What the shell does with the application state: it reconnects the device
// connected last (at start, and whenever network interfaces appear), answers
// refused logins with the remembered password or the password dialog, shows
// every popup message as a message dialog, resets itself when the device is
// lost and makes one zone page per zone. It changes the shell only through the
// shell's setters and reaches the rest of the program only through
// `appServices()`.
//
// Everything runs on the main thread. Whatever waits (the stored record, a
// store's answer, the cloud account) resumes as a continuation on a later
// turn of the event loop, and does nothing once the shell has gone.
class MainNavigationListener : public ScreenListener<MainNavigationState> {
public:
    explicit MainNavigationListener(MainNavigationState& state);

    // Subscriptions, the cloud account's hooks and session, the worker, the
    // manually added devices, the interface count, the splash. Once.
    void start() override;

    // Back to "Connect" with no zone page and no splash.
    void reset();
    // Main tabs, then the tab.
    void selectPage(int tab);
    // Zone pages, then the position.
    void selectZonePage(std::optional<int> index);

    void onStatusEvent();
    // A device went away: no Brond tab, no device, "Connect"; the zone page
    // position goes too, unless the application has been paused.
    void afterDisconnect();
    void onCurrentDevice();
    void onNetworkCount();

    // Decides at once whether there is anything to reconnect; reads the
    // record and acts on it on the next turn of the event loop.
    void reconnectPrevious(ReconnectOptions options = {});

    void onPasswordRequired();
    // Any disconnect asked of the agent forgets the remembered password being
    // read.
    void onDisconnectAsked();
    // Opens the password dialog unless one is open already.
    void showPasswordDialog(bool cloudDevice = false);
    void submitPassword(const QString& password);
    void cancelPassword();

    // Shows the popup just emitted, unless a message dialog is open: that one
    // is dropped.
    void onMessage();

    // Installs the cloud account's two callbacks and restores its session.
    void attachCloudAgent();
    void onCloudAccessState(UserAccessState state);
    void onCloudResult(const std::optional<HttpResponse>& response, std::optional<int> status,
                       ResultType type);

    // One zone page per zone, in zone order.
    void onZones();
    void clearEditScene();
    void onEditSceneChanged(std::optional<int> scene);

    // The splash's Skip: no more reconnecting, the device disconnected,
    // "Connect".
    void skipReconnect();

    // Active is the application resuming, suspended its pause; the other
    // states (inactive, and hidden: every window minimised or covered) change
    // nothing.
    void onLifecycleChanged(Qt::ApplicationState state);

    // The flags, for the tests.
    bool storedPasswordTried() const { return storedPasswordTried_; }
    bool reconnectHandled() const { return reconnectHandled_; }
    bool appWasPaused() const { return appWasPaused_; }

private:
    // Closes every dialog and pushed page; their buttons do not run, so both
    // dialog guards are cleared here.
    void closeEveryDialog();
    // Steps after the record has been read.
    void reconnectRecord(ReconnectOptions options);
    void reconnectCloudRecord(DevicePtr record, ReconnectOptions options);
    void reconnectLocalRecord(DevicePtr record, ReconnectOptions options);
    // Connects a cloud device and resets the shell when no connect was posted.
    void connectThroughCloud(const DevicePtr& device);
    void refreshNetworkInterfacesLater();
    // `f` as a continuation that does nothing once the shell is disposed.
    template <typename F>
    auto resumed(F f) const {
        return [watch = shellAlive_, f = std::move(f)](auto&&... args) mutable {
            if (watch.alive()) {
                f(std::forward<decltype(args)>(args)...);
            }
        };
    }

    bool storedPasswordTried_ = false;
    // The serial whose remembered password is being read. A locked keyring
    // holds the read until it is unlocked, and the refusals of the connects
    // made meanwhile (the one at pollingFinished) ask again: the read under way
    // answers them all, with one connect. Every disconnect asked (Skip, the
    // loss of every network interface, a tap on the Connect page) forgets it,
    // so that its late answer connects nothing.
    std::optional<std::int64_t> passwordReadFor_;
    bool reconnectHandled_ = false;
    bool appWasPaused_ = false;
    LivenessGuard::Watch shellAlive_;
};

}  // namespace qr
