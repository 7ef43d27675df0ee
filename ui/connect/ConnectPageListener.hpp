#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/AppStateNotifiers.hpp"
#include "ui/kit/ScreenListener.hpp"

namespace qr {

class ConnectPage;

// The connect page's hold on the app state: it copies the notifiers' values
// into the page and carries out the page's actions through the agent, the
// settings and the cloud account. Once the page is gone it does nothing.
class ConnectPageListener : public ScreenListener<ConnectPage> {
public:
    using RefreshDone = std::function<void(bool refreshed)>;

    explicit ConnectPageListener(ConnectPage& page);

    // Subscribes, then starts polling.
    void start() override;
    // What the page shows is brought up to the app state, once, after the
    // page's first frame.
    void initialSync();

    void startPolling();
    // Polls again; `done` hears false when that polling round ends. A later
    // refresh takes the place of one still pending, which then never hears.
    void refresh(RefreshDone done = {});
    // The add-device dialog's address and port texts, already validated
    // there: the device is probed for at that address.
    void addManualDevice(const Pair<QString, QString>& addressAndPort);
    void refreshCloudSites();
    // Removes every manual device with this serial from the stored list and
    // from the page's.
    void deleteManualDevice(std::int64_t serial);

    bool refreshPending() const { return pendingRefresh_.has_value(); }

private:
    void onLocalDevices();
    void onPollingChanged();
    void onStatusEvent();
    void onCurrentDevice();
    void onProbedDevice();
    void onManualDevices();
    void onCloudSignedIn();
    void onCloudSites();
    void onNetworkCount();

    std::optional<RefreshDone> pendingRefresh_;
    // A listed count of no interface was seen, and none has come back since.
    bool networkLost_ = false;
};

}  // namespace qr
