/*
 * Exercises the Home page and a zone's own page of the main window. Both show zone cards of scene
 * tiles, and the tests check how a card derives its state, lock, reset and favourite icons, and
 * what its taps send. Screens starts the window on the test services with a manual clock. connect
 * supplies a device and zones, live edits the reported scene states in place, flipScenes announces
 * a change and advance moves the clock. Assertions compare the services' call log, tile "name
 * state" strings and recorded popup messages. The later tests cover lazy building of cards for
 * large shows, restoring an open scene, scenes that share one number, and a run over the real
 * agent with a scripted worker and a favourites file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Screens.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "core/favourites/FavouritesRepository.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/ManualScheduler.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/ScriptedWorker.hpp"
#include "support/Wait.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/home/HoldIconButton.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/home/HomePageListener.hpp"
#include "ui/home/NoFavouritesView.hpp"
#include "ui/home/ResetButton.hpp"
#include "ui/home/SceneInfoMap.hpp"
#include "ui/home/SceneList.hpp"
#include "ui/home/SceneTile.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/home/ZoneCardGrid.hpp"
#include "ui/home/ZoneScenesPage.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/kit/RestorationBucket.hpp"
#include "ui/kit/RestorationScope.hpp"
#include "ui/scene/ScenePanel.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

using test::CallLog;

// Colours given as ARGB values and compared after passing through theme::color, as the widgets
// report them.
constexpr QRgb green = 0xFF31FF00;
constexpr QRgb yellow = 0xFFFFFB00;
constexpr QRgb iconOn = 0xFFBFAFC7;
constexpr QRgb iconDimmed = 0xFF3A2E3C;
// The popup message as Screens records it, title and text joined by ": ".
constexpr const char* lockedZone =
    "Locked zone: This zone is locked due to a scene playing with a high priority.";

// The serial defaults to 4711, the number that appears in the expected setFavourite calls.
DevicePtr talvo11(std::int64_t serial = 4711) {
    return DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 120, "Stage Talvo", serial,
                                       Ipv4Address(192, 168, 1, 60), {.port = 2431});
}

// Fields are in the order the tests' brace lists use them. For example, {3, "Three",
// SceneState::running, {}, true} is scene 3, running, with no priority, modified, and a favourite
// by default. Setting `withState` to false leaves the scene with no runtime state at all.
struct SceneRow {
    int index = 0;
    std::string name;
    std::optional<SceneState> state = SceneState::stopped;
    std::optional<int> priority = std::nullopt;
    bool modified = false;
    std::optional<bool> favourite = true;
    bool withState = true;
};

// Each row becomes a scene of `zoneIndex`. When it has a state, that state starts from
// SceneRuntimeState::withDefaults(0), and only the row's play state, priority, modified flag and
// favourite mark replace the defaults.
Zone makeZone(std::string name, int zoneIndex, const std::vector<SceneRow>& rows) {
    Zone zone(std::move(name));
    for (const SceneRow& row : rows) {
        ZoneScene scene{
            .name = row.name, .sceneIndex = row.index, .zoneIndex = zoneIndex, .state = {}};
        if (row.withState) {
            scene.state = SceneRuntimeState::withDefaults(0);
            scene.state->playState = row.state;
            scene.state->priority = row.priority;
            scene.state->modified = row.modified;
            scene.state->isFavourite = row.favourite;
        }
        zone.scenes.push_back(std::move(scene));
    }
    return zone;
}

// Builds the call-log line for a scene action. For example, sendLine("sceneOn", 0, 3) gives
// "sendAction(scene 0/3, sceneOn, button, nostart dimmer=0 colour=0x00000000 speed=0)".
std::string sendLine(const char* command, int zone, int scene) {
    return "sendAction(scene " + std::to_string(zone) + "/" + std::to_string(scene) + ", " +
           command + ", button, nostart dimmer=0 colour=0x00000000 speed=0)";
}

// Each tile as "name state", the state "-" when it has none.
std::vector<std::string> tileStates(const ZoneCard& card) {
    // Reads what each tile displays through its look, not the reported states, so optimistic
    // changes after a tap show here before the controller answers.
    std::vector<std::string> out;
    for (const SceneTile* tile : card.tileViews()) {
        const SceneTile::Look& look = tile->look();
        out.push_back(look.name.toStdString() + " " +
                      (look.state ? std::string(look.state->name()) : std::string("-")));
    }
    return out;
}

// The program's main window on the fakes, its shell following the app state,
// with the Home page and the zone pages on a manual clock. The zone pages'
// callbacks are recorded on their way to the shell's.
class Screens {
public:
    struct Options {
        bool stopOnTap = true;
        bool remote = false;
    };

    explicit Screens(Options options) {
        // The agent's flags are set before the window exists, so the pages read them from the
        // start.
        fakes.agent().stopOnTap = options.stopOnTap;
        fakes.agent().remote = options.remote;
        installSettingsPage();
        ShellPages pages = test::placeholderShellPages();
        // The Home tab and zone pages are rebuilt on this fixture's manual clock. Their delays
        // then pass only through advance.
        pages.tabs[appTab::home].page = [this] { return HomePage::makeFramed(scheduler); };
        pages.zone = [this](const ZonePageEntry& entry) {
            ZoneScenesPageArgs args = entry.scenesPage;
            // The init-capture copies the shell's callback before the assignment replaces it. The
            // wrapper therefore logs the call and then reaches the original callback, not itself.
            args.onSceneOpened = [this, forward = args.onSceneOpened](std::optional<int> s) {
                zoneCallbacks.push_back("opened " + (s ? std::to_string(*s) : "none"));
                forward(s);
            };
            args.onSceneClosed = [this, forward = args.onSceneClosed] {
                zoneCallbacks.push_back("closed");
                forward();
            };
            return ZoneScenesPage::makeFramed(std::move(args), scheduler);
        };
        pages.scheduler = &scheduler;
        window = test::startShownMainWindow(fakes.services(), ShellBehaviour::followsAppState,
                                            std::move(pages));
        shell = qobject_cast<MainNavigation*>(navigator().routeContent(0));
        EXPECT_NE(shell, nullptr);
        // Each change of the popup message is logged, and a cleared message is logged as "none".
        // The subscription lives as long as the fixture.
        messageWatch_ = fakes.notifiers().popupMessage.addListener([this] {
            const auto& message = fakes.notifiers().popupMessage.value();
            messages.push_back(message ? message->title + ": " + message->text : "none");
        });
        // Settling and clearing after start-up means only calls caused by a test appear in its
        // log.
        test::settle();
        fakes.clearCalls();
    }
    Screens() : Screens(Options{}) {}
    // The window is destroyed and its deferred deletions handled first, while the services and
    // clock it uses are still alive.
    ~Screens() {
        window.reset();
        test::settle();
    }

    Navigator& navigator() const { return window->remoteApp().navigator(); }
    AppStateNotifiers& notifiers() { return fakes.notifiers(); }

    // The device is set and settled before the zones arrive, and calls made during connection are
    // dropped.
    void connect(std::vector<Zone> zones, DevicePtr device = talvo11()) {
        fakes.agent().setDevice(device);
        notifiers().currentDevice.setValue(device);
        test::settle();
        notifiers().zones.setValue(newList(std::move(zones)));
        test::settle();
        fakes.clearCalls();
    }
    // A reference into the current zone list. Tests change reported states through it, and cards
    // see the change only after flipScenes and the copy delay.
    ZoneScene& live(std::size_t zone, std::size_t scene) {
        return (*notifiers().zones.value())[zone].scenes[scene];
    }
    void flipScenes() {
        notifiers().flipScenesChanged();
        test::settle();
    }
    void advance(std::int64_t millis) {
        scheduler.advance(millis);
        test::settle();
    }

    HomePage* home() const {
        // Null when the shell shows no page or the shown page is not the Home page.
        return shell->shownPage() != nullptr ? HomePage::in(*shell->shownPage()) : nullptr;
    }
    ZoneCard& homeCard(std::size_t i) const {
        // A bad index records a failure and then makes at() throw, so the test stops rather than
        // using a dangling card.
        const std::vector<ZoneCard*> cards = home()->shownCards();
        EXPECT_LT(i, cards.size());
        return *cards.at(i);
    }
    // Selects the zone through the shell, as the Home page would, and returns that zone's page if
    // it is the one shown.
    ZoneScenesPage* openZone(int index) {
        shell->onZoneSelected(index);
        test::settle();
        return shell->shownPage() != nullptr ? ZoneScenesPage::in(*shell->shownPage()) : nullptr;
    }
    ZoneCard& zoneCard(int index) {
        ZoneScenesPage* page = openZone(index);
        EXPECT_NE(page, nullptr);
        EXPECT_NE(page->card(), nullptr);
        return *page->card();
    }
    void showHome() {
        shell->selectPage(appTab::home);
        test::settle();
    }

    void tapTile(ZoneCard& card, std::size_t tile) {
        // The tap lands at the tile's centre in its own coordinates, so it hits that tile wherever
        // the grid placed it.
        SceneTile* view = card.tileViews().at(tile);
        test::tap(*view, view->rect().center());
    }
    template <typename Widget>
    void tapOn(Widget& widget) {
        test::tap(widget, widget.rect().center());
    }
    // Returns the calls so far and empties the log, so each check sees only the calls since the
    // previous one.
    CallLog takeCalls() {
        CallLog calls = fakes.calls();
        fakes.clearCalls();
        return calls;
    }
    ScenePanel* openPanel() const {
        // A panel is open only when a route sits above the shell and that top route's content is a
        // ScenePanel.
        return navigator().depth() > 1 ? qobject_cast<ScenePanel*>(navigator().topContent())
                                       : nullptr;
    }
    RestorationBucket& homeBucket() const {
        // The Home page's restoration bucket within the shell's scope, where the remembered zone,
        // scene and tab are kept.
        return RestorationScope::of(shell)->bucket(HomePage::bucketId);
    }
    QImage grab(const QString& name, int height) {
        // The width is fixed to the window's start width, and animations are finished so the saved
        // image does not depend on timing.
        window->resize(MainWindow::startWidth, height);
        test::settle();
        test::finishAnimations(*window);
        return test::grabToFile(*window, name);
    }

    test::FakeServices fakes;
    test::ManualScheduler scheduler;
    std::unique_ptr<MainWindow> window;
    MainNavigation* shell = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> zoneCallbacks;

private:
    Subscription messageWatch_;
};

// A zone whose numbers do not run in the order of its scenes.
Zone stage(std::vector<SceneRow> rows) {
    return makeZone("Stage", 0, rows);
}

// ---- Grid ----

TEST(SceneGrid, ColumnsAreTheWidthOverTwoHundredTwentyRoundedUp) {
    // `lefts` and `widths` describe the first row; `columns` gives the grid's column count for
    // `width`.
    struct Case {
        int width;
        int columns;
        qreal tileWidth;
        std::vector<int> lefts;
        std::vector<int> widths;
        int cardHeight;  // five tiles
    };
    // Columns are width over 220 rounded up, with 10 between tiles. Worked: 602 gives 3 columns of
    // (602 - 20) / 3 = 194 wide, and five tiles make two rows, 31 + 80 + 10 + 80 high. 440 is
    // exactly two steps, so 2 columns of (440 - 10) / 2 = 215 and three rows. At 441, the 421 / 3
    // px are spread as 140, 141 and 140.
    const Case cases[] = {
        {602, 3, 194.0, {0, 204, 408}, {194, 194, 194}, 31 + 80 + 10 + 80},
        // Exactly two steps: two columns, each wider than a tile would be.
        {440, 2, 215.0, {0, 225}, {215, 215}, 31 + 3 * 80 + 2 * 10},
        {441, 3, 421.0 / 3, {0, 150, 301}, {140, 141, 140}, 31 + 80 + 10 + 80},
    };
    test::FakeServices fakes;
    test::ManualScheduler scheduler;
    std::vector<ZoneScene> scenes =
        stage({{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"}, {5, "Five"}}).scenes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(sceneGridColumns(c.width), c.columns);
        EXPECT_DOUBLE_EQ(sceneTileWidth(c.width), c.tileWidth);

        QWidget host;
        host.resize(c.width, 400);
        // The card is parented to a plain host, not the main window, so only the grid's own
        // arithmetic decides the geometry.
        auto* card = new ZoneCard(scheduler, &host);
        card->setParams(
            {.zoneName = QStringLiteral("Stage"),
             .showAllScenes = true,
             .scenes = liveScenes(scenes),
             .sceneInfos = std::make_shared<SceneInfoMap>(SceneInfoMap::ofScenes(scenes, false))});
        // Started before its height and tile geometry are read.
        card->ensureStarted();
        EXPECT_EQ(card->heightForWidth(c.width), c.cardHeight);
        card->setGeometry(0, 0, c.width, card->heightForWidth(c.width));
        test::showAndWait(host);
        ASSERT_EQ(card->tileViews().size(), 5u);
        for (std::size_t column = 0; column < c.lefts.size(); ++column) {
            const QRect tile = card->tileViews()[column]->geometry();
            EXPECT_EQ(tile.left(), c.lefts[column]) << column;
            EXPECT_EQ(tile.width(), c.widths[column]) << column;
            EXPECT_EQ(tile.top(), 0);
            EXPECT_EQ(tile.height(), 80);
        }
        // The next tile starts the second row.
        const QRect next = card->tileViews()[c.lefts.size()]->geometry();
        // With `lefts.size()` tiles in the first row, that index is the first tile of the second
        // row, at y 80 + 10.
        EXPECT_EQ(next.topLeft(), QPoint(0, 90));
    }
}

// ---- Zone state, lock, taps (the zone's own page) ----

TEST(ZoneCard, TheFirstRunningOrPausedSceneInZoneOrderGivesTheZoneState) {
    struct Case {
        const char* name;
        std::vector<SceneRow> scenes;
        SceneState zoneState;
        std::optional<std::size_t> activeTile;
        bool showReset;
        std::optional<QRgb> dot;
    };
    // Zone state comes from the first running or paused scene in list order, not scene number.
    // Reset shows only when that scene is modified, as in the second row, where the modified Three
    // is active. In the third row, Nine is stopping and Three has no state (its row ends with
    // withState false), so paused Five at tile 2 decides. A paused zone gets a yellow dot and a
    // running one green.
    const Case cases[] = {
        {"paused 9 before running 3",
         {{9, "Nine", SceneState::paused}, {3, "Three", SceneState::running, {}, true}},
         SceneState::paused,
         0,
         false,
         yellow},
        {"stopped first, running second",
         {{9, "Nine"},
          {3, "Three", SceneState::running, {}, true},
          {5, "Five", SceneState::paused}},
         SceneState::running,
         1,
         true,
         green},
        {"stopping and no state do not count",
         {{9, "Nine", SceneState::stopping},
          {3, "Three", SceneState::running, {}, false, true, false},
          {5, "Five", SceneState::paused, {}, true}},
         SceneState::paused,
         2,
         true,
         yellow},
        {"nothing runs",
         {{9, "Nine"}, {3, "Three"}},
         SceneState::stopped,
         std::nullopt,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens screens;
        screens.connect({stage(c.scenes)});
        ZoneCard& card = screens.zoneCard(0);
        EXPECT_EQ(card.zoneState(), c.zoneState);
        EXPECT_EQ(card.activeTile(), c.activeTile);
        EXPECT_EQ(card.showReset(), c.showReset);
        EXPECT_EQ(card.resetButton().isVisible(), c.showReset);
        EXPECT_FALSE(card.locked());
        EXPECT_EQ(card.zoneDot().isVisible(), c.dot.has_value());
        if (c.dot) {
            EXPECT_EQ(card.zoneDot().colour(), theme::color(*c.dot));
            EXPECT_FALSE(card.zoneDot().isRinged());
        }
        // The edit icon is bright exactly when the zone has an active scene, which is when the dot
        // shows.
        EXPECT_EQ(card.editIcon().tint(), theme::color(c.dot ? iconOn : iconDimmed));
        // Each tile shows its own record.
        for (std::size_t i = 0; i < card.tileViews().size(); ++i) {
            // A tile counts as active only with a state that is running or paused. A stateless or
            // stopping scene stays inactive.
            const SceneRow& row = c.scenes[i];
            const bool active = row.withState && (row.state == SceneState::running ||
                                                  row.state == SceneState::paused);
            EXPECT_EQ(card.tileViews()[i]->look().active(), active) << i;
        }
    }
}

TEST(ZoneCard, APriorityAboveOneHundredLocksTheTilesAndReset) {
    struct Case {
        std::optional<int> priority;
        bool locked;
    };
    // The lock starts strictly above 100: 100 leaves the card free and 101 locks it.
    const Case cases[] = {{std::nullopt, false}, {100, false}, {101, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority ? *c.priority : -1);
        Screens screens;
        screens.connect({stage({{4, "Warm", SceneState::running, c.priority, true}, {2, "Cold"}})});
        ZoneCard& card = screens.zoneCard(0);
        EXPECT_EQ(card.locked(), c.locked);
        // A locked card draws its dot at half opacity.
        EXPECT_NEAR(card.zoneDot().colour().alphaF(), c.locked ? 0.5 : 1.0, 0.01);
        // The active tile shows a lock instead of its dot, every tile dimmed.
        EXPECT_EQ(card.tileViews()[0]->dot().isVisible(), !c.locked);
        EXPECT_EQ(card.tileViews()[0]->lockRect().isEmpty(), !c.locked);
        EXPECT_EQ(card.tileViews()[1]->graphicsEffect() != nullptr, c.locked);

        // On a locked card the tap sends nothing and shows the locked message. Reset, called
        // directly next, shows it a second time.
        screens.tapTile(card, 1);
        if (c.locked) {
            // RESET under the message dialog: asked for directly.
            card.resetActiveScene();
            test::settle();
            EXPECT_EQ(screens.takeCalls(), CallLog{});
            EXPECT_EQ(screens.messages, (std::vector<std::string>{lockedZone, lockedZone}));
            EXPECT_EQ(tileStates(card), (std::vector<std::string>{"Warm running", "Cold stopped"}));
            // A refused action leaves no status recheck behind.
            EXPECT_FALSE(card.recheckPending());
        } else {
            EXPECT_EQ(screens.takeCalls(), (CallLog{sendLine("sceneOn", 0, 2)}));
            EXPECT_TRUE(screens.messages.empty());
        }
    }
}

TEST(ZoneCard, ATapOnAStoppedTileMakesItTheOnlyActiveOneAtOnce) {
    Screens screens;
    screens.connect({stage({{9, "Nine", SceneState::running, {}, true},
                            {3, "Three"},
                            {5, "Five", SceneState::paused}})});
    ZoneCard& card = screens.zoneCard(0);
    ASSERT_TRUE(card.showReset());

    // The tap first marks the running Nine and the paused Five as stopped on the card. Reset then
    // hides because Three, the new active scene, is not modified.
    screens.tapTile(card, 1);
    EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 0, 3)});
    EXPECT_EQ(tileStates(card),
              (std::vector<std::string>{"Nine stopped", "Three running", "Five stopped"}));
    EXPECT_EQ(card.activeTile(), 1u);
    EXPECT_EQ(card.zoneState(), SceneState::running);
    EXPECT_FALSE(card.resetButton().isVisible());
    // The controller has not answered yet: its states are untouched.
    EXPECT_EQ(screens.live(0, 0).state->playState, SceneState::running);
    test::grabToFile(*screens.window, QStringLiteral("home-zone-page-after-tap"));
}

// The Home page's cards take the device's permission as the zone pages' do.
TEST(ZoneCard, ATapOnTheActiveTileStopsItOnlyWhereTheDeviceAllowsIt) {
    struct Case {
        bool allowed;
        bool onHome;
    };
    for (const Case& c :
         std::vector<Case>{{true, false}, {false, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(std::string(c.onHome ? "home, " : "zone page, ") +
                     (c.allowed ? "allowed" : "not allowed"));
        Screens screens({.stopOnTap = c.allowed});
        screens.connect({stage({{9, "Nine", SceneState::running}, {3, "Three"}})});
        ZoneCard& card = c.onHome ? screens.homeCard(0) : screens.zoneCard(0);
        screens.tapTile(card, 0);
        if (c.allowed) {
            EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOff", 0, 9)});
            EXPECT_EQ(tileStates(card),
                      (std::vector<std::string>{"Nine stopped", "Three stopped"}));
            EXPECT_EQ(card.zoneState(), SceneState::stopped);
        } else {
            EXPECT_EQ(screens.takeCalls(), CallLog{});
            EXPECT_EQ(tileStates(card),
                      (std::vector<std::string>{"Nine running", "Three stopped"}));
        }
        // The recheck runs either way; the shown state is the reported one.
        EXPECT_TRUE(card.recheckPending());
    }
}

// The recheck fires at exactly 1000 ms after the tap. It asks for status only when the reported
// state differs from what the tap showed, and it fires once, as the quiet 5000 ms after it shows.
TEST(ZoneCard, OneSecondAfterATapTheStatusIsAskedForOnlyWhenTheControllerDidNotFollow) {
    for (const bool followed : {true, false}) {
        SCOPED_TRACE(followed);
        Screens screens;
        screens.connect({stage({{9, "Nine"}, {3, "Three"}})});
        ZoneCard& card = screens.zoneCard(0);
        screens.tapTile(card, 1);
        EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 0, 3)});
        if (followed) {
            screens.live(0, 1).state->playState = SceneState::running;
        }
        screens.advance(999);
        EXPECT_EQ(screens.takeCalls(), CallLog{});
        screens.advance(1);
        EXPECT_EQ(screens.takeCalls(), followed ? CallLog{} : CallLog{"requestInitialStatus"});
        // Until the next copy the tile keeps what the tap made of it.
        EXPECT_EQ(tileStates(card), (std::vector<std::string>{"Nine stopped", "Three running"}));
        screens.advance(5000);
        EXPECT_EQ(screens.takeCalls(), CallLog{});
    }
}

// The second tap replaces the first tap's recheck. Nine is reported running while its tile shows
// stopped, yet no status request comes at 1000 ms. At 1500 ms, Three's own check finds the
// controller followed and asks nothing.
TEST(ZoneCard, ASecondTapWithinTheSecondRechecksOnlyTheSecondTile) {
    Screens screens;
    screens.connect({stage({{9, "Nine"}, {3, "Three"}})});
    ZoneCard& card = screens.zoneCard(0);
    screens.tapTile(card, 0);
    // The controller started Nine and has not yet reported it stopped.
    screens.live(0, 0).state->playState = SceneState::running;
    screens.advance(500);
    screens.tapTile(card, 1);
    screens.live(0, 1).state->playState = SceneState::running;
    EXPECT_EQ(screens.takeCalls(), (CallLog{sendLine("sceneOn", 0, 9), sendLine("sceneOn", 0, 3)}));
    // Nine's check would find it running against its stopped tile.
    screens.advance(500);
    EXPECT_EQ(screens.takeCalls(), CallLog{});
    screens.advance(500);
    EXPECT_EQ(screens.takeCalls(), CallLog{});
    EXPECT_FALSE(card.recheckPending());
}

// The first rebuild is at 0 and a second one at 300 ms. The copy is therefore due at 300 + 500 =
// 800 ms, so the checks at 500 and 799 ms still show the old states and the one at 800 shows the
// new.
TEST(ZoneCard, TheCopyOfTheReportedStatesWaitsForHalfASecondAfterTheLastRebuild) {
    Screens screens;
    screens.connect({stage({{9, "Nine"}, {3, "Three", SceneState::stopped, {}, false}})});
    ZoneCard& card = screens.zoneCard(0);
    screens.live(0, 1).state->playState = SceneState::running;
    screens.live(0, 1).state->modified = true;
    screens.flipScenes();
    EXPECT_TRUE(card.needsSync());
    screens.advance(300);
    // Another rebuild (a users count arrives) puts the copy off.
    screens.notifiers().remoteUsers.setValue(UsersCount{2});
    test::settle();
    screens.advance(200);
    EXPECT_EQ(tileStates(card), (std::vector<std::string>{"Nine stopped", "Three stopped"}));
    screens.advance(299);
    EXPECT_EQ(tileStates(card), (std::vector<std::string>{"Nine stopped", "Three stopped"}));
    EXPECT_TRUE(card.needsSync());
    screens.advance(1);
    EXPECT_EQ(tileStates(card), (std::vector<std::string>{"Nine stopped", "Three running"}));
    EXPECT_TRUE(card.resetButton().isVisible());
    EXPECT_FALSE(card.needsSync());
    EXPECT_FALSE(card.syncPending());
}

// Reset acts on the active scene's number and clears that scene's modified flag in the card's
// scene infos, which hides the button.
TEST(ZoneCard, ResetSendsForTheActiveSceneAndHidesItself) {
    Screens screens;
    screens.connect({stage({{9, "Nine"}, {3, "Three", SceneState::running, {}, true}})});
    ZoneCard& card = screens.zoneCard(0);
    ASSERT_TRUE(card.resetButton().isVisible());
    EXPECT_EQ(card.resetButton().cursor().shape(), Qt::PointingHandCursor);
    screens.tapOn(card.resetButton());
    EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneReset", 0, 3)});
    EXPECT_FALSE(card.resetButton().isVisible());
    EXPECT_EQ(card.params().sceneInfos->find(3)->modified, false);
}

// ---- Favourites of the zone's own page ----

TEST(ZoneScenesPage, TheFavouriteIconTogglesTheActiveSceneOnly) {
    Screens screens;
    // Three is running and a favourite, and the icon shows the active scene's mark.
    screens.connect({stage({{9, "Nine"}, {3, "Three", SceneState::running, {}, false, true}})});
    ZoneCard& card = screens.zoneCard(0);
    EXPECT_EQ(card.favouriteIcon().imagePath(),
              QStringLiteral(":/assets/images/ic_favorite_on.png"));
    screens.tapOn(card.favouriteIcon());
    EXPECT_EQ(screens.takeCalls(), CallLog{"setFavourite(4711, scene 0/3, false)"});
    EXPECT_EQ(screens.live(0, 1).state->isFavourite, false);
    EXPECT_EQ(card.favouriteIcon().imagePath(),
              QStringLiteral(":/assets/images/ic_favorite_off.png"));

    // Without a running scene the card gives no scene: nothing changes.
    screens.tapTile(card, 1);
    screens.takeCalls();
    ASSERT_EQ(card.zoneState(), SceneState::stopped);
    screens.tapOn(card.favouriteIcon());
    EXPECT_EQ(screens.takeCalls(), CallLog{});
    EXPECT_EQ(screens.live(0, 0).state->isFavourite, true);
}

// With the agent's device removed after connection, the mark still flips in the reported state but
// no call is made. Favourite All changes nothing.
TEST(ZoneScenesPage, WithoutADeviceAMarkChangesOnlyInMemoryAndFavouriteAllDoesNothing) {
    Screens screens;
    screens.connect({stage({{9, "Nine", SceneState::running}, {3, "Three"}})});
    ZoneCard& card = screens.zoneCard(0);
    screens.fakes.agent().setDevice(nullptr);
    screens.tapOn(card.favouriteIcon());
    EXPECT_EQ(screens.live(0, 0).state->isFavourite, false);
    EXPECT_EQ(card.favouriteIcon().imagePath(),
              QStringLiteral(":/assets/images/ic_favorite_off.png"));
    card.params().onFavouriteAll(true);
    test::settle();
    EXPECT_EQ(screens.live(0, 0).state->isFavourite, false);
    EXPECT_EQ(screens.live(0, 1).state->isFavourite, true);
    EXPECT_EQ(screens.takeCalls(), CallLog{});
}

// The tap leaves a recheck pending and the flip leaves a copy pending. Leaving for Home removes
// the page, and neither timer may send anything once it is gone.
TEST(ZoneScenesPage, TheCardsTimersDoNothingOnceItsPageHasGone) {
    Screens screens;
    screens.connect({stage({{9, "Nine"}, {3, "Three"}})});
    ZoneCard& card = screens.zoneCard(0);
    screens.tapTile(card, 0);
    screens.flipScenes();
    screens.takeCalls();
    screens.showHome();
    // Both the recheck and the copy would have come due by now.
    screens.advance(2000);
    EXPECT_EQ(screens.takeCalls(), CallLog{});
}

TEST(ZoneScenesPage, TheLongPressMenuSetsEveryScenesFavouriteOrNothingWhenDismissed) {
    struct Case {
        const char* name;
        std::optional<int> item;  // none: dismissed
        CallLog writes;
        std::optional<bool> flags;
    };
    // `flags` is every scene's mark after the choice, or empty when the menu is dismissed. The
    // written calls follow zone order: 9, 3 and 5.
    const Case cases[] = {
        {"Favourite All",
         0,
         {"setFavourite(4711, scene 0/9, true)", "setFavourite(4711, scene 0/3, true)",
          "setFavourite(4711, scene 0/5, true)"},
         true},
        {"Unfavourite All",
         1,
         {"setFavourite(4711, scene 0/9, false)", "setFavourite(4711, scene 0/3, false)",
          "setFavourite(4711, scene 0/5, false)"},
         false},
        {"dismissed", std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens screens;
        screens.connect({stage({{9, "Nine", SceneState::running, {}, false, true},
                                {3, "Three", SceneState::stopped, {}, false, false},
                                {5, "Five", SceneState::stopped, {}, false, true}})});
        ZoneCard& card = screens.zoneCard(0);
        HoldIconButton& icon = card.favouriteIcon();
        QPointer<QMenu> menu;
        // The check runs inside the hold, so the menu must already be the active popup when the
        // 500 ms pass, before the release.
        test::longPress(icon, icon.rect().center(), [&] {
            screens.advance(500);
            // Open from the moment the hold is recognised.
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            EXPECT_FALSE(menu.isNull());
        });
        ASSERT_FALSE(menu.isNull());
        // The menu opens at a fixed window point, and each item is 48 px high.
        EXPECT_EQ(menu->pos(), screens.window->mapToGlobal(QPoint(717, 60)));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Favourite All"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("Unfavourite All"));
        EXPECT_EQ(menu->actionGeometry(actions[0]).height(), 48);
        test::grabToFile(*menu, QStringLiteral("home-favourite-all-menu"));
        if (c.item) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(actions[*c.item]).center());
        } else {
            // Escape dismisses the menu without a choice, so no favourite changes.
            QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        }
        test::settle();
        // QPointer turns null once the menu is deleted, which shows the menu is gone and not just
        // hidden.
        EXPECT_TRUE(menu.isNull());
        EXPECT_EQ(screens.takeCalls(), c.writes);
        const std::vector<std::optional<bool>> before{true, false, true};
        for (std::size_t i = 0; i < 3; ++i) {
            // Compared with `before`, the marks given at connection, when no choice was made.
            EXPECT_EQ(screens.live(0, i).state->isFavourite, c.flags ? c.flags : before[i]) << i;
        }
        EXPECT_EQ(card.favouriteIcon().imagePath(),
                  c.flags == false ? QStringLiteral(":/assets/images/ic_favorite_off.png")
                                   : QStringLiteral(":/assets/images/ic_favorite_on.png"));
    }
}

TEST(ZoneScenesPage, UnfavouriteAllOnEveryZoneLeavesTheHomePageWithoutFavourites) {
    Screens screens;
    screens.connect({stage({{9, "Nine", SceneState::running}, {3, "Three"}}),
                     makeZone("Hall", 1, {{1, "Lamp"}})});
    // Favourite All is called through the card's params rather than its menu, once for each zone's
    // page.
    for (int zone = 0; zone < 2; ++zone) {
        ZoneCard& card = screens.zoneCard(zone);
        card.params().onFavouriteAll(false);
        test::settle();
    }
    EXPECT_EQ(screens.takeCalls(), (CallLog{"setFavourite(4711, scene 0/9, false)",
                                            "setFavourite(4711, scene 0/3, false)",
                                            "setFavourite(4711, scene 1/1, false)"}));
    screens.showHome();
    HomePage* home = screens.home();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->noFavouritesView().isVisible());
    EXPECT_TRUE(home->shownCards().empty());
    EXPECT_EQ(QString::fromLatin1(NoFavouritesView::text), QStringLiteral("No favourites "));
    screens.grab(QStringLiteral("home-no-favourites"), 600);
}

TEST(ZoneScenesPage, TheEditIconOpensTheActiveSceneAndOnlyTheBackControlReportsItClosed) {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back);
        Screens screens;
        screens.connect({stage({{9, "Nine"}, {3, "Three", SceneState::paused}})});
        ZoneCard& card = screens.zoneCard(0);
        screens.tapOn(card.editIcon());
        ScenePanel* panel = screens.openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->scene().sceneIndex, 3);
        EXPECT_EQ(screens.zoneCallbacks, std::vector<std::string>{"opened 3"});
        // The back control, which pops with a result, reports the scene closed. Popping to the
        // first route closes the panel without that callback.
        if (back) {
            screens.navigator().maybePopWith(QVariant(true));
        } else {
            screens.navigator().popUntilFirst();
        }
        test::settle();
        EXPECT_EQ(screens.openPanel(), nullptr);
        EXPECT_EQ(screens.zoneCallbacks, back ? (std::vector<std::string>{"opened 3", "closed"})
                                              : std::vector<std::string>{"opened 3"});
    }
}

TEST(ZoneScenesPage, StoppedZonesOpenNothingFromTheEditIcon) {
    Screens screens;
    screens.connect({stage({{9, "Nine"}, {3, "Three"}})});
    ZoneCard& card = screens.zoneCard(0);
    screens.tapOn(card.editIcon());
    EXPECT_EQ(screens.openPanel(), nullptr);
    EXPECT_TRUE(screens.zoneCallbacks.empty());
}

TEST(ZoneScenesPage, GrabsInBothLayoutModes) {
    Screens screens({.remote = true});
    // The long names and 26 extra scenes make the zone name elide and the grid overflow. The grid
    // then has to scroll inside the card at both window heights.
    std::vector<SceneRow> scenes{{12, "Sunrise over the harbour", SceneState::running, {}, true},
                                 {3, "Cold"},
                                 {7, "Party", SceneState::stopped},
                                 {1, "A very long scene name that will not fit two lines"}};
    for (int i = 20; i < 46; ++i) {
        scenes.push_back({i, "Scene " + std::to_string(i)});
    }
    screens.connect({makeZone("The big hall with the long name that goes on and on", 0, scenes)});
    screens.notifiers().remoteUsers.setValue(UsersCount{3});
    ZoneCard& card = screens.zoneCard(0);
    // The name takes at most 41 % of the window's width.
    EXPECT_EQ(card.nameText().width(), 420);
    EXPECT_TRUE(card.nameText().isElided());
    for (const int height : {600, 800}) {
        SCOPED_TRACE(height);
        const QImage image = screens.grab(QStringLiteral("home-zone-page-%1").arg(height), height);
        // The grid fills the rest of the card and scrolls inside it.
        ASSERT_NE(card.gridScroll(), nullptr);
        EXPECT_EQ(card.gridScroll()->geometry().bottom(), card.height() - 1);
        EXPECT_GT(card.grid().height(), card.gridScroll()->viewport()->height());
        // Point (4, 40) inside a tile falls on its background, which differs between the active
        // and the idle tile.
        const QPoint activeTile = card.tileViews()[0]->mapTo(screens.window.get(), QPoint(4, 40));
        EXPECT_EQ(test::pixelAt(image, activeTile), theme::color(SceneTile::activeColour));
        const QPoint idleTile = card.tileViews()[1]->mapTo(screens.window.get(), QPoint(4, 40));
        EXPECT_EQ(test::pixelAt(image, idleTile), theme::color(SceneTile::idleColour));
    }
    // At this width the card matches the three-column case of the grid test: tiles 194 wide.
    EXPECT_EQ(card.width(), 602);
    EXPECT_EQ(card.tileViews()[0]->width(), 194);
    EXPECT_TRUE(card.tileViews()[3]->nameText().isElided());
}

// ---- Home page ----

TEST(HomePage, WaitsForZonesWithoutADevice) {
    Screens screens;
    screens.showHome();
    HomePage* home = screens.home();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->waitingForZones());
    EXPECT_TRUE(home->spinner().isVisible());
    EXPECT_EQ(home->spinner().colour(), theme::color(0xFF7A6188));
    EXPECT_EQ(home->spinner().strokeWidth(), 4.0);
    // With no device connected, the title says so and the page waits for zones with a spinner
    // rather than the empty-favourites view.
    EXPECT_EQ(home->title(), QStringLiteral("No device connected"));
    EXPECT_FALSE(home->noFavouritesView().isVisible());
    // Into the ring's cycle, so that the grab shows an arc.
    screens.advance(600);
    screens.grab(QStringLiteral("home-waiting"), 600);
    const QRect ring = home->spinner().geometry();
    // The ring is centred within the page minus 72 px on the left and 78 on the right, to within a
    // pixel.
    const QRect body = home->rect().adjusted(72, 0, -78, 0);
    EXPECT_NEAR(ring.center().x(), body.center().x(), 1);
    EXPECT_NEAR(ring.center().y(), body.center().y(), 1);
}

// Only favourites appear. Nine is not a favourite, so the Stage card shows Three and Five, with
// paused Three active. Cellar has no favourite, so it gets no card but still a key.
TEST(HomePage, OneCardPerZoneWithFavouritesShowingOnlyThoseScenes) {
    Screens screens;
    screens.connect({makeZone("Stage", 0,
                              {{9, "Nine", SceneState::stopped, {}, false, false},
                               {3, "Three", SceneState::paused},
                               {5, "Five"}}),
                     makeZone("Cellar", 1, {{1, "Dark", SceneState::stopped, {}, false, false}}),
                     makeZone("Hall", 2, {{2, "Lamp", SceneState::running, {}, true}})});
    HomePage* home = screens.home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->title(), QStringLiteral("Stage Talvo"));
    EXPECT_FALSE(home->waitingForZones());
    ASSERT_EQ(home->shownCards().size(), 2u);
    // One key per zone, favourite or not.
    EXPECT_EQ(home->cardKeys().size(), 3u);
    ZoneCard& stageCard = screens.homeCard(0);
    EXPECT_EQ(stageCard.params().zoneName, QStringLiteral("Stage"));
    EXPECT_EQ(tileStates(stageCard), (std::vector<std::string>{"Three paused", "Five stopped"}));
    EXPECT_EQ(stageCard.activeTile(), 0u);
    EXPECT_FALSE(stageCard.favouriteIcon().isVisible());
    EXPECT_EQ(tileStates(screens.homeCard(1)), std::vector<std::string>{"Lamp running"});
    EXPECT_TRUE(screens.homeCard(1).resetButton().isVisible());
    // Cards are as tall as their rows, 20 apart.
    EXPECT_EQ(stageCard.height(), 31 + 80);
    EXPECT_EQ(screens.homeCard(1).y(), stageCard.height() + 20);
    screens.grab(QStringLiteral("home-cards-600"), 600);
    screens.grab(QStringLiteral("home-cards-800"), 800);
}

TEST(HomePage, ANonFavouriteActiveSceneLeavesTheCardStoppedButLocked) {
    Screens screens;
    // Show is running at priority 150 but is not a favourite, so its tile is not on the card. The
    // card reads stopped with no dot or reset, yet it is still locked by Show's priority.
    screens.connect(
        {stage({{1, "Warm"}, {2, "Cold"}, {3, "Show", SceneState::running, 150, true, false}})});
    ZoneCard& card = screens.homeCard(0);
    EXPECT_EQ(tileStates(card), (std::vector<std::string>{"Warm stopped", "Cold stopped"}));
    EXPECT_EQ(card.zoneState(), SceneState::stopped);
    EXPECT_FALSE(card.zoneDot().isVisible());
    EXPECT_FALSE(card.resetButton().isVisible());
    EXPECT_EQ(card.editIcon().tint(), theme::color(iconDimmed));
    EXPECT_TRUE(card.locked());
    screens.grab(QStringLiteral("home-card-locked-by-hidden-scene"), 600);
    screens.tapTile(card, 0);
    EXPECT_EQ(screens.takeCalls(), CallLog{});
    EXPECT_EQ(screens.messages, std::vector<std::string>{lockedZone});
}

// Opening a scene from a Home card records its zone and scene in the page's restoration state, and
// the panel's tab change is stored in the bucket. Back clears all three and the cards then drop
// the unmarked Nine. Popping to the first route keeps them, and the cards are left as they were.
TEST(HomePage, TheEditIconOpensTheSceneAndTheBackControlForgetsIt) {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back);
        Screens screens;
        screens.connect({stage({{9, "Nine", SceneState::running}, {3, "Three"}}),
                         makeZone("Hall", 1, {{4, "Lamp"}})});
        ZoneCard& card = screens.homeCard(0);
        screens.tapOn(card.editIcon());
        ScenePanel* panel = screens.openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->scene().sceneIndex, 9);
        HomePage* home = screens.home();
        EXPECT_EQ(home->restoredSceneIndex(), 9);
        EXPECT_EQ(home->restoredZoneIndex(), 0);
        home->listener().onPanelTabChanged(2);
        EXPECT_EQ(screens.homeBucket().find(HomePage::tabIndexId),
                  std::optional<RestorationBucket::Value>(2));
        // The panel unmarks its scene meanwhile.
        screens.live(0, 0).state->isFavourite = false;
        if (back) {
            screens.navigator().maybePopWith(QVariant(true));
        } else {
            screens.navigator().popUntilFirst();
        }
        test::settle();
        EXPECT_EQ(home->restoredSceneIndex(), back ? std::nullopt : std::optional<int>(9));
        EXPECT_EQ(home->restoredZoneIndex(), back ? std::nullopt : std::optional<int>(0));
        EXPECT_EQ(home->restoredTabIndex(), back ? std::nullopt : std::optional<int>(2));
        const std::vector<std::string> tiles = tileStates(screens.homeCard(0));
        EXPECT_EQ(tiles, back ? std::vector<std::string>{"Three stopped"}
                              : (std::vector<std::string>{"Nine running", "Three stopped"}));
    }
}

TEST(HomePage, TheRememberedSceneReopensOnlyWithBothIndicesSetAndInTheList) {
    struct Case {
        const char* name;
        std::optional<int> zone;
        std::optional<int> scene;
        std::optional<int> opened;
    };
    // Zone 1 is Hall with scenes 4 and 5, so only "both set" names a scene that exists. Zone 2 is
    // past the two-zone list, -1 is negative, and scene 9 belongs to zone 0, not zone 1.
    const Case cases[] = {
        {"both set", 1, 5, 5},
        {"scene only", std::nullopt, 5, std::nullopt},
        {"zone only", 1, std::nullopt, std::nullopt},
        {"zone beyond the list", 2, 5, std::nullopt},
        {"negative zone", -1, 5, std::nullopt},
        {"scene not in the zone", 1, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens screens;
        RestorationBucket& bucket = screens.homeBucket();
        // The bucket is filled before the zones arrive, as restored state would be when the page
        // first sees its zones.
        if (c.zone) {
            bucket.set(HomePage::zoneIndexId, RestorationBucket::Value(*c.zone));
        }
        if (c.scene) {
            bucket.set(HomePage::sceneIndexId, RestorationBucket::Value(*c.scene));
        }
        screens.connect({stage({{9, "Nine"}}), makeZone("Hall", 1, {{4, "Lamp"}, {5, "Spot"}})});
        ScenePanel* panel = screens.openPanel();
        EXPECT_EQ(panel != nullptr ? std::optional<int>(panel->scene().sceneIndex) : std::nullopt,
                  c.opened);
        if (panel != nullptr) {
            EXPECT_EQ(panel->scene().zoneIndex, 1);
            // Zones arriving again under the open panel open no second one.
            screens.notifiers().zones.setValue(newList(
                std::vector<Zone>{stage({{9, "Nine"}}), makeZone("Hall", 1, {{5, "Spot"}})}));
            test::settle();
            EXPECT_EQ(screens.navigator().depth(), 2);
        }
    }
}

TEST(HomePage, ScenesChangedReachEveryCardAfterItsDelay) {
    Screens screens;
    screens.connect({stage({{9, "Nine"}}), makeZone("Hall", 1, {{4, "Lamp"}})});
    screens.live(0, 0).state->playState = SceneState::running;
    screens.live(1, 0).state->playState = SceneState::paused;
    screens.flipScenes();
    // One flip reaches every card at 500 ms: nothing at 499 ms, and both cards at 500 ms.
    screens.advance(499);
    EXPECT_EQ(tileStates(screens.homeCard(0)), std::vector<std::string>{"Nine stopped"});
    screens.advance(1);
    EXPECT_EQ(tileStates(screens.homeCard(0)), std::vector<std::string>{"Nine running"});
    EXPECT_EQ(tileStates(screens.homeCard(1)), std::vector<std::string>{"Lamp paused"});
}

// Each card's builds and its tiles' restyles, in card order.
struct CardWork {
    // Per card, how many times it built itself and how many times each tile restyled. The
    // defaulted == compares them as a whole.
    int builds = 0;
    std::vector<int> restyles;
    friend bool operator==(const CardWork&, const CardWork&) = default;
};

std::vector<CardWork> workOf(const std::vector<ZoneCard*>& cards) {
    std::vector<CardWork> out;
    for (const ZoneCard* card : cards) {
        CardWork work{.builds = card->builds(), .restyles = {}};
        for (const SceneTile* tile : card->tileViews()) {
            work.restyles.push_back(tile->restyles());
        }
        out.push_back(std::move(work));
    }
    return out;
}

// Zones "Zone n" of `perZone` scenes each, numbered from 1 in zone order and
// named `prefix` and their number, all favourites.
std::vector<Zone> numberedZones(int count, int perZone, const std::string& prefix = "") {
    std::vector<Zone> zones;
    zones.reserve(static_cast<std::size_t>(count));
    for (int z = 0; z < count; ++z) {
        std::vector<SceneRow> rows;
        for (int i = 0; i < perZone; ++i) {
            const int index = z * perZone + i + 1;
            rows.push_back({.index = index, .name = prefix + std::to_string(index)});
        }
        zones.push_back(makeZone("Zone " + std::to_string(z + 1), z, rows));
    }
    return zones;
}

// A large show sends one update after another (every scene is asked for once
// after the connection): each may cost only the card and tile of its scene.
TEST(HomePage, UpdatesOfOneSceneRebuildOnlyItsCardAndRestyleOnlyItsTile) {
    Screens screens;
    screens.connect(numberedZones(6, 8));
    HomePage* home = screens.home();
    ASSERT_NE(home, nullptr);
    const std::vector<ZoneCard*> cards = home->shownCards();
    ASSERT_EQ(cards.size(), 6u);
    const int pageBuilds = home->builds();
    std::vector<CardWork> expected = workOf(cards);

    // Scene 27 (zone 4, tile 3) starts; then updates that change nothing,
    // 50 ms apart, as a paced controller answers.
    screens.live(3, 2).state->playState = SceneState::running;
    // The flips come 50 ms apart, so none leaves the half second of quiet the copy waits for. The
    // last flip is at 350 ms and the loop ends at 400 ms, before the copy.
    for (int update = 0; update < 8; ++update) {
        screens.flipScenes();
        screens.advance(50);
    }
    EXPECT_EQ(workOf(cards), expected) << "nothing is drawn before the copy";
    EXPECT_EQ(home->builds(), pageBuilds);

    // The clock reaches 900 ms, past the copy due at 350 + 500. Only card 3 and its third tile may
    // do work.
    screens.advance(500);
    expected[3].builds += 1;
    expected[3].restyles[2] += 1;
    EXPECT_EQ(workOf(cards), expected) << "only the card and tile of scene 27";
    EXPECT_EQ(home->builds(), pageBuilds);
    EXPECT_EQ(tileStates(*cards[3])[2], "27 running");
    EXPECT_TRUE(cards[3]->zoneDot().isVisible());

    // The same on the zone's own page.
    ZoneScenesPage* page = screens.openZone(3);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->card(), nullptr);
    const std::vector<ZoneCard*> zoneCard{page->card()};
    const int zonePageBuilds = page->builds();
    expected = workOf(zoneCard);
    // Zone 4, tile 6 is scene 3 * 8 + 5 + 1 = 30.
    screens.live(3, 5).state->playState = SceneState::paused;
    screens.flipScenes();
    EXPECT_EQ(workOf(zoneCard), expected);
    screens.advance(500);
    expected[0].builds += 1;
    expected[0].restyles[5] += 1;
    EXPECT_EQ(workOf(zoneCard), expected);
    EXPECT_EQ(page->builds(), zonePageBuilds);
    EXPECT_EQ(tileStates(*page->card())[5], "30 paused");
}

// A card is 31 + 80 high and 20 from the next: 131 a card. The page builds
// the cards in view and within three views of it, no more however many zones
// the show has; a card built late shows the states reported meanwhile.
TEST(HomePage, AShowOfManyZonesBuildsOnlyTheCardsNearTheViewAndEachAnswersItsTaps) {
    Screens screens;
    // One favourite scene "Scene n" in each zone n.
    screens.connect(numberedZones(2000, 1, "Scene "));
    HomePage* home = screens.home();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->list().viewport()->height(), 520);
    EXPECT_EQ(home->list().widget()->height(), 2000 * 131);
    // 520 in view and 1560 below it: the cards whose tops lie above 2080.
    std::vector<ZoneCard*> cards = home->shownCards();
    ASSERT_EQ(cards.size(), 16u);
    EXPECT_EQ(cards.front()->params().zoneName, QStringLiteral("Zone 1"));
    EXPECT_EQ(cards.back()->params().zoneName, QStringLiteral("Zone 16"));
    EXPECT_EQ(home->list().widget()->findChildren<ZoneCard*>().size(), 16);

    // Scene 1500 starts at the controller while its card is far away.
    screens.live(1499, 0).state->playState = SceneState::running;
    screens.flipScenes();
    screens.advance(500);
    home->list().verticalScrollBar()->setValue(1499 * 131);
    test::settle();
    // From 1560 above the view to 1560 below it: zones 1488 to 1515.
    cards = home->shownCards();
    ASSERT_EQ(cards.size(), 28u);
    EXPECT_EQ(cards.front()->params().zoneName, QStringLiteral("Zone 1488"));
    EXPECT_EQ(home->list().widget()->findChildren<ZoneCard*>().size(), 28);
    ZoneCard& far = *cards[12];
    EXPECT_EQ(far.params().zoneName, QStringLiteral("Zone 1500"));
    EXPECT_EQ(far.y(), 1499 * 131);
    EXPECT_EQ(tileStates(far), std::vector<std::string>{"Scene 1500 running"});

    ZoneCard& next = *cards[13];
    EXPECT_EQ(tileStates(next), std::vector<std::string>{"Scene 1501 stopped"});
    // Zone 1501 has zone index 1500 and its one scene is numbered 1501.
    screens.tapTile(next, 0);
    EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 1500, 1501)});
    EXPECT_EQ(tileStates(next), std::vector<std::string>{"Scene 1501 running"});
    // Its check of the tap goes on while the list scrolls back to the top.
    home->list().verticalScrollBar()->setValue(0);
    test::settle();
    ASSERT_EQ(home->shownCards().size(), 17u);
    ASSERT_EQ(home->card(home->cardKeys()[1500]), &next);
    // The controller did not follow the tap, so the recheck at 1000 ms asks for status.
    screens.live(1500, 0).state->playState = SceneState::stopped;
    screens.advance(1000);
    EXPECT_EQ(screens.takeCalls(), CallLog{"requestInitialStatus"});
    // With the recheck done, a small scroll releases the distant card, and the 16 near the top
    // remain.
    home->list().verticalScrollBar()->setValue(10);
    test::settle();
    EXPECT_EQ(home->card(home->cardKeys()[1500]), nullptr);
    EXPECT_EQ(home->shownCards().size(), 16u);
}

// ---- With the real agent and favourites file ----

// The services of the program over a scripted worker and a favourites file
// in a folder of the test's own; the cloud stays a fake.
class FileServices {
public:
    FileServices() {
        AppServices::Makers makers;
        // The cloud account writes its calls into `calls`, a member that outlives `services`.
        makers.makeCloudAgent = [this]() -> std::unique_ptr<CloudAccount> {
            return std::make_unique<test::FakeCloudAccount>(calls);
        };
        makers.makeFavourites = [this]() -> std::unique_ptr<FavouritesWriter> {
            // The repository keeps the folder's path, and the raw pointer is kept for the agent
            // while `services` owns the object.
            auto repository =
                std::make_unique<FavouritesRepository>([path = folder.path()] { return path; });
            favourites = repository.get();
            return repository;
        };
        makers.makeAgent =
            [this](AppStateNotifiers& notifiers) -> std::unique_ptr<ControllerAgent> {
            return std::make_unique<ControllerRemoteAgent>(notifiers, worker.spawner(), favourites);
        };
        // Preferences live in the temporary folder and secrets in memory, so nothing outside the
        // test's folder is read or written.
        makers.loadSettings = [this] {
            return AppSettings::load(
                Preferences(folder.filePath(QStringLiteral("preferences.ini"))),
                std::make_shared<test::MemorySecretStore>());
        };
        makers.listInterfaces = [] {
            return std::vector<InterfaceAddress>{
                InterfaceAddress{Ipv4Address(192, 168, 1, 20), NetworkInterfaceType::other}};
        };
        services = std::make_unique<AppServices>(std::move(makers));
    }

    CallLog calls;
    // Declared before `services`, so the folder is deleted only after the services holding its
    // paths.
    QTemporaryDir folder;
    test::ScriptedWorker worker;
    FavouritesRepository* favourites = nullptr;
    std::unique_ptr<AppServices> services;
};

TEST(HomePage, AControllerConnectedForTheFirstTimeHasEveryZoneWithAllItsScenes) {
    FileServices files;
    test::ManualScheduler scheduler;
    ShellPages pages = test::placeholderShellPages();
    pages.tabs[appTab::home].page = [&scheduler] { return HomePage::makeFramed(scheduler); };
    auto window = test::startShownMainWindow(*files.services, ShellBehaviour::followsAppState,
                                             std::move(pages));
    auto* shell = qobject_cast<MainNavigation*>(window->remoteApp().navigator().routeContent(0));
    ASSERT_NE(shell, nullptr);
    test::settle();
    const DevicePtr device = talvo11(8080);
    // The worker plays a device connecting with two zones, whose scenes have no favourites
    // recorded yet.
    files.worker.playConnectedDevice(
        *device, {{"Kitchen", {{2, "Cold"}, {7, "Warm"}}}, {"Hall", {{3, "Night"}}}});
    AppStateNotifiers& notifiers = files.services->notifiers();
    // The worker delivers zones asynchronously, so the test waits for a non-empty list instead of
    // only settling.
    ASSERT_TRUE(test::waitUntil([&] { return !notifiers.zones.value()->empty(); }));
    test::settle();
    HomePage* home = HomePage::in(*shell->shownPage());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->shownCards().size(), 2u);
    // On a first connection, every scene is expected to have a state marked favourite, so each
    // zone gets a card.
    for (const Zone& zone : *notifiers.zones.value()) {
        for (const ZoneScene& scene : zone.scenes) {
            ASSERT_TRUE(scene.state.has_value()) << scene.name;
            EXPECT_EQ(scene.state->isFavourite, true) << scene.name;
        }
    }
    EXPECT_EQ(tileStates(*home->shownCards()[0]),
              (std::vector<std::string>{"Cold stopped", "Warm stopped"}));
    EXPECT_EQ(tileStates(*home->shownCards()[1]), std::vector<std::string>{"Night stopped"});
    test::grabToFile(*window, QStringLiteral("home-first-connection"));
    window.reset();
    test::settle();
}

TEST(HomePage, TheProgramsScreensHaveTheHomeAndZonePagesInTheirPlaces) {
    test::FakeServices fakes;
    // Uses the program's own page setup rather than the fixture's, to check that the Home page is
    // the first page shown and that zone pages come up on selection.
    auto window = startApplicationWindow(fakes.services());
    test::settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* shell = qobject_cast<MainNavigation*>(window->remoteApp().navigator().routeContent(0));
    ASSERT_NE(shell, nullptr);
    const DevicePtr device = talvo11();
    fakes.agent().setDevice(device);
    fakes.notifiers().currentDevice.setValue(device);
    fakes.notifiers().zones.setValue(newList(std::vector<Zone>{stage({{9, "Nine"}})}));
    test::settle();
    ASSERT_NE(shell->shownPage(), nullptr);
    EXPECT_NE(HomePage::in(*shell->shownPage()), nullptr);
    shell->onZoneSelected(0);
    test::settle();
    ASSERT_NE(shell->shownPage(), nullptr);
    ZoneScenesPage* page = ZoneScenesPage::in(*shell->shownPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->args().zoneName, "Stage");
    window.reset();
    test::settle();
}

// A show map may give two scenes one number. Each tile shows its own scene's
// name; both act on that number, the only one the controller knows.
TEST(ZoneCard, TwoScenesOfOneNumberEachShowTheirOwnName) {
    Screens screens;
    screens.connect({stage({{1, "One"}, {2, "Two first"}, {2, "Two second"}})});
    const std::vector<std::string> stopped{"One stopped", "Two first stopped",
                                           "Two second stopped"};
    EXPECT_EQ(tileStates(screens.homeCard(0)), stopped);

    ZoneCard& card = screens.zoneCard(0);
    EXPECT_EQ(tileStates(card), stopped);
    // Tapping the second "2" sends for number 2, and both tiles of that number then show running.
    screens.tapTile(card, 2);
    EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 0, 2)});
    EXPECT_EQ(tileStates(card),
              (std::vector<std::string>{"One stopped", "Two first running", "Two second running"}));
    test::grabToFile(*screens.window, QStringLiteral("home-zone-page-one-number-two-scenes"));
}

// The controller's states of a number are merged into the first scene of that
// number in the zone: every tile of the number shows that scene's state, as
// the card first builds it and after each copy of the reported states.
TEST(ZoneCard, EveryTileOfANumberShowsTheStateOfTheFirstSceneOfIt) {
    struct Case {
        const char* name;
        bool home;
        std::optional<SceneState> first;
        std::optional<SceneState> second;
        std::vector<std::string> tiles;
    };
    const std::vector<std::string> running{"One stopped", "Cool white running",
                                           "Amber glow running"};
    const std::vector<std::string> stopped{"One stopped", "Cool white stopped",
                                           "Amber glow stopped"};
    // The report is kept only for the first scene of a number. "Only the second runs" therefore
    // shows both tiles stopped, on Home and on the zone page alike.
    const Case cases[] = {
        {"home, the first runs", true, SceneState::running, SceneState::stopped, running},
        {"home, only the second runs", true, SceneState::stopped, SceneState::running, stopped},
        {"zone page, the first runs", false, SceneState::running, SceneState::stopped, running},
        {"zone page, only the second runs", false, SceneState::stopped, SceneState::running,
         stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens screens;
        screens.connect(
            {stage({{1, "One"}, {2, "Cool white", c.first}, {2, "Amber glow", c.second}})});
        ZoneCard& card = c.home ? screens.homeCard(0) : screens.zoneCard(0);
        EXPECT_EQ(tileStates(card), c.tiles);
        // A report for the number that changes nothing else.
        screens.live(0, 0).state->playState = SceneState::stopped;
        screens.flipScenes();
        screens.advance(ZoneCard::syncDelayMillis);
        EXPECT_EQ(tileStates(card), c.tiles);
    }
}

// The user's way through two scenes of one number on the Home page: a tap on
// the second, the controller's report (merged into the first), the panel of
// the tapped tile under its name, and the cards the closed panel leaves.
TEST(HomePage, TheSecondSceneOfANumberRunsOpensUnderItsNameAndStaysRunning) {
    Screens screens;
    screens.connect({stage({{1, "One"}, {2, "Cool white"}, {2, "Amber glow"}})});
    screens.tapTile(screens.homeCard(0), 2);
    EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 0, 2)});
    // The report for number 2 lands on Cool white, the first scene of it. Both tiles still show
    // running after the copy.
    screens.live(0, 1).state->playState = SceneState::running;
    screens.flipScenes();
    screens.advance(ZoneCard::syncDelayMillis);
    const std::vector<std::string> running{"One stopped", "Cool white running",
                                           "Amber glow running"};
    EXPECT_EQ(tileStates(screens.homeCard(0)), running);

    screens.tapOn(screens.homeCard(0).editIcon());
    ScenePanel* panel = screens.openPanel();
    ASSERT_NE(panel, nullptr);
    // The panel carries the tapped tile's name, Amber glow, while acting on number 2 with the
    // running state.
    EXPECT_EQ(panel->nameText().text(), QStringLiteral("Amber glow"));
    EXPECT_EQ(panel->scene().sceneIndex, 2);
    EXPECT_EQ(panel->scene().state->playState, SceneState::running);
    EXPECT_EQ(screens.home()->restoredSceneIndex(), 2);
    EXPECT_EQ(screens.home()->restoredZoneIndex(), 0);
    for (int height : {800, 600}) {
        screens.grab(QStringLiteral("home-panel-second-scene-of-a-number-%1").arg(height), height);
    }

    screens.navigator().maybePopWith(QVariant(true));
    test::settle();
    ASSERT_EQ(screens.openPanel(), nullptr);
    EXPECT_EQ(tileStates(screens.homeCard(0)), running);
    for (int height : {800, 600}) {
        screens.grab(QStringLiteral("home-after-panel-one-number-two-scenes-%1").arg(height),
                     height);
    }
}

// Both scenes of a number share one favourite mark (the store keeps it by
// number): unmarked in the panel of the second, the number leaves the Home
// page, and a zone left without favourites leaves no empty card behind.
TEST(HomePage, AFavouriteUnmarkedFromTheSecondSceneOfANumberTakesBothTilesAway) {
    Screens screens;
    screens.connect(
        {stage({{2, "Cool white"}, {2, "Amber glow"}}), makeZone("Hall", 1, {{4, "Lamp"}})});
    ASSERT_EQ(screens.home()->shownCards().size(), 2u);
    screens.tapTile(screens.homeCard(0), 1);
    screens.tapOn(screens.homeCard(0).editIcon());
    ScenePanel* panel = screens.openPanel();
    ASSERT_NE(panel, nullptr);
    screens.takeCalls();
    // The mark is kept by number, so unmarking from Amber glow's panel writes one call for 0/2. On
    // return, both tiles and the now empty Stage card are gone.
    screens.tapOn(panel->favouriteButton());
    EXPECT_EQ(screens.takeCalls(), CallLog{"setFavourite(4711, scene 0/2, false)"});
    screens.navigator().maybePopWith(QVariant(true));
    test::settle();

    const std::vector<ZoneCard*> cards = screens.home()->shownCards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->params().zoneName, QStringLiteral("Hall"));
}

// The edit icon opens the scene under the name of the tile that was tapped;
// without a tap, under the first tile's of the running number.
TEST(ZoneCard, TheEditIconOpensTheTappedSceneOfANumberUnderItsTilesName) {
    struct Case {
        const char* name;
        bool home;
        std::optional<std::size_t> tap;
        std::size_t active;
        const char* title;
    };
    // `active` is the tile the card treats as active. Without a tap, Cool white is running and is
    // the first tile of number 2, so it gives the title.
    const Case cases[] = {
        {"home, the second tapped", true, 2, 2, "Amber glow"},
        {"home, the first tapped", true, 1, 1, "Cool white"},
        {"home, running without a tap", true, std::nullopt, 1, "Cool white"},
        {"zone page, the second tapped", false, 2, 2, "Amber glow"},
        {"zone page, the first tapped", false, 1, 1, "Cool white"},
        {"zone page, running without a tap", false, std::nullopt, 1, "Cool white"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens screens;
        // When a tap is made, every scene starts stopped and the tap alone makes number 2 active.
        const std::optional<SceneState> first = c.tap ? SceneState::stopped : SceneState::running;
        screens.connect({stage({{1, "One"}, {2, "Cool white", first}, {2, "Amber glow"}})});
        ZoneCard& card = c.home ? screens.homeCard(0) : screens.zoneCard(0);
        if (c.tap) {
            screens.tapTile(card, *c.tap);
            EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 0, 2)});
        }
        EXPECT_EQ(card.activeTile(), c.active);
        screens.tapOn(card.editIcon());
        ScenePanel* panel = screens.openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->nameText().text(), QString::fromLatin1(c.title));
        EXPECT_EQ(panel->scene().sceneIndex, 2);
        EXPECT_EQ(panel->scene().zoneIndex, 0);
    }
}

// The controller starts another scene by itself (a wall panel, another
// remote): with no tap, the active tile follows the reported number, and the
// pencil opens the scene that now runs, not the one that ran before.
TEST(HomePage, TheActiveTileFollowsTheNumberAReportSetsRunningAndThePencilOpensIt) {
    struct Case {
        const char* name;
        std::optional<std::size_t> tapFirst;
        std::size_t before;
        // The scene whose state is the number's, running after the report.
        std::size_t nowRunning;
        std::size_t after;
        const char* title;
        int number;
    };
    // First row: One runs with no tap, then the report moves the run to number 2 at Cool white.
    // Second row: Amber glow is tapped and its number confirmed, then the report moves the run to
    // One.
    const Case cases[] = {
        {"from One to the number of Cool white", std::nullopt, 0, 1, 1, "Cool white", 2},
        {"from the tapped Amber glow to One", 2, 2, 0, 0, "One", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens screens;
        const std::optional<SceneState> one =
            c.tapFirst ? SceneState::stopped : SceneState::running;
        screens.connect({stage({{1, "One", one}, {2, "Cool white"}, {2, "Amber glow"}})});
        ZoneCard& card = screens.homeCard(0);
        if (c.tapFirst) {
            screens.tapTile(card, *c.tapFirst);
            EXPECT_EQ(screens.takeCalls(), CallLog{sendLine("sceneOn", 0, 2)});
            screens.live(0, 1).state->playState = SceneState::running;
            screens.flipScenes();
            screens.advance(ZoneCard::syncDelayMillis);
        }
        ASSERT_EQ(card.activeTile(), c.before);

        // The report sets exactly one scene running and every other scene stopped.
        for (std::size_t i = 0; i < 3; ++i) {
            screens.live(0, i).state->playState =
                i == c.nowRunning ? SceneState::running : SceneState::stopped;
        }
        screens.flipScenes();
        screens.advance(ZoneCard::syncDelayMillis);
        EXPECT_EQ(screens.takeCalls(), CallLog{}) << "nothing was tapped";
        EXPECT_EQ(card.activeTile(), c.after);

        screens.tapOn(card.editIcon());
        ScenePanel* panel = screens.openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->nameText().text().toStdString(), c.title);
        EXPECT_EQ(panel->scene().sceneIndex, c.number);
        EXPECT_EQ(panel->scene().state->playState, SceneState::running);
    }
}

}  // namespace
}  // namespace qr
