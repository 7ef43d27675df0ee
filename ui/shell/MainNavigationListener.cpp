/*
 * Drives the navigation shell from the app state. start subscribes to the notifiers, installs the
 * cloud callbacks, starts the controller agent, loads the manual devices, schedules a network
 * count and shows the splash. Status events, network counts and a new current device move the
 * shell between the "Connect" tab, the connect-time tab and a cleared state. reconnectPrevious
 * reads the last device record on a queued call, then reconnects locally or through the cloud
 * according to the record's kind and whether an error came first. reconnectHandled_ marks that the
 * reconnect decision is made, after which attempts only reset. Each handler returns early when
 * state() is null.
 */
#include "ui/shell/MainNavigationListener.hpp"

#include <QMetaObject>

#include <string>
#include <utility>
#include <vector>

#include "cloud/HttpClient.hpp"
#include "core/AppServices.hpp"
#include "ui/dialogs/Dialogs.hpp"
#include "ui/kit/Navigator.hpp"

namespace qr {

namespace {

bool isCloudDevice(const Device& device) {
    return device.isCloudDevice();
}

// Fetches the cloud account's sites into the app state (an empty list when
// they could not be read); the answer lands only while `alive` holds.
void fetchCloudSitesIntoAppState(LivenessGuard::Watch alive) {
    AppStateNotifiers& notifiers = appServices().notifiers();
    appServices().cloudAgent().fetchCloudSites(
        [alive, &notifiers](std::optional<std::vector<CloudSite>> sites) {
            if (alive.alive()) {
                notifiers.cloudSites.setValue(
                    newList(std::move(sites).value_or(std::vector<CloudSite>{})));
            }
        });
}

// Counts the machine's network interfaces into the app state, now.
void refreshNetworkInterfaces() {
    AppServices& services = appServices();
    services.notifiers().networkInterfaceCount.setValue(
        static_cast<int>(services.listInterfaces().size()));
}

}  // namespace

MainNavigationListener::MainNavigationListener(MainNavigationState& state)
    : ScreenListener(state), shellAlive_(state.watch()) {}

void MainNavigationListener::start() {
    AppServices& services = appServices();
    AppStateNotifiers& notifiers = services.notifiers();
    // The subscriptions come before the steps below, which set notifier values and start the
    // agent.
    follow(notifiers.statusEvent, &MainNavigationListener::onStatusEvent);
    follow(notifiers.currentDevice, &MainNavigationListener::onCurrentDevice);
    follow(notifiers.passwordRequest, &MainNavigationListener::onPasswordRequired);
    follow(notifiers.zones, &MainNavigationListener::onZones);
    follow(notifiers.popupMessage, &MainNavigationListener::onMessage);
    follow(notifiers.networkInterfaceCount, &MainNavigationListener::onNetworkCount);
    follow(notifiers.disconnectsAsked, &MainNavigationListener::onDisconnectAsked);

    attachCloudAgent();
    services.agent().start();
    // Without loaded settings, the manual device list is left unchanged.
    if (AppSettings* settings = services.settings()) {
        notifiers.manualDevices.setValue(newList(settings->loadManualDevices()));
    }
    refreshNetworkInterfacesLater();
    // Cleared with the splash shown, so the first startup or polling event makes a real reconnect
    // attempt.
    reconnectHandled_ = false;
    if (MainNavigationState* s = state()) {
        s->setSplashShown(true);
    }
}

void MainNavigationListener::reset() {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    s->clearMainPageIndex();
    // Goes through the listener's selectPage, so the main flag is set along with the "Connect"
    // tab.
    selectPage(s->tabWithRole(TabEntry::Role::shownWithoutDevice));
    s->setZonePageIndex(std::nullopt);
    s->clearZoneEditPageScene();
    s->clearStoredIsMain();
    s->setSplashShown(false);
}

void MainNavigationListener::selectPage(int tab) {
    if (MainNavigationState* s = state()) {
        s->setIsMain(true);
        s->setTabIndex(tab);
    }
}

void MainNavigationListener::selectZonePage(std::optional<int> index) {
    if (MainNavigationState* s = state()) {
        s->setIsMain(false);
        s->setZonePageIndex(index);
    }
}

// Popping does not run the dialogs' buttons, so their open flags are cleared here by hand.
void MainNavigationListener::closeEveryDialog() {
    if (MainNavigationState* s = state()) {
        s->popToFirstRoute();
        s->setMessageDialogOpen(false);
        s->setPasswordDialogOpen(false);
    }
}

void MainNavigationListener::onStatusEvent() {
    if (state() == nullptr) {
        return;
    }
    AppStateNotifiers& notifiers = appServices().notifiers();
    switch (notifiers.statusEvent.value()) {
        // Startup and the end of polling both try the previous device; later calls only reset once
        // the decision is made.
        case Event::startup:
            reconnectPrevious();
            break;
        case Event::pollingFinished:
            reconnectPrevious({.afterPolling = true});
            break;
        case Event::error:
        case Event::errorTimeout:
            // The attempt takes its decision before the flag changes below.
            reconnectPrevious({.afterError = true});
            notifiers.remoteUsers.setValue(std::nullopt);
            storedPasswordTried_ = false;
            // On a first error the flag is still false: the cloud attempt goes ahead and the flag
            // is set. On a second error, reconnectPrevious resets and the shell is cleared again,
            // with every dialog closed.
            if (reconnectHandled_) {
                reset();
                closeEveryDialog();
            }
            reconnectHandled_ = true;
            break;
        case Event::deviceDisconnected:
        case Event::shutdown:
            // Lets the next password request try the remembered password again.
            storedPasswordTried_ = false;
            afterDisconnect();
            refreshNetworkInterfacesLater();
            closeEveryDialog();
            notifiers.remoteUsers.setValue(std::nullopt);
            break;
        default:
            break;
    }
}

void MainNavigationListener::afterDisconnect() {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    if (s->brondTabShown()) {
        s->setBrondTabShown(false);
    }
    s->setDeviceConnected(false);
    // "Connect" is shown; the zone position survives only if the app has been suspended at some
    // point.
    selectPage(s->tabWithRole(TabEntry::Role::shownWithoutDevice));
    // A paused application comes back to the zone page it showed.
    if (!appWasPaused_) {
        s->setZonePageIndex(std::nullopt);
    }
}

void MainNavigationListener::onCurrentDevice() {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    AppServices& services = appServices();
    // A cleared device is handled by the status events, not here.
    if (!services.notifiers().currentDevice.value()) {
        return;
    }
    ControllerAgent& agent = services.agent();
    // Marks the reconnect as decided, so a later startup or polling event resets instead of trying
    // again.
    reconnectHandled_ = true;
    s->setBrondTabShown(agent.isBrondPanelDevice());
    selectPage(s->tabWithRole(TabEntry::Role::shownOnConnect));
    s->setDeviceConnected(true);
    s->setSplashShown(false);
    AppSettings* settings = services.settings();
    if (agent.device() && settings != nullptr) {
        // The record stored here is what reconnectRecord loads on the next start.
        settings->savePreviousConnectedDevice(previousDeviceTexts(*agent.device()));
    }
}

void MainNavigationListener::onNetworkCount() {
    if (state() == nullptr) {
        return;
    }
    AppServices& services = appServices();
    // A missing count reads as 0.
    const int count = services.notifiers().networkInterfaceCount.value().value_or(0);
    if (count >= 1) {
        // Any count of one or more re-arms the reconnect and tries again. A count of two after an
        // earlier one still makes a fresh attempt.
        reconnectHandled_ = false;
        reconnectPrevious();
        return;
    }
    reset();
    // With no network left the link is dead: what it still holds must not
    // reach the device when the network returns.
    services.agent().disconnect(DisconnectCause::linkLost);
    closeEveryDialog();
}

void MainNavigationListener::reconnectPrevious(ReconnectOptions options) {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    // A device already connected needs no reconnect.
    if (appServices().notifiers().currentDevice.value()) {
        return;
    }
    if (reconnectHandled_) {
        reset();
        return;
    }
    // Reading the record is the first wait: whoever started this attempt
    // goes on (and may change the flag) before it is read.
    QMetaObject::invokeMethod(s, resumed([this, options] { reconnectRecord(options); }),
                              Qt::QueuedConnection);
}

void MainNavigationListener::reconnectRecord(ReconnectOptions options) {
    AppSettings* settings = appServices().settings();
    DevicePtr record =
        settings != nullptr ? DevicePtr(settings->loadPreviousConnectedDevice()) : DevicePtr();
    // No settings, or nothing stored: the decision is made and the shell is cleared.
    if (!record) {
        reconnectHandled_ = true;
        reset();
        return;
    }
    if (isCloudDevice(*record)) {
        reconnectCloudRecord(std::move(record), options);
    } else {
        reconnectLocalRecord(std::move(record), options);
    }
}

void MainNavigationListener::reconnectCloudRecord(DevicePtr record, ReconnectOptions options) {
    // After an error, the cloud is used directly and local devices are not searched.
    if (options.afterError) {
        connectThroughCloud(record);
        return;
    }
    AppServices& services = appServices();
    const SharedList<DevicePtr>& local = services.notifiers().localDevices.value();
    // A null local list is treated as no local devices.
    if (local) {
        for (const DevicePtr& device : *local) {
            if (device && device->serial() == record->serial()) {
                services.agent().connectLocal(*device);
                return;
            }
        }
    }
    // Not found locally after polling: reconnectHandled_ is still false, so this queues a cloud
    // attempt, and only then is the decision marked made. Not found at startup: nothing happens
    // until polling ends.
    if (options.afterPolling) {
        reconnectPrevious({.afterError = true});
        reconnectHandled_ = true;
    }
}

void MainNavigationListener::reconnectLocalRecord(DevicePtr record, ReconnectOptions options) {
    AppServices& services = appServices();
    // Before any error, the stored address is used as is.
    if (!options.afterError) {
        // The stored address and port as they are; polling is not waited for.
        services.agent().connectLocal(*record);
        return;
    }
    // After an error, the session is restored and the account's sites are fetched. Every site's
    // devices are searched for the record's serial, and the first match is connected through the
    // cloud. No sites or no match leaves things as they are.
    services.cloudAgent().restoreSession(resumed([this, record] {
        appServices().cloudAgent().fetchCloudSites(
            resumed([this, record](std::optional<std::vector<CloudSite>> sites) {
                if (!sites) {
                    return;
                }
                for (const CloudSite& site : *sites) {
                    for (const DevicePtr& device : site.devices) {
                        if (device && device->serial() == record->serial()) {
                            connectThroughCloud(device);
                            return;
                        }
                    }
                }
            }));
    }));
}

void MainNavigationListener::connectThroughCloud(const DevicePtr& device) {
    appServices().agent().connectCloudDevice(*device, resumed([this](bool posted) {
        // A connect that could not be posted leaves the splash by resetting.
        if (!posted) {
            reset();
        }
    }));
}

void MainNavigationListener::onPasswordRequired() {
    if (state() == nullptr) {
        return;
    }
    AppServices& services = appServices();
    DevicePtr device = services.notifiers().passwordRequest.value();
    // A cloud device always gets the dialog, marked as cloud, and no remembered password is read
    // for it.
    if (device && isCloudDevice(*device)) {
        showPasswordDialog(true);
        return;
    }
    AppSettings* settings = services.settings();
    if (settings == nullptr || !settings->rememberPasswords() || storedPasswordTried_) {
        showPasswordDialog();
        return;
    }
    // A second request for the same serial while its read is pending is ignored, as is a request
    // with no device.
    if (!device || passwordReadFor_ == device->serial()) {
        return;
    }
    // The remembered password is tried once; the next refusal asks.
    passwordReadFor_ = device->serial();
    settings->loadPassword(device->serial(),
                           resumed([this, device](std::optional<std::string> password) {
                               // A disconnect was asked while the keyring held
                               // the read: nothing is to connect now.
                               if (passwordReadFor_ != device->serial()) {
                                   return;
                               }
                               passwordReadFor_.reset();
                               // The password may be nullopt if none was stored. The connect goes
                               // ahead anyway, and the flag set next makes a refusal open the
                               // dialog.
                               appServices().agent().connectLocal(*device, std::move(password));
                               storedPasswordTried_ = true;
                           }));
}

void MainNavigationListener::onDisconnectAsked() {
    // Skip, the loss of every network interface, a tap on the Connect page:
    // the attempt the read was for has ended.
    passwordReadFor_.reset();
}

void MainNavigationListener::showPasswordDialog(bool cloudDevice) {
    MainNavigationState* s = state();
    // Only one password dialog at a time: a request while one is open is dropped.
    if (s == nullptr || s->passwordDialogOpen()) {
        return;
    }
    Navigator* navigator = Navigator::of(s);
    if (navigator == nullptr) {
        return;
    }
    // Set only once a navigator exists, so a missing navigator does not leave the flag stuck on.
    s->setPasswordDialogOpen(true);
    openCustomDialog(*navigator,
                     {.type = CustomDialogType::password,
                      .onSubmit = resumed([this](const QString& text) { submitPassword(text); }),
                      .onCancel = resumed([this] { cancelPassword(); }),
                      .isCloudDevice = cloudDevice});
}

void MainNavigationListener::submitPassword(const QString& password) {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    // The flag is cleared even when no device is waiting for the password.
    s->setPasswordDialogOpen(false);
    AppServices& services = appServices();
    DevicePtr device = services.notifiers().passwordRequest.value();
    if (!device) {
        return;
    }
    // QString::toStdString gives the text as UTF-8.
    std::string text = password.toStdString();
    if (isCloudDevice(*device)) {
        // The cloud keeps it, and connects only when it took it.
        services.agent().connectCloudDeviceWithPassword(*device, std::move(text));
        return;
    }
    AppSettings* settings = services.settings();
    if (settings != nullptr && settings->rememberPasswords()) {
        // Kept before the device has said whether it is right. The connect
        // does not wait for it: the keyring may be holding the write behind a
        // prompt of its own for as long as that stays open, and its answer
        // changes nothing here (a failed write is the store's to log).
        settings->savePassword(device->serial(), text);
    }
    services.agent().connectLocal(*device, std::move(text));
}

void MainNavigationListener::cancelPassword() {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    AppServices& services = appServices();
    services.agent().disconnect();
    if (AppSettings* settings = services.settings()) {
        // Forgets the previous device, so the next start does not try it again.
        settings->removePreference(AppSettings::previousConnectedDeviceKey);
    }
    reset();
    s->setPasswordDialogOpen(false);
}

void MainNavigationListener::onMessage() {
    MainNavigationState* s = state();
    // A message arriving while one is shown is dropped, not queued; a missing message shows
    // "Error" with empty text.
    if (s == nullptr || s->messageDialogOpen()) {
        return;
    }
    Navigator* navigator = Navigator::of(s);
    if (navigator == nullptr) {
        return;
    }
    const std::optional<PopupMessage>& message = appServices().notifiers().popupMessage.value();
    MessageDialog::Options options{
        .title = message ? QString::fromStdString(message->title) : QStringLiteral("Error"),
        .text = message ? QString::fromStdString(message->text) : QString(),
        .onOk = resumed([this, action = message ? message->action : std::function<void()>()] {
            if (MainNavigationState* shell = state()) {
                // The flag is cleared before the action runs, so a message the action raises is
                // not blocked by it.
                shell->setMessageDialogOpen(false);
            }
            if (action) {
                action();
            }
        }),
    };
    s->setMessageDialogOpen(true);
    openMessageDialog(*navigator, std::move(options));
}

void MainNavigationListener::attachCloudAgent() {
    CloudAccount& cloud = appServices().cloudAgent();
    // They stay installed after the shell has gone, and then do nothing.
    cloud.onAccessState = resumed([this](UserAccessState access) { onCloudAccessState(access); });
    cloud.onResult =
        resumed([this](const std::optional<HttpResponse>& response, std::optional<int> status,
                       ResultType type) { onCloudResult(response, status, type); });
    // Called after both callbacks are installed, so the restored session's state reaches
    // onCloudAccessState.
    cloud.restoreSession();
}

void MainNavigationListener::onCloudAccessState(UserAccessState access) {
    if (state() == nullptr) {
        return;
    }
    AppStateNotifiers& notifiers = appServices().notifiers();
    if (access == UserAccessState::loggedIn) {
        // Once per change from signed out to signed in.
        if (!notifiers.cloudSignedIn.value()) {
            fetchCloudSitesIntoAppState(shellAlive_);
        }
        notifiers.cloudSignedIn.setValue(true);
        return;
    }
    notifiers.cloudSignedIn.setValue(false);
    // Access states other than signed in and signed out only clear the flag.
    if (access != UserAccessState::loggedOut) {
        return;
    }
    // Signed out, by the user or after the account's tokens were refused:
    // the account's device goes with it, or it would stay controllable with
    // no row left to tap it off, and so does one still connecting. A local
    // device stays connected, and a local connect goes on.
    ControllerAgent& agent = appServices().agent();
    const DevicePtr& device = notifiers.currentDevice.value();
    if (device && isCloudDevice(*device)) {
        agent.disconnect();
    }
    // The engine reports nothing for a connect it is told to drop, so the
    // shell leaves the splash of a reconnect through the cloud here.
    if (agent.cloudSignInEnded()) {
        reset();
    }
}

void MainNavigationListener::onCloudResult(const std::optional<HttpResponse>&, std::optional<int>,
                                           ResultType type) {
    // Only a too-many-requests result raises a message; every other result is ignored.
    if (state() == nullptr || type != ResultType::responseTooManyRequests) {
        return;
    }
    appServices().notifiers().popupMessage.emit(PopupMessage{
        .action = {},
        .title = "Too many requests",
        .text = "Please try again in a few minutes.",
    });
}

void MainNavigationListener::onZones() {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    AppServices& services = appServices();
    const SharedList<Zone>& zones = services.notifiers().zones.value();
    // Read once for the whole list, so every zone page gets the same value.
    const bool stopOnTapAllowed = services.agent().sceneStopOnTapAllowed();
    std::vector<ZonePageEntry> pages;
    // A null zone list gives an empty page list, which sends a shown zone position to the
    // fallback.
    if (zones) {
        pages.reserve(zones->size());
        for (const Zone& zone : *zones) {
            pages.push_back(ZonePageEntry{
                .zone = zone,
                .scenesPage = {
                    .zoneName = zone.name,
                    .scenes = zone.scenes,
                    .stopOnTapAllowed = stopOnTapAllowed,
                    .selectedScene = std::nullopt,
                    .onClose = resumed([this] { clearEditScene(); }),
                    .onSceneClosed = resumed([this] { clearEditScene(); }),
                    .onSceneOpened =
                        resumed([this](std::optional<int> scene) { onEditSceneChanged(scene); }),
                }});
        }
    }
    s->setZonePages(std::move(pages));
}

void MainNavigationListener::clearEditScene() {
    if (MainNavigationState* s = state()) {
        s->clearZoneEditPageScene();
    }
}

void MainNavigationListener::onEditSceneChanged(std::optional<int>) {
    // The opened scene is not remembered.
}

void MainNavigationListener::skipReconnect() {
    MainNavigationState* s = state();
    if (s == nullptr) {
        return;
    }
    // Marked as decided before the disconnect, so any event it raises does not start another
    // attempt.
    reconnectHandled_ = true;
    appServices().agent().disconnect();
    reset();
    s->setSplashShown(false);
}

void MainNavigationListener::onLifecycleChanged(Qt::ApplicationState lifecycle) {
    if (state() == nullptr) {
        return;
    }
    switch (lifecycle) {
        case Qt::ApplicationSuspended:
            appWasPaused_ = true;
            break;
        case Qt::ApplicationActive:
            // Becoming active recounts the interfaces; onNetworkCount then retries the reconnect
            // or clears the shell.
            refreshNetworkInterfacesLater();
            break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationInactive:
            break;
    }
}

void MainNavigationListener::refreshNetworkInterfacesLater() {
    if (MainNavigationState* s = state()) {
        // Queued on the shell, so the count is set after the current call returns. Without a
        // shell, nothing is scheduled.
        QMetaObject::invokeMethod(s, resumed([] { refreshNetworkInterfaces(); }),
                                  Qt::QueuedConnection);
    }
}

}  // namespace qr
