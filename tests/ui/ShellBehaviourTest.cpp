/*
 * Drives the program's main window and its navigation shell against fake services, and checks how
 * the shell answers status events, app-state values, lifecycle changes, password requests, popups
 * and cloud account reports. A Harness builds the fakes, starts the window through
 * startMainWindow, takes the MainNavigation at route 0 and its listener, and then lets each test
 * push values through the notifiers. The tests compare the fakes' call log and the shell's visible
 * state. Table tests use Step and Scenario: each step acts, settles, takes and clears the call
 * log, then checks the splash, the tab and the reconnect flag, so each step expects only the calls
 * made since the step before. Two secret stores take the keyring's place: one records requests and
 * holds writes, the other refuses every request on a zero-delay timer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Screens.hpp"
#include "device/engine/WorkerMessages.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/ManualScheduler.hpp"
#include "support/MemorySecretStore.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/dialogs/CustomDialog.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/dialogs/MessageDialog.hpp"
#include "ui/frame/DialogTextField.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainNavigationListener.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/ReconnectSplash.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/shell/Startup.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

using test::CallLog;

// The memory store that also writes down what it was asked. Writes are held
// until released, so a test sees what happens before the store has answered.
class RecordingSecretStore : public test::MemorySecretStore {
public:
    // Every request in the order it came, as "read key", "write key value" or "remove key". Tests
    // clear it between phases and compare it whole, so an extra or reordered request fails.
    std::vector<std::string> asked;

    // Reads pass straight to the memory store once noted. Any holding of reads (holdReads,
    // releaseReads) comes from MemorySecretStore, since this class declares none.
    void read(const std::string& key, ReadCallback done) override {
        asked.push_back("read " + key);
        MemorySecretStore::read(key, std::move(done));
    }
    // The request is logged at once, but the base write runs only in releaseWrites. Until then
    // both the stored value and the done callback wait. For example, after write("4711", "typed")
    // the value for "4711" stays as it was until the release.
    void write(const std::string& key, const std::string& value, DoneCallback done) override {
        asked.push_back("write " + key + " " + value);
        // The lambda captures this, so the store must outlive any held write that is later
        // released. It is mutable because done is moved out when the held write finally runs.
        held_.push_back([this, key, value, done = std::move(done)]() mutable {
            MemorySecretStore::write(key, value, std::move(done));
        });
    }
    // Removals are not held; they reach the memory store at once, unlike writes.
    void remove(const std::string& key, DoneCallback done) override {
        asked.push_back("remove " + key);
        MemorySecretStore::remove(key, std::move(done));
    }
    // std::exchange swaps in an empty list before any write runs. A write issued from inside a
    // done callback therefore lands in the fresh list and waits for the next release, and the list
    // being walked never changes under the loop.
    void releaseWrites() {
        for (auto& write : std::exchange(held_, {})) {
            write();
        }
    }

private:
    // Pending writes in call order; releaseWrites runs them in that same order.
    std::vector<std::function<void()>> held_;
};

// A machine without a usable secret store: every read answers none and every
// write or remove fails, as the real store reports a missing service.
class RefusingSecretStore : public SecretStore {
public:
    // Same format as the recording store's log, except that a write records only its key. A typed
    // password therefore never appears here, which the no-store test relies on when it compares
    // this log.
    std::vector<std::string> asked;

    // Answers on a zero-delay timer rather than inline, so the caller sees the answer only after
    // control returns to the event loop. The tests' settle calls let that happen. Unlike write and
    // remove, done is called without an emptiness check, so a read needs a callback.
    void read(const std::string& key, ReadCallback done) override {
        asked.push_back("read " + key);
        QTimer::singleShot(0, &context_, [done = std::move(done)] { done(std::nullopt); });
    }
    // The value is ignored. done(false) reports the write as failed, and an empty callback is
    // skipped.
    void write(const std::string& key, const std::string&, DoneCallback done) override {
        asked.push_back("write " + key);
        QTimer::singleShot(0, &context_, [done = std::move(done)] {
            if (done) {
                done(false);
            }
        });
    }
    // Reports failure the same asynchronous way as write.
    void remove(const std::string& key, DoneCallback done) override {
        asked.push_back("remove " + key);
        QTimer::singleShot(0, &context_, [done = std::move(done)] {
            if (done) {
                done(false);
            }
        });
    }

private:
    // Serves as the timers' context object. Qt drops a singleShot whose context is destroyed, so
    // answers still pending when this store goes are never delivered.
    QObject context_;
};

// EXPECT_NE records a non-fatal failure when the creator returns none. The null pointer is still
// wrapped and returned, so the test goes on and fails at its later checks.
DevicePtr made(std::unique_ptr<Device> device) {
    EXPECT_NE(device, nullptr);
    return DevicePtr(std::move(device));
}

DevicePtr talvo10() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::talvo10A, 12, "Talvo 10", 4711,
                                            Ipv4Address(192, 168, 1, 50), {.port = 2431}));
}

// A remote device whose remoteId is "uid-" plus the serial, so serial 999 gives "uid-999". The
// default serial 4711 equals that of talvo10 and localTalvo11. That shared serial lets the
// reconnect scenarios match a local record against a cloud site, and a cloud record against a
// device found locally.
DevicePtr cloudTalvo11(std::int64_t serial = 4711) {
    return made(DeviceCreator::createDevice(
        DeviceIdentifier::talvo11A, 120, "Talvo 11", serial, Ipv4Address(10, 0, 0, 9),
        {.port = 2431, .remote = true, .remoteId = "uid-" + std::to_string(serial)}));
}

// Same model and serial as cloudTalvo11 but a LAN address and its own name. A call log of
// "connectLocal(Talvo 11 here/4711)" therefore shows the local copy was chosen over the cloud one.
DevicePtr localTalvo11() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 120, "Talvo 11 here", 4711,
                                            Ipv4Address(192, 168, 1, 60), {.port = 2431}));
}

// No options are passed, so the device has no port, and its stored record carries "null" in the
// port's place.
DevicePtr brond1() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::brondU1, 3, "Brond 1", 815,
                                            Ipv4Address(192, 168, 1, 70)));
}

// The program's main window on the fakes, its shell following the app state,
// started step by step so that a test sees the shell before and after the
// waits of its start.
class Harness {
public:
    // agent picks the fake or the scripted agent; the scripted one comes with the worker that the
    // zone and sign-out tests drive. store is declared before fakes, so it already exists when the
    // body installs it. A test may replace fakes.secrets again before start.
    explicit Harness(test::FakeServices::Agent agent = test::FakeServices::Agent::fake)
        : fakes(agent) {
        fakes.secrets = store;
    }
    // Members would already be destroyed window first, since it is declared after fakes. The
    // explicit reset followed by settle lets any work the window's teardown queued run while the
    // fakes and the scheduler still exist.
    ~Harness() {
        window.reset();
        test::settle();
    }

    // The settings, loaded now so that a record can be stored before start.
    AppSettings& settings() {
        // Loads only once, so a record or manual device stored before start is kept. Later calls,
        // including those after start, return that same object.
        if (fakes.services().settings() == nullptr) {
            fakes.services().loadSettings();
        }
        return *fakes.services().settings();
    }
    void storeRecord(const DevicePtr& device) {
        // Saves the device's record texts under the previous-device preference, as the shell does
        // after a connect. A later start then finds a record to reconnect.
        settings().savePreviousConnectedDevice(previousDeviceTexts(*device));
    }

    // The shell's start step and nothing after it.
    void start() {
        // programPages chooses the program's own pages, built on the manual scheduler, or
        // placeholders.
        ShellPages pages = programPages ? appShellPages(scheduler) : test::placeholderShellPages();
        // With placeholders the zone factory is always replaced, by an empty one when the test set
        // none. With program pages it is replaced only when the test set one.
        if (!programPages || zonePage) {
            pages.zone = zonePage;
        }
        // The shell's timers run on the manual scheduler, so time passes only through
        // scheduler.advance. The Skip test advances 5000 to make the skip button appear.
        pages.scheduler = &scheduler;
        window = startMainWindow(fakes.services(), std::move(pages));
        // The shell is route 0's content. ASSERT_NE in this void helper returns from start only,
        // so a caller without a fatal-failure check goes on with a null shell.
        shell = qobject_cast<MainNavigation*>(navigator().routeContent(0));
        ASSERT_NE(shell, nullptr);
        listener = shell->navigationListener();
        ASSERT_NE(listener, nullptr);
        // This is the start step. The first start test sees exactly "restoreSession", "start" in
        // the log right after it, before anything has settled.
        shell->ensureStarted();
    }
    // The start and everything it leads to, the window shown.
    void startAndSettle() {
        // Settles once, waits for the window to be exposed, then settles again so work set off by
        // showing the window has run too. Whether exposure happened in time is not checked.
        start();
        test::settle();
        (void)QTest::qWaitForWindowExposed(window.get());
        test::settle();
    }

    Navigator& navigator() const { return window->remoteApp().navigator(); }
    AppStateNotifiers& notifiers() { return fakes.notifiers(); }
    // Settles after emitting so the handlers' queued work is done. A test that must see the state
    // between emit and settle uses statusEvent.emit directly.
    void emitEvent(Event event) {
        notifiers().statusEvent.emit(event);
        test::settle();
    }
    // Returns the log and clears it, so each check sees only the calls made since the last take.
    // That is why tests take and discard the log before the phase under test.
    CallLog takeCalls() {
        CallLog calls = fakes.calls();
        fakes.clearCalls();
        return calls;
    }
    template <typename Dialog>
    Dialog* topDialog() const {
        // Depth 1 is the shell alone, so only a deeper stack can have a dialog on top.
        // qobject_cast also gives none when the top is another type, such as a message dialog when
        // a CustomDialog is asked for.
        return navigator().depth() > 1 ? qobject_cast<Dialog*>(navigator().topContent()) : nullptr;
    }
    // Types the text into the open dialog's editor and taps Confirm at the button's centre. It
    // does not settle, so callers can check what happened before the store answered, as the
    // password tests do with held writes.
    void submitPassword(const QString& text) {
        auto* dialog = topDialog<CustomDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->textField().editor().setText(text);
        test::tap(dialog->confirmButton(), dialog->confirmButton().rect().center());
    }
    // Emits a popup whose OK runs action; the default empty action lets a test check that OK runs
    // nothing.
    void popup(std::string title, std::string text, std::function<void()> action = {}) {
        notifiers().popupMessage.emit(PopupMessage{
            .action = std::move(action), .title = std::move(title), .text = std::move(text)});
        test::settle();
    }
    // Emits Qt's application-state signal directly, as the platform would, and settles. The shell
    // lists interfaces again or notes a pause depending on state.
    void lifecycle(Qt::ApplicationState state) {
        Q_EMIT qGuiApp->applicationStateChanged(state);
        test::settle();
    }
    // Resizes to the start width and the given height, then finishes animations before grabbing.
    // The file name is name plus the layout type's name, for example "shell-behaviour-splash-"
    // followed by that name. Two heights that give the same layout type therefore write the same
    // file.
    QString grab(const QString& name, int height) {
        window->resize(MainWindow::startWidth, height);
        test::settle();
        test::finishAnimations(*window);
        const std::string_view mode = AppLayout::instance().layoutType().name();
        const QString file = QStringLiteral("%1-%2").arg(
            name, QString::fromLatin1(mode.data(), static_cast<qsizetype>(mode.size())));
        test::grabToFile(*window, file);
        return file;
    }

    // The shown Connect tab's page; none while another one shows.
    ConnectPage* connectPage() const {
        // Asks ConnectPage::in for the page inside the shell's shown page, and gives none when the
        // shell shows no page.
        return shell->shownPage() != nullptr ? ConnectPage::in(*shell->shownPage()) : nullptr;
    }
    // The Connect page's row of the device with that name; none when it shows
    // no such row.
    DeviceRow* rowNamed(const QString& name) const {
        // Searches the local section before the cloud one, so a name present in both resolves to
        // the local row.
        ConnectPage* page = connectPage();
        if (page == nullptr) {
            return nullptr;
        }
        for (const ConnectPage::Section section :
             {ConnectPage::Section::local, ConnectPage::Section::cloud}) {
            for (DeviceRow* row : page->rows(section)) {
                if (row->look().name == name) {
                    return row;
                }
            }
        }
        return nullptr;
    }
    void tapRow(const QString& name) {
        DeviceRow* row = rowNamed(name);
        // ASSERT_NE returns from tapRow only; the name is streamed so a failure says which row was
        // missing.
        ASSERT_NE(row, nullptr) << name.toStdString();
        // Taps a point inside the row, off its centre, and settles so the tap's connect or
        // disconnect has been made before the caller reads the log.
        test::tap(*row, QPoint(row->width() / 3, row->height() / 2));
        test::settle();
    }

    // Declared first, so it is destroyed last and outlives the window, which holds a pointer to
    // it.
    test::ManualScheduler scheduler;
    // The program's own pages instead of placeholders; set before start.
    bool programPages = false;
    // How the shell makes its zone pages; set before start.
    ZonePageFactory zonePage;
    // The recording store each Harness starts with. Tests reach its log, its values and its held
    // writes through this pointer even after the window holds the store.
    std::shared_ptr<RecordingSecretStore> store = std::make_shared<RecordingSecretStore>();
    test::FakeServices fakes;
    std::unique_ptr<MainWindow> window;
    // Both pointers point into the window and are left dangling once window is reset.
    MainNavigation* shell = nullptr;
    MainNavigationListener* listener = nullptr;
};

// What a step leaves behind.
struct ShellLook {
    // Whether the reconnect splash is shown; expectLook also requires the splash to exist exactly
    // when this is set.
    bool splash;
    // The shell's expected tab index, compared with appTab values such as home and connect.
    int tab;
    // The listener's flag that the start's reconnect has been dealt with. Once set, a later
    // startup event connects nothing.
    bool reconnectHandled;
};

// Checks the splash twice, as shown and as built, so a splash that is hidden but still alive
// fails. isMain is required in every look, so no step may leave a zone page in front.
void expectLook(Harness& h, const ShellLook& look) {
    EXPECT_EQ(h.shell->splashShown(), look.splash) << "splash";
    EXPECT_EQ(h.shell->splash() != nullptr, look.splash) << "splash built";
    EXPECT_EQ(h.shell->tabIndex(), look.tab) << "tab";
    EXPECT_TRUE(h.shell->isMain());
    EXPECT_EQ(h.listener->reconnectHandled(), look.reconnectHandled) << "reconnect handled";
}

// A table row: what names the step in failure traces, act drives the harness, calls is the exact
// log since the step before, and look is the state after.
struct Step {
    std::string what;
    std::function<void(Harness&)> act;
    CallLog calls;
    ShellLook look;
};

// SCOPED_TRACE labels any failure with the step's name. The extra settle after act makes a step
// whose act emits nothing still let pending work arrive, as the first start test's interface-count
// step relies on.
void runSteps(Harness& h, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(h);
        test::settle();
        EXPECT_EQ(h.takeCalls(), step.calls);
        expectLook(h, step.look);
    }
}

// Builds a step named after the event that emits it and settles. value is captured by copy, so the
// step can outlive the caller's variable.
Step event(Event value, CallLog calls, ShellLook look) {
    return Step{std::string(value.name()), [value](Harness& h) { h.emitEvent(value); },
                std::move(calls), look};
}

// Short names for the tab indices used in the looks.
constexpr int home = appTab::home;
constexpr int connect = appTab::connect;

// ---- Start and reconnect ----

TEST(ShellStart, WithoutARecordTheSplashShowsThenTheFirstCountFindsNothingAndShowsConnect) {
    Harness h;
    // Starts without settling, so what follows sees only the start step's own effects.
    h.start();
    // Everything of the start step, before any wait has come back.
    EXPECT_EQ(h.takeCalls(), (CallLog{"restoreSession", "start"}));
    // Before any wait returns, the splash shows over the home tab and the reconnect is not yet
    // handled.
    expectLook(h, {.splash = true, .tab = home, .reconnectHandled = false});
    // The interface count is still unset: listing the interfaces is one of the start's waits.
    EXPECT_EQ(h.notifiers().networkInterfaceCount.value(), std::nullopt) << "listed later";
    // The cloud account's hooks are installed by the start step itself.
    EXPECT_EQ(h.fakes.cloud().onAccessState != nullptr, true);
    EXPECT_EQ(h.fakes.cloud().onResult != nullptr, true);

    // The first step only settles. That lets the count of the fakes' single interface arrive, and
    // with no record stored it alone leaves the splash for the Connect tab and marks the reconnect
    // handled. Startup and pollingFinished then change nothing and call nothing.
    runSteps(h, {
                    {"the interface count", [](Harness&) {}, {}, {false, connect, true}},
                    event(Event::startup, {}, {false, connect, true}),
                    event(Event::pollingFinished, {}, {false, connect, true}),
                });
    EXPECT_EQ(h.notifiers().networkInterfaceCount.value(), std::optional<int>(1));
    // The reset that showed Connect also cleared the stored isMain value.
    EXPECT_EQ(h.shell->storedIsMain(), std::nullopt) << "the reset clears it";
}

TEST(ShellStart, LoadsTheManualDevicesIntoTheAppState) {
    Harness h;
    // Stores a manual device before start; only its name and serial (7007) are checked below.
    h.settings().addManualDevice("192.168.1.77", "Desk", 2431, 7007, "Zelvane_");
    h.start();
    // Read right after start without settling, so the manual devices are published during the
    // start step itself.
    const auto& manual = *h.notifiers().manualDevices.value();
    ASSERT_EQ(manual.size(), 1u);
    EXPECT_EQ(manual[0]->name(), "Desk");
    EXPECT_EQ(manual[0]->serial(), 7007);
}

// A reconnect story: setUp runs on a fresh harness before its steps, so records and cloud sites
// are in place when the first step starts the window.
struct Scenario {
    const char* name;
    std::function<void(Harness&)> setUp;
    std::vector<Step> steps;
};

TEST(ShellReconnect, EventSequencesOnTheFakes) {
    // Each setup stores the record the start reconnects to: talvo10 connects locally first,
    // cloudTalvo11 waits for the local search.
    const auto localRecord = [](Harness& h) { h.storeRecord(talvo10()); };
    const auto cloudRecord = [](Harness& h) { h.storeRecord(cloudTalvo11()); };
    // Sets what the fake cloud returns on fetchCloudSites; std::nullopt stands for no sites read
    // at all.
    const auto withSites = [](std::optional<std::vector<CloudSite>> sites) {
        return [sites](Harness& h) { h.fakes.cloud().sites = sites; };
    };
    // Runs two setups in order; nesting it combines three, as the scenario that also stops cloud
    // connects from posting does.
    const auto both = [](auto a, auto b) {
        return [a, b](Harness& h) {
            a(h);
            b(h);
        };
    };
    // A start step with an empty expected log and look; started copies it and fills in both, so it
    // is never used with its empty look.
    const auto start = Step{"start", [](Harness& h) { h.startAndSettle(); }, {}, {}};
    const auto started = [start](CallLog calls, ShellLook look) {
        Step step = start;
        step.calls = std::move(calls);
        step.look = look;
        return step;
    };
    // Publishes brond1 and localTalvo11 as found on the local network. The latter's serial 4711
    // matches the cloud record.
    const auto localsFound = [](Harness& h) {
        h.notifiers().localDevices.setValue(newList<DevicePtr>({brond1(), localTalvo11()}));
    };
    // noMatch has one site, holding only serial 999. match has serial 999 in its first site and
    // 4711 in its second, so a match needs a search past the first site.
    const std::vector<CloudSite> noMatch{{"Home", {cloudTalvo11(999)}}};
    const std::vector<CloudSite> match{{"Office", {cloudTalvo11(999)}},
                                       {"Home", {cloudTalvo11(4711)}}};

    // With a local record, an error or time-out makes the shell restore the session and fetch the
    // sites. A site holding serial 4711 is then connected through the cloud. With no match or no
    // sites, the splash stays, and a later pollingFinished shows Connect. When the cloud connect
    // cannot be posted, the shell resets at once. A cloud record waits for polling: a local copy
    // found by serial connects locally, and otherwise the cloud connect follows.
    const std::vector<Scenario> scenarios{
        {"a local record, an error, no cloud match: the splash stays until pollingFinished",
         both(localRecord, withSites(noMatch)),
         {
             started({"restoreSession", "start", "connectLocal(Talvo 10/4711)"},
                     {true, home, false}),
             event(Event::startup, {"connectLocal(Talvo 10/4711)"}, {true, home, false}),
             event(Event::pollingStarted, {}, {true, home, false}),
             event(Event::error, {"restoreSession", "fetchCloudSites"}, {true, home, true}),
             event(Event::pollingFinished, {}, {false, connect, true}),
         }},
        {"a local record, a time-out, the cloud has the serial in its second site",
         both(localRecord, withSites(match)),
         {
             started({"restoreSession", "start", "connectLocal(Talvo 10/4711)"},
                     {true, home, false}),
             event(Event::errorTimeout,
                   {"restoreSession", "fetchCloudSites", "connectCloudDevice(Talvo 11/4711)"},
                   {true, home, true}),
         }},
        {"a local record, an error, the cloud match cannot be used: reset",
         both(both(localRecord, withSites(match)),
              [](Harness& h) { h.fakes.agent().cloudConnectPosts = false; }),
         {
             started({"restoreSession", "start", "connectLocal(Talvo 10/4711)"},
                     {true, home, false}),
             event(Event::error,
                   {"restoreSession", "fetchCloudSites", "connectCloudDevice(Talvo 11/4711)"},
                   {false, connect, true}),
         }},
        {"a local record, an error, no sites at all",
         both(localRecord, withSites(std::nullopt)),
         {
             started({"restoreSession", "start", "connectLocal(Talvo 10/4711)"},
                     {true, home, false}),
             event(Event::error, {"restoreSession", "fetchCloudSites"}, {true, home, true}),
         }},
        {"a cloud record whose controller is found on the local network after polling",
         cloudRecord,
         {
             started({"restoreSession", "start"}, {true, home, false}),
             event(Event::startup, {}, {true, home, false}),
             {"pollingFinished with the device listed",
              [localsFound](Harness& h) {
                  // Publishing the device before pollingFinished lets the shell match it by serial
                  // and connect the local copy. The splash stays, and the reconnect stays
                  // unhandled until the connected device arrives in the next step.
                  localsFound(h);
                  h.emitEvent(Event::pollingFinished);
              },
              {"connectLocal(Talvo 11 here/4711)"},
              {true, home, false}},
             {"the device connects",
              [](Harness& h) { h.notifiers().currentDevice.setValue(localTalvo11()); },
              {},
              {false, home, true}},
         }},
        {"a cloud record already listed at startup is connected at once",
         cloudRecord,
         {
             {"start with the device listed",
              [localsFound](Harness& h) {
                  // The device is listed before start, so the start step itself connects the local
                  // copy without waiting for polling.
                  localsFound(h);
                  h.startAndSettle();
              },
              {"restoreSession", "start", "connectLocal(Talvo 11 here/4711)"},
              {true, home, false}},
         }},
        {"a cloud record not on the local network goes to the cloud after polling",
         cloudRecord,
         {
             started({"restoreSession", "start"}, {true, home, false}),
             event(Event::pollingFinished, {"connectCloudDevice(Talvo 11/4711)"},
                   {true, home, true}),
             event(Event::pollingFinished, {}, {false, connect, true}),
         }},
        {"a cloud record after an error is connected through the cloud",
         cloudRecord,
         {
             started({"restoreSession", "start"}, {true, home, false}),
             event(Event::error, {"connectCloudDevice(Talvo 11/4711)"}, {true, home, true}),
         }},
        {"a cloud record whose cloud route fails resets the shell",
         both(cloudRecord, [](Harness& h) { h.fakes.agent().cloudConnectPosts = false; }),
         {
             started({"restoreSession", "start"}, {true, home, false}),
             event(Event::pollingFinished, {"connectCloudDevice(Talvo 11/4711)"},
                   {false, connect, true}),
         }},
    };
    // A fresh Harness per scenario keeps one scenario's records, sites and calls out of the next;
    // the trace names the scenario on failure.
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Harness h;
        scenario.setUp(h);
        runSteps(h, scenario.steps);
    }
}

// The record is read after the error has looked at the flag: finding none
// resets the shell but is no second error, so open routes stay.
TEST(ShellReconnect, AFirstErrorWithoutARecordResetsButLeavesOpenRoutesAlone) {
    Harness h;
    h.start();
    // An extra route on top of the shell, to show that this reset keeps open routes.
    h.navigator().pushPage(std::make_unique<QWidget>());
    // Emitted without settling, to check the state between the error and the record read. The flag
    // is already set, but the splash still shows because the read has not answered.
    h.notifiers().statusEvent.emit(Event::error);
    EXPECT_TRUE(h.listener->reconnectHandled());
    EXPECT_TRUE(h.shell->splashShown()) << "nothing read yet";
    test::settle();
    // After settling, the missing record gives no call beyond the start's own. The reset shows
    // Connect, and depth 2 shows the pushed route stayed.
    EXPECT_EQ(h.takeCalls(), (CallLog{"restoreSession", "start"}));
    EXPECT_EQ(h.navigator().depth(), 2);
    expectLook(h, {.splash = false, .tab = connect, .reconnectHandled = true});
}

TEST(ShellReconnect, ASecondErrorResetsPopsEveryRouteAndClearsBothGuards) {
    Harness h;
    // With a record stored, the first error starts the cloud search, so the error emitted after
    // the setup below is the second one.
    h.storeRecord(talvo10());
    h.startAndSettle();
    h.emitEvent(Event::error);
    h.navigator().pushPage(std::make_unique<QWidget>());
    h.popup("Device in use", "Someone else is connected.");
    h.notifiers().passwordRequest.emit(cloudTalvo11());
    test::settle();
    // Depth 4 is the shell, the pushed page, the message dialog and the password dialog; both
    // dialog guards are set.
    ASSERT_EQ(h.navigator().depth(), 4);
    ASSERT_TRUE(h.shell->messageDialogOpen());
    ASSERT_TRUE(h.shell->passwordDialogOpen());
    h.notifiers().remoteUsers.setValue(UsersCount{3});
    h.takeCalls();

    // The second error calls nothing, pops every route, clears both dialog guards and empties the
    // remote users count.
    h.emitEvent(Event::error);
    EXPECT_EQ(h.takeCalls(), CallLog{});
    EXPECT_EQ(h.navigator().depth(), 1);
    EXPECT_FALSE(h.shell->messageDialogOpen());
    EXPECT_FALSE(h.shell->passwordDialogOpen());
    EXPECT_FALSE(h.notifiers().remoteUsers.value().has_value());
    expectLook(h, {.splash = false, .tab = connect, .reconnectHandled = true});

    // The guards are open again: the next message is shown.
    h.popup("Show error", "A problem occurred while reading show.");
    ASSERT_NE(h.topDialog<MessageDialog>(), nullptr);
    EXPECT_EQ(h.topDialog<MessageDialog>()->title(), QStringLiteral("Show error"));
}

TEST(ShellReconnect, SkipDisconnectsShowsConnectRemovesTheSplashAndEndsTheReconnect) {
    Harness h;
    h.storeRecord(talvo10());
    h.startAndSettle();
    // The stored record made the start connect to Talvo 10.
    ASSERT_EQ(h.takeCalls(), (CallLog{"restoreSession", "start", "connectLocal(Talvo 10/4711)"}));
    QPointer<ReconnectSplash> splash = h.shell->splash();
    ASSERT_NE(splash, nullptr);
    // After 5000 on the manual scheduler the splash's skip button shows; finishing animations
    // makes the grabs show its end state.
    h.scheduler.advance(5000);
    test::settle();
    test::finishAnimations(*h.window);
    ASSERT_TRUE(splash->skipShown());
    for (int height : {800, 600}) {
        h.grab(QStringLiteral("shell-behaviour-splash"), height);
    }

    // Tapping Skip destroys the splash, which the QPointer reports as null. It disconnects, shows
    // Connect without a zone page, and marks the reconnect handled.
    test::tap(splash->skipButton(), splash->skipButton().rect().center());
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(h.takeCalls(), CallLog{"disconnect"});
    expectLook(h, {.splash = false, .tab = connect, .reconnectHandled = true});
    EXPECT_EQ(h.shell->zonePageIndex(), std::nullopt);
    // A later startup finds the reconnect handled: no connect.
    h.emitEvent(Event::startup);
    EXPECT_EQ(h.takeCalls(), CallLog{});
    for (int height : {600, 800}) {
        h.grab(QStringLiteral("shell-behaviour-after-skip"), height);
    }
}

// ---- The current device and its record ----

TEST(ShellCurrentDevice, ShowsHomeAndStoresTheEightTextsOfTheRecord) {
    // record is the eight texts expected under the previous-device preference: identifier text,
    // name, address, port, serial, the creator's second argument, remote flag and remote id. A
    // missing port or id gives "null". Talvo 10 stores "2431" and "12", Brond 1 stores "null" as
    // its port, and the cloud device "true" and "uid-4711".
    struct Case {
        const char* name;
        DevicePtr device;
        bool remote;
        bool brondPanel;
        std::vector<std::string> record;
    };
    const Case cases[] = {
        {"a TCP controller",
         talvo10(),
         false,
         false,
         {"TALVO10A", "Talvo 10", "192.168.1.50", "2431", "4711", "12", "false", "null"}},
        {"a UDP panel",
         brond1(),
         false,
         true,
         {"Brond_U1", "Brond 1", "192.168.1.70", "null", "815", "3", "false", "null"}},
        {"a cloud device",
         cloudTalvo11(),
         true,
         false,
         {"Talvo11A", "Talvo 11", "10.0.0.9", "null", "4711", "120", "true", "uid-4711"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.startAndSettle();
        h.takeCalls();
        // The agent must report the device for a record to be stored; the next test shows that
        // without it nothing is written.
        h.fakes.agent().setDevice(c.device);
        // remote and brondPanel set what the agent reports; brondPanel decides whether the Brond
        // tab shows.
        h.fakes.agent().remote = c.remote;
        h.fakes.agent().brondPanel = c.brondPanel;
        h.notifiers().currentDevice.setValue(c.device);
        test::settle();
        EXPECT_EQ(h.takeCalls(), CallLog{});
        expectLook(h, {.splash = false, .tab = home, .reconnectHandled = true});
        EXPECT_TRUE(h.shell->deviceConnected());
        EXPECT_EQ(h.shell->brondTabShown(), c.brondPanel);
        EXPECT_EQ(h.settings().readStringListPreference("previousConnectedDevice"),
                  std::optional(c.record));
    }
}

TEST(ShellCurrentDevice, NoRecordIsStoredWhileTheAgentHasNoDevice) {
    Harness h;
    h.startAndSettle();
    // The agent has no device here, so the shell marks itself connected but stores no record.
    h.notifiers().currentDevice.setValue(talvo10());
    test::settle();
    EXPECT_TRUE(h.shell->deviceConnected());
    EXPECT_EQ(h.settings().readStringListPreference("previousConnectedDevice"), std::nullopt);
}

TEST(ShellCurrentDevice, ALostDeviceShowsConnectClosesEveryDialogAndClearsTheFlags) {
    // A lost device is either a disconnect or a shutdown. The third case comes after a suspend,
    // and there the zone page index 1 survives the loss; in the other cases it is cleared.
    struct Case {
        Event event;
        bool paused;
        std::optional<int> zonePageIndex;
    };
    const Case cases[] = {
        {Event::deviceDisconnected, false, std::nullopt},
        {Event::shutdown, false, std::nullopt},
        {Event::deviceDisconnected, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event.name()) + (c.paused ? " after a pause" : ""));
        Harness h;
        h.startAndSettle();
        if (c.paused) {
            h.lifecycle(Qt::ApplicationSuspended);
        }
        // brondPanel makes the Brond tab show, so the loss can be seen to hide it.
        h.fakes.agent().brondPanel = true;
        h.notifiers().currentDevice.setValue(talvo10());
        test::settle();
        ASSERT_TRUE(h.shell->brondTabShown());
        h.settings().setRememberPasswords(true);
        // With remembering on, this first request tries the stored password and sets
        // storedPasswordTried.
        h.notifiers().passwordRequest.emit(talvo10());
        test::settle();
        ASSERT_TRUE(h.listener->storedPasswordTried());
        h.popup("Limited access", "Only some scenes can be played.");
        // The second request opens the password dialog. Depth 3 is the shell, the message dialog
        // from the popup and that dialog.
        h.notifiers().passwordRequest.emit(talvo10());
        test::settle();
        ASSERT_EQ(h.navigator().depth(), 3);
        h.shell->selectZonePage(1);
        h.notifiers().remoteUsers.setValue(UsersCount{2});
        // One more interface, so that relisting after the loss counts 2 where the start counted 1.
        h.fakes.interfaces.push_back(InterfaceAddress{Ipv4Address(10, 1, 1, 2)});
        h.takeCalls();

        // Either loss calls nothing, pops both dialogs, hides the Brond tab, clears the connected,
        // tried and remote users state, and relists the interfaces.
        h.emitEvent(c.event);
        EXPECT_EQ(h.takeCalls(), CallLog{});
        EXPECT_EQ(h.navigator().depth(), 1);
        EXPECT_FALSE(h.shell->messageDialogOpen());
        EXPECT_FALSE(h.shell->passwordDialogOpen());
        EXPECT_FALSE(h.shell->brondTabShown());
        EXPECT_FALSE(h.shell->deviceConnected());
        EXPECT_TRUE(h.shell->isMain());
        EXPECT_EQ(h.shell->tabIndex(), connect);
        EXPECT_EQ(h.shell->zonePageIndex(), c.zonePageIndex);
        EXPECT_FALSE(h.listener->storedPasswordTried());
        EXPECT_FALSE(h.notifiers().remoteUsers.value().has_value());
        EXPECT_EQ(h.notifiers().networkInterfaceCount.value(), std::optional<int>(2))
            << "the interfaces are listed again";
    }
}

TEST(ShellCurrentDevice, OtherEventsChangeNothingAndCallNothing) {
    Harness h;
    h.storeRecord(talvo10());
    h.startAndSettle();
    h.takeCalls();
    // None of these events ends the start's connect or the connection, so the splash stays over
    // home and the reconnect stays unhandled.
    for (Event e : {Event::pollingStarted, Event::probingStarted, Event::probingFinished,
                    Event::probedDevice, Event::deviceConnecting, Event::deviceConnected,
                    Event::responseStatusInvalidLoginPassword, Event::responseStatusNoError}) {
        SCOPED_TRACE(std::string(e.name()));
        h.emitEvent(e);
        EXPECT_EQ(h.takeCalls(), CallLog{});
        expectLook(h, {.splash = true, .tab = home, .reconnectHandled = false});
    }
}

// ---- Network interfaces and the life cycle ----

TEST(ShellInterfaces, FromTwoToOneRestartsTheReconnectAndToNoneDisconnectsAndResets) {
    Harness h;
    // Two interfaces before start, so the start lists a count of 2.
    h.fakes.interfaces = {InterfaceAddress{Ipv4Address(192, 168, 1, 20)},
                          InterfaceAddress{Ipv4Address(10, 0, 0, 20)}};
    h.storeRecord(talvo10());
    h.startAndSettle();
    EXPECT_EQ(h.notifiers().networkInterfaceCount.value(), std::optional<int>(2));
    h.notifiers().currentDevice.setValue(talvo10());
    test::settle();
    h.popup("Device in use", "Someone else is connected.");
    h.takeCalls();
    ASSERT_TRUE(h.listener->reconnectHandled());

    // Dropping to one interface restarts the reconnect, clearing the handled flag while home stays
    // and nothing is called. Dropping to none disconnects with "link lost", shows Connect and pops
    // the message dialog, so the stack is back to depth 1.
    runSteps(h, {
                    {"one interface left",
                     [](Harness& x) {
                         x.fakes.interfaces.pop_back();
                         x.lifecycle(Qt::ApplicationActive);
                     },
                     {},
                     {false, home, false}},
                    {"no interface left",
                     [](Harness& x) {
                         x.fakes.interfaces.clear();
                         x.lifecycle(Qt::ApplicationActive);
                     },
                     {"disconnect(link lost)"},
                     {false, connect, false}},
                });
    EXPECT_EQ(h.navigator().depth(), 1);
    EXPECT_FALSE(h.shell->messageDialogOpen());
    EXPECT_FALSE(h.shell->passwordDialogOpen());

    // The device gone and an interface back: a new reconnect.
    h.notifiers().currentDevice.setValue(nullptr);
    h.fakes.interfaces = {InterfaceAddress{Ipv4Address(192, 168, 1, 21)}};
    h.lifecycle(Qt::ApplicationActive);
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711)"});
}

TEST(ShellInterfaces, ActiveListsThemSuspendedCountsAsAPauseHiddenAndInactiveDoNothing) {
    struct Case {
        Qt::ApplicationState state;
        bool listed;
        bool paused;
    };
    // Only Active relists the interfaces, seen as a count of 2 with the extra one. Only Suspended
    // marks a pause; Hidden and Inactive do neither.
    const Case cases[] = {
        {Qt::ApplicationHidden, false, false},
        {Qt::ApplicationInactive, false, false},
        {Qt::ApplicationSuspended, false, true},
        {Qt::ApplicationActive, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        Harness h;
        h.startAndSettle();
        h.fakes.interfaces.push_back(InterfaceAddress{Ipv4Address(10, 0, 0, 20)});
        h.lifecycle(c.state);
        EXPECT_EQ(h.notifiers().networkInterfaceCount.value(),
                  std::optional<int>(c.listed ? 2 : 1));
        EXPECT_EQ(h.listener->appWasPaused(), c.paused);
    }
}

// ---- Passwords ----

TEST(ShellPasswords, RememberedOnOrOffStoredOrNotCloudOrLocal) {
    // One row per combination of remembering, a stored "old" password and cloud or local device.
    // The stored password is tried without a dialog only when local and remembering; the cloud
    // rows never read the store. Writing "new pw" also happens only for those local remembering
    // rows. The connect with the typed password never waits for the store, so nothing more is
    // called once the write is released.
    struct Row {
        const char* name;
        bool remember;
        bool stored;
        bool cloud;
        // The first request: its dialog ("" for none), calls and store calls.
        const char* firstDialog;
        CallLog firstCalls;
        std::vector<std::string> firstStore;
        // OK with "new pw" in the dialog then open (after a second request
        // when the first opened none): store calls, calls before the store
        // answered, calls after.
        std::vector<std::string> submitStore;
        CallLog callsBeforeStored;
        CallLog callsAfterStored;
        std::optional<std::string> storedAfter;
    };
    const Row rows[] = {
        {"cloud, remembering, stored",
         true,
         true,
         true,
         "Enter software password",
         {},
         {},
         {},
         {"connectCloudDeviceWithPassword(Talvo 11/4711, new pw)"},
         {},
         "old"},
        {"cloud, not remembering, nothing stored",
         false,
         false,
         true,
         "Enter software password",
         {},
         {},
         {},
         {"connectCloudDeviceWithPassword(Talvo 11/4711, new pw)"},
         {},
         std::nullopt},
        {"local, not remembering, stored",
         false,
         true,
         false,
         "Enter remote password",
         {},
         {},
         {},
         {"connectLocal(Talvo 10/4711, new pw)"},
         {},
         "old"},
        {"local, not remembering, nothing stored",
         false,
         false,
         false,
         "Enter remote password",
         {},
         {},
         {},
         {"connectLocal(Talvo 10/4711, new pw)"},
         {},
         std::nullopt},
        {"local, remembering, stored",
         true,
         true,
         false,
         "",
         {"connectLocal(Talvo 10/4711, old)"},
         {"read 4711"},
         {"write 4711 new pw"},
         {"connectLocal(Talvo 10/4711, new pw)"},
         {},
         "new pw"},
        {"local, remembering, nothing stored",
         true,
         false,
         false,
         "",
         {"connectLocal(Talvo 10/4711)"},
         {"read 4711"},
         {"write 4711 new pw"},
         {"connectLocal(Talvo 10/4711, new pw)"},
         {},
         "new pw"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        h.startAndSettle();
        h.settings().setRememberPasswords(row.remember);
        if (row.stored) {
            // Stored under the serial 4711 as key, which is the key the shell reads and writes.
            h.store->values["4711"] = "old";
        }
        h.takeCalls();
        const DevicePtr device = row.cloud ? cloudTalvo11() : talvo10();

        h.notifiers().passwordRequest.emit(device);
        test::settle();
        EXPECT_EQ(h.takeCalls(), row.firstCalls);
        EXPECT_EQ(h.store->asked, row.firstStore);
        const auto* first = h.topDialog<CustomDialog>();
        // An empty title stands for no dialog, matching the "" of the rows that try the stored
        // password instead.
        EXPECT_EQ(first != nullptr ? first->title().toStdString() : std::string(), row.firstDialog);
        // No dialog means the stored password was tried, with "old", or with none when nothing was
        // stored. The next refusal must then ask.
        if (first == nullptr) {
            // The remembered password was tried once; the next refusal asks.
            EXPECT_TRUE(h.listener->storedPasswordTried());
            h.notifiers().passwordRequest.emit(device);
            test::settle();
            EXPECT_EQ(h.takeCalls(), CallLog{});
            ASSERT_NE(h.topDialog<CustomDialog>(), nullptr);
            EXPECT_EQ(h.topDialog<CustomDialog>()->title(),
                      QStringLiteral("Enter remote password"));
        }
        // A further request while the dialog is open opens no second one.
        h.notifiers().passwordRequest.emit(device);
        test::settle();
        EXPECT_EQ(h.navigator().depth(), 2);
        EXPECT_TRUE(h.shell->passwordDialogOpen());
        // Grabs are taken once, for the first row only, so each file name is written once per
        // layout type.
        if (&row == &rows[0]) {
            for (int height : {600, 800}) {
                h.grab(QStringLiteral("shell-behaviour-password"), height);
            }
        }

        h.store->asked.clear();
        h.submitPassword(QStringLiteral("new pw"));
        // Confirm closes the dialog at once. The store log and the log before release show that a
        // write was asked for but not yet answered.
        EXPECT_EQ(h.navigator().depth(), 1);
        EXPECT_FALSE(h.shell->passwordDialogOpen());
        EXPECT_EQ(h.store->asked, row.submitStore);
        EXPECT_EQ(h.takeCalls(), row.callsBeforeStored);
        // Releasing the held write calls nothing more; the stored value is "new pw" only for rows
        // that wrote.
        h.store->releaseWrites();
        test::settle();
        EXPECT_EQ(h.takeCalls(), row.callsAfterStored);
        EXPECT_EQ(h.store->value("4711"), row.storedAfter);
    }
}

// The keyring may hold a write behind a prompt of its own for as long as the
// prompt stays open: the typed password goes to the device at once, and the
// store's answer, late or never, changes nothing.
TEST(ShellPasswords, ATypedPasswordConnectsAtOnceWhileTheKeyringHoldsItsWrite) {
    Harness h;
    h.startAndSettle();
    h.settings().setRememberPasswords(true);
    // The first request reads an empty store and connects without a password. The second opens the
    // dialog.
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    ASSERT_NE(h.topDialog<CustomDialog>(), nullptr);
    h.takeCalls();
    h.store->asked.clear();

    h.submitPassword(QStringLiteral("typed"));
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711, typed)"}) << "not waiting";
    EXPECT_EQ(h.store->asked, std::vector<std::string>{"write 4711 typed"});
    // Three minutes on the manual scheduler pass while the write is held. No timer of the shell
    // acts on the wait, and nothing is stored.
    h.scheduler.advance(180'000);
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{}) << "the write is still held";
    EXPECT_EQ(h.store->value("4711"), std::nullopt);

    // The late answer stores "typed" but connects nothing more.
    h.store->releaseWrites();
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{}) << "the late answer connects nothing more";
    EXPECT_EQ(h.store->value("4711"), std::optional<std::string>("typed"));
}

// The remembered password is tried once per connection attempt: an event that
// ends the attempt lets the next refusal try it again without a dialog; the
// events of a running attempt do not.
TEST(ShellPasswords, TheRememberedPasswordIsTriedAgainAfterAnAttemptEnds) {
    struct Case {
        Event event;
        bool triedAgain;
    };
    // Events that end an attempt (errors, time-out, disconnect, shutdown) clear the tried flag. A
    // refusal, a connecting report or pollingFinished leaves it set, so the next request opens the
    // dialog.
    const Case cases[] = {
        {Event::error, true},
        {Event::errorTimeout, true},
        {Event::deviceDisconnected, true},
        {Event::shutdown, true},
        {Event::responseStatusInvalidLoginPassword, false},
        {Event::deviceConnecting, false},
        {Event::pollingFinished, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event.name()));
        Harness h;
        h.startAndSettle();
        h.settings().setRememberPasswords(true);
        h.store->values["4711"] = "old";
        h.takeCalls();
        h.notifiers().passwordRequest.emit(talvo10());
        test::settle();
        // With "old" stored and remembering on, the first refusal connects with it and sets the
        // tried flag.
        ASSERT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711, old)"});
        ASSERT_TRUE(h.listener->storedPasswordTried());

        h.emitEvent(c.event);
        EXPECT_EQ(h.listener->storedPasswordTried(), !c.triedAgain);
        h.takeCalls();
        h.notifiers().passwordRequest.emit(talvo10());
        test::settle();
        if (c.triedAgain) {
            EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711, old)"});
            EXPECT_EQ(h.topDialog<CustomDialog>(), nullptr);
        } else {
            EXPECT_EQ(h.takeCalls(), CallLog{});
            ASSERT_NE(h.topDialog<CustomDialog>(), nullptr);
            EXPECT_EQ(h.topDialog<CustomDialog>()->title(),
                      QStringLiteral("Enter remote password"));
        }
    }
}

// A start whose connect is refused while the keyring is locked: the read of
// the remembered password waits for the unlock.
void refusedWhileTheKeyringIsLocked(Harness& h) {
    h.storeRecord(talvo10());
    h.startAndSettle();
    h.settings().setRememberPasswords(true);
    h.store->values["4711"] = "old";
    // Reads from here on wait, so the shell's read of "old" stays unanswered until the test
    // releases it.
    h.store->holdReads = true;
    h.takeCalls();
    h.store->asked.clear();

    // The startup event makes the reconnect connect without a password; the refusal that follows
    // starts the held read.
    h.emitEvent(Event::startup);
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711)"});
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
}

// A restart with the keyring locked: the connect of the start and the one of
// pollingFinished are both refused while the read of the remembered password
// waits for the unlock. After it the device gets that password once; a second
// connect would send quit, open a new link and log in again.
TEST(ShellPasswords, RefusalsWhileTheKeyringIsLockedGetTheRememberedPasswordOnce) {
    Harness h;
    refusedWhileTheKeyringIsLocked(h);
    // A further refusal and pollingFinished's own connect happen while the read waits. That
    // connect goes out without a password, and the next refusal neither reads again nor opens a
    // dialog.
    h.emitEvent(Event::responseStatusInvalidLoginPassword);
    h.emitEvent(Event::pollingFinished);
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711)"});
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    h.emitEvent(Event::responseStatusInvalidLoginPassword);
    EXPECT_EQ(h.takeCalls(), CallLog{}) << "the keyring is still locked";
    EXPECT_EQ(h.topDialog<CustomDialog>(), nullptr);

    // Clearing holdReads before releasing keeps later reads from being held again.
    h.store->holdReads = false;
    h.store->releaseReads();
    test::settle();
    // The one answer leads to exactly one connect with "old", and the store was read once in all.
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711, old)"});
    EXPECT_EQ(h.store->asked, std::vector<std::string>{"read 4711"});
    EXPECT_TRUE(h.listener->storedPasswordTried());
    EXPECT_EQ(h.topDialog<CustomDialog>(), nullptr);

    // Refused once more: the dialog asks, no read is made.
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{});
    ASSERT_NE(h.topDialog<CustomDialog>(), nullptr);
    EXPECT_EQ(h.topDialog<CustomDialog>()->title(), QStringLiteral("Enter remote password"));
    EXPECT_EQ(h.store->asked, std::vector<std::string>{"read 4711"});
}

// The user's tap on the Connect page's row of a device whose login is refused
// while the keyring is locked: the read of the remembered password waits for
// the unlock, and the row is no longer selected.
void tappedAndRefusedWhileTheKeyringIsLocked(Harness& h) {
    // The program's pages are needed so the Connect page and its rows exist to tap.
    h.programPages = true;
    h.startAndSettle();
    h.settings().setRememberPasswords(true);
    h.store->values["4711"] = "old";
    h.store->holdReads = true;
    h.notifiers().localDevices.setValue(newList<DevicePtr>({talvo10(), brond1()}));
    test::settle();
    ASSERT_EQ(h.shell->tabIndex(), connect);
    h.takeCalls();
    h.store->asked.clear();

    h.tapRow(QStringLiteral("Talvo 10"));
    // Tapping a row disconnects any current device before connecting the tapped one.
    EXPECT_EQ(h.takeCalls(), (CallLog{"disconnect", "connectLocal(Talvo 10/4711)"}));
    // Refused, as the agent reports it.
    h.notifiers().passwordRequest.emit(talvo10());
    h.emitEvent(Event::responseStatusInvalidLoginPassword);
    ASSERT_NE(h.rowNamed(QStringLiteral("Talvo 10")), nullptr);
    EXPECT_FALSE(h.rowNamed(QStringLiteral("Talvo 10"))->look().selected);
}

// Skip, the network gone, or a tap on the Connect page while the locked
// keyring holds the read of the remembered password: its answer after the
// unlock connects nothing.
TEST(ShellPasswords, AReadAnsweredAfterTheReconnectWasGivenUpConnectsNothing) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> refused;
        std::function<void(Harness&)> giveUp;
        CallLog calls;
    };
    // Each way of giving up is followed by the held read's answer, which must connect nothing and
    // open no dialog. The calls listed are only those of the give-up itself.
    const std::vector<Case> cases{
        {"Skip",
         refusedWhileTheKeyringIsLocked,
         [](Harness& x) { x.listener->skipReconnect(); },
         {"disconnect"}},
        {"no interface left",
         refusedWhileTheKeyringIsLocked,
         [](Harness& x) {
             x.fakes.interfaces.clear();
             x.lifecycle(Qt::ApplicationActive);
         },
         {"disconnect(link lost)"}},
        // Tapped again, then tapped off while it connects.
        {"a tap on the connecting row",
         tappedAndRefusedWhileTheKeyringIsLocked,
         [](Harness& x) {
             // The first tap on the unselected row connects again and shows it connecting; the
             // second tap disconnects and deselects it.
             x.tapRow(QStringLiteral("Talvo 10"));
             ASSERT_TRUE(x.rowNamed(QStringLiteral("Talvo 10"))->look().connecting);
             x.tapRow(QStringLiteral("Talvo 10"));
             EXPECT_FALSE(x.rowNamed(QStringLiteral("Talvo 10"))->look().selected);
         },
         {"disconnect", "connectLocal(Talvo 10/4711)", "disconnect"}},
        {"a tap on another device's row",
         tappedAndRefusedWhileTheKeyringIsLocked,
         [](Harness& x) { x.tapRow(QStringLiteral("Brond 1")); },
         {"disconnect", "connectLocal(Brond 1/815)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        c.refused(h);
        ASSERT_EQ(h.store->asked, std::vector<std::string>{"read 4711"});

        c.giveUp(h);
        test::settle();
        EXPECT_EQ(h.takeCalls(), c.calls);

        h.store->holdReads = false;
        h.store->releaseReads();
        test::settle();
        EXPECT_EQ(h.takeCalls(), CallLog{}) << "the answer came after the reconnect was given up";
        EXPECT_EQ(h.topDialog<CustomDialog>(), nullptr);
    }
}

TEST(ShellPasswords, CancelDisconnectsForgetsThePreviousDeviceAndShowsConnect) {
    Harness h;
    h.startAndSettle();
    // With remembering off, the refusal opens the dialog directly and the store is never asked.
    h.settings().setRememberPasswords(false);
    h.storeRecord(talvo10());
    // Home is selected first, so the move to Connect after Cancel can be seen.
    h.shell->selectPage(home);
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    auto* dialog = h.topDialog<CustomDialog>();
    ASSERT_NE(dialog, nullptr);
    h.takeCalls();

    // Cancel disconnects, removes the stored record, closes the dialog and shows Connect without a
    // splash.
    test::tap(dialog->cancelButton(), dialog->cancelButton().rect().center());
    EXPECT_EQ(h.takeCalls(), CallLog{"disconnect"});
    EXPECT_EQ(h.settings().readStringListPreference("previousConnectedDevice"), std::nullopt);
    EXPECT_EQ(h.navigator().depth(), 1);
    EXPECT_FALSE(h.shell->passwordDialogOpen());
    EXPECT_EQ(h.shell->tabIndex(), connect);
    EXPECT_FALSE(h.shell->splashShown());
    EXPECT_EQ(h.store->asked, std::vector<std::string>{});
}

// With no secret store to answer, nothing is remembered anywhere: the device
// is asked without a password, the typed one is used but lands in no file.
TEST(ShellPasswords, WithoutASecretStoreNothingIsReadBackOrKeptInAnyFile) {
    // Installed before start so the shell uses it in place of the recording store.
    auto refusing = std::make_shared<RefusingSecretStore>();
    Harness h;
    h.fakes.secrets = refusing;
    h.startAndSettle();
    h.settings().setRememberPasswords(true);
    h.takeCalls();

    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    // The read answers none, so the first refusal connects without a password.
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711)"});
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    h.submitPassword(QStringLiteral("s3cret-typed"));
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{"connectLocal(Talvo 10/4711, s3cret-typed)"});
    // The refusing store logs the write's key only; the write is reported as failed.
    EXPECT_EQ(refusing->asked, (std::vector<std::string>{"read 4711", "write 4711"}));

    // And the next refusal asks again instead of finding it somewhere.
    h.notifiers().passwordRequest.emit(talvo10());
    test::settle();
    EXPECT_NE(h.topDialog<CustomDialog>(), nullptr);
    EXPECT_EQ(h.takeCalls(), CallLog{});

    // With no store, preferences.ini is the only file in the fakes' folder, and it must not hold
    // the typed password.
    const QDir folder(h.fakes.folderPath());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("preferences.ini")});
    QFile preferences(folder.filePath(QStringLiteral("preferences.ini")));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_FALSE(preferences.readAll().contains("s3cret-typed"));
}

// ---- Messages and the cloud account ----

TEST(ShellMessages, TwoPopupsGiveOneDialogAndOkRunsTheActionOfTheShownOne) {
    Harness h;
    h.startAndSettle();
    std::vector<std::string> actions;
    h.popup("Device in use", "Someone else is connected.", [&] { actions.push_back("first"); });
    h.popup("Show error", "A problem occurred while reading show.",
            [&] { actions.push_back("second"); });
    // The second popup opens no second dialog while the first is open; depth 2 is the shell and
    // one dialog showing the first message.
    EXPECT_EQ(h.navigator().depth(), 2);
    auto* dialog = h.topDialog<MessageDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Device in use"));
    EXPECT_EQ(dialog->text(), QStringLiteral("Someone else is connected."));
    for (int height : {600, 800}) {
        h.grab(QStringLiteral("shell-behaviour-message"), height);
    }

    // OK runs only the shown message's action and closes it; the second popup's action is not run.
    test::tap(dialog->okButton(), dialog->okButton().rect().center());
    EXPECT_EQ(actions, std::vector<std::string>{"first"});
    EXPECT_EQ(h.navigator().depth(), 1);
    EXPECT_FALSE(h.shell->messageDialogOpen());

    // A message without content is an error without text.
    h.notifiers().popupMessage.emit(std::nullopt);
    test::settle();
    ASSERT_NE(h.topDialog<MessageDialog>(), nullptr);
    EXPECT_EQ(h.topDialog<MessageDialog>()->title(), QStringLiteral("Error"));
    EXPECT_EQ(h.topDialog<MessageDialog>()->text(), QString());
}

TEST(ShellMessages, TooManyRequestsFromTheCloudIsShownOtherResultsAreNot) {
    Harness h;
    h.startAndSettle();
    CloudAccount& cloud = h.fakes.cloud();
    // Results other than too many requests open nothing, whatever their status code.
    for (ResultType other : {ResultType::responseNotAuthorized, ResultType::responseError,
                             ResultType::responseSuccess}) {
        cloud.onResult(std::nullopt, 200, other);
        test::settle();
        EXPECT_EQ(h.navigator().depth(), 1) << other.name();
    }
    cloud.onResult(std::nullopt, 429, ResultType::responseTooManyRequests);
    test::settle();
    auto* dialog = h.topDialog<MessageDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Too many requests"));
    EXPECT_EQ(dialog->text(), QStringLiteral("Please try again in a few minutes."));
    test::tap(dialog->okButton(), dialog->okButton().rect().center());
    // The start's calls were never taken, so the log holds only "restoreSession" and "start". OK
    // on this message called nothing.
    EXPECT_EQ(h.takeCalls(), (CallLog{"restoreSession", "start"})) << "no action to run";
}

TEST(ShellCloud, SigningInTwiceFetchesTheSitesOnceAndEachSignInAfterASignOutAgain) {
    Harness h;
    h.fakes.cloud().sites = std::vector<CloudSite>{{"Home", {cloudTalvo11()}}};
    h.startAndSettle();
    h.takeCalls();
    CloudAccount& cloud = h.fakes.cloud();

    // Two loggedIn reports in a row fetch the sites once.
    cloud.onAccessState(UserAccessState::loggedIn);
    cloud.onAccessState(UserAccessState::loggedIn);
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{"fetchCloudSites"});
    EXPECT_TRUE(h.notifiers().cloudSignedIn.value());
    ASSERT_EQ(h.notifiers().cloudSites.value()->size(), 1u);
    EXPECT_EQ(h.notifiers().cloudSites.value()->at(0).name, "Home");

    // loggingIn clears the signed-in value at once, without a settle, so the next loggedIn fetches
    // again.
    cloud.onAccessState(UserAccessState::loggingIn);
    EXPECT_FALSE(h.notifiers().cloudSignedIn.value());
    h.fakes.cloud().sites = std::nullopt;
    cloud.onAccessState(UserAccessState::loggedIn);
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{"fetchCloudSites"});
    // With no sites read, the published list is empty rather than unset.
    EXPECT_TRUE(h.notifiers().cloudSites.value()->empty()) << "none read: an empty list";
    cloud.onAccessState(UserAccessState::loggedOut);
    EXPECT_FALSE(h.notifiers().cloudSignedIn.value());
}

// A sign-out, the user's Sign Out on the settings page or the account's own
// after its tokens were refused (both end in the account's loggedOut
// report), ends the connection to the account's cloud device: the Connect
// page then offers "Connect to the cloud" and no row is left connected. A
// local device stays connected, and so does the cloud device while the
// account only restores its session.
TEST(ShellCloud, ASignOutDisconnectsTheCloudDeviceAndLeavesALocalDeviceConnected) {
    using State = UserAccessState;
    struct Case {
        const char* what;
        DevicePtr device;
        bool tapSignOut;
        std::vector<UserAccessState> reports;
        bool staysConnected;
    };
    // A loggedOut report, whether from Sign Out or from refused tokens, disconnects a cloud
    // device. A local device stays connected, and a restore (loggingIn then loggedIn) leaves a
    // cloud device connected.
    const Case cases[] = {
        {"Sign Out, a cloud device connected", cloudTalvo11(), true, {State::loggedOut}, false},
        {"the tokens refused, a cloud device connected",
         cloudTalvo11(),
         false,
         {State::loggedOut},
         false},
        {"Sign Out, a local device connected", localTalvo11(), true, {State::loggedOut}, true},
        {"a restore, a cloud device connected",
         cloudTalvo11(),
         false,
         {State::loggingIn, State::loggedIn},
         true},
    };
    // Installs the settings page factory for every case; it is reset after the loop so it does not
    // reach other tests.
    installSettingsPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scripted agent, so the worker's posted messages show whether a disconnect was sent.
        Harness h(test::FakeServices::Agent::scripted);
        h.programPages = true;
        h.startAndSettle();
        test::FakeCloudAccount& cloud = h.fakes.cloud();
        cloud.sites = std::vector<CloudSite>{{"Home", {cloudTalvo11()}}};
        cloud.setLoggedIn(true);
        cloud.onAccessState(State::loggedIn);
        test::settle();
        test::ScriptedWorker& worker = h.fakes.worker();
        worker.answerConnects({});
        // Plays the device connecting with one zone; the shell then shows home.
        worker.playConnectedDevice(*c.device, {{"Stage", {{1, "Intro"}}}});
        ASSERT_EQ(h.shell->tabIndex(), home);
        // Posted messages and calls from the connect are cleared, so only the sign-out's
        // disconnect is counted.
        worker.clearPosted();
        h.takeCalls();

        if (c.tapSignOut) {
            HomePage* homePage = HomePage::in(*h.shell->shownPage());
            ASSERT_NE(homePage, nullptr);
            // Sign Out is reached as a user would: the settings button on the home page's top bar,
            // then the settings page's button.
            IconButton& icon = homePage->frame()->topBar().settingsButton();
            test::tap(icon, icon.rect().center());
            auto* settingsPage = qobject_cast<SettingsPage*>(h.navigator().topContent());
            ASSERT_NE(settingsPage, nullptr);
            test::tap(settingsPage->signOutButton(), settingsPage->signOutButton().rect().center());
            EXPECT_EQ(h.takeCalls(), CallLog{"signOut(revoke, clearcache)"});
        }
        // The account's reports, as it makes them.
        for (const State report : c.reports) {
            // The logged-in state is set before each report so the account reads as the report
            // says when the shell looks.
            cloud.setLoggedIn(report == State::loggedIn);
            cloud.onAccessState(report);
        }
        test::settle();

        // Exactly one disconnect message is posted when the device goes, none when it stays.
        EXPECT_EQ(worker.postedOf<DisconnectWorkerMessage>().size(), c.staysConnected ? 0u : 1u);
        if (c.staysConnected) {
            EXPECT_NE(h.notifiers().currentDevice.value(), nullptr);
            EXPECT_TRUE(h.shell->deviceConnected());
            EXPECT_EQ(h.shell->tabIndex(), home);
            continue;
        }
        EXPECT_EQ(h.notifiers().currentDevice.value(), nullptr);
        EXPECT_FALSE(h.shell->deviceConnected());
        ASSERT_EQ(h.shell->tabIndex(), connect);
        // The settings page is popped along with the device, leaving only the shell.
        ASSERT_EQ(h.navigator().depth(), 1) << "the settings page closed with the device";
        ConnectPage* page = h.connectPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->rows(ConnectPage::Section::cloud).empty());
        // With no cloud rows left, the Connect page offers the card for connecting to the cloud.
        EXPECT_TRUE(page->shownItems().contains(QStringLiteral("card Connect to the cloud")));
        h.grab(QStringLiteral("shell-signed-out-cloud-device-disconnected"), 600);
    }
    PageTopBar::setSettingsPageFactory({});
}

// The account's sign-in ends while a device connects: the agent ends a cloud
// connect with it, and the engine says nothing of a connect it drops, so the
// shell leaves the splash of its reconnect; a local connect goes on, splash
// and all. Only a sign-out ends anything.
TEST(ShellCloud, ASignOutEndsACloudConnectUnderWayAndLeavesALocalConnectGoingOn) {
    using State = UserAccessState;
    struct Case {
        const char* what;
        DevicePtr record;
        std::string reconnect;  // the reconnect's last call
        std::vector<UserAccessState> reports;
        bool cloudConnectEnded;
        CallLog calls;
        ShellLook look;
    };
    // Signing out during a cloud reconnect ends that connect, so the shell leaves the splash for
    // Connect. A local reconnect keeps its splash and the reconnect stays unhandled. A restore
    // only fetches the sites again.
    const Case cases[] = {
        {"Sign Out while the reconnect goes through the cloud",
         cloudTalvo11(),
         "connectCloudDevice(Talvo 11/4711)",
         {State::loggedOut},
         true,
         {"cloudSignInEnded"},
         {false, connect, true}},
        {"Sign Out while the reconnect connects locally",
         talvo10(),
         "connectLocal(Talvo 10/4711)",
         {State::loggedOut},
         false,
         {"cloudSignInEnded"},
         {true, home, false}},
        {"a restore while the reconnect goes through the cloud",
         cloudTalvo11(),
         "connectCloudDevice(Talvo 11/4711)",
         {State::loggingIn, State::loggedIn},
         true,
         {"fetchCloudSites"},
         {true, home, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.storeRecord(c.record);
        h.startAndSettle();
        // pollingFinished moves a cloud record's reconnect to the cloud, while a local record is
        // still connecting from the start. The last call shows which route is under way.
        h.emitEvent(Event::pollingFinished);
        const CallLog started = h.takeCalls();
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started.back(), c.reconnect);
        // The reconnect is under way behind its splash.
        expectLook(h, {true, home, c.record->isCloudDevice()});
        // Sets whether the agent reports the cloud connect as ended on sign-out.
        h.fakes.agent().cloudConnectEnded = c.cloudConnectEnded;

        test::FakeCloudAccount& cloud = h.fakes.cloud();
        for (const State report : c.reports) {
            cloud.setLoggedIn(report == State::loggedIn);
            cloud.onAccessState(report);
        }
        test::settle();

        EXPECT_EQ(h.takeCalls(), c.calls);
        expectLook(h, c.look);
    }
}

TEST(ShellCloud, AfterTheShellHasGoneItsCallbacksAndTheCloudHooksDoNothing) {
    Harness h;
    h.startAndSettle();
    // Destroys the window while the fakes and notifiers live on. h.shell and h.listener dangle
    // from here and are not used.
    h.window.reset();
    test::settle();
    h.takeCalls();
    h.notifiers().statusEvent.emit(Event::error);
    h.notifiers().networkInterfaceCount.setValue(0);
    h.notifiers().popupMessage.emit(PopupMessage{.action = {}, .title = "Error", .text = ""});
    // The hooks stay installed after the shell has gone, yet calling them must change no state and
    // make no call.
    ASSERT_TRUE(h.fakes.cloud().onAccessState != nullptr) << "the hooks stay installed";
    h.fakes.cloud().onAccessState(UserAccessState::loggedIn);
    test::settle();
    EXPECT_EQ(h.takeCalls(), CallLog{});
    EXPECT_FALSE(h.notifiers().cloudSignedIn.value());
}

// ---- Zone pages ----

TEST(ShellZones, OneZonePagePerZoneAndTalvo10AndBrondU1PagesMayNotStopOnTap) {
    struct Case {
        DevicePtr device;
        bool stopOnTap;
    };
    // Talvo 10 and Brond U1 get scenes pages that may not stop on tap. The local Talvo 11 and the
    // Brond 5 get pages that may.
    const Case cases[] = {
        {talvo10(), false},
        {brond1(), false},
        {localTalvo11(), true},
        {made(DeviceCreator::createDevice(DeviceIdentifier::brond5A, 12, "Brond 5", 5005,
                                          Ipv4Address(192, 168, 1, 80), {.port = 2431})),
         true},
    };
    const std::vector<test::ScriptedZone> zones{{"Kitchen", {{1, "Warm"}, {2, "Cold"}}},
                                                {"Hall", {{3, "Night"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device->name());
        Harness h(test::FakeServices::Agent::scripted);
        std::vector<bool> madeWith;
        // Records the flag each built page was given and returns a bare widget, so the count shows
        // how many pages were built.
        h.zonePage = [&madeWith](const ZonePageEntry& entry) {
            madeWith.push_back(entry.scenesPage.stopOnTapAllowed);
            return std::make_unique<QWidget>();
        };
        h.start();
        test::settle();
        h.fakes.worker().playConnectedDevice(*c.device, zones);
        test::settle();
        ASSERT_EQ(h.shell->tabIndex(), home);

        // The shell's zone list must match the published zones one for one, by name and scene
        // count, with no scene selected and all three callbacks set.
        const auto& published = *h.notifiers().zones.value();
        const auto& pages = h.shell->zonePages();
        ASSERT_FALSE(published.empty());
        ASSERT_EQ(pages.size(), published.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pages[i].zone.name, published[i].name);
            EXPECT_EQ(pages[i].scenesPage.zoneName, published[i].name);
            EXPECT_EQ(pages[i].scenesPage.scenes.size(), published[i].scenes.size());
            EXPECT_EQ(pages[i].scenesPage.stopOnTapAllowed, c.stopOnTap);
            EXPECT_EQ(pages[i].scenesPage.selectedScene, std::nullopt);
            EXPECT_TRUE(pages[i].scenesPage.onClose && pages[i].scenesPage.onSceneClosed &&
                        pages[i].scenesPage.onSceneOpened);
        }
        // Selecting the last zone builds exactly one page, with the device's flag, and leaves the
        // main tabs.
        h.shell->onZoneSelected(static_cast<int>(pages.size()) - 1);
        test::settle();
        EXPECT_EQ(madeWith, std::vector<bool>{c.stopOnTap});
        EXPECT_FALSE(h.shell->isMain());

        // Disconnected: the zone list empties and the tabs come back.
        h.fakes.worker().playDisconnected();
        test::settle();
        EXPECT_TRUE(h.shell->zonePages().empty());
        EXPECT_TRUE(h.shell->isMain());
        EXPECT_EQ(h.shell->tabIndex(), connect);
    }
}

}  // namespace
}  // namespace qr
