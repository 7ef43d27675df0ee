/*
 * Drives the program's main window through its splash, connect page, dialogs, settings, home, zone
 * and scene-panel pages and Brond panel pages, running on fake services and a manual clock, and
 * checks each stop by sampling pixels of a window grab. Each test first sets up the fakes and
 * notifiers, then calls startApp, then pushes state changes and taps widgets. After each change it
 * calls visit, which lays the window out at both heights, saves the grab, looks for markup labels
 * and runs that stop's own check. The pixel helpers use inWindow to move widget rectangles into
 * window coordinates, then count or compare colours there. At a pixel ratio of 2, visit also keeps
 * a ratio-one painting, which expectSharp compares with the grab to show that pictures were drawn
 * at device resolution.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Screens.hpp"
#include "cloud/CloudRecords.hpp"
#include "core/CloudAccount.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/ManualScheduler.hpp"
#include "ui/ShownApp.hpp"
#include "ui/brond/Brond1Panel.hpp"
#include "ui/brond/Brond3Panel.hpp"
#include "ui/brond/Brond5Panel.hpp"
#include "ui/brond/BrondPage.hpp"
#include "ui/connect/AddDeviceButton.hpp"
#include "ui/connect/CloudHeading.hpp"
#include "ui/connect/CloudSignInCard.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/connect/NoNetworkView.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/dialogs/CustomDialog.hpp"
#include "ui/dialogs/DialogBox.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/dialogs/MessageDialog.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/frame/DialogTextField.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/home/HoldIconButton.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/home/NoFavouritesView.hpp"
#include "ui/home/ResetButton.hpp"
#include "ui/home/SceneTile.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/home/ZoneScenesPage.hpp"
#include "ui/scene/ExtrasTab.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/scene/PanelTabBar.hpp"
#include "ui/scene/ScenePanel.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/ReconnectSplash.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/TemperatureTab.hpp"
#include "ui/wheels/TemperatureWheel.hpp"

// A walk through every screen and dialog of the program on the fakes, in both
// layout modes, each written to the grab folder. The suite runs twice: at a
// device pixel ratio of 1 and of 2 (QR_TEST_PIXEL_RATIO), where its grabs
// are named "...@2x" and pictures must be drawn from device pixels, not
// scaled up. Every name that comes from outside (device, zone, scene, site,
// user) is markup somewhere, and must be shown as typed.

namespace qr {
namespace {

// Reference colours that the pixel checks compare against. Each check passes its own per-channel
// tolerance, from 0 for exact fills up to 90 where a gradient is sampled.
constexpr QRgb pageTop = 0xFF1A161C;
constexpr QRgb accent = 0xFF7A6188;
constexpr QRgb secondary = 0xFFBFAFC7;
constexpr QRgb muted = 0xFF796F86;
constexpr QRgb card = 0xFF4D3E55;
constexpr QRgb panel = 0xFF312736;
constexpr QRgb lamp = 0xFF006EFF;

// The outside names; markup in each, shown literally.
const QString markup = QStringLiteral("<b>x</b>");
// An e-mail address whose local part is markup; the signed-in settings stop expects it shown
// exactly as typed.
const QString userEmail = QStringLiteral("<i>y</i>@example.com");

// Wraps a creator's result in the shared pointer that the notifiers and the agent take. A null
// result fails the test through EXPECT, but execution goes on, and a null DevicePtr is returned.
DevicePtr made(std::unique_ptr<Device> device) {
    EXPECT_NE(device, nullptr);
    return DevicePtr(std::move(device));
}

// A talvo11A device with the given name, serial and address on port 2431. As a password request,
// this kind opens the remote password dialog.
DevicePtr talvo11(const std::string& name, std::int64_t serial, Ipv4Address address) {
    return made(DeviceCreator::createDevice(DeviceIdentifier::talvo11A, 120, name, serial, address,
                                            {.port = 2431}));
}

// A mero2A device marked remote, with a cloud id, at a fixed address on port 7000. The cloud site
// list uses it, and as a password request it opens the software password dialog.
DevicePtr cloudMero(const std::string& name, std::int64_t serial, const std::string& remoteId) {
    return made(DeviceCreator::createDevice(DeviceIdentifier::mero2A, 12, name, serial,
                                            Ipv4Address(10, 20, 30, 40),
                                            {.port = 7000, .remote = true, .remoteId = remoteId}));
}

// One scene to put into a zone. By default it is stopped, a favourite and unmodified, so `{4,
// "Cold"}` gives a stopped favourite scene with index 4.
struct SceneRow {
    int index;
    std::string name;
    SceneState state = SceneState::stopped;
    bool favourite = true;
    bool modified = false;
};

// Builds a zone whose scenes all carry runtime state: each starts from
// SceneRuntimeState::withDefaults(3) and then takes the row's play state, favourite and modified
// flags, plus priority 1. zoneIndex comes from the argument, not from the zone's place in the list
// given to connect, so callers must keep the two in step.
Zone makeZone(const std::string& name, int zoneIndex, const std::vector<SceneRow>& rows) {
    Zone zone(name);
    for (const SceneRow& row : rows) {
        ZoneScene scene{
            .name = row.name, .sceneIndex = row.index, .zoneIndex = zoneIndex, .state = {}};
        // The designated initialiser leaves state empty, so it is assigned here before any field
        // is reached through it.
        scene.state = SceneRuntimeState::withDefaults(3);
        scene.state->playState = row.state;
        scene.state->priority = 1;
        scene.state->isFavourite = row.favourite;
        scene.state->modified = row.modified;
        zone.scenes.push_back(std::move(scene));
    }
    return zone;
}

// Moves `rect` from `widget`'s own coordinates into its top-level window's coordinates, which is
// how grabs are addressed. For example, a rect at (0, 0) of a widget placed at (272, 40) in the
// window becomes a rect at (272, 40).
QRect inWindow(const QWidget& widget, const QRect& rect) {
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

// The whole widget, in window coordinates.
QRect inWindow(const QWidget& widget) {
    return inWindow(widget, widget.rect());
}

// True when red, green and blue are each within `tolerance` of `colour`. Alpha is not compared, so
// a tolerance of 0 means an exact RGB match.
bool near(const QColor& pixel, QRgb colour, int tolerance) {
    return std::abs(pixel.red() - qRed(colour)) <= tolerance &&
           std::abs(pixel.green() - qGreen(colour)) <= tolerance &&
           std::abs(pixel.blue() - qBlue(colour)) <= tolerance;
}

// How many logical pixels of `area` (window coordinates) are within
// `tolerance` of `colour` in every channel.
int pixelsNear(const QImage& grab, const QRect& area, QRgb colour, int tolerance = 2) {
    int count = 0;
    // Both bounds are inclusive, because QRect's bottom() and right() are the last row and column;
    // a 10 by 10 area tests 100 points.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(test::pixelAt(grab, QPoint(x, y)), colour, tolerance)) {
                ++count;
            }
        }
    }
    return count;
}

// Checks one pixel at a logical point; `what` names it in the failure message.
void expectPixel(const QImage& grab, QPoint at, QRgb colour, int tolerance, const char* what) {
    test::expectColourNear(test::pixelAt(grab, at), colour, tolerance, what);
}

// The window's device pixel ratio: the suite's second run has 2.
int pixelRatio() {
    // Rounded to a whole number, so the "@2x" file suffix and the device-pixel size checks in
    // visit work with an integer factor.
    return qRound(QGuiApplication::primaryScreen()->devicePixelRatio());
}

// The window painted as at a ratio of 1, on an image of its logical size.
QImage paintedAtRatioOne(QWidget& window) {
    // render paints one image pixel per logical pixel. The transparent fill means anything the
    // window leaves unpainted is transparent rather than uninitialised.
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image);
    return image;
}

// The lightest grey level of `image` less the darkest.
int greyRange(const QImage& image) {
    // The range starts inverted, so the first pixel sets both ends. An empty image gives 0 - 255 =
    // -255; expectSharp's floor of 4 absorbs that case.
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    }
    return lightest - darkest;
}

// How many pixels of `shown` differ from `other` (of the same size) by more
// than `by` grey levels.
int pixelsApart(const QImage& shown, const QImage& other, int by) {
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // The bool comparison adds 0 or 1. `other` must be at least as large as `shown`;
            // expectSharp scales it to exactly that size.
            count += std::abs(qGray(shown.pixel(x, y)) - qGray(other.pixel(x, y))) > by;
        }
    }
    return count;
}

// The columns of `area` (window coordinates) holding a pixel nearer to
// `ink` than half its distance from `paper`; {-1, -1} for none.
std::pair<int, int> inkColumns(const QImage& grab, const QRect& area, const QColor& ink,
                               const QColor& paper) {
    // Sum of the absolute channel differences, from 0 to 765.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    // Half the ink-to-paper distance. With white ink on black paper (765 apart), a pixel counts as
    // ink when it is less than 382 from the ink.
    const int limit = distance(ink, paper) / 2;
    int first = -1;
    int last = -1;
    // Scans column by column and stops each column at its first inky pixel, since only whether a
    // column has ink matters. first keeps the leftmost such column, last the rightmost, and empty
    // columns between them are ignored.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (distance(test::pixelAt(grab, QPoint(x, y)), ink) < limit) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Every text view below `root` that holds `raw` shows it as typed: its one
// shown line is the text itself, and its ink is about as wide as the text's
// characters in its font (read as markup, "<b>x</b>" would be one short
// bold "x"). Returns how many views show it.
int expectShownLiterally(const QImage& grab, QWidget& root, const QString& raw) {
    int shown = 0;
    for (ElidedText* view : root.findChildren<ElidedText*>()) {
        // Only visible views whose text is exactly `raw` are checked, so one string can be tested
        // on a page that shows several names.
        if (view->text() != raw || !view->isVisible()) {
            continue;
        }
        ++shown;
        SCOPED_TRACE(view->metaObject()->className());
        // A single shown line equal to the raw string means the text was neither wrapped nor
        // rewritten.
        EXPECT_EQ(view->shownLines(), QStringList{raw});
        EXPECT_FALSE(view->isElided());
        const QRect area = inWindow(*view);
        // The view's top-left pixel is taken as its background, so text drawn into that corner
        // would spoil the paper colour.
        const QColor paper = test::pixelAt(grab, area.topLeft());
        const auto [first, last] = inkColumns(grab, area, view->textColour(), paper);
        // The font's advance for the literal characters; if the same string were read as rich
        // text, only a single "x" would be drawn, far narrower.
        const double advance = QFontMetricsF(view->font()).horizontalAdvance(raw);
        // The inked span is last - first + 1 columns. It must reach 80% of the advance, allowing
        // for blank side bearings, and may exceed the advance by at most 2 for antialiasing. If no
        // column has ink, the span is 1, and the check fails for any real name.
        EXPECT_GE(last - first + 1, 0.8 * advance) << raw.toStdString();
        EXPECT_LE(last - first + 1, advance + 2) << raw.toStdString();
    }
    return shown;
}

// No label anywhere in the window (dialogs and pushed pages included) or in
// an open popup reads its text as markup.
void expectNoRichTextLabels(QWidget& window) {
    // Collects labels from the main window and from every visible top-level widget, so dialogs and
    // popups shown as their own windows are covered too.
    std::vector<QLabel*> labels;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &window || top->isVisible()) {
            for (QLabel* label : top->findChildren<QLabel*>()) {
                labels.push_back(label);
            }
        }
    }
    for (const QLabel* label : labels) {
        // A label passes when it is plain text outright, or when it uses AutoText with text Qt
        // would not take as rich. A label set to RichText or MarkdownText fails.
        const bool plain =
            label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
        EXPECT_TRUE(plain) << label->text().toStdString();
    }
}

class ScreenTour : public test::ShownAppTest {
protected:
    // Each test starts the program's window itself, when its stage is set.
    void SetUp() override {}
    void TearDown() override {
        // The pages keep the clock: they go first.
        window.reset();
        // Processes events once more, so work queued while the window is destroyed runs while the
        // scheduler still exists.
        test::settle();
    }

    // The main window with every screen installed, on the manual clock, as
    // the program starts it.
    void startApp() {
        // The shell follows the app state and runs on the manual scheduler, so no timer fires
        // until advance moves the clock.
        window =
            startApplicationWindow(fakes.services(), ShellBehaviour::followsAppState, scheduler);
        test::settle();
        // Waits until the window is exposed; settling before and after lets startup work queued on
        // both sides of showing finish.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        test::settle();
        // The shell is the content of the first route, and every test reaches its pages through
        // it; the ASSERT ends the test here if it is missing.
        shell = qobject_cast<MainNavigation*>(navigator().routeContent(0));
        ASSERT_NE(shell, nullptr);
    }

    AppStateNotifiers& notifiers() { return fakes.notifiers(); }
    // Settings are loaded on first use, so a test can change them before startApp starts the
    // window, as the splash test does.
    AppSettings& settings() {
        if (fakes.services().settings() == nullptr) {
            fakes.services().loadSettings();
        }
        return *fakes.services().settings();
    }

    // Moves the manual clock on by `millis` and then processes events, so timers due within that
    // span fire and their effects are painted.
    void advance(std::int64_t millis) {
        scheduler.advance(millis);
        test::settle();
    }
    // Taps the centre of the widget.
    static void tapOn(QWidget& widget) { test::tap(widget, widget.rect().center()); }

    // The device connected as the agent reports it, then its zones.
    void connect(const DevicePtr& device, std::vector<Zone> zones) {
        // The agent gets the device before currentDevice changes, and the zones follow only after
        // a settle, so a page sees the device before its zones; the waiting home stop relies on
        // this.
        fakes.agent().setDevice(device);
        notifiers().currentDevice.setValue(device);
        test::settle();
        notifiers().zones.setValue(newList(std::move(zones)));
        test::settle();
    }

    template <typename Content>
    Content* top() const {
        // The pushed page or dialog on top, as Content. It is null when only the root route is
        // shown, or when the top is of another type.
        return navigator().depth() > 1 ? qobject_cast<Content*>(navigator().topContent()) : nullptr;
    }

    // One stop of the tour: the window in each layout mode, settled, grabbed
    // into "tour-<name>-<mode>" ("@2x" added at a ratio of 2) and checked:
    // its size in device pixels, no markup label, then `check`.
    void visit(const QString& name, const std::function<void(const QImage&, int height)>& check) {
        // The two window heights. useLayout applies one of them and returns the mode name that
        // goes into the file name.
        for (const int height : {600, 800}) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(height));
            const QString mode = useLayout(height);
            // Animations are run to their end before the grab, so each stop is captured in its
            // final state.
            test::finishAnimations(*window);
            const int ratio = pixelRatio();
            const QString file =
                QStringLiteral("tour-%1-%2%3")
                    .arg(name, mode, ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio));
            const QImage grab = test::grabToFile(*window, file);
            // The grab must be the start width by the layout height, in device pixels; at ratio 2
            // and height 800, both sides are doubled.
            ASSERT_EQ(grab.size(), QSize(MainWindow::startWidth, height) * ratio);
            ASSERT_EQ(grab.devicePixelRatio(), ratio);
            expectNoRichTextLabels(*window);
            // The ratio-one painting is made only at ratio 2, where expectSharp needs it. At ratio
            // 1 it is cleared, so a painting from an earlier stop is never compared.
            atRatioOne_ = ratio == 2 ? paintedAtRatioOne(*window) : QImage();
            check(grab, height);
        }
        // Returns to the 600 layout after both heights, so the test's following steps run in that
        // layout.
        useLayout(600);
    }

    // At a ratio of 2, `area` (window coordinates) of the grab is drawn from
    // device pixels: it has the detail that the same screen painted at a
    // ratio of 1 and scaled up twice (smoothly, or repeating each pixel)
    // could not have.
    void expectSharp(const QImage& grab, const QRect& area, const char* what) {
        // Only the ratio-2 run compares; at ratio 1 the grab has no finer pixels to look for.
        if (pixelRatio() != 2) {
            return;
        }
        SCOPED_TRACE(what);
        ASSERT_FALSE(area.isEmpty());
        // atRatioOne_ must come from the current visit, at the window's present size; outside
        // visit, or at ratio 1, it is null and this assertion fails.
        ASSERT_EQ(atRatioOne_.size(), window->size());
        // The same area in the grab's device pixels: logical (10, 10, 20, 20) becomes (20, 20, 40,
        // 40).
        const QImage shown = grab.copy(QRect(area.topLeft() * 2, area.size() * 2));
        const QImage one = atRatioOne_.copy(area);
        // Apart by a sixth of the area's contrast.
        const int by = std::max(4, greyRange(shown) / 6);
        // Both kinds of upscaling are compared, and the grab must differ from each in at least 30
        // pixels, so it matches neither a smoothed nor a pixel-doubled ratio-one picture.
        const int smooth = pixelsApart(
            shown, one.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), by);
        const int repeated = pixelsApart(
            shown, one.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation), by);
        EXPECT_GE(smooth, 30);
        EXPECT_GE(repeated, 30);
    }

    test::ManualScheduler scheduler;
    MainNavigation* shell = nullptr;

private:
    // The window painted at ratio one during the current visit, kept for expectSharp; it is a null
    // image at ratio 1.
    QImage atRatioOne_;
};

// ---- Start ----

TEST_F(ScreenTour, TheReconnectSplashOffersSkipAfterFiveSeconds) {
    // A saved previous device makes the shell open on the reconnect splash.
    settings().savePreviousConnectedDevice(
        previousDeviceTexts(*talvo11("Stage", 4711, Ipv4Address(192, 168, 1, 60))));
    startApp();
    ASSERT_TRUE(shell->splashShown());
    ReconnectSplash* splash = shell->splash();
    ASSERT_NE(splash, nullptr);
    // After five seconds on the manual clock, the Skip button must be showing.
    advance(5000);
    ASSERT_TRUE(splash->skipShown());
    visit(QStringLiteral("splash"), [&](const QImage& grab, int height) {
        expectPixel(grab, {5, 5}, pageTop, 0, "background");
        // The launcher picture's disc, inside the ring.
        expectPixel(grab, {512, height / 2 - 45}, accent, 2, "launcher disc");
        EXPECT_GE(pixelsNear(grab, inWindow(splash->skipButton()), secondary, 1), 10) << "Skip";
        // A 110-pixel square centred on (512, height / 2), around the point where the disc was
        // sampled; at height 600 it is (457, 245, 110, 110).
        const QRect launcher(512 - 55, height / 2 - 55, 110, 110);
        expectSharp(grab, launcher, "launcher picture");
    });
}

// ---- Connect ----

TEST_F(ScreenTour, TheConnectPageWithoutNetworkWithItsListsAndTheCloud) {
    // With no network interfaces, the connect page shows its no-network view. Cloud sites are
    // staged already, one with a markup name holding a device with markup in its name and one
    // empty, though they only appear after sign-in.
    fakes.interfaces.clear();
    fakes.cloud().sites = std::vector<CloudSite>{
        CloudSite{markup.toStdString(), {cloudMero("Roof <u>top</u>", 10203, "d-2")}},
        CloudSite{"Empty", {}}};
    startApp();
    ASSERT_EQ(shell->tabIndex(), appTab::connect);
    ConnectPage* page = ConnectPage::in(*shell->shownPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->noNetworkView().isVisible());
    visit(QStringLiteral("connect-no-network"), [&](const QImage& grab, int) {
        const QRect view = inWindow(page->noNetworkView());
        EXPECT_GE(pixelsNear(grab, view, muted), 40) << "glyph and text";
        // The refresh icon in the look of its state.
        IconButton& refresh = page->frame()->topBar().refreshButton();
        // The icon's colour follows whether refresh is enabled, so the check reads the page's
        // state rather than assuming one.
        const QRgb look = page->refreshEnabled() ? accent : muted;
        EXPECT_GE(pixelsNear(grab, inWindow(refresh), look), 20);
    });

    // One interface and its count notifier bring back the lists. The local list gets a
    // markup-named device, and the manual list a name with an ampersand and a tag.
    fakes.interfaces = {
        InterfaceAddress{Ipv4Address(192, 168, 1, 20), NetworkInterfaceType::other}};
    notifiers().networkInterfaceCount.setValue(1);
    notifiers().localDevices.setValue(
        newList<DevicePtr>({talvo11(markup.toStdString(), 5001, Ipv4Address(192, 168, 1, 5)),
                            talvo11("Bar", 9, Ipv4Address(192, 168, 1, 9))}));
    notifiers().manualDevices.setValue(
        newList<DevicePtr>({talvo11("Attic & <i>loft</i>", 5002, Ipv4Address(192, 168, 1, 50))}));
    test::settle();
    ASSERT_TRUE(page->list().isVisible());
    visit(QStringLiteral("connect-lists-signed-out"), [&](const QImage& grab, int) {
        const std::vector<DeviceRow*> local = page->rows(ConnectPage::Section::local);
        ASSERT_EQ(local.size(), 2u);
        // The row model keeps the raw name, tags included.
        EXPECT_EQ(local[0]->look().name, markup);
        const QRect row = inWindow(*local[0]);
        // A point 6 pixels in from the row's left edge, half way down, must show the card fill.
        expectPixel(grab, row.topLeft() + QPoint(6, row.height() / 2), card, 1, "row card");
        const std::vector<DeviceRow*> manual = page->rows(ConnectPage::Section::manual);
        ASSERT_EQ(manual.size(), 1u);
        EXPECT_EQ(manual[0]->look().name, QStringLiteral("Attic & <i>loft</i>"));
        const QRect add = inWindow(page->addButton());
        expectPixel(grab, add.center() + QPoint(0, add.height() / 3), accent, 2, "add button");
        const QRect cloudCard = inWindow(page->cloudCard());
        expectPixel(grab, cloudCard.topLeft() + QPoint(6, cloudCard.height() / 2), panel, 1,
                    "cloud card");
        EXPECT_GE(pixelsNear(grab, cloudCard, secondary), 20) << "Connect to the cloud";
        IconButton& settingsIcon = page->frame()->topBar().settingsButton();
        // The settings picture is drawn as it is: white.
        EXPECT_GE(pixelsNear(grab, inWindow(settingsIcon), 0xFFFFFFFF, 1), 20) << "settings icon";
        expectSharp(grab, inWindow(settingsIcon), "settings icon");
        expectSharp(grab, inWindow(page->frame()->topBar().refreshButton()), "refresh icon");
    });

    // Signs in: the fake reports itself logged in and fires the access-state change.
    fakes.cloud().setLoggedIn(true);
    fakes.cloud().onAccessState(UserAccessState::loggedIn);
    test::settle();
    ASSERT_TRUE(page->cloudSignedIn());
    visit(QStringLiteral("connect-cloud-signed-in"), [&](const QImage& grab, int) {
        // Only the site heading holds exactly the markup string; the cloud device's name is
        // different.
        EXPECT_EQ(expectShownLiterally(grab, *window, markup), 1) << "the site";
        const std::vector<DeviceRow*> cloud = page->rows(ConnectPage::Section::cloud);
        ASSERT_EQ(cloud.size(), 1u);
        EXPECT_EQ(cloud[0]->look().name, QStringLiteral("Roof <u>top</u>"));
        const QRect row = inWindow(*cloud[0]);
        expectPixel(grab, row.topLeft() + QPoint(6, row.height() / 2), card, 1, "cloud row");
        IconButton& refresh = page->cloudHeading().refreshButton();
        EXPECT_GE(pixelsNear(grab, inWindow(refresh), accent), 20) << "cloud refresh";
    });
}

// ---- Dialogs ----

TEST_F(ScreenTour, EachDialogOverTheShell) {
    startApp();
    settings().setRememberPasswords(false);
    ConnectPage* page = ConnectPage::in(*shell->shownPage());
    ASSERT_NE(page, nullptr);
    // Checks shared by all dialogs. `button` is the dialog's filled button: Cancel for adding a
    // device, Confirm for the password dialogs and OK for the message.
    const auto dialogChecks = [](const QImage& grab, QWidget& dialog, DialogButton& button) {
        DialogBox* box = dialog.findChild<DialogBox*>();
        ASSERT_NE(box, nullptr);
        const QRect area = inWindow(*box);
        EXPECT_EQ(area.width(), 450);
        // The gradient from the accent at the top to the light end at the
        // bottom, in its rounded box.
        expectPixel(grab, {area.center().x(), area.top() + 2}, accent, 3, "top of the box");
        expectPixel(grab, {area.center().x(), area.bottom() - 2}, 0xFFB7A6C0, 3, "bottom");
        const QRect filled = inWindow(button);
        expectPixel(grab, filled.topLeft() + QPoint(5, filled.height() / 2), accent, 2, "button");
        // Round corners: the dimmed shell shows in the box's corner.
        EXPECT_FALSE(near(test::pixelAt(grab, area.topLeft() + QPoint(1, 1)), accent, 20));
    };

    tapOn(page->addButton());
    auto* add = top<CustomDialog>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->title(), QStringLiteral("Add a device"));
    visit(QStringLiteral("dialog-add-device"),
          [&](const QImage& grab, int) { dialogChecks(grab, *add, add->cancelButton()); });
    tapOn(add->cancelButton());
    // Cancel closes the dialog, leaving only the shell's route.
    ASSERT_EQ(navigator().depth(), 1);

    // A password request for the remote mero device opens the software password dialog; the
    // talvo11 request below opens the remote password dialog.
    notifiers().passwordRequest.emit(cloudMero(markup.toStdString(), 10203, "d-2"));
    test::settle();
    auto* software = top<CustomDialog>();
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->title(), QStringLiteral("Enter software password"));
    visit(QStringLiteral("dialog-software-password"), [&](const QImage& grab, int) {
        dialogChecks(grab, *software, software->confirmButton());
    });
    // A password is typed before confirming; the depth check shows that Confirm closed the dialog.
    software->textField().editor().setText(QStringLiteral("pw"));
    tapOn(software->confirmButton());
    ASSERT_EQ(navigator().depth(), 1);

    notifiers().passwordRequest.emit(
        talvo11(markup.toStdString(), 4711, Ipv4Address(192, 168, 1, 60)));
    test::settle();
    auto* remote = top<CustomDialog>();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->title(), QStringLiteral("Enter remote password"));
    visit(QStringLiteral("dialog-remote-password"),
          [&](const QImage& grab, int) { dialogChecks(grab, *remote, remote->confirmButton()); });
    tapOn(remote->cancelButton());
    ASSERT_EQ(navigator().depth(), 1);

    // Both the title and the text contain markup, and each must appear literally in exactly one
    // view of the message dialog.
    const QString title = QStringLiteral("Device ") + markup + QStringLiteral(" in use");
    const QString text = QStringLiteral("Someone at <i>desk</i> is connected.");
    notifiers().popupMessage.emit(
        PopupMessage{.action = {}, .title = title.toStdString(), .text = text.toStdString()});
    test::settle();
    auto* message = top<MessageDialog>();
    ASSERT_NE(message, nullptr);
    visit(QStringLiteral("dialog-message"), [&](const QImage& grab, int) {
        dialogChecks(grab, *message, message->okButton());
        EXPECT_EQ(expectShownLiterally(grab, *message, title), 1);
        EXPECT_EQ(expectShownLiterally(grab, *message, text), 1);
    });
    tapOn(message->okButton());
    EXPECT_EQ(navigator().depth(), 1);
}

// ---- Settings ----

TEST_F(ScreenTour, TheSettingsPageSignedOutAndSignedIn) {
    startApp();
    ConnectPage* page = ConnectPage::in(*shell->shownPage());
    ASSERT_NE(page, nullptr);
    tapOn(page->frame()->topBar().settingsButton());
    auto* settingsPage = top<SettingsPage>();
    ASSERT_NE(settingsPage, nullptr);
    // Checks shared by both settings stops: the account box stays within its maximum width, its
    // border shows at the top middle, and the back arrow is sharp.
    const auto boxChecks = [&](const QImage& grab) {
        const QRect box = inWindow(settingsPage->accountBox());
        EXPECT_LE(box.width(), SettingsPage::maxBoxWidth);
        // Its 2-wide border in the accent colour, the page inside.
        expectPixel(grab, {box.center().x(), box.top()}, accent, 2, "border");
        expectSharp(grab, inWindow(settingsPage->frame().topBar().backButton()), "back arrow");
    };
    visit(QStringLiteral("settings-signed-out"), [&](const QImage& grab, int) {
        boxChecks(grab);
        const QRect signIn = inWindow(settingsPage->signInButton());
        EXPECT_EQ(signIn.size(), QSize(130, 50));
        // The point (8, 25) lies inside the 130 by 50 button, half way down, so it falls on the
        // accent fill.
        expectPixel(grab, signIn.topLeft() + QPoint(8, 25), accent, 2, "Sign In");
    });

    // A user whose display name and e-mail address both contain markup.
    CloudUser user;
    user.uid = "u-1";
    user.displayName = markup.toStdString();
    user.email = userEmail.toStdString();
    fakes.cloud().setUser(user);
    fakes.cloud().setLoggedIn(true);
    fakes.cloud().onAccessState(UserAccessState::loggedIn);
    test::settle();
    ASSERT_TRUE(settingsPage->signOutButton().isVisible());
    visit(QStringLiteral("settings-signed-in"), [&](const QImage& grab, int) {
        boxChecks(grab);
        EXPECT_EQ(expectShownLiterally(grab, *settingsPage, markup), 1) << "the user's name";
        EXPECT_EQ(expectShownLiterally(grab, *settingsPage, userEmail), 1) << "the e-mail";
        const QRect signOut = inWindow(settingsPage->signOutButton());
        expectPixel(grab, signOut.topLeft() + QPoint(8, 25), accent, 2, "Sign Out");
    });
}

// ---- Home, the zone page and the scene panel ----

TEST_F(ScreenTour, HomeWaitingWithoutFavouritesAndWithCards) {
    startApp();
    // Connected to a remote device, the zones not read yet.
    fakes.agent().remote = true;
    // Three remote users, which the top bar later shows as "Users: 3".
    notifiers().remoteUsers.setValue(UsersCount{3});
    const DevicePtr device = talvo11(markup.toStdString(), 4711, Ipv4Address(192, 168, 1, 60));
    // An empty zone list leaves the home page waiting for zones.
    connect(device, {});
    ASSERT_EQ(shell->tabIndex(), appTab::home);
    HomePage* home = HomePage::in(*shell->shownPage());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->waitingForZones());
    // Into the ring's cycle, so that it shows an arc.
    advance(600);
    visit(QStringLiteral("home-waiting"), [&](const QImage& grab, int) {
        EXPECT_GE(pixelsNear(grab, inWindow(home->spinner()), accent), 10) << "spinner";
        expectPixel(grab, {300, 10}, pageTop, 2, "page background at the top");
    });

    // One zone whose only scene is not a favourite, so home shows its no-favourites view.
    connect(device, {makeZone("Stage", 0, {{1, "Warm", SceneState::stopped, false}})});
    // The page is looked up again after every connect, so each check works on the page shown now.
    home = HomePage::in(*shell->shownPage());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->noFavouritesView().isVisible());
    visit(QStringLiteral("home-no-favourites"), [&](const QImage& grab, int) {
        EXPECT_GE(pixelsNear(grab, inWindow(home->noFavouritesView()), muted), 40);
    });

    // Two zones. The first has a markup name and three scenes: a running, modified favourite also
    // named in markup, a plain stopped one and one with a long name. The second has a paused
    // scene, which sets its zone dot to the paused colour.
    connect(device, {makeZone(markup.toStdString(), 0,
                              {{3, markup.toStdString(), SceneState::running, true, true},
                               {4, "Cold"},
                               {5, "A very long scene name that needs two lines"}}),
                     makeZone("Hall", 1, {{1, "Lamp", SceneState::paused}, {2, "Spot"}})});
    home = HomePage::in(*shell->shownPage());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->shownCards().size(), 2u);
    // The first shown card belongs to the markup-named zone.
    ZoneCard& stage = *home->shownCards()[0];
    visit(QStringLiteral("home-cards"), [&](const QImage& grab, int) {
        // The zone's name on its card and in the rail; the scene on its tile.
        EXPECT_EQ(expectShownLiterally(grab, *window, markup), 3);
        const QRect active = inWindow(*stage.tileViews()[0]);
        // The point (4, 40) in a tile is checked with tolerance 0: a running tile must be exactly
        // the accent colour, and a stopped tile exactly the card colour.
        expectPixel(grab, active.topLeft() + QPoint(4, 40), accent, 0, "running tile");
        const QRect idle = inWindow(*stage.tileViews()[1]);
        expectPixel(grab, idle.topLeft() + QPoint(4, 40), card, 0, "stopped tile");
        const QRect dot = inWindow(stage.zoneDot());
        expectPixel(grab, dot.center(), 0xFF31FF00, 2, "running dot");
        const QRect paused = inWindow(home->shownCards()[1]->zoneDot());
        expectPixel(grab, paused.center(), 0xFFFFFB00, 2, "paused dot");
        EXPECT_GE(pixelsNear(grab, inWindow(stage.editIcon()), secondary, 1), 10) << "edit";
        // The modified running scene offers RESET.
        ASSERT_TRUE(stage.resetButton().isVisible());
        const QRect reset = inWindow(stage.resetButton());
        EXPECT_EQ(reset.height(), ResetButton::boxHeight);
        expectPixel(grab, reset.topLeft() + QPoint(3, 12), card, 1, "RESET box");
        EXPECT_GE(pixelsNear(grab, reset, secondary, 1), 10) << "RESET";
        PageTopBar& bar = home->frame()->topBar();
        EXPECT_EQ(bar.usersText(), QStringLiteral("Users: 3"));
        EXPECT_GE(pixelsNear(grab, inWindow(bar.usersBadge()), accent, 1), 20) << "users";
        expectSharp(grab, inWindow(stage.editIcon()), "edit icon");
        expectSharp(grab,
                    inWindow(shell->frame().railEntry(0), shell->frame().railEntry(0).iconRect()),
                    "home entry icon");
    });

    // The first zone's own page, from its rail entry.
    NavigationEntry& entry = shell->frame().zoneEntry(0);
    // Tapping the zone's rail entry shows that zone's page; the entry is then drawn in white, as
    // checked below.
    tapOn(entry);
    ZoneScenesPage* zonePage = ZoneScenesPage::in(*shell->shownPage());
    ASSERT_NE(zonePage, nullptr);
    ZoneCard& zoneCard = *zonePage->card();
    ASSERT_EQ(zoneCard.tileViews().size(), 3u);
    visit(QStringLiteral("zone-page"), [&](const QImage& grab, int) {
        EXPECT_EQ(expectShownLiterally(grab, *window, markup), 3);
        EXPECT_EQ(shell->frame().header().title(), QStringLiteral("Zones"));
        EXPECT_EQ(entry.colour(), QColor::fromRgba(0xFFFFFFFF));
        const QRect favourite = inWindow(zoneCard.favouriteIcon());
        EXPECT_GE(pixelsNear(grab, favourite, secondary, 1), 10) << "favourite icon";
        const QRect active = inWindow(*zoneCard.tileViews()[0]);
        expectPixel(grab, active.topLeft() + QPoint(4, 40), accent, 0, "running tile");
    });

    // The running scene in the scene panel, from the card's edit icon.
    tapOn(zoneCard.editIcon());
    // The edit icon pushes the scene panel for the running scene, which has four tabs.
    auto* scenePanel = top<ScenePanel>();
    ASSERT_NE(scenePanel, nullptr);
    ASSERT_EQ(scenePanel->tabBar().tabCount(), 4);
    // Taps a tab's button, finishes the switch animation and confirms that the tab is now current.
    const auto showTab = [&](int index) {
        PanelTabBar& bar = scenePanel->tabBar();
        test::tap(bar, bar.buttonRect(index).center());
        test::finishAnimations(*scenePanel);
        ASSERT_EQ(bar.currentIndex(), index);
    };
    // Checks shared by every tab: the scene's markup name appears once, the button bar is 400 by
    // 50, the selected box shows the card colour 16 pixels below its centre, and the favourite
    // button is sharp.
    const auto panelChecks = [&](const QImage& grab) {
        EXPECT_EQ(expectShownLiterally(grab, *scenePanel, markup), 1) << "the scene's name";
        const QRect bar = inWindow(scenePanel->tabBar().buttonBar());
        EXPECT_EQ(bar.size(), QSize(400, 50));
        const QRectF selected = scenePanel->tabBar().selectedBox();
        const QRect barArea = inWindow(scenePanel->tabBar().buttonBar());
        // selectedBox is in the button bar's coordinates, so the bar's position in the window is
        // added to it.
        expectPixel(grab, barArea.topLeft() + selected.center().toPoint() + QPoint(0, 16), card, 2,
                    "selected tab");
        const QRect favourite = inWindow(scenePanel->favouriteButton());
        expectSharp(grab, favourite, "favourite button");
    };
    showTab(0);
    MainTab* mainTab = qobject_cast<MainTab*>(scenePanel->tabBar().tabs()[0].view);
    ASSERT_NE(mainTab, nullptr);
    visit(QStringLiteral("scene-main"), [&](const QImage& grab, int) {
        panelChecks(grab);
        VerticalSlider& dimmer = mainTab->dimmerSlider();
        const QRect track = inWindow(dimmer, dimmer.trackRect());
        // The runtime default: the dimmer full, the accent to the top.
        expectPixel(grab, track.center(), accent, 3, "dimmer fill");
        VerticalSlider* hue = mainTab->hueSlider();
        ASSERT_NE(hue, nullptr);
        const QRect hueTrack = inWindow(*hue, hue->trackRect());
        // Cyan half way down the rainbow.
        expectPixel(grab, hueTrack.center(), 0xFF00FFFF, 12, "hue track");
        // Each track is painted at the window's pixels.
        EXPECT_EQ(hue->trackImage().height(), qRound(hue->trackHeight() * pixelRatio()));
        EXPECT_EQ(dimmer.trackImage().devicePixelRatio(), pixelRatio());
    });
    showTab(1);
    auto* colourTab = qobject_cast<ColourTab*>(scenePanel->tabBar().tabs()[1].view);
    ASSERT_NE(colourTab, nullptr);
    visit(QStringLiteral("scene-color"), [&](const QImage& grab, int) {
        panelChecks(grab);
        ColourWheel& wheel = colourTab->wheel();
        const QRect box = inWindow(wheel, wheel.box());
        // Red at the top of the wheel, white in its middle.
        expectPixel(grab, {box.center().x(), box.top() + box.height() / 10}, 0xFFFF0000, 90,
                    "top of the wheel");
        expectPixel(grab, box.center(), 0xFFFFFFFF, 12, "middle of the wheel");
        expectSharp(grab, box, "colour wheel");
        const QRect palette = inWindow(colourTab->palette());
        EXPECT_GE(pixelsNear(grab, palette, accent, 2), 60) << "palette rings and add symbols";
    });
    showTab(2);
    auto* temperatureTab = qobject_cast<TemperatureTab*>(scenePanel->tabBar().tabs()[2].view);
    ASSERT_NE(temperatureTab, nullptr);
    visit(QStringLiteral("scene-temp"), [&](const QImage& grab, int) {
        panelChecks(grab);
        TemperatureWheel* wheel = temperatureTab->wheel();
        ASSERT_NE(wheel, nullptr);
        const QRect box = inWindow(*wheel, wheel->box());
        // The ring is taken as a tenth of the wheel's width, so in a 300-wide box the samples lie
        // 30 pixels inside the top and bottom edges.
        const int ring = qRound(0.1 * box.width());
        // Cool at the top, warm at the bottom, the inner disc between.
        expectPixel(grab, {box.center().x(), box.top() + ring}, 0xFFE7F8FF, 6, "cool top");
        expectPixel(grab, {box.center().x(), box.bottom() - ring}, 0xFFFFEFC1, 6, "warm bottom");
        expectPixel(grab, box.center(), 0xFF3A2E3C, 1, "inner disc");
        // The ring's left half, away from the thumb at three o'clock.
        expectSharp(grab, QRect(box.topLeft(), QSize(box.width() / 2, box.height())),
                    "temperature ring");
    });
    showTab(3);
    auto* extrasTab = qobject_cast<ExtrasTab*>(scenePanel->tabBar().tabs()[3].view);
    ASSERT_NE(extrasTab, nullptr);
    visit(QStringLiteral("scene-extras"), [&](const QImage& grab, int) {
        panelChecks(grab);
        VerticalSlider* speed = extrasTab->speedSlider();
        ASSERT_NE(speed, nullptr);
        const QRect track = inWindow(*speed, speed->trackRect());
        // A point 10 pixels below the top of the speed track, centred across it, must show the
        // card colour.
        expectPixel(grab, track.topLeft() + QPoint(track.width() / 2, 10), card, 3, "speed track");
        EXPECT_NE(extrasTab->extraColourSlider(2), nullptr);
    });
}

// ---- Brond ----

TEST_F(ScreenTour, TheBrondPagesOfEachPanel) {
    startApp();
    // One Brond stop: the device and status it connects with, the panel kind the page must choose,
    // how to find the lit lamp and what colour it must be, and a bare area for the sharpness
    // check.
    struct Stop {
        const char* name;
        DevicePtr device;
        RXMessagePtr status;
        BrondPage::PanelKind kind;
        std::function<QRect(BrondPage&)> lit;
        QRgb colour;
        // A part of the picture with nothing drawn over it, in fractions of
        // the picture.
        QRectF bare;
    };
    const DevicePtr brond1 = made(DeviceCreator::createDevice(
        DeviceIdentifier::brondU1, 3, markup.toStdString(), 815, Ipv4Address(192, 168, 1, 70)));
    // The brond1 device keeps its panel state on itself, so its stop has no status message. The
    // reference dynamic_cast throws std::bad_cast if the creator made another type.
    auto& fields = dynamic_cast<Brond1Device&>(*brond1).panelState();
    SceneRuntimeState running;
    running.playState = SceneState::running;
    fields.ledState = LedState::dimmerLedOn;
    fields.litSceneButton = 3;
    fields.lastSceneState = running;
    fields.page = 0;
    fields.sliderLevel = 750;

    // The display fields for the brond3 status. The first line contains markup, which topLine must
    // return as typed.
    UiStatusV2RXMessage::Fields display;
    display.displayNumber = 7;
    display.firstDisplayText = "<b>Scene</b>";
    display.secondDisplayText = "Dimmer 80%";
    display.screenCode = ScreenCode::colour;
    display.ledStatus = LedStatus::on;

    const Stop stops[] = {
        {"brond-1", brond1, nullptr, BrondPage::PanelKind::brond1,
         [](BrondPage& p) { return p.brond1Panel()->sceneLamp(2).lampRect().toAlignedRect(); },
         lamp, QRectF(0.2, 0.7, 0.6, 0.1)},
        {"brond-3",
         made(DeviceCreator::createDevice(DeviceIdentifier::brond3A, 9, markup.toStdString(), 3003,
                                          Ipv4Address(192, 168, 1, 71), {.port = 2431})),
         std::make_shared<UiStatusV2RXMessage>(DeviceIdentifier::brond3A, display),
         BrondPage::PanelKind::brond3,
         [](BrondPage& p) { return p.brond3Panel()->modeLamp(2).lampRect().toAlignedRect(); }, lamp,
         QRectF(0.13, 0.12, 0.16, 0.13)},
        {"brond-5",
         made(DeviceCreator::createDevice(DeviceIdentifier::brond5A, 90, markup.toStdString(), 5005,
                                          Ipv4Address(192, 168, 1, 72), {.port = 2431})),
         std::make_shared<Brond5StatusRXMessage>(Brond5StatusRXMessage::Fields{
             .litScene = std::pair(LedScene::ledScene3, LedSceneType::ledSceneLevel),
             .red = 255,
             .green = 128,
             .blue = 0}),
         BrondPage::PanelKind::brond5,
         [](BrondPage& p) { return p.brond5Panel()->colourDot().geometry(); }, 0xFFFF8000,
         QRectF(0.06, 0.78, 0.31, 0.15)},
    };
    // For each stop, the device becomes current with the Brond panel flag and its status set; then
    // the Brond tab is opened from the second rail entry.
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        fakes.agent().setDevice(stop.device);
        fakes.agent().brondPanel = true;
        notifiers().currentDevice.setValue(stop.device);
        notifiers().lastDeviceStatus.setValue(stop.status);
        test::settle();
        ASSERT_TRUE(shell->brondTabShown());
        tapOn(shell->frame().railEntry(1));
        ASSERT_EQ(shell->tabIndex(), appTab::brond);
        BrondPage* page = BrondPage::in(*shell->shownPage());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->panelKind(), stop.kind);
        visit(QString::fromLatin1(stop.name), [&](const QImage& grab, int height) {
            BrondPanelView& view = *page->panel();
            const QRect box = inWindow(view);
            // The panel box is 480 tall in the 600 layout and 600 tall in the 800 layout, and
            // starts at x = 344 in both.
            EXPECT_EQ(box.height(), height == 600 ? 480 : 600);
            EXPECT_EQ(box.x(), 272 + 72);
            const QPoint lit = inWindow(view, stop.lit(*page)).center();
            expectPixel(grab, lit, stop.colour, 40, "the lit lamp");
            const brond::PanelPictureFit& fit = view.fit();
            // bare is given in fractions of the picture's fitted rectangle. With a fit of x0 10,
            // y0 20, w 400, h 300, the fractions (0.2, 0.7, 0.6, 0.1) become (90, 230, 240, 30),
            // and toAlignedRect rounds that outward.
            const QRect bare =
                QRectF(fit.x0 + stop.bare.x() * fit.w, fit.y0 + stop.bare.y() * fit.h,
                       stop.bare.width() * fit.w, stop.bare.height() * fit.h)
                    .toAlignedRect();
            expectSharp(grab, inWindow(view, bare), "panel picture");
            expectSharp(
                grab, inWindow(shell->frame().railEntry(1), shell->frame().railEntry(1).iconRect()),
                "Brond entry icon");
            // Only the brond3 status carries display text.
            if (stop.kind == BrondPage::PanelKind::brond3) {
                EXPECT_EQ(page->brond3Panel()->topLine(), QStringLiteral("<b>Scene</b>"));
            }
        });
    }
}

}  // namespace
}  // namespace qr
