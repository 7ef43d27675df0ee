/*
 * Drives the connect page inside a window and navigator owned by the test, on fake services, and
 * checks what it lists, how it paints and which service calls it makes. Each test sets values on
 * the app-state notifiers and opens a page through the fixture. It then taps, drags or scrolls the
 * page and reads back the shown items, the selection, the call log and the grabbed pixels. A
 * manual scheduler drives the page's timers, so ring turns and notice timeouts happen only when a
 * test advances it. Two fixture variants run the same page without loaded settings, or on a
 * scripted agent whose worker replays polling rounds and connect answers.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/engine/WorkerMessages.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/ManualScheduler.hpp"
#include "ui/ShownApp.hpp"
#include "ui/connect/AddDeviceButton.hpp"
#include "ui/connect/CloudHeading.hpp"
#include "ui/connect/CloudSignInCard.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/ConnectPageListener.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/connect/NoNetworkView.hpp"
#include "ui/connect/SelectedDevice.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/NoticeBar.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/dialogs/CustomDialog.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/frame/DialogLineEdit.hpp"
#include "ui/frame/DialogTextField.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/kit/SwipeRow.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

using test::CallLog;
using test::expectColourNear;
using test::FakeServices;
using Section = ConnectPage::Section;

// Expected card and icon colours, compared with a tolerance through expectColourNear or shows.
// connectingColour and mutedColour hold the same value, and so do selectedColour and accentColour.
// A pixel check for one name therefore also passes for the other, and what sets the two apart is
// which widget the test samples.
constexpr QRgb rowColour = 0xFF4D3E55;
constexpr QRgb selectedColour = 0xFF7A6188;
constexpr QRgb connectingColour = 0xFF796F86;
constexpr QRgb mutedColour = 0xFF796F86;
constexpr QRgb accentColour = 0xFF7A6188;

// Port 2431 matches the port that the add dialog probes with, so a probed device and one built
// here give the same manual texts.
DevicePtr tcpDevice(const std::string& name, std::int64_t serial, Ipv4Address address) {
    return DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 12, name, serial, address,
                                       {.port = 2431});
}

// Passes no options, unlike tcpDevice. The fixture's bar is built here with a default Ipv4Address,
// and its row then shows the serial alone.
DevicePtr udpDevice(const std::string& name, std::int64_t serial, Ipv4Address address) {
    return DeviceCreator::createDevice(DeviceIdentifier::talvo7B, 3, name, serial, address);
}

// Marks the device remote and gives it a remote id, which is what puts it in the cloud section
// when it sits inside a CloudSite.
DevicePtr cloudDevice(const std::string& name, std::int64_t serial, Ipv4Address address,
                      const std::string& remoteId) {
    return DeviceCreator::createDevice(DeviceIdentifier::mero2A, 12, name, serial, address,
                                       {.port = 7000, .remote = true, .remoteId = remoteId});
}

// Converts to std::string so that EXPECT_EQ can compare item lists with plain string literals and
// print both sides on a failure.
std::vector<std::string> lines(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& line : list) {
        out.push_back(line.toStdString());
    }
    return out;
}

// The page pushed over a navigator of a window of the test's own, on the
// fakes with the settings loaded and one network interface, as the shell
// leaves the app state by the time the Connect tab shows. No shell runs: the
// test plays the app state itself.
class ConnectPageTest : public ::testing::Test {
protected:
    // Subclasses override these two hooks. They are read only in SetUp, before anything else is
    // built.
    virtual bool loadsSettings() const { return true; }
    virtual FakeServices::Agent agentKind() const { return FakeServices::Agent::fake; }

    // The fakes come first because every notifier and setting reads through them. One interface is
    // counted before any page exists, so a page that is opened sees a network from its first
    // synchronisation.
    void SetUp() override {
        fakes = std::make_unique<FakeServices>(agentKind());
        if (loadsSettings()) {
            fakes->services().loadSettings();
        }
        notifiers().networkInterfaceCount.setValue(1);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        // A placeholder page sits under every connect page. navigator->pop then removes the
        // connect page and leaves a page showing, rather than an empty navigator.
        navigator->pushPage(std::make_unique<QWidget>());
        window->resize(1024, 600);
        // The layout singleton is not driven by the resize. It is told the height on its own, here
        // and in useLayout, and a test that skips this would read the previous test's mode.
        AppLayout::instance().updateFromWindowHeight(600);
        test::showAndWait(*window);
    }

    // The window goes first, and then a settle runs the deferred deletions, such as a popped page
    // destroyed on a later turn. These run while the fakes still exist, so the page's listeners
    // detach from live notifiers before the fakes are freed.
    void TearDown() override {
        window.reset();
        test::settle();
        fakes.reset();
    }

    AppStateNotifiers& notifiers() { return fakes->notifiers(); }
    AppSettings& settings() { return *fakes->services().settings(); }
    const CallLog& calls() const { return fakes->calls(); }

    // Pushes a new connect page, lets it paint its first frame and take the
    // app state; the calls so far are forgotten.
    ConnectPage& open(bool forgetCalls = true) {
        // The pointer is taken before the frame is moved into the navigator. After the move,
        // framed is empty, but the page it owns lives on inside the navigator.
        std::unique_ptr<PageFrame> framed = ConnectPage::makeFramed(scheduler);
        ConnectPage* made = ConnectPage::in(*framed);
        navigator->pushPage(std::move(framed));
        // The page takes the app state only after its first frame, so without this settle it would
        // still show its initial values (see
        // AppStateArrivesAfterTheFirstFrameInOneSynchronisation).
        test::settle();
        // Tests pass false to see the calls that opening makes, such as startPolling.
        if (forgetCalls) {
            fakes->clearCalls();
        }
        return *made;
    }

    // The window at the height of a layout mode; the mode's name.
    QString useLayout(int height) {
        // Both the window and the layout singleton must change for the page to relayout. The
        // heights 600 and 800 are the two modes the tests compare.
        window->resize(1024, height);
        AppLayout::instance().updateFromWindowHeight(height);
        test::settle();
        const std::string_view name = AppLayout::instance().layoutType().name();
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }

    QImage grab(const QString& name) {
        // Animations are finished first so that the grab shows the end state of a swipe or fade,
        // not a frame partway through.
        test::finishAnimations(*window);
        return test::grabToFile(*window, QStringLiteral("connect-") + name);
    }

    // The card's colour, left of the text, and how many white pixels the
    // trailing box holds.
    QColor cardColourOf(const QImage& image, DeviceRow& row) {
        // x = 6 lies on the card but left of any text. For a row 60 pixels high, the sample is at
        // (6, 30) in row coordinates, mapped into the window's image.
        return test::pixelAt(image, row.mapTo(window.get(), QPoint(6, row.height() / 2)));
    }
    int whitePixels(const QImage& image, DeviceRow& row) {
        // QRect's right() and bottom() are the last pixels inside the box, so the inclusive loops
        // visit exactly width × height pixels.
        const QRect box = row.trailingRect();
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = test::pixelAt(image, row.mapTo(window.get(), QPoint(x, y)));
                // The threshold of 240 per channel counts anti-aliased edges of the white ring or
                // glyph as well as pure white. The card colours are far below it in every channel.
                if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                    ++count;
                }
            }
        }
        return count;
    }
    // Whether any pixel of `widget` is within 2 of `colour` in every channel.
    bool shows(const QImage& image, QWidget& widget, QRgb colour) {
        // The scan stops at the first match, so a true result is quick, while a false result reads
        // every pixel of the widget.
        for (int y = 0; y < widget.height(); ++y) {
            for (int x = 0; x < widget.width(); ++x) {
                const QColor c = test::pixelAt(image, widget.mapTo(window.get(), QPoint(x, y)));
                if (std::abs(c.red() - qRed(colour)) <= 2 &&
                    std::abs(c.green() - qGreen(colour)) <= 2 &&
                    std::abs(c.blue() - qBlue(colour)) <= 2) {
                    return true;
                }
            }
        }
        return false;
    }

    void tapRow(DeviceRow& row) {
        // A manual row sits inside a SwipeRow that takes the gestures, so the tap goes to that
        // parent. One third of the width stays left of the action, which takes the row's last
        // quarter once the row is open.
        QWidget& target =
            row.parentWidget() != nullptr && qobject_cast<SwipeRow*>(row.parentWidget())
                ? *row.parentWidget()
                : static_cast<QWidget&>(row);
        test::tap(target, QPoint(target.width() / 3, target.height() / 2));
    }

    // Throws (a failure of the test) when the section has no such row.
    static DeviceRow& rowAt(ConnectPage& page, Section section, std::size_t index) {
        // With many manual devices only rows near the view exist, so the index counts among the
        // rows that have been built.
        return *page.rows(section).at(index);
    }

    bool previousDeviceStored() {
        // This is true when the preference holds any list at all. The tests use it only to see
        // whether the remembered device was cleared.
        return settings()
            .readStringListPreference(AppSettings::previousConnectedDeviceKey)
            .has_value();
    }

    // Declared before the fakes and handed to each page that is made. Ring turns and the notice
    // timeout move only when a test calls advance.
    test::ManualScheduler scheduler;
    std::unique_ptr<FakeServices> fakes;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;

    // Desk and bar share the local section in most tests, attic and loft are the manual pair, and
    // roof is a cloud device with remote id "d-2".
    const DevicePtr desk = tcpDevice("Desk", 5001, Ipv4Address(10, 0, 0, 5));
    const DevicePtr bar = udpDevice("Bar", 9, Ipv4Address());
    const DevicePtr attic = tcpDevice("Attic", 5002, Ipv4Address(192, 168, 1, 50));
    const DevicePtr loft = tcpDevice("Loft", 5003, Ipv4Address(192, 168, 1, 51));
    const DevicePtr roof = cloudDevice("Roof", 10203, Ipv4Address(10, 20, 30, 40), "d-2");
};

class ConnectPageWithoutSettingsTest : public ConnectPageTest {
protected:
    // The services' settings stay unloaded, so settings() of the services is null.
    // TapDisconnectsButConnectsAndStoresNothing asserts this.
    bool loadsSettings() const override { return false; }
};

class ConnectPageOnScriptedAgentTest : public ConnectPageTest {
protected:
    // The services run a real ControllerAgent over a scripted worker instead of the call-logging
    // fake agent.
    FakeServices::Agent agentKind() const override { return FakeServices::Agent::scripted; }
};

// --- Rows ---

TEST_F(ConnectPageTest, ListsTheSectionsInOrderWithSerialAndAddressInBothLayoutModes) {
    // The notifiers are filled before the page opens, so its first synchronisation already lists
    // them.
    notifiers().localDevices.setValue(newList<DevicePtr>({desk, bar}));
    notifiers().manualDevices.setValue(newList<DevicePtr>({attic}));
    // Opening the page with calls kept shows that it starts exactly one polling round by itself.
    ConnectPage& page = open(false);
    EXPECT_EQ(calls(), CallLog{"startPolling"});

    // "0.0.0.0" is no address to show: only the serial.
    const std::vector<std::string> expected{
        "heading Local devices",
        "local Desk (5001  |  10.0.0.5)",
        "local Bar (9)",
        "heading Manually added devices",
        "manual Attic (5002  |  192.168.1.50)",
        "add",
        "heading Cloud devices",
        "card Connect to the cloud",
    };
    EXPECT_EQ(lines(page.shownItems()), expected);
    EXPECT_EQ(page.frame()->values().title, QStringLiteral("Local devices"));
    EXPECT_FALSE(page.frame()->values().showBack);
    EXPECT_TRUE(page.frame()->values().showSettings);
    EXPECT_TRUE(page.frame()->values().showRefresh);

    notifiers().currentDevice.setValue(desk);
    test::settle();
    // The items and card colours must be the same in both layout modes. The trace names the mode
    // in any failure.
    for (const int height : {600, 800}) {
        const QString mode = useLayout(height);
        SCOPED_TRACE(mode.toStdString());
        const QImage image = grab(mode + QStringLiteral("-lists"));
        expectColourNear(cardColourOf(image, rowAt(page, Section::local, 0)), selectedColour, 2,
                         "Desk");
        expectColourNear(cardColourOf(image, rowAt(page, Section::local, 1)), rowColour, 2, "Bar");
        expectColourNear(cardColourOf(image, rowAt(page, Section::manual, 0)), rowColour, 2,
                         "Attic");
        EXPECT_EQ(lines(page.shownItems()), expected);
    }

    // The last manual device gone, so is its section.
    notifiers().manualDevices.setValue(newList<DevicePtr>());
    test::settle();
    EXPECT_EQ(lines(page.shownItems()),
              (std::vector<std::string>{"heading Local devices", "local Desk (5001  |  10.0.0.5)",
                                        "local Bar (9)", "add", "heading Cloud devices",
                                        "card Connect to the cloud"}));
}

TEST_F(ConnectPageTest, SelectedRowShowsARingWhileConnectingAndTheLinkOnceConnected) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk, bar}));
    ConnectPage& page = open();
    DeviceRow& deskRow = rowAt(page, Section::local, 0);
    DeviceRow& barRow = rowAt(page, Section::local, 1);

    QImage image = grab(QStringLiteral("row-none"));
    expectColourNear(cardColourOf(image, deskRow), rowColour, 2, "not selected");
    // Unselected text is drawn in the same colour that textPixels looks for in the swiped-row
    // test.
    EXPECT_EQ(deskRow.textColour(), QColor::fromRgba(0xFFBFAFC7));
    EXPECT_EQ(whitePixels(image, deskRow), 0);

    tapRow(deskRow);
    // A tap always disconnects before connecting, even with nothing connected yet. Connecting
    // starts at once, before the agent reports anything.
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectLocal(Desk/5001)"}));
    EXPECT_TRUE(page.connecting());
    // Into the ring's turn, where its arc is long.
    scheduler.advance(600);
    test::settle();
    image = grab(QStringLiteral("row-connecting"));
    expectColourNear(cardColourOf(image, deskRow), connectingColour, 2, "connecting");
    EXPECT_EQ(deskRow.trailing(), DeviceRow::Trailing::ring);
    ASSERT_NE(deskRow.ring(), nullptr);
    EXPECT_TRUE(deskRow.ring()->isVisible());
    EXPECT_EQ(deskRow.ring()->colour(), QColor::fromRgba(0xFFFFFFFF));
    EXPECT_EQ(deskRow.ring()->strokeWidth(), 4.0);
    // More than 20 white pixels shows the ring is painted, not just set visible. The connected
    // glyph later needs only more than 10.
    EXPECT_GT(whitePixels(image, deskRow), 20);
    EXPECT_EQ(deskRow.textColour(), QColor::fromRgba(0xFFFFFFFF));
    expectColourNear(cardColourOf(image, barRow), rowColour, 2, "other row");
    EXPECT_EQ(whitePixels(image, barRow), 0);

    // The selection turns into a connection only when the app state's current device becomes the
    // tapped device. That clears connecting and swaps the ring for the glyph.
    notifiers().currentDevice.setValue(desk);
    test::settle();
    EXPECT_FALSE(page.connecting());
    image = grab(QStringLiteral("row-connected"));
    expectColourNear(cardColourOf(image, deskRow), selectedColour, 2, "connected");
    EXPECT_EQ(deskRow.trailing(), DeviceRow::Trailing::glyph);
    EXPECT_FALSE(deskRow.ring()->isVisible());
    EXPECT_GT(whitePixels(image, deskRow), 10);
}

TEST_F(ConnectPageTest, StatusEventsSetOrClearTheSelection) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk}));
    ConnectPage& page = open();
    // clears says whether the event must drop both the selection and the connecting look and
    // replace the zone list.
    struct Case {
        Event event;
        bool clears;
    };
    const std::vector<Case> cases{
        {Event::deviceDisconnected, true}, {Event::error, true},
        {Event::errorTimeout, true},       {Event::responseStatusInvalidLoginPassword, true},
        {Event::shutdown, true},           {Event::pollingStarted, false},
        {Event::deviceConnected, false},   {Event::responseStatusCommunicationError, false},
    };
    // Each case restores desk as current and sets connecting again, so every event meets the same
    // starting state.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event.name()));
        // Going through nullptr first makes desk a newly set value on every pass, whatever the
        // previous case left.
        notifiers().currentDevice.setValue(nullptr);
        notifiers().currentDevice.setValue(desk);
        // The zone list is compared by pointer. A clearing event swaps in a new list, while the
        // others leave the same list in place, and here the list is empty in every case.
        const SharedList<Zone> zones = notifiers().zones.value();
        page.setConnecting(true);
        notifiers().statusEvent.emit(c.event);
        test::settle();
        EXPECT_EQ(page.selectedDevice().has_value(), !c.clears);
        EXPECT_EQ(page.connecting(), !c.clears);
        EXPECT_EQ(notifiers().zones.value() != zones, c.clears);
        EXPECT_TRUE(notifiers().zones.value()->empty());
    }

    // deviceConnecting selects the connecting device, or nothing that any
    // row shows when none is set.
    notifiers().connectingDevice.setValue(desk);
    // deviceConnecting takes its selection from the connectingDevice notifier, not from the
    // current device.
    notifiers().statusEvent.emit(Event::deviceConnecting);
    test::settle();
    EXPECT_TRUE(page.connecting());
    EXPECT_EQ(page.selectedDevice(), SelectedDevice::of(*desk));
    EXPECT_EQ(rowAt(page, Section::local, 0).trailing(), DeviceRow::Trailing::ring);
    notifiers().connectingDevice.setValue(nullptr);
    // With no connecting device, the selection is an empty SelectedDevice, not nullopt. The page
    // counts as connecting, yet no row matches, so none shows a ring.
    notifiers().statusEvent.emit(Event::deviceConnecting);
    test::settle();
    EXPECT_TRUE(page.connecting());
    EXPECT_EQ(page.selectedDevice(), SelectedDevice{});
    EXPECT_EQ(rowAt(page, Section::local, 0).trailing(), DeviceRow::Trailing::none);
}

// --- Taps ---

TEST_F(ConnectPageTest, TapOnAnotherRowDisconnectsFirstAndOnTheSelectedRowOnlyDisconnects) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk, bar}));
    ConnectPage& page = open();
    notifiers().currentDevice.setValue(desk);
    // Remembering desk here lets the next tap show when the stored record is dropped.
    settings().savePreviousConnectedDevice(previousDeviceTexts(*desk));
    test::settle();

    tapRow(rowAt(page, Section::local, 1));
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectLocal(Bar/9)"}));
    EXPECT_EQ(page.selectedDevice(), SelectedDevice::of(*bar));
    // Bar differs from the remembered Desk in serial and address.
    EXPECT_FALSE(previousDeviceStored());

    notifiers().currentDevice.setValue(bar);
    settings().savePreviousConnectedDevice(previousDeviceTexts(*bar));
    test::settle();
    fakes->clearCalls();
    tapRow(rowAt(page, Section::local, 1));
    // Tapping the connected row only disconnects. It clears the selection and the remembered
    // device even though the remembered device is this very one.
    EXPECT_EQ(calls(), CallLog{"disconnect"});
    EXPECT_EQ(page.selectedDevice(), std::nullopt);
    EXPECT_FALSE(page.connecting());
    EXPECT_FALSE(previousDeviceStored());
    EXPECT_EQ(rowAt(page, Section::local, 1).trailing(), DeviceRow::Trailing::none);
}

TEST_F(ConnectPageTest, RememberedDeviceIsForgottenOnlyWhenSerialAndAddressBothDiffer) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk}));
    ConnectPage& page = open();
    struct Case {
        const char* name;
        DevicePtr remembered;
        bool kept;
    };
    const std::vector<Case> cases{
        {"the same device", tcpDevice("Desk", 5001, Ipv4Address(10, 0, 0, 5)), true},
        {"same serial", tcpDevice("Desk", 5001, Ipv4Address(10, 9, 9, 9)), true},
        {"same address", tcpDevice("Other", 7777, Ipv4Address(10, 0, 0, 5)), true},
        {"both differ", tcpDevice("Other", 7777, Ipv4Address(10, 9, 9, 9)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the selection makes every tap a connect and never a tap on the selected row,
        // which would only disconnect.
        page.setSelectedDevice(std::nullopt);
        settings().savePreviousConnectedDevice(previousDeviceTexts(*c.remembered));
        fakes->clearCalls();
        // Calling the tap handler directly skips the row widget. The page finds the device again
        // by serial and address.
        page.onLocalDeviceTap(5001, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(calls(), (CallLog{"disconnect", "connectLocal(Desk/5001)"}));
        EXPECT_EQ(previousDeviceStored(), c.kept);
    }
}

TEST_F(ConnectPageTest, DeviceBothDiscoveredAndAddedConnectsAsDiscovered) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk}));
    notifiers().manualDevices.setValue(
        newList<DevicePtr>({tcpDevice("Desk by hand", 5001, Ipv4Address(10, 0, 0, 5))}));
    ConnectPage& page = open();
    tapRow(rowAt(page, Section::manual, 0));
    // The connect is posted with the discovered device's name, Desk, not the manual name. The
    // discovered entry is found first for this serial and address.
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectLocal(Desk/5001)"}));
    // One selection, and both rows show it.
    EXPECT_EQ(rowAt(page, Section::local, 0).trailing(), DeviceRow::Trailing::ring);
    EXPECT_EQ(rowAt(page, Section::manual, 0).trailing(), DeviceRow::Trailing::ring);
}

TEST_F(ConnectPageTest, TapThatPostsNoConnectClearsTheConnectingLookAtOnce) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk}));
    ConnectPage& page = open();
    // Listed nowhere: the lists changed under a row that was still shown.
    page.onLocalDeviceTap(4242, QStringLiteral("10.4.4.4"));
    EXPECT_EQ(calls(), CallLog{"disconnect"});
    EXPECT_FALSE(page.connecting());
    EXPECT_EQ(page.selectedDevice(), std::nullopt);

    fakes->clearCalls();
    // Roof's serial and address, but no cloud sites have been set, so the cloud lookup fails as
    // well.
    page.onCloudDeviceTap(10203, QStringLiteral("10.20.30.40"));
    EXPECT_EQ(calls(), CallLog{"disconnect"});
    EXPECT_FALSE(page.connecting());
    EXPECT_EQ(page.selectedDevice(), std::nullopt);
}

TEST_F(ConnectPageWithoutSettingsTest, TapDisconnectsButConnectsAndStoresNothing) {
    notifiers().localDevices.setValue(newList<DevicePtr>({desk}));
    ConnectPage& page = open();
    // Without settings there is nothing to store the choice in. A tap then only disconnects and
    // leaves no selection.
    ASSERT_EQ(fakes->services().settings(), nullptr);
    tapRow(rowAt(page, Section::local, 0));
    EXPECT_EQ(calls(), CallLog{"disconnect"});
    EXPECT_FALSE(page.connecting());
    EXPECT_EQ(page.selectedDevice(), std::nullopt);
    EXPECT_EQ(rowAt(page, Section::local, 0).trailing(), DeviceRow::Trailing::none);

    // Probes and deletions change only the lists.
    notifiers().probedDevice.setValue(Pair<DevicePtr, int>{attic, 2431});
    test::settle();
    // Index 3 follows the local heading, desk and the manual heading. Probes still add to the list
    // without settings.
    EXPECT_EQ(lines(page.shownItems()).at(3), "manual Attic (5002  |  192.168.1.50)");
    page.listener().deleteManualDevice(5002);
    test::settle();
    EXPECT_TRUE(notifiers().manualDevices.value()->empty());
}

// --- Manual devices ---

TEST_F(ConnectPageTest, SwipeThenDeleteRemovesTheManualDeviceAndAPlainClickDeletesNothing) {
    // The settings and the notifier are filled separately, just as the shell would leave them, so
    // the deletion can be checked in both.
    settings().addManualDevice(manualDeviceTexts(*attic, 2431));
    settings().addManualDevice(manualDeviceTexts(*loft, 2431));
    const SharedList<DevicePtr> manual = newList<DevicePtr>({attic, loft});
    notifiers().manualDevices.setValue(manual);
    ConnectPage& page = open();

    // A plain click is a row tap: it connects and deletes nothing.
    tapRow(rowAt(page, Section::manual, 1));
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectLocal(Loft/5003)"}));
    EXPECT_EQ(manual->size(), 2U);

    fakes->clearCalls();
    auto* swipe = qobject_cast<SwipeRow*>(rowAt(page, Section::manual, 0).parentWidget());
    ASSERT_NE(swipe, nullptr);
    const int y = swipe->height() / 2;
    // A drag of 360 pixels to the left from near the right edge opens the row. The finished
    // animations make isOpen reliable.
    test::drag(*swipe, QPoint(swipe->width() - 40, y), QPoint(swipe->width() - 400, y));
    test::finishAnimations(*window);
    ASSERT_TRUE(swipe->isOpen());
    grab(QStringLiteral("swiped"));
    test::tap(*swipe, swipe->actionRect().center());
    test::finishAnimations(*window);

    // Deleting makes no service call: the page edits the list and the settings itself.
    EXPECT_EQ(calls(), CallLog{});
    // In place, in the list the app state holds, without telling it.
    EXPECT_EQ(notifiers().manualDevices.value(), manual);
    ASSERT_EQ(manual->size(), 1U);
    EXPECT_EQ((*manual)[0], loft);
    // The serial index keeps only loft, and attic's record under its serial key is removed.
    EXPECT_EQ(settings().readStringListPreference(AppSettings::manualDeviceSerialsKey),
              std::vector<std::string>{"5003"});
    EXPECT_EQ(settings().readStringListPreference("5002"), std::nullopt);
    EXPECT_EQ(lines(page.shownItems()),
              (std::vector<std::string>{"heading Local devices", "heading Manually added devices",
                                        "manual Loft (5003  |  192.168.1.51)", "add",
                                        "heading Cloud devices", "card Connect to the cloud"}));

    // The listener deletes by serial. Once the last manual device is gone the section heading
    // goes, but the add item stays.
    page.listener().deleteManualDevice(5003);
    test::settle();
    EXPECT_EQ(lines(page.shownItems()),
              (std::vector<std::string>{"heading Local devices", "add", "heading Cloud devices",
                                        "card Connect to the cloud"}));
}

// Thousands of manual devices: the list is as tall as all their rows, but
// rows exist only near the view, made as it scrolls to them; one that stays
// near it is the same widget through the page's rebuilds.
TEST_F(ConnectPageTest, ManyManualDevicesGetRowsOnlyNearTheView) {
    constexpr int count = 2000;
    std::vector<DevicePtr> devices;
    for (int i = 0; i < count; ++i) {
        // Addresses follow the index so every device is distinct. For example, i = 300 gives
        // 10.1.1.44.
        devices.push_back(tcpDevice("Manual " + std::to_string(i), 100000 + i,
                                    Ipv4Address(10, 1, static_cast<std::uint8_t>(i / 256),
                                                static_cast<std::uint8_t>(i % 256))));
    }
    notifiers().manualDevices.setValue(newList(std::move(devices)));
    ConnectPage& page = open();
    // n rows have n − 1 gaps between them. The block is as tall as all 2000 rows, even though only
    // a few are built.
    EXPECT_EQ(page.manualBlock().height(),
              count * (DeviceRow::rowHeight + ConnectPage::rowGap) - ConnectPage::rowGap);
    std::vector<DeviceRow*> rows = page.rows(Section::manual);
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 40U);
    EXPECT_EQ(rows.front()->look().name, QStringLiteral("Manual 0"));
    // QPointer follows each row's SwipeRow parent, so the test can tell whether the page kept a
    // widget or destroyed it.
    const QPointer<QWidget> first = rows.front()->parentWidget();
    const QPointer<QWidget> second = rows.at(1)->parentWidget();

    page.setSelectedDevice(SelectedDevice{100001, QStringLiteral("10.1.0.1")});
    test::settle();
    // The selection change rebuilds the look of the row but keeps the same SwipeRow widget, since
    // it is still near the view.
    ASSERT_EQ(page.rows(Section::manual).at(1)->parentWidget(), second.data());
    EXPECT_TRUE(page.rows(Section::manual).at(1)->look().selected);

    QScrollBar* scroll = page.list().verticalScrollBar();
    // Scrolling to the end builds rows there and destroys those far from the view, including the
    // first.
    scroll->setValue(scroll->maximum());
    test::settle();
    rows = page.rows(Section::manual);
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 40U);
    EXPECT_EQ(rows.back()->look().name, QStringLiteral("Manual 1999"));
    EXPECT_TRUE(first.isNull()) << "the first row went when scrolled far from it";
    grab(QStringLiteral("many-manual-end"));
    tapRow(*rows.back());
    // The tapped row was built only by scrolling, yet it connects with its own name and serial.
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectLocal(Manual 1999/101999)"}));
    EXPECT_EQ(page.rows(Section::manual).back()->trailing(), DeviceRow::Trailing::ring);

    // Scrolling back builds the top rows again as new widgets.
    scroll->setValue(0);
    test::settle();
    EXPECT_EQ(page.rows(Section::manual).front()->look().name, QStringLiteral("Manual 0"));
}

// The words and colours of the action behind a manual row, as the row paints
// them: hidden while closed; open, a red box with the icon font's "delete"
// glyph above "Delete", both white.
TEST_F(ConnectPageTest, TheActionBehindAManualRowIsARedDeleteWithItsGlyph) {
    notifiers().manualDevices.setValue(newList<DevicePtr>({attic}));
    ConnectPage& page = open();
    auto* swipe = qobject_cast<SwipeRow*>(rowAt(page, Section::manual, 0).parentWidget());
    ASSERT_NE(swipe, nullptr);
    // A closed row paints no action texts at all.
    EXPECT_TRUE(test::paintedTexts(*swipe, false).empty());

    const int y = swipe->height() / 2;
    test::drag(*swipe, QPoint(swipe->width() - 40, y), QPoint(swipe->width() - 400, y));
    test::finishAnimations(*window);
    ASSERT_TRUE(swipe->isOpen());
    const std::vector<test::PaintedText> texts = test::paintedTexts(*swipe, false);
    // The glyph comes before the label in paint order and lies above it on screen.
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0].text, QString(QChar(0xE872))) << "the font's \"delete\" glyph";
    EXPECT_EQ(texts[0].font.family(), QStringLiteral("Material Icons"));
    EXPECT_EQ(texts[1].text, QStringLiteral("Delete"));
    EXPECT_EQ(texts[1].font.family(), QStringLiteral("Poppins"));
    EXPECT_EQ(texts[1].font.pixelSize(), 14);
    EXPECT_LT(texts[0].at.y(), texts[1].at.y()) << "the glyph above the label";
    const QRect action = swipe->actionRect();
    for (const test::PaintedText& text : texts) {
        SCOPED_TRACE(text.text.toStdString());
        EXPECT_EQ(text.colour, QColor::fromRgba(0xFFFFFFFF));
        // Both texts must fall inside the action box, so neither spills over the card.
        EXPECT_TRUE(action.contains(text.at.toPoint()));
    }
    // The box's colour, between its rounded top corners and the glyph.
    const QImage image = grab(QStringLiteral("swiped-action"));
    // Four pixels below the top at the centre falls inside the box, below its rounded corners and
    // above the glyph.
    expectColourNear(test::pixelAt(image, swipe->mapTo(window.get(), QPoint(action.center().x(),
                                                                            action.top() + 4))),
                     0xFFFF0000, 1, "action");
}

// Open, a manual row keeps its card, name and address in sight: the action
// takes the row's last quarter and the card the rest beside it.
TEST_F(ConnectPageTest, ASwipedManualRowKeepsItsNameAndAddressBesideTheAction) {
    notifiers().manualDevices.setValue(newList<DevicePtr>({attic}));
    ConnectPage& page = open();
    DeviceRow& row = rowAt(page, Section::manual, 0);
    auto* swipe = qobject_cast<SwipeRow*>(row.parentWidget());
    ASSERT_NE(swipe, nullptr);
    const int y = swipe->height() / 2;
    test::drag(*swipe, QPoint(swipe->width() - 40, y), QPoint(swipe->width() - 400, y));
    test::finishAnimations(*window);
    ASSERT_TRUE(swipe->isOpen());
    const QRect action = swipe->actionRect();
    // The action is flush with the right edge, and its width is within half a pixel of a quarter
    // of the row. The card is resized to end where the action starts.
    EXPECT_EQ(action.right(), swipe->width() - 1);
    EXPECT_NEAR(action.width(), swipe->width() / 4.0, 0.5);
    EXPECT_EQ(row.geometry(), QRect(0, 0, action.left(), swipe->height()));

    std::vector<std::string> shown;
    for (const test::PaintedText& text : test::paintedTexts(*swipe)) {
        // Only texts drawn left of the action count, so the action's own glyph and label are left
        // out.
        if (text.at.x() >= 0 && text.at.x() < action.left()) {
            shown.push_back(text.text.toStdString());
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Attic", "5002  |  192.168.1.50"}));

    // In the grab: the card's colour at its start, and the text's colour in
    // the band of each line, all left of the action.
    const QImage image = grab(QStringLiteral("swiped-row-content"));
    expectColourNear(test::pixelAt(image, swipe->mapTo(window.get(), QPoint(6, y))), rowColour, 2,
                     "card");
    // Counts pixels within 2 of the unselected text colour in a horizontal band left of the
    // action. The name is above the mid line and the address below it.
    const auto textPixels = [&](int top, int bottom) {
        int count = 0;
        for (int py = top; py < bottom; ++py) {
            for (int px = 0; px < action.left(); ++px) {
                const QColor c = test::pixelAt(image, swipe->mapTo(window.get(), QPoint(px, py)));
                if (std::abs(c.red() - 0xBF) <= 2 && std::abs(c.green() - 0xAF) <= 2 &&
                    std::abs(c.blue() - 0xC7) <= 2) {
                    ++count;
                }
            }
        }
        return count;
    };
    EXPECT_GT(textPixels(0, y), 20) << "the name";
    EXPECT_GT(textPixels(y, swipe->height()), 20) << "the address";

    // In the other layout mode the open row keeps its card beside the action.
    const QString mode = useLayout(800);
    ASSERT_TRUE(swipe->isOpen());
    EXPECT_EQ(row.geometry(), QRect(0, 0, swipe->actionRect().left(), swipe->height()));
    grab(mode + QStringLiteral("-swiped-row-content"));
    useLayout(600);
}

TEST_F(ConnectPageTest, AddDialogProbesTheAddressAndAProbedDeviceIsAddedOnce) {
    ConnectPage& page = open();
    test::tap(page.addButton(), page.addButton().rect().center());
    auto* dialog = qobject_cast<CustomDialog*>(navigator->topContent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->type(), CustomDialogType::addDevice);
    DialogLineEdit& editor = dialog->textField().editor();
    test::tap(editor, editor.rect().center());
    test::typeText(editor, QStringLiteral("192.168.001.050"));
    test::tap(dialog->confirmButton(), dialog->confirmButton().rect().center());
    EXPECT_EQ(calls(), CallLog{"probeAddress(192.168.1.50, 2431)"});
    // Depth is read after confirm, while the probe answer is still pending.
    EXPECT_EQ(navigator->depth(), 2);

    notifiers().probedDevice.setValue(Pair<DevicePtr, int>{attic, 2431});
    test::settle();
    const std::vector<std::string> withAttic{"heading Local devices",
                                             "heading Manually added devices",
                                             "manual Attic (5002  |  192.168.1.50)",
                                             "add",
                                             "heading Cloud devices",
                                             "card Connect to the cloud"};
    EXPECT_EQ(lines(page.shownItems()), withAttic);
    EXPECT_EQ(settings().readStringListPreference(AppSettings::manualDeviceSerialsKey),
              std::vector<std::string>{"5002"});
    // A manual record holds the type name, the device name, the address and the port, stored under
    // the serial as key.
    const std::vector<std::string> record{"Talvo11A", "Attic", "192.168.1.50", "2431"};
    EXPECT_EQ(settings().readStringListPreference("5002"), record);

    // Found again at the same address: the list and the stored record stay.
    notifiers().probedDevice.setValue(
        Pair<DevicePtr, int>{tcpDevice("Attic renamed", 5002, Ipv4Address(192, 168, 1, 50)), 2431});
    test::settle();
    EXPECT_EQ(lines(page.shownItems()), withAttic);
    EXPECT_EQ(notifiers().manualDevices.value()->size(), 1U);
    EXPECT_EQ(settings().readStringListPreference("5002"), record);

    // The same serial at another address is another entry.
    notifiers().probedDevice.setValue(
        Pair<DevicePtr, int>{tcpDevice("Attic", 5002, Ipv4Address(192, 168, 1, 60)), 8080});
    test::settle();
    EXPECT_EQ(notifiers().manualDevices.value()->size(), 2U);
    EXPECT_EQ(settings().readStringListPreference("5002"),
              (std::vector<std::string>{"Talvo11A", "Attic", "192.168.1.60", "8080"}));
}

// --- Refresh ---

TEST_F(ConnectPageTest, RefreshIconIsDisabledWhilePollingAndTheNoticeGoesAfterFourSeconds) {
    ConnectPage& page = open();
    IconButton& refresh = page.frame()->topBar().refreshButton();
    // Before any polling the icon is drawn in the accent colour, which the test's own shows helper
    // finds among its pixels.
    EXPECT_TRUE(shows(grab(QStringLiteral("refresh-enabled")), refresh, accentColour));

    notifiers().pollingActive.setValue(true);
    test::settle();
    EXPECT_FALSE(page.refreshEnabled());
    const QImage polling = grab(QStringLiteral("refresh-polling"));
    EXPECT_TRUE(shows(polling, refresh, mutedColour));
    EXPECT_FALSE(shows(polling, refresh, accentColour));
    EXPECT_EQ(refresh.cursor().shape(), Qt::ArrowCursor);
    // While disabled, the icon ignores a tap: it starts no polling and shows an arrow cursor
    // instead of a pointing hand.
    test::tap(refresh, refresh.rect().center());
    EXPECT_EQ(calls(), CallLog{});

    NoticeBar* notice = NoticeBar::current(*window);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Refreshing your available devices"));
    auto* ring = qobject_cast<ProgressRing*>(notice->trailing());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->colour(), QColor::fromRgba(0xFFBFAFC7));
    EXPECT_EQ(ring->strokeWidth(), 4.0);
    // The notice shows a ring in the unselected text colour on a background of the selected
    // colour.
    expectColourNear(test::pixelAt(polling, notice->mapTo(window.get(), QPoint(4, 4))), 0xFF7A6188,
                     1, "notice background");
    // The notice lasts exactly 4000 ms of scheduler time: it is still present at 3900 and gone at
    // 4000.
    scheduler.advance(3900);
    test::settle();
    EXPECT_NE(NoticeBar::current(*window), nullptr);
    scheduler.advance(100);
    test::settle();
    EXPECT_EQ(NoticeBar::current(*window), nullptr);

    notifiers().pollingActive.setValue(false);
    test::settle();
    EXPECT_TRUE(page.refreshEnabled());
    EXPECT_TRUE(shows(grab(QStringLiteral("refresh-after")), refresh, accentColour));
    EXPECT_EQ(refresh.cursor().shape(), Qt::PointingHandCursor);
    // Once polling ends the icon is enabled, shows the pointing hand and starts a round again.
    test::tap(refresh, refresh.rect().center());
    EXPECT_EQ(calls(), CallLog{"startPolling"});
}

TEST_F(ConnectPageTest, RefreshHearsFalseWhenItsPollingRoundEnds) {
    ConnectPage& page = open();
    std::vector<std::string> heard;
    // Each refresh starts polling. A second request replaces the first callback, so only the
    // latest one is ever called.
    page.listener().refresh(
        [&](bool refreshed) { heard.push_back("first " + std::to_string(refreshed)); });
    page.listener().refresh(
        [&](bool refreshed) { heard.push_back("second " + std::to_string(refreshed)); });
    EXPECT_EQ(calls(), (CallLog{"startPolling", "startPolling"}));
    notifiers().pollingActive.setValue(true);
    // The callback is called once, with false, when the first round ends. The second round finds
    // nothing pending. std::to_string turns false into "0".
    notifiers().pollingActive.setValue(false);
    notifiers().pollingActive.setValue(true);
    notifiers().pollingActive.setValue(false);
    EXPECT_EQ(heard, std::vector<std::string>{"second 0"});
    EXPECT_FALSE(page.listener().refreshPending());
}

// --- Cloud ---

TEST_F(ConnectPageTest, SignedOutTheCardStartsTheSignIn) {
    ConnectPage& page = open();
    CloudSignInCard& card = page.cloudCard();
    ASSERT_TRUE(card.isVisible());
    // The cloud heading shows its own refresh only when signed in.
    EXPECT_FALSE(page.cloudHeading().refreshButton().isVisible());
    const QImage image = grab(QStringLiteral("signed-out"));
    expectColourNear(test::pixelAt(image, card.mapTo(window.get(), QPoint(6, card.height() / 2))),
                     0xFF312736, 2, "card");
    EXPECT_TRUE(shows(image, card, 0xFFBFAFC7));
    test::tap(card, card.rect().center());
    EXPECT_EQ(calls(), CallLog{"signIn"});
}

TEST_F(ConnectPageTest, SignedInShowsSitesWithDevicesAndConnectsThroughTheCloud) {
    ConnectPage& page = open();
    // Both the fake cloud and the notifier must say signed in, because the page reads the notifier
    // while fetching goes through the fake cloud.
    fakes->cloud().setLoggedIn(true);
    notifiers().cloudSignedIn.setValue(true);
    notifiers().cloudSites.setValue(newList<CloudSite>({
        CloudSite{"Home", {roof}},
        CloudSite{"Empty", {}},
        CloudSite{"Barn", {cloudDevice("Silo", 10300, Ipv4Address(10, 20, 30, 41), "d-3")}},
    }));
    test::settle();
    // The sign-in change starts polling again.
    EXPECT_EQ(calls(), CallLog{"startPolling"});
    // A site without devices is not listed, so "Empty" has no heading.
    const std::vector<std::string> signedIn{
        "heading Local devices",
        "add",
        "heading Cloud devices with refresh",
        "site Home",
        "cloud Roof (10203  |  10.20.30.40)",
        "site Barn",
        "cloud Silo (10300  |  10.20.30.41)",
    };
    EXPECT_EQ(lines(page.shownItems()), signedIn);
    for (const int height : {600, 800}) {
        grab(useLayout(height) + QStringLiteral("-signed-in"));
    }
    useLayout(600);

    // The cloud list's own refresh stays off until the new list is there.
    IconButton& cloudRefresh = page.cloudHeading().refreshButton();
    fakes->clearCalls();
    // The fake's next answer lists only Home. Tapping refresh fetches it, and the settle delivers
    // it and enables the button again.
    fakes->cloud().sites = std::vector<CloudSite>{CloudSite{"Home", {roof}}};
    test::tap(cloudRefresh, cloudRefresh.rect().center());
    EXPECT_EQ(calls(), CallLog{"fetchCloudSites"});
    test::settle();
    EXPECT_TRUE(page.cloudRefreshEnabled());
    EXPECT_EQ(lines(page.shownItems()),
              (std::vector<std::string>{"heading Local devices", "add",
                                        "heading Cloud devices with refresh", "site Home",
                                        "cloud Roof (10203  |  10.20.30.40)"}));
    // Disabled by hand, the cloud refresh behaves like the top bar's: an arrow cursor, the muted
    // colour and no call on a tap.
    page.setCloudRefreshEnabled(false);
    test::settle();
    EXPECT_EQ(cloudRefresh.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(shows(grab(QStringLiteral("cloud-refresh-off")), cloudRefresh, mutedColour));
    fakes->clearCalls();
    test::tap(cloudRefresh, cloudRefresh.rect().center());
    EXPECT_EQ(calls(), CallLog{});

    // A connect that could not be posted clears the look again.
    fakes->agent().cloudConnectPosts = false;
    tapRow(rowAt(page, Section::cloud, 0));
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectCloudDevice(Roof/10203)"}));
    test::settle();
    EXPECT_EQ(page.selectedDevice(), std::nullopt);
    EXPECT_FALSE(page.connecting());

    fakes->clearCalls();
    fakes->agent().cloudConnectPosts = true;
    tapRow(rowAt(page, Section::cloud, 0));
    test::settle();
    EXPECT_EQ(calls(), (CallLog{"disconnect", "connectCloudDevice(Roof/10203)"}));
    EXPECT_EQ(page.selectedDevice(), SelectedDevice::of(*roof));
    EXPECT_TRUE(page.connecting());

    // Signed out again: the card is back.
    fakes->cloud().setLoggedIn(false);
    // Signing out replaces the sites with the sign-in card again.
    notifiers().cloudSignedIn.setValue(false);
    test::settle();
    EXPECT_EQ(lines(page.shownItems()).back(), "card Connect to the cloud");
}

// --- Network ---

TEST_F(ConnectPageTest, WithoutNetworkShowsNoListsAndRefreshStaysOffUntilPollingEnds) {
    ConnectPage& page = open();
    notifiers().networkInterfaceCount.setValue(0);
    test::settle();
    // Without interfaces the whole list is swapped for the single no-network item, and both
    // refresh icons are off.
    EXPECT_EQ(lines(page.shownItems()),
              std::vector<std::string>{"no network No network connection"});
    EXPECT_TRUE(page.noNetworkView().isVisible());
    EXPECT_FALSE(page.list().isVisible());
    EXPECT_FALSE(page.refreshEnabled());
    EXPECT_FALSE(page.cloudRefreshEnabled());
    for (const int height : {600, 800}) {
        const QString mode = useLayout(height);
        const QImage image = grab(mode + QStringLiteral("-no-network"));
        EXPECT_TRUE(shows(image, page.noNetworkView(), mutedColour)) << mode.toStdString();
    }

    // Polling while there is no network shows no notice.
    notifiers().pollingActive.setValue(true);
    test::settle();
    EXPECT_EQ(NoticeBar::current(*window), nullptr);
    notifiers().pollingActive.setValue(false);
    test::settle();
    // A polling round that ends during the outage does not enable refresh, since it found nothing.
    EXPECT_FALSE(page.refreshEnabled());

    notifiers().networkInterfaceCount.setValue(2);
    test::settle();
    EXPECT_TRUE(page.list().isVisible());
    EXPECT_EQ(lines(page.shownItems()).front(), "heading Local devices");
    // The network's return is not enough: refresh stays off until a polling round runs on the
    // network.
    EXPECT_FALSE(page.refreshEnabled());
    notifiers().pollingActive.setValue(true);
    notifiers().pollingActive.setValue(false);
    test::settle();
    EXPECT_TRUE(page.refreshEnabled());

    // None counts as none at all.
    notifiers().networkInterfaceCount.setValue(std::nullopt);
    test::settle();
    EXPECT_FALSE(page.networkAvailable());
}

// The network gone and back: what polled or fetched during the outage found
// nothing, so the page polls again and, signed in, fetches the cloud list
// again; the refresh icons come back with that round and that list.
TEST_F(ConnectPageTest, NetworkBackAfterAnOutagePollsAgainAndFetchesTheCloudListWhenSignedIn) {
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        // Each pass opens its own page and pops it at the end, so the signed-out and signed-in
        // runs do not share listeners.
        ConnectPage& page = open();
        fakes->cloud().setLoggedIn(signedIn);
        fakes->cloud().sites = std::vector<CloudSite>{CloudSite{"Home", {roof}}};
        notifiers().cloudSignedIn.setValue(signedIn);
        test::settle();
        fakes->clearCalls();

        notifiers().networkInterfaceCount.setValue(0);
        test::settle();
        EXPECT_EQ(calls(), CallLog{}) << "the shell disconnects, the page only shows it";
        ASSERT_FALSE(page.networkAvailable());
        notifiers().networkInterfaceCount.setValue(1);
        test::settle();
        // Only a return from zero interfaces polls again, and it fetches the cloud list only when
        // signed in.
        EXPECT_EQ(calls(), signedIn ? (CallLog{"startPolling", "fetchCloudSites"})
                                    : CallLog{"startPolling"});
        EXPECT_TRUE(page.networkAvailable());
        if (signedIn) {
            EXPECT_TRUE(page.cloudRefreshEnabled()) << "the new cloud list is there";
            EXPECT_EQ(lines(page.shownItems()).back(), "cloud Roof (10203  |  10.20.30.40)");
        }

        notifiers().pollingActive.setValue(true);
        notifiers().pollingActive.setValue(false);
        test::settle();
        ASSERT_TRUE(page.refreshEnabled());
        fakes->clearCalls();
        IconButton& refresh = page.frame()->topBar().refreshButton();
        test::tap(refresh, refresh.rect().center());
        EXPECT_EQ(calls(), CallLog{"startPolling"}) << "the refresh icon works again";

        // More interfaces, or fewer but some, are no outage.
        fakes->clearCalls();
        // Changes between nonzero counts are no outage, so they make no calls.
        notifiers().networkInterfaceCount.setValue(3);
        notifiers().networkInterfaceCount.setValue(2);
        test::settle();
        EXPECT_EQ(calls(), CallLog{});
        navigator->pop();
        test::settle();
    }
}

// Opened before the interfaces were first counted: the first count is no
// return of the network, and polling is the agent's to start then.
TEST_F(ConnectPageTest, TheFirstCountOfInterfacesStartsNoSecondPolling) {
    // The first count below follows nullopt, not zero, so the page does not treat it as a return
    // of the network.
    notifiers().networkInterfaceCount.setValue(std::nullopt);
    ConnectPage& page = open();
    EXPECT_FALSE(page.networkAvailable());
    notifiers().networkInterfaceCount.setValue(1);
    test::settle();
    EXPECT_TRUE(page.networkAvailable());
    EXPECT_EQ(calls(), CallLog{});

    // Opened during an outage: its first poll found nothing either.
    navigator->pop();
    // The count drops to zero before the new page opens, so that page starts in an outage and its
    // later return does poll.
    notifiers().networkInterfaceCount.setValue(0);
    test::settle();
    ConnectPage& during = open();
    EXPECT_FALSE(during.networkAvailable());
    notifiers().networkInterfaceCount.setValue(1);
    test::settle();
    EXPECT_EQ(calls(), CallLog{"startPolling"});
}

// --- Life cycle ---

TEST_F(ConnectPageTest, AppStateArrivesAfterTheFirstFrameInOneSynchronisation) {
    notifiers().networkInterfaceCount.setValue(2);
    notifiers().localDevices.setValue(newList<DevicePtr>({desk}));
    notifiers().manualDevices.setValue(newList<DevicePtr>({attic}));
    notifiers().cloudSites.setValue(newList<CloudSite>({CloudSite{"Home", {roof}}}));
    // Every value is set before the page exists, including an active polling round and a connected
    // device on the fake agent.
    notifiers().pollingActive.setValue(true);
    fakes->cloud().setLoggedIn(true);
    fakes->agent().setDevice(desk);

    std::unique_ptr<PageFrame> framed = ConnectPage::makeFramed(scheduler);
    ConnectPage& page = *ConnectPage::in(*framed);
    navigator->pushPage(std::move(framed));
    // Shown, started, not painted yet: the initial values.
    EXPECT_TRUE(page.started());
    EXPECT_TRUE(page.localDevices()->empty());
    EXPECT_TRUE(page.refreshEnabled());
    EXPECT_FALSE(page.cloudSignedIn());
    EXPECT_EQ(page.selectedDevice(), std::nullopt);

    test::settle();
    EXPECT_EQ(page.localDevices(), notifiers().localDevices.value());
    EXPECT_EQ(page.manualDevices(), notifiers().manualDevices.value());
    EXPECT_EQ(page.cloudSites(), notifiers().cloudSites.value());
    EXPECT_TRUE(page.cloudSignedIn());
    // After the settle the selection is desk, set here only through the fake agent. Being
    // connected already, desk is not connecting, and refresh is off because polling is active.
    EXPECT_EQ(page.selectedDevice(), SelectedDevice::of(*desk));
    EXPECT_FALSE(page.connecting());
    EXPECT_FALSE(page.refreshEnabled());
    EXPECT_TRUE(page.networkAvailable());
    EXPECT_EQ(lines(page.shownItems()),
              (std::vector<std::string>{"heading Local devices", "local Desk (5001  |  10.0.0.5)",
                                        "heading Manually added devices",
                                        "manual Attic (5002  |  192.168.1.50)", "add",
                                        "heading Cloud devices with refresh", "site Home",
                                        "cloud Roof (10203  |  10.20.30.40)"}));
}

TEST_F(ConnectPageTest, PageMadeAgainStartsFreshAndTheGoneOneHearsNothing) {
    // The page listens once on each of these nine notifiers. The counts show that it subscribes
    // when it opens and lets go when it is popped.
    const auto listenerCounts = [this] {
        AppStateNotifiers& n = notifiers();
        return std::vector<std::size_t>{
            n.localDevices.listenerCount(),         n.pollingActive.listenerCount(),
            n.statusEvent.listenerCount(),          n.currentDevice.listenerCount(),
            n.probedDevice.listenerCount(),         n.manualDevices.listenerCount(),
            n.cloudSignedIn.listenerCount(),        n.cloudSites.listenerCount(),
            n.networkInterfaceCount.listenerCount()};
    };
    const std::vector<std::size_t> before = listenerCounts();
    notifiers().localDevices.setValue(newList<DevicePtr>({desk, bar}));
    ConnectPage& first = open();
    EXPECT_EQ(listenerCounts(), std::vector<std::size_t>(9, 1));
    notifiers().currentDevice.setValue(desk);
    test::settle();
    ASSERT_EQ(first.selectedDevice(), SelectedDevice::of(*desk));

    // Closed: disposed at once, destroyed on a later turn.
    QPointer<ConnectPage> gone(&first);
    // Popping disposes the page at once, and its listeners leave right away. The object itself is
    // deleted on a later event-loop turn, so the QPointer is still set here.
    navigator->pop();
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone->disposed());
    EXPECT_EQ(listenerCounts(), before);
    // These values reach no listener of the disposed page: its selection stays desk and its manual
    // list stays empty.
    notifiers().statusEvent.emit(Event::deviceDisconnected);
    notifiers().manualDevices.setValue(newList<DevicePtr>({attic}));
    EXPECT_EQ(gone->selectedDevice(), SelectedDevice::of(*desk));
    EXPECT_TRUE(gone->manualDevices()->empty());
    test::settle();
    EXPECT_TRUE(gone.isNull());

    // A new page subscribes afresh, polls once and starts with no selection, even though the
    // notifiers still hold values from before.
    ConnectPage& second = open(false);
    EXPECT_EQ(calls(), CallLog{"startPolling"});
    EXPECT_EQ(listenerCounts(), std::vector<std::size_t>(9, 1));
    EXPECT_EQ(second.selectedDevice(), std::nullopt);
    EXPECT_FALSE(second.connecting());
    EXPECT_EQ(lines(second.shownItems()),
              (std::vector<std::string>{"heading Local devices", "local Desk (5001  |  10.0.0.5)",
                                        "local Bar (9)", "heading Manually added devices",
                                        "manual Attic (5002  |  192.168.1.50)", "add",
                                        "heading Cloud devices", "card Connect to the cloud"}));
    notifiers().currentDevice.setValue(bar);
    test::settle();
    EXPECT_EQ(second.selectedDevice(), SelectedDevice::of(*bar));
}

// --- With the real agent ---

TEST_F(ConnectPageOnScriptedAgentTest, ListsWhatPollingFindsAndATapConnectsIt) {
    ControllerAgent& agent = fakes->services().agent();
    // The agent is started and its worker settled before the page opens. The posted messages are
    // then cleared, so only the page's messages remain to check.
    agent.start();
    test::ScriptedWorker::settle();
    ConnectPage& page = open();
    fakes->worker().clearPosted();

    // The worker replays a polling round that finds desk and bar. Through the real agent they
    // reach the local list.
    fakes->worker().playPollingRound({desk.get(), bar.get()});
    test::settle();
    EXPECT_EQ(lines(page.shownItems()).at(1), "local Desk (5001  |  10.0.0.5)");
    EXPECT_EQ(lines(page.shownItems()).at(2), "local Bar (9)");

    // Answers the coming connect with one stage, so the connect completes and current device is
    // set.
    fakes->worker().answerConnects({{"Stage", {{1, "Intro"}}}});
    tapRow(rowAt(page, Section::local, 0));
    test::ScriptedWorker::settle();
    test::settle();
    const std::vector<std::string> posted = fakes->worker().postedTexts();
    ASSERT_GE(posted.size(), 2U);
    EXPECT_EQ(posted[0], "DisconnectWorkerMessage");
    // rfind with a starting position of 0 tests for a prefix: it is 0 only if the text begins with
    // the message name.
    EXPECT_EQ(posted[1].rfind("ConnectLocalWorkerMessage", 0), 0U) << posted[1];
    ASSERT_NE(notifiers().currentDevice.value(), nullptr);
    EXPECT_EQ(page.selectedDevice(), SelectedDevice::of(*desk));
    EXPECT_FALSE(page.connecting());
    // The whole path from tap through worker to current device ends with the glyph on the tapped
    // row and connecting cleared.
    EXPECT_EQ(rowAt(page, Section::local, 0).trailing(), DeviceRow::Trailing::glyph);
    grab(QStringLiteral("scripted-connected"));
}

}  // namespace
}  // namespace qr
