/*
 * The Connect page's listener follows the app-state notifiers, copies their values into the page
 * through its setters, and carries out the page's actions (polling, probing an added address,
 * deleting a manual device, fetching the cloud list) through the app services. start registers the
 * follows and starts a poll, and initialSync copies the current state across once. Every handler
 * first takes the page from state() and does nothing when it is null. Manual devices are added and
 * removed by editing the shared list in place and then asking the page to rebuild, not by
 * publishing a new list.
 */
#include "ui/connect/ConnectPageListener.hpp"

#include <algorithm>
#include <utility>

#include "core/AppServices.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/SelectedDevice.hpp"
#include "ui/dialogs/DialogPatterns.hpp"

namespace qr {

namespace {

// The shell's own fetch of the cloud list; the page only asks for it.
void fetchCloudSitesIntoAppState() {
    // If the app services are gone by the time the fetch answers, the callback returns without
    // touching any state. A failed fetch (no value) is published as an empty list rather than
    // leaving the old one in place.
    appServices().cloudAgent().fetchCloudSites([](std::optional<std::vector<CloudSite>> sites) {
        if (!hasAppServices()) {
            return;
        }
        appServices().notifiers().cloudSites.setValue(sites ? newList(std::move(*sites))
                                                            : newList<CloudSite>());
    });
}

// Serial and address must both match, so the same serial at another address counts as a different
// device.
bool sameDevice(const Device& a, const Device& b) {
    return a.serial() == b.serial() && a.address() == b.address();
}

}  // namespace

ConnectPageListener::ConnectPageListener(ConnectPage& page) : ScreenListener(page) {}

void ConnectPageListener::start() {
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.localDevices, &ConnectPageListener::onLocalDevices);
    follow(notifiers.pollingActive, &ConnectPageListener::onPollingChanged);
    follow(notifiers.statusEvent, &ConnectPageListener::onStatusEvent);
    follow(notifiers.currentDevice, &ConnectPageListener::onCurrentDevice);
    follow(notifiers.probedDevice, &ConnectPageListener::onProbedDevice);
    follow(notifiers.manualDevices, &ConnectPageListener::onManualDevices);
    follow(notifiers.cloudSignedIn, &ConnectPageListener::onCloudSignedIn);
    follow(notifiers.cloudSites, &ConnectPageListener::onCloudSites);
    follow(notifiers.networkInterfaceCount, &ConnectPageListener::onNetworkCount);
    startPolling();
}

void ConnectPageListener::initialSync() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    AppServices& services = appServices();
    AppStateNotifiers& notifiers = services.notifiers();
    // The selected device is set only when the agent has one; otherwise the page keeps whatever
    // selection it had.
    onNetworkCount();
    page->setCloudDevices(notifiers.cloudSites.value());
    page->setManualDevices(notifiers.manualDevices.value());
    page->setCloudSignedIn(services.cloudAgent().loggedIn());
    page->setLocalDevices(notifiers.localDevices.value());
    if (const DevicePtr& device = services.agent().device()) {
        page->setSelectedDevice(SelectedDevice::of(*device));
    }
    page->setRefreshEnabled(!notifiers.pollingActive.value());
}

void ConnectPageListener::startPolling() {
    appServices().agent().startPolling();
}

// The callback waits in pendingRefresh_ until polling stops, and onPollingChanged then calls it
// with false. A second refresh before that replaces the first callback, which is then never
// called.
void ConnectPageListener::refresh(RefreshDone done) {
    startPolling();
    pendingRefresh_ = std::move(done);
}

void ConnectPageListener::addManualDevice(const Pair<QString, QString>& addressAndPort) {
    // Both parts must parse before anything is probed. For example, a port of "abc" fails toInt
    // and the call returns. The probe's result comes back later through probedDevice.
    const std::optional<Ipv4Address> address = readDialogAddress(addressAndPort.first);
    bool portRead = false;
    const int port = addressAndPort.second.toInt(&portRead, 10);
    if (!address || !portRead) {
        return;
    }
    appServices().agent().probeAddress(*address, port);
}

void ConnectPageListener::refreshCloudSites() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    // The cloud refresh stays disabled until onCloudSites re-enables it when the list is
    // published.
    page->setCloudRefreshEnabled(false);
    fetchCloudSitesIntoAppState();
}

void ConnectPageListener::deleteManualDevice(std::int64_t serial) {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    // With no settings object, only the in-memory list loses the device.
    if (AppSettings* settings = appServices().settings()) {
        settings->removeManualDevice(serial);
    }
    // In place: the app state shares this list and is not told.
    std::vector<DevicePtr>& manual = *page->manualDevices();
    std::erase_if(
        manual, [serial](const DevicePtr& device) { return device && device->serial() == serial; });
    page->rebuild();
}

void ConnectPageListener::onLocalDevices() {
    if (ConnectPage* page = state()) {
        page->setLocalDevices(appServices().notifiers().localDevices.value());
    }
}

void ConnectPageListener::onPollingChanged() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    // While a poll runs, the refresh is disabled and the notice is shown, but only when a network
    // is available.
    if (appServices().notifiers().pollingActive.value()) {
        if (page->networkAvailable()) {
            page->setRefreshEnabled(false);
            page->showRefreshNotice();
        }
        return;
    }
    if (pendingRefresh_) {
        // The callback is moved out and the slot reset before the call, so a callback that starts
        // another refresh keeps its new pending entry.
        RefreshDone done = std::move(*pendingRefresh_);
        pendingRefresh_.reset();
        if (done) {
            done(false);
        }
    }
    if (page->networkAvailable()) {
        page->setRefreshEnabled(true);
    }
}

void ConnectPageListener::onStatusEvent() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    AppStateNotifiers& notifiers = appServices().notifiers();
    // On connecting, the page selects connectingDevice, or an empty SelectedDevice (not nullopt)
    // when there is none. Each ending event clears the selection and the zones list, and stops the
    // connecting state.
    switch (notifiers.statusEvent.value()) {
        case Event::deviceConnecting: {
            page->setConnecting(true);
            const DevicePtr& connecting = notifiers.connectingDevice.value();
            page->setSelectedDevice(connecting ? SelectedDevice::of(*connecting)
                                               : SelectedDevice{});
            break;
        }
        case Event::deviceDisconnected:
        case Event::error:
        case Event::errorTimeout:
        case Event::responseStatusInvalidLoginPassword:
        case Event::shutdown:
            page->setSelectedDevice(std::nullopt);
            notifiers.zones.setValue(newList<Zone>());
            page->setConnecting(false);
            break;
        default:
            break;
    }
}

void ConnectPageListener::onCurrentDevice() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    // Any current-device change ends connecting; a null device leaves the selection unchanged.
    page->setConnecting(false);
    if (const DevicePtr& device = appServices().notifiers().currentDevice.value()) {
        page->setSelectedDevice(SelectedDevice::of(*device));
    }
}

void ConnectPageListener::onProbedDevice() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    AppServices& services = appServices();
    const auto& probed = services.notifiers().probedDevice.value();
    // The probed value holds the device and the texts passed to manualDeviceTexts. A device
    // already listed with the same serial and address is neither added nor saved again, but the
    // page is still rebuilt.
    if (probed && probed->first) {
        const Device& device = *probed->first;
        const std::vector<DevicePtr>& manual = *page->manualDevices();
        const bool listed = std::any_of(manual.begin(), manual.end(), [&](const DevicePtr& other) {
            return other && sameDevice(*other, device);
        });
        if (!listed) {
            // In place, as the deletions: nobody else is told.
            services.notifiers().manualDevices.value()->push_back(probed->first);
            if (AppSettings* settings = services.settings()) {
                settings->addManualDevice(manualDeviceTexts(device, probed->second));
            }
        }
    }
    page->rebuild();
}

void ConnectPageListener::onManualDevices() {
    if (ConnectPage* page = state()) {
        page->setManualDevices(appServices().notifiers().manualDevices.value());
    }
}

void ConnectPageListener::onCloudSignedIn() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    page->setCloudSignedIn(appServices().cloudAgent().loggedIn());
    // A sign-in change also starts a new poll.
    startPolling();
}

void ConnectPageListener::onCloudSites() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    page->setCloudRefreshEnabled(true);
    page->setCloudDevices(appServices().notifiers().cloudSites.value());
}

void ConnectPageListener::onNetworkCount() {
    ConnectPage* page = state();
    if (page == nullptr) {
        return;
    }
    AppServices& services = appServices();
    const std::optional<int> listed = services.notifiers().networkInterfaceCount.value();
    // No value and zero both disable the page's refreshes. Only a listed count marks an outage:
    // nullopt leaves networkLost_ unchanged, while 0 sets it to true.
    if (listed.value_or(0) < 1) {
        page->setRefreshEnabled(false);
        page->setNetworkAvailable(false);
        page->setCloudRefreshEnabled(false);
        // Not yet listed is no outage: the agent polls when its worker is up.
        networkLost_ = networkLost_ || listed.has_value();
        return;
    }
    page->setNetworkAvailable(true);
    // std::exchange reads the flag and clears it, so the recovery poll and the cloud fetch run
    // once per outage, not on every later count.
    if (std::exchange(networkLost_, false)) {
        // Whatever was polled or fetched during the outage found nothing, and
        // both refresh icons wait for the next round and the next list.
        startPolling();
        if (services.cloudAgent().loggedIn()) {
            refreshCloudSites();
        }
    }
}

}  // namespace qr
