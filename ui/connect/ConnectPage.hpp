#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/AppStateNotifiers.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/connect/SelectedDevice.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/kit/SwipeRowStates.hpp"
#include "ui/theme/Theme.hpp"

class QScrollArea;
class QVBoxLayout;

namespace qr {

class AddDeviceButton;
class CloudHeading;
class CloudSignInCard;
class ConnectPageListener;
class DeviceRow;
class ElidedText;
class NoNetworkView;
class PageFrame;

// The shell's "Connect" tab: the page in its frame, on the given clock.
std::unique_ptr<QWidget> makeConnectPage(Scheduler& scheduler = Scheduler::system());

// The page state of the Connect tab, the body of its page frame: the devices
// the user can connect to in three sections (discovered on the network,
// added by address, of the cloud account), the add-device button and the
// cloud sign-in card, or "No network connection" while no interface exists.
// Its listener copies the app state into it and carries out its actions.
class ConnectPage : public PageState {
    Q_OBJECT

public:
    enum class Section { local, manual, cloud };

    static constexpr const char* refreshNoticeText = "Refreshing your available devices";
    static constexpr std::int64_t refreshNoticeMillis = 4000;
    static constexpr QRgb refreshNoticeBackground = theme::refreshNotice;
    static constexpr int refreshNoticeRingDiameter = 20;
    static constexpr int listPadding = 20;
    static constexpr int rowGap = 8;

    // The page in its frame; `scheduler` runs the notice's time-out and the
    // rings (tests pass a manual one).
    static std::unique_ptr<PageFrame> makeFramed(Scheduler& scheduler = Scheduler::system());
    // The page state inside a page made by makeFramed; null for any other
    // widget.
    static ConnectPage* in(QWidget& framedPage);

    explicit ConnectPage(Scheduler& scheduler = Scheduler::system(), QWidget* parent = nullptr);
    ~ConnectPage() override;

    ConnectPageListener& listener() const { return *listener_; }

    // Fields.
    const SharedList<DevicePtr>& localDevices() const { return localDevices_; }
    const SharedList<DevicePtr>& manualDevices() const { return manualDevices_; }
    const SharedList<CloudSite>& cloudSites() const { return cloudSites_; }
    const std::optional<SelectedDevice>& selectedDevice() const { return selectedDevice_; }
    bool connecting() const { return connecting_; }
    bool refreshEnabled() const { return refreshEnabled_; }
    bool cloudRefreshEnabled() const { return cloudRefreshEnabled_; }
    bool networkAvailable() const { return networkAvailable_; }
    bool cloudSignedIn() const { return cloudSignedIn_; }

    // Setters: each stores its value and asks for a rebuild.
    void setLocalDevices(SharedList<DevicePtr> devices);
    void setManualDevices(SharedList<DevicePtr> devices);
    void setCloudDevices(SharedList<CloudSite> sites);
    void setSelectedDevice(std::optional<SelectedDevice> selected);
    void setConnecting(bool connecting);
    void setRefreshEnabled(bool enabled);
    void setCloudRefreshEnabled(bool enabled);
    void setNetworkAvailable(bool available);
    void setCloudSignedIn(bool signedIn);
    void rebuild() { requestRebuild(); }

    bool isSelected(std::int64_t serial, const QString& address) const;

    // Taps on rows: whatever is connected is disconnected first; a tap on the
    // selected row stops there, any other connects the row's device.
    void onLocalDeviceTap(std::int64_t serial, const QString& address);
    // A cloud row's device is looked up by its serial in the cloud sites.
    void onCloudDeviceTap(std::int64_t serial, const QString& address);
    // Opens "Add a device" over the app's navigator.
    void showAddDeviceDialog();
    // "Refreshing your available devices" with a small ring, at the bottom
    // of the window for four seconds.
    void showRefreshNotice();

    // What is built now, for the tests.
    PageFrame* frame() const;
    NoNetworkView& noNetworkView() const { return *noNetwork_; }
    QScrollArea& list() const { return *list_; }
    AddDeviceButton& addButton() const { return *addButton_; }
    CloudHeading& cloudHeading() const { return *cloudHeading_; }
    CloudSignInCard& cloudCard() const { return *cloudCard_; }
    // The rows of one section in list order; manual rows sit in swipe rows
    // (their parents). Of the manual devices only those near the visible
    // part of the list have rows: the others get theirs when scrolled to.
    std::vector<DeviceRow*> rows(Section section) const;
    // The block in the list that holds the manual rows, as tall as all of them.
    QWidget& manualBlock() const { return *manualBlock_; }
    // The list as shown, one line per item: "heading Local devices",
    // "local Desk | 5001  |  10.0.0.5", "add", "card Connect to the cloud"...
    QStringList shownItems() const;

protected:
    void start() override;
    void build() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ShownRow {
        Section section;
        DeviceRow* row;
        QWidget* item;  // the row, or its swipe row
    };

    void connectLocalDevice(const QString& address, std::int64_t serial);
    void connectCloudDevice(std::int64_t serial, const QString& address);
    // Both go: nothing is connecting and nothing selected.
    void clearSelection();
    // The part of a tap that is the same for every row: the disconnect and,
    // on the selected row, forgetting the previous device. True when the tap
    // goes on to connect.
    bool beginTap(std::int64_t serial, const QString& address);

    void buildList();
    // Keys all manual devices and makes rows for those near the view.
    void buildManualRows();
    // Gives rows to the manual devices near the view and drops the others'.
    void placeManualRows();
    // The row of `key`, from `old` when built before, else new; kept in `built`.
    ShownRow takeRow(std::map<QString, QPointer<QWidget>>& old,
                     std::map<QString, QPointer<QWidget>>& built, const QString& key,
                     Section section, const Device& device);
    QWidget* takeSiteHeading(std::map<QString, QPointer<QWidget>>& old, const QString& key,
                             const QString& name);

    Scheduler& scheduler_;
    ConnectPageListener* listener_;

    SharedList<DevicePtr> localDevices_ = newList<DevicePtr>();
    SharedList<DevicePtr> manualDevices_ = newList<DevicePtr>();
    SharedList<CloudSite> cloudSites_ = newList<CloudSite>();
    std::optional<SelectedDevice> selectedDevice_;
    bool connecting_ = false;
    bool refreshEnabled_ = true;
    bool cloudRefreshEnabled_ = true;
    bool networkAvailable_ = true;
    bool cloudSignedIn_ = false;

    NoNetworkView* noNetwork_;
    QScrollArea* list_;
    QWidget* listContent_;
    QVBoxLayout* column_;
    ElidedText* localHeading_;
    ElidedText* manualHeading_;
    AddDeviceButton* addButton_;
    CloudHeading* cloudHeading_;
    CloudSignInCard* cloudCard_;
    // The rows and site headings of the last build, by key: a rebuild keeps
    // the widget of a key it shows again, so that a press or a swipe on it
    // survives a change elsewhere in the lists.
    std::map<QString, QPointer<QWidget>> built_;
    std::vector<ShownRow> shownRows_;
    SwipeRowStates swipeStates_;
    // The manual section: one block in the list, and in it rows only for
    // the devices near the view, by index; each device's row key and place
    // in the manual list.
    QWidget* manualBlock_ = nullptr;
    std::vector<std::pair<QString, std::size_t>> manualKeys_;
    std::map<int, ShownRow> manualShown_;
    std::map<QString, QPointer<QWidget>> manualBuilt_;
};

}  // namespace qr
