/*
 * Tests the main window's navigation shell, driven view-only through its setters and taps, and the
 * reconnect splash shown on its own. The ShellView fixture starts a shown main window whose home,
 * brond, connect and zone pages are ProbePages that write "+name" and "-name" into log_, so tests
 * can check which pages are made and disposed, and in what order. Splash timing runs on a
 * ManualScheduler that tests advance by hand. Tests settle events and finish animations, then
 * check state, geometry and pixels of window grabs at heights 600 and 800, which select the two
 * landscape layouts. The Splash fixture hosts a ReconnectSplash in a plain widget and counts calls
 * to its skip callback.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Screens.hpp"
#include "support/ManualScheduler.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/kit/RestorationBucket.hpp"
#include "ui/kit/RestorationScope.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/ReconnectSplash.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

// Entry colours the rail and zone entries are checked against; expectEntryColour wants an entry
// drawn in one of them and in neither of the other two.
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb secondary = 0xFFBFAFC7;
constexpr QRgb muted = 0xFF796F86;

// A page that writes "+name" when it is made and "-name" when its page state
// is disposed.
class ProbePage : public PageState {
public:
    // log_ is a reference, so the vector must outlive the page; the fixture declares log_ before
    // window_, so it is destroyed after the window and its pages.
    ProbePage(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
        // The page promises to paint every pixel itself, and paintEvent fills the whole rect with
        // the page frame background, so grabs show that background beside the rail.
        setAttribute(Qt::WA_OpaquePaintEvent);
        log_.push_back("+" + name_);
    }
    // Disposing here lets a page destroyed along with the window still log its "-name", which
    // PagesAreMadeWhenTheyBecomeCurrentAndDisposedWhenReplaced expects when window_ is reset.
    ~ProbePage() override { dispose(); }

    const std::string& name() const { return name_; }

protected:
    void onDispose() override { log_.push_back("-" + name_); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PageFrame::paintBackground(painter, rect());
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The program's tabs and zone pages as probe pages, the splash on `scheduler`.
ShellPages probePages(std::vector<std::string>& log, Scheduler& scheduler) {
    // `named` returns a factory, not a page: each time the shell calls it a fresh ProbePage is
    // built and logs "+name". The name is a string literal pointer, captured by value.
    const auto named = [&log](const char* name) {
        return [&log, name] { return std::make_unique<ProbePage>(name, log); };
    };
    // Starts from the placeholder pages and replaces only the home, brond and connect tab pages;
    // shownPage() reports "(none)" for any page left as a placeholder.
    ShellPages pages = test::placeholderShellPages();
    pages.tabs[appTab::home].page = named("home");
    pages.tabs[appTab::brond].page = named("brond");
    pages.tabs[appTab::connect].page = named("connect");
    // Zone pages are named "zone:" plus the zone's name, so logs and shownPage() tell which zone
    // was opened.
    pages.zone = [&log](const ZonePageEntry& entry) {
        return std::make_unique<ProbePage>("zone:" + entry.zone.name, log);
    };
    // The splash created by the shell takes its timing from this scheduler, so the skip delay
    // passes only when a test calls advance().
    pages.scheduler = &scheduler;
    return pages;
}

std::vector<ZonePageEntry> zonePages(const std::vector<std::string>& names) {
    std::vector<ZonePageEntry> pages;
    for (const auto& name : names) {
        // Each entry gets a Zone of that name and a default-constructed second member; an empty
        // name list gives an empty page list.
        pages.push_back(ZonePageEntry{Zone(name), {}});
    }
    return pages;
}

// "Zone 1" to "Zone <count>".
std::vector<ZonePageEntry> numberedZonePages(int count) {
    std::vector<std::string> names;
    // Numbering starts at 1, so the entry at index i is "Zone i+1": index 1235 shows "Zone 1236".
    for (int i = 1; i <= count; ++i) {
        names.push_back("Zone " + std::to_string(i));
    }
    return zonePages(names);
}

// How many pixels of `area` (window coordinates) have `colour`, each channel
// within 1: a picture tinted in it shows it on every fully covered pixel.
int pixelsOfColour(const QImage& grab, const QRect& area, QRgb colour) {
    int count = 0;
    // QRect's bottom() and right() are inclusive (top + height − 1), so the <= bounds visit every
    // pixel of the area exactly once.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = test::pixelAt(grab, QPoint(x, y));
            // Only fully opaque pixels within 1 per channel count, so antialiased edge pixels
            // blended with the background are left out.
            if (std::abs(pixel.red() - qRed(colour)) <= 1 &&
                std::abs(pixel.green() - qGreen(colour)) <= 1 &&
                std::abs(pixel.blue() - qBlue(colour)) <= 1 && pixel.alpha() == 255) {
                ++count;
            }
        }
    }
    return count;
}

QRect inWindow(const QWidget& widget, const QRect& rect) {
    // Grabs are of the whole window, so a widget-local rect is shifted by the widget's origin in
    // window coordinates before its pixels are sampled.
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

// The picture of `entry` in the grab is drawn in `colour` (and in none of the
// other entry colours), and so is its text.
void expectEntryColour(const QImage& grab, const NavigationEntry& entry, QRgb colour) {
    // Failures are labelled with the entry's text, since one test checks several entries.
    SCOPED_TRACE(entry.text().toStdString());
    const QRect icon = inWindow(entry, entry.iconRect());
    // At least 8 matching pixels is a low bar that still holds when most of the icon's pixels are
    // antialiased.
    EXPECT_GE(pixelsOfColour(grab, icon, colour), 8);
    // Every other entry colour must be absent from the icon; the expected one is skipped by the
    // if.
    for (QRgb other : {white, secondary, muted}) {
        if (other != colour) {
            EXPECT_EQ(pixelsOfColour(grab, icon, other), 0) << std::hex << other;
        }
    }
    // Beyond the pixels, the entry's reported colour and its text view's colour must both match,
    // so icon and label agree.
    EXPECT_EQ(entry.colour(), QColor::fromRgba(colour));
    EXPECT_EQ(entry.textView().textColour(), QColor::fromRgba(colour));
}

// The main window as the program starts it, its shell a view alone (driven
// through its setters), making probe pages and its splash timing on a manual
// clock.
class ShellView : public ::testing::Test {
protected:
    void SetUp() override {
        // The shell is the content of the navigator's first route; if the cast fails, the fatal
        // ASSERT ends SetUp and gtest skips the test body.
        window_ = test::startShownMainWindow(fakes_.services(), ShellBehaviour::viewOnly,
                                             probePages(log_, scheduler_));
        shell_ = qobject_cast<MainNavigation*>(window_->remoteApp().navigator().routeContent(0));
        ASSERT_NE(shell_, nullptr);
        // The log is cleared after settling, so the start-up "+home" is gone and each test sees
        // only the changes it makes.
        test::settle();
        log_.clear();
    }

    NavigationFrame& frame() const { return shell_->frame(); }
    std::string shownPage() const {
        const auto* page = dynamic_cast<const ProbePage*>(shell_->shownPage());
        // "(none)" covers both no shown page and a page that is not a ProbePage.
        return page != nullptr ? page->name() : std::string("(none)");
    }
    void tapCentre(QWidget& widget) { test::tap(widget, widget.rect().center()); }
    // Both layout modes: the start size and a taller window.
    void resizeWindow(int height) {
        // Width stays 1024; animations are jumped to their end so geometry and grabs see the final
        // layout, not a frame mid-transition.
        window_->resize(1024, height);
        test::settle();
        test::finishAnimations(*window_);
    }
    QImage grab(const QString& name) {
        // Heights above 750 must give landscapeVertical and the rest landscapeHorizontal, so 600
        // and 800 cover both; the file name carries the size, e.g. "shell-start-1024x600".
        const LayoutType expected = window_->height() > 750 ? LayoutType::landscapeVertical
                                                            : LayoutType::landscapeHorizontal;
        EXPECT_EQ(AppLayout::instance().layoutType(), expected);
        return test::grabToFile(*window_,
                                QStringLiteral("%1-1024x%2").arg(name).arg(window_->height()));
    }

    std::vector<std::string> log_;
    // Declared before window_, so the scheduler the shell's splash uses also outlives the window.
    test::ManualScheduler scheduler_;
    test::FakeServices fakes_;
    std::unique_ptr<MainWindow> window_;
    // Not owned: the shell belongs to the navigator's first route inside window_.
    MainNavigation* shell_ = nullptr;
};

TEST(RailMapping, EntriesAreTabsWithAndWithoutTheBrondEntry) {
    struct Case {
        int entry;
        bool brond;
        std::optional<int> tab;
    };
    // With the Brond entry, rail entries 0, 1, 2 map to tabs 0, 2, 3; without it, 0 and 1 map to 0
    // and 3. Tab 1 never has a rail entry, and an index past the last entry or −1 gives no tab.
    const Case cases[] = {
        {0, true, 0},
        {1, true, 2},
        {2, true, 3},
        {3, true, std::nullopt},
        {0, false, 0},
        {1, false, 3},
        {2, false, std::nullopt},
        {-1, false, std::nullopt},
        {-1, true, std::nullopt},
    };
    // Uses the program's real tab list, not the probe pages.
    const std::vector<TabEntry> tabs = appShellPages().tabs;
    for (const Case& c : cases) {
        EXPECT_EQ(tabForRailEntry(tabs, c.entry, c.brond), c.tab)
            << "entry " << c.entry << " brond " << c.brond;
    }
}

TEST_F(ShellView, StartsOnHomeWhiteAndDisabledConnectSecondaryAndAnEmptyThirdEntry) {
    EXPECT_EQ(shell_->tabs().size(), 4u);
    const char* labels[] = {"Home", "Zones", "Brond", "Connect"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shell_->tabs()[i].label, QString::fromUtf8(labels[i]));
    }
    EXPECT_TRUE(shell_->zonePages().empty());
    EXPECT_EQ(shell_->tabIndex(), 0);
    EXPECT_TRUE(shell_->isMain());
    EXPECT_FALSE(shell_->deviceConnected());
    EXPECT_FALSE(shell_->brondTabShown());
    EXPECT_TRUE(shell_->railExtended());
    EXPECT_FALSE(shell_->messageDialogOpen());
    EXPECT_FALSE(shell_->passwordDialogOpen());
    EXPECT_FALSE(shell_->splashShown());
    EXPECT_EQ(shell_->splash(), nullptr);
    EXPECT_EQ(shell_->zonePageIndex(), std::nullopt);
    EXPECT_EQ(shell_->mainPageIndex(), std::nullopt);
    // Only the is-main flag starts stored; zone index, main page index and zone edit scene start
    // empty.
    EXPECT_EQ(shell_->storedIsMain(), std::optional<bool>(true));
    EXPECT_EQ(shell_->zoneEditPageScene(), std::nullopt);
    // 0 turns is the menu with the rail open; closing the rail sets 0.5, as the header test shows.
    EXPECT_EQ(frame().menuTurns(), 0.0);
    EXPECT_EQ(shownPage(), "home");

    for (int height : {600, 800}) {
        resizeWindow(height);
        const QImage image = grab(QStringLiteral("shell-start"));
        EXPECT_EQ(frame().header().title(), QStringLiteral("Home"));
        EXPECT_EQ(frame().railEntry(0).text(), QStringLiteral("Home"));
        EXPECT_EQ(frame().railEntry(1).text(), QStringLiteral("Connect"));
        // Without the Brond entry the rail's third slot is an empty entry, and it is disabled.
        EXPECT_TRUE(frame().railEntry(2).isEmptyEntry());
        // No device is connected yet: Home, the current tab, is disabled, while Connect stays
        // enabled.
        EXPECT_FALSE(frame().railEntry(0).isEnabled());
        EXPECT_TRUE(frame().railEntry(1).isEnabled());
        EXPECT_FALSE(frame().railEntry(2).isEnabled());
        expectEntryColour(image, frame().railEntry(0), white);
        expectEntryColour(image, frame().railEntry(1), secondary);
        // The rail: 272 wide from 70 down, its border 0x7A6188 at 30 % over
        // the background, and the page beside it.
        EXPECT_EQ(frame().rail().geometry(), QRect(0, 70, 272, height - 70));
        EXPECT_EQ(shell_->shownPage()->mapTo(window_.get(), QPoint(0, 0)), QPoint(272, 0));
        EXPECT_EQ(shell_->shownPage()->size(), QSize(1024 - 272, height));
        // Column 271 is the rail's last, its border; column 267 is just inside. Each border
        // channel must be 0.3 × the accent plus 0.7 × the inside pixel, within 2: an inside red of
        // 32 gives 0.3 × 122 + 0.7 × 32 = 59.
        const QColor border = test::pixelAt(image, QPoint(271, height / 2));
        const QColor beside = test::pixelAt(image, QPoint(267, height / 2));
        EXPECT_NEAR(border.red(), qRound(0.3 * 0x7A + 0.7 * beside.red()), 2);
        EXPECT_NEAR(border.green(), qRound(0.3 * 0x61 + 0.7 * beside.green()), 2);
        EXPECT_NEAR(border.blue(), qRound(0.3 * 0x88 + 0.7 * beside.blue()), 2);
    }
}

TEST_F(ShellView, RailEntriesShowTheirTabsWithAndWithoutTheBrondEntry) {
    struct Case {
        bool brond;
        int entry;
        const char* title;
        const char* page;
        int tab;
    };
    const Case cases[] = {
        {true, 1, "Brond", "brond", 2}, {true, 2, "Connect", "connect", 3},
        {true, 0, "Home", "home", 0},   {false, 1, "Connect", "connect", 3},
        {false, 0, "Home", "home", 0},
    };
    // With a device every rail entry is enabled. The cases run one after another on the same
    // shell, each one setting the Brond entry on or off first.
    shell_->setDeviceConnected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.brond ? " with Brond" : " without Brond"));
        shell_->setBrondTabShown(c.brond);
        test::settle();
        // Entry 1 is Brond when that entry is shown and Connect otherwise, so the same tap picks
        // tab 2 or tab 3.
        EXPECT_EQ(frame().railEntry(1).text(),
                  c.brond ? QStringLiteral("Brond") : QStringLiteral("Connect"));
        tapCentre(frame().railEntry(c.entry));
        EXPECT_EQ(shell_->tabIndex(), c.tab);
        EXPECT_TRUE(shell_->isMain());
        EXPECT_EQ(frame().header().title(), QString::fromUtf8(c.title));
        EXPECT_EQ(shownPage(), c.page);
    }
}

TEST_F(ShellView, TheEmptyThirdEntryAndHomeWithoutADeviceChangeNothingWhenTapped) {
    // Connect is enabled even without a device, so this tap lands on the connect page; the log is
    // then cleared.
    tapCentre(frame().railEntry(1));
    ASSERT_EQ(shownPage(), "connect");
    log_.clear();

    // A tap on the disabled Home entry, a tap on the empty third entry and a direct
    // onTabSelected(0, false) each leave tab 3 in place and make no page.
    tapCentre(frame().railEntry(0));
    tapCentre(frame().railEntry(2));
    shell_->onTabSelected(0, false);
    test::settle();
    EXPECT_EQ(shell_->tabIndex(), 3);
    EXPECT_EQ(frame().header().title(), QStringLiteral("Connect"));
    EXPECT_TRUE(log_.empty());
    // A disabled entry shows the arrow cursor, an enabled one the pointing hand.
    EXPECT_EQ(frame().railEntry(0).cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(frame().railEntry(1).cursor().shape(), Qt::PointingHandCursor);

    // With the Brond entry, Brond is as disabled as Home.
    shell_->setBrondTabShown(true);
    test::settle();
    tapCentre(frame().railEntry(1));
    EXPECT_EQ(shell_->tabIndex(), 3);
    EXPECT_TRUE(log_.empty());
}

TEST_F(ShellView, EntryColoursFollowTheCurrentTabAndTheDevice) {
    struct Case {
        bool connected;
        bool brond;
        int tab;
        // One colour per rail entry, in rail order: when connected the current tab is white and
        // the rest secondary; with no device the entries other than Connect are muted.
        std::vector<QRgb> colours;  // Home, (Brond,) Connect
    };
    const Case cases[] = {
        {false, false, 3, {muted, white}},
        {false, true, 3, {muted, muted, white}},
        {true, false, 0, {white, secondary}},
        {true, true, 0, {white, secondary, secondary}},
        {true, true, 2, {secondary, white, secondary}},
        {true, true, 3, {secondary, secondary, white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + (c.connected ? " connected" : "") +
                     (c.brond ? " brond" : ""));
        shell_->setDeviceConnected(c.connected);
        shell_->setBrondTabShown(c.brond);
        shell_->selectPage(c.tab);
        test::settle();
        // Each case writes the same file name, so the file keeps only the last case's grab.
        const QImage image = test::grabToFile(*window_, QStringLiteral("shell-entry-colours"));
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            expectEntryColour(image, frame().railEntry(static_cast<int>(i)), c.colours[i]);
        }
    }
}

TEST_F(ShellView, HeaderTapClosesTheRailTurningTheMenuHalfATurnAndTapAgainOpensIt) {
    NavigationHeader& header = frame().header();
    // The whole header, from the left edge, is the tap target for the rail.
    EXPECT_EQ(header.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(header.geometry().left(), 0);

    tapCentre(header);
    EXPECT_FALSE(shell_->railExtended());
    // menuTurns takes its target at once; shownMenuTurns follows the 200 ms linear animation and
    // reaches 0.5 only once the animation is finished.
    EXPECT_EQ(frame().menuTurns(), 0.5);
    const QVariantAnimation& turn = frame().menuAnimation();
    EXPECT_EQ(turn.state(), QAbstractAnimation::Running);
    EXPECT_EQ(turn.duration(), 200);
    EXPECT_EQ(turn.easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(turn.endValue().toDouble(), 0.5);
    test::finishAnimations(*window_);
    EXPECT_EQ(frame().shownMenuTurns(), 0.5);
    // The page takes the whole width; nothing of the rail shows.
    EXPECT_EQ(shell_->shownPage()->mapTo(window_.get(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(shell_->shownPage()->width(), 1024);
    EXPECT_FALSE(frame().rail().isVisible());
    EXPECT_EQ(frame().header().title(), QStringLiteral("Home"));
    // Closing the rail moves and widens the page but neither disposes nor remakes it.
    EXPECT_TRUE(log_.empty()) << "the page stays";
    for (int height : {600, 800}) {
        resizeWindow(height);
        const QImage image = grab(QStringLiteral("shell-rail-closed"));
        // Where the border was, the page's background goes on.
        EXPECT_EQ(test::pixelAt(image, QPoint(271, height / 2)),
                  test::pixelAt(image, QPoint(300, height / 2)));
    }
    // Back to the start size before the second tap, so the reopened geometry can be checked
    // against 272.
    resizeWindow(600);

    tapCentre(frame().header());
    EXPECT_TRUE(shell_->railExtended());
    EXPECT_EQ(frame().menuTurns(), 0.0);
    EXPECT_EQ(frame().menuAnimation().endValue().toDouble(), 0.0);
    test::finishAnimations(*window_);
    EXPECT_EQ(frame().shownMenuTurns(), 0.0);
    EXPECT_EQ(shell_->shownPage()->mapTo(window_.get(), QPoint(0, 0)), QPoint(272, 0));
    EXPECT_EQ(shell_->shownPage()->width(), 1024 - 272);
    EXPECT_TRUE(frame().rail().isVisible());
}

TEST_F(ShellView, ZoneEntryTapShowsItsPageTheTitleZonesAndTheEntryInWhite) {
    shell_->setDeviceConnected(true);
    // Setting a zone list while a tab is shown leaves the tab page alone, so the log stays empty
    // until a zone is tapped.
    shell_->setZonePages(zonePages({"Kitchen", "A living room with a very long name indeed"}));
    test::settle();
    ASSERT_EQ(frame().zoneEntryCount(), 2);
    EXPECT_TRUE(log_.empty()) << "a new zone list leaves the tab page alone";
    NavigationEntry& second = frame().zoneEntry(1);
    EXPECT_EQ(second.cursor().shape(), Qt::PointingHandCursor);
    // The 200-wide text view cannot fit the long name, so its first shown line ends in an ellipsis
    // (U+2026), while "Kitchen" fits whole.
    EXPECT_EQ(second.textView().width(), 200);
    EXPECT_TRUE(second.textView().isElided());
    EXPECT_TRUE(second.textView().shownLines().value(0).endsWith(QChar(0x2026)));
    EXPECT_FALSE(frame().zoneEntry(0).textView().isElided());

    tapCentre(second);
    EXPECT_FALSE(shell_->isMain());
    EXPECT_EQ(shell_->zonePageIndex(), std::optional<int>(1));
    EXPECT_EQ(shownPage(), "zone:A living room with a very long name indeed");
    EXPECT_EQ(frame().header().title(), QStringLiteral("Zones"));
    // The tab page is disposed before the zone page is made, so "-home" comes first in the log.
    EXPECT_EQ(log_, (std::vector<std::string>{"-home",
                                              "+zone:A living room with a very long name indeed"}));
    for (int height : {600, 800}) {
        resizeWindow(height);
        const QImage image = grab(QStringLiteral("shell-zone-page"));
        expectEntryColour(image, frame().zoneEntry(1), white);
        expectEntryColour(image, frame().zoneEntry(0), secondary);
        // No rail entry is white.
        expectEntryColour(image, frame().railEntry(0), secondary);
        expectEntryColour(image, frame().railEntry(1), secondary);
    }
}

TEST_F(ShellView, TheZoneListScrollsWhenDraggedWithoutChoosingAZone) {
    shell_->setZonePages(numberedZonePages(12));
    test::settle();
    QScrollArea& list = frame().zoneList();
    ASSERT_GT(list.widget()->height(), list.viewport()->height());
    NavigationEntry& entry = frame().zoneEntry(5);
    const QPoint from = entry.rect().center();
    // Dragging 120 pixels up from row 5's centre scrolls the list; the press and release count as
    // a drag, not a tap, so no zone is chosen and no page changes.
    test::drag(entry, from, from - QPoint(0, 120));
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(shell_->isMain());
    EXPECT_EQ(shell_->zonePageIndex(), std::nullopt);
    EXPECT_TRUE(log_.empty());
}

// Rows are 48 high; the list builds the entries its view can show (one more
// for a row cut at each edge) and moves them from row to row as it scrolls.
TEST_F(ShellView, AZoneListOfManyZonesBuildsOnlyTheRowsInViewAndATapOnAScrolledRowPicksItsZone) {
    shell_->setDeviceConnected(true);
    shell_->setZonePages(numberedZonePages(2000));
    test::settle();
    QScrollArea& list = frame().zoneList();
    // The viewport is 307 high at the start size. Both entry counts here fit floor(height / 48) +
    // 2: 307 gives 6 + 2 = 8, and 447 in the next test gives 9 + 2 = 11.
    ASSERT_EQ(list.viewport()->height(), 307);
    // The content is as tall as all 2000 rows, so the scroll range covers every zone and
    // zoneEntryCount reports 2000, while only 8 entry widgets exist.
    EXPECT_EQ(list.widget()->height(), 2000 * 48);
    EXPECT_EQ(frame().zoneEntryCount(), 2000);
    EXPECT_EQ(list.widget()->findChildren<NavigationEntry*>().size(), 8);

    // 1234 × 48 + 20 = 59252 puts the view's top 20 pixels into row 1234, so that row is cut at
    // the top and row 1235 begins at 59280, 28 pixels down.
    list.verticalScrollBar()->setValue(1234 * 48 + 20);
    test::settle();
    EXPECT_EQ(list.widget()->findChildren<NavigationEntry*>().size(), 8);
    NavigationEntry& entry = frame().zoneEntry(1235);
    EXPECT_EQ(entry.text(), QStringLiteral("Zone 1236"));
    // The reused widget for row 1235 sits in content coordinates at y = 1235 × 48, a full viewport
    // width across and one row high.
    EXPECT_EQ(entry.geometry(), QRect(0, 1235 * 48, list.viewport()->width(), 48));
    EXPECT_EQ(frame().zoneEntry(1234).text(), QStringLiteral("Zone 1235"));
    tapCentre(entry);
    EXPECT_FALSE(shell_->isMain());
    EXPECT_EQ(shell_->zonePageIndex(), std::optional<int>(1235));
    EXPECT_EQ(shownPage(), "zone:Zone 1236");
    // The picked row turns white and its neighbour stays secondary.
    EXPECT_EQ(frame().zoneEntry(1235).colour(), QColor::fromRgba(white));
    EXPECT_EQ(frame().zoneEntry(1236).colour(), QColor::fromRgba(secondary));

    // At the end of the list the last rows show.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    test::settle();
    EXPECT_EQ(frame().zoneEntry(1999).text(), QStringLiteral("Zone 2000"));
    EXPECT_EQ(list.widget()->findChildren<NavigationEntry*>().size(), 8);
}

// A taller window gives the zone list room for more rows at once: the entries
// for them are built and placed on their rows as the window grows, not at the
// next scroll.
TEST_F(ShellView, AWindowMadeTallerShowsEveryZoneRowItsListNowHasRoomFor) {
    shell_->setDeviceConnected(true);
    shell_->setZonePages(numberedZonePages(40));
    test::settle();
    QScrollArea& list = frame().zoneList();
    ASSERT_EQ(list.viewport()->height(), 307);
    EXPECT_EQ(list.widget()->findChildren<NavigationEntry*>().size(), 8);

    // 740 is still below 750, so the layout stays horizontal while the viewport grows by 140, from
    // 307 to 447.
    resizeWindow(740);
    ASSERT_EQ(list.viewport()->height(), 447);
    // Nine whole rows and one cut, and one more for a row cut at the top.
    ASSERT_EQ(list.widget()->findChildren<NavigationEntry*>().size(), 11);
    const QImage image = grab(QStringLiteral("shell-zone-list-taller"));
    // Row 10 begins at 480, below the 447-pixel viewport, yet it is built, placed and visible.
    // Colours are checked only for rows whose bottom, (row + 1) × 48, fits: rows 0 to 8.
    for (int row = 0; row < 11; ++row) {
        SCOPED_TRACE(row);
        const NavigationEntry& entry = frame().zoneEntry(row);
        EXPECT_EQ(entry.text(), QStringLiteral("Zone %1").arg(row + 1));
        EXPECT_EQ(entry.geometry(), QRect(0, row * 48, list.viewport()->width(), 48));
        EXPECT_TRUE(entry.isVisible());
        if ((row + 1) * 48 <= list.viewport()->height()) {
            expectEntryColour(image, entry, secondary);
        }
    }
}

TEST_F(ShellView, AZonePageOutsideTheListShowsConnectForOneFrameThenTheMainTabs) {
    struct Case {
        const char* name;
        std::vector<std::string> zones;
        std::optional<int> index;
    };
    // An empty list, an index past the end, a negative index and no index are each out of range.
    const Case cases[] = {
        {"empty list", {}, 0},
        {"past the end", {"Kitchen", "Hall"}, 2},
        {"far past the end", {"Kitchen"}, 7},
        {"negative", {"Kitchen"}, -1},
        {"no position", {"Kitchen"}, std::nullopt},
    };
    shell_->setDeviceConnected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts back on the home tab with the log cleared, so every case expects the
        // same four entries.
        shell_->selectPage(0);
        test::settle();
        ASSERT_EQ(shownPage(), "home");
        log_.clear();

        shell_->setZonePages(zonePages(c.zones));
        shell_->selectZonePage(c.index);
        test::settle();
        // An out-of-range zone index disposes home, makes connect, then disposes connect and makes
        // home again, ending on the main tabs.
        EXPECT_EQ(log_, (std::vector<std::string>{"-home", "+connect", "-connect", "+home"}));
        EXPECT_TRUE(shell_->isMain());
        EXPECT_EQ(shownPage(), "home");
        EXPECT_EQ(frame().header().title(), QStringLiteral("Home"));
    }
}

TEST_F(ShellView, PagesAreMadeWhenTheyBecomeCurrentAndDisposedWhenReplaced) {
    shell_->setDeviceConnected(true);
    test::settle();
    // A QPointer becomes null when its widget is deleted, so it shows the replaced page is
    // destroyed, not just hidden.
    QPointer<QWidget> home = shell_->shownPage();
    ASSERT_NE(home, nullptr);

    tapCentre(frame().railEntry(1));
    EXPECT_EQ(log_, (std::vector<std::string>{"-home", "+connect"}));
    EXPECT_TRUE(home.isNull()) << "the replaced page is gone";
    auto* connect = qobject_cast<PageState*>(shell_->shownPage());
    ASSERT_NE(connect, nullptr);
    // The new current page is started and visible.
    EXPECT_TRUE(connect->started());
    EXPECT_TRUE(connect->isVisible());

    log_.clear();
    tapCentre(frame().railEntry(0));
    EXPECT_EQ(log_, (std::vector<std::string>{"-connect", "+home"}));
    EXPECT_NE(shell_->shownPage(), nullptr);
    EXPECT_TRUE(qobject_cast<PageState*>(shell_->shownPage())->started());

    // A new zone list makes the zone page shown anew.
    shell_->setZonePages(zonePages({"Kitchen"}));
    shell_->selectZonePage(0);
    test::settle();
    log_.clear();
    // A list with the same names is still a new list: the shown zone page is disposed and made
    // again.
    shell_->setZonePages(zonePages({"Kitchen"}));
    test::settle();
    EXPECT_EQ(log_, (std::vector<std::string>{"-zone:Kitchen", "+zone:Kitchen"}));

    // The shell's end disposes the page it shows.
    log_.clear();
    // Destroying the window disposes the shown page, and that is the only entry the log gets.
    window_.reset();
    EXPECT_EQ(log_, (std::vector<std::string>{"-zone:Kitchen"}));
}

TEST_F(ShellView, TheZonePagePositionIsKeptInTheNavBarBucketOfTheRootScope) {
    RestorationScope& scope = window_->remoteApp().restorationScope();
    shell_->setZonePages(zonePages({"Kitchen", "Hall"}));
    shell_->onZoneSelected(1);
    test::settle();
    // The shell keeps the zone page index under "nav_zone_page_index" in the root scope's
    // "nav_bar" bucket.
    const RestorationBucket* bucket = scope.findBucket("nav_bar");
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->find("nav_zone_page_index"),
              std::optional<RestorationBucket::Value>(RestorationBucket::Value(1)));

    // Once the stored is-main flag, main page index and zone edit scene are cleared and the zone
    // index is unset, the bucket holds nothing. The bucket pointer taken above is still used
    // afterwards.
    shell_->clearStoredIsMain();
    shell_->clearMainPageIndex();
    shell_->clearZoneEditPageScene();
    shell_->setZonePageIndex(std::nullopt);
    test::settle();
    EXPECT_EQ(shell_->storedIsMain(), std::nullopt);
    EXPECT_EQ(bucket->find("nav_zone_page_index"), std::nullopt);
    EXPECT_EQ(bucket->size(), 0u);
}

TEST_F(ShellView, PopToFirstRouteClosesPushedPagesAndDialogs) {
    Navigator& navigator = window_->remoteApp().navigator();
    navigator.pushPage(std::make_unique<QWidget>());
    navigator.showDialog(std::make_unique<QWidget>());
    test::settle();
    // Depth 3 is the shell's route, the pushed page and the dialog; popping leaves only the
    // shell's route.
    ASSERT_EQ(navigator.depth(), 3);
    shell_->popToFirstRoute();
    test::settle();
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.routeContent(0), shell_);
}

TEST_F(ShellView, SplashCoversTheShellAndItsSkipShowsConnect) {
    shell_->setSplashShown(true);
    test::settle();
    QPointer<ReconnectSplash> splash = shell_->splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->geometry(), shell_->rect());
    // Above the frame: what is under the pointer anywhere is the splash's.
    for (QPoint at : {QPoint(30, 100), QPoint(512, 300), QPoint(1000, 590)}) {
        QWidget* under = window_->childAt(at);
        EXPECT_TRUE(under == splash || splash->isAncestorOf(under)) << at.x() << "," << at.y();
    }
    EXPECT_EQ(shownPage(), "home") << "the page lives behind the splash";
    for (int height : {600, 800}) {
        resizeWindow(height);
        EXPECT_EQ(splash->geometry(), shell_->rect());
        const QImage image = grab(QStringLiteral("shell-splash"));
        // The pixel at (300, 20) is in the header's rows, and it has the colour the standalone
        // splash shows at its corner, so the splash covers the header as well.
        EXPECT_EQ(test::pixelAt(image, QPoint(300, 20)), QColor::fromRgba(0xFF1A161C));
    }
    resizeWindow(600);

    // 5000 ms on the manual clock reaches the skip delay; finishing animations completes the fade,
    // so Skip can be tapped.
    scheduler_.advance(5000);
    test::settle();
    test::finishAnimations(*window_);
    ASSERT_TRUE(splash->skipShown());
    // Skip deletes the splash, clears splashShown and shows the connect tab (3).
    tapCentre(splash->skipButton());
    EXPECT_TRUE(splash.isNull()) << "the splash goes";
    EXPECT_FALSE(shell_->splashShown());
    EXPECT_TRUE(shell_->isMain());
    EXPECT_EQ(shell_->tabIndex(), 3);
    EXPECT_EQ(shownPage(), "connect");
}

// --- The splash on its own ---

class Splash : public ::testing::Test {
protected:
    void show(QSize size = {1024, 600}) {
        // Each call makes a new host; assigning host_ deletes the previous host, and Qt deletes
        // the previous splash with it as its child. splash_ is not owned: the host owns it.
        host_ = std::make_unique<QWidget>();
        host_->resize(size);
        // The callback only counts, so tests can tell how many taps reached it.
        splash_ = new ReconnectSplash([this] { ++skips_; }, scheduler_, host_.get());
        splash_->setGeometry(host_->rect());
        test::showAndWait(*host_);
    }

    test::ManualScheduler scheduler_;
    std::unique_ptr<QWidget> host_;
    ReconnectSplash* splash_ = nullptr;
    int skips_ = 0;
};

TEST_F(Splash, SkipDoesNothingBeforeFiveSecondsThenRunsTheCallbackOnce) {
    show();
    SplashSkipButton& skip = splash_->skipButton();
    EXPECT_FALSE(splash_->skipShown());
    EXPECT_EQ(skip.opacity(), 0.0);

    // One millisecond short of the delay, a tap does nothing: the button is disabled and the
    // counter stays 0.
    scheduler_.advance(4999);
    test::settle();
    test::tap(skip, skip.rect().center());
    EXPECT_EQ(skips_, 0);
    EXPECT_FALSE(splash_->skipShown());
    EXPECT_FALSE(skip.isEnabled());

    // The last millisecond shows Skip, leaves no timer pending and starts a 1000 ms linear fade to
    // opacity 1.
    scheduler_.advance(1);
    test::settle();
    EXPECT_TRUE(splash_->skipShown());
    EXPECT_FALSE(splash_->skipTimerPending());
    const QVariantAnimation& fade = splash_->skipFade();
    EXPECT_EQ(fade.state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade.duration(), 1000);
    EXPECT_EQ(fade.easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(fade.endValue().toDouble(), 1.0);
    test::finishAnimations(*host_);
    EXPECT_EQ(skip.opacity(), 1.0);

    // Only after the fade is finished does a tap run the callback, and exactly once.
    test::tap(skip, skip.rect().center());
    EXPECT_EQ(skips_, 1);
}

// Its words as it paints them: the message from the start, "Skip" only once
// it fades in, each in its own colour at 18 px.
TEST_F(Splash, SaysConnectingToPreviousDeviceAndLaterSkip) {
    show();
    // The message is painted from the start; the Skip button paints no text until it is offered.
    const std::vector<test::PaintedText> message = test::paintedTexts(*splash_, false);
    ASSERT_EQ(message.size(), 1U);
    EXPECT_EQ(message[0].text, QStringLiteral("Connecting to previous device"));
    EXPECT_EQ(message[0].colour, QColor::fromRgba(0xFFB7A6C0));
    EXPECT_EQ(message[0].font.pixelSize(), 18);
    EXPECT_TRUE(splash_->messageRect().contains(message[0].at.toPoint()));
    SplashSkipButton& skip = splash_->skipButton();
    EXPECT_TRUE(test::paintedTexts(skip).empty()) << "not offered yet";

    scheduler_.advance(5000);
    test::settle();
    test::finishAnimations(*host_);
    const std::vector<test::PaintedText> offered = test::paintedTexts(skip);
    ASSERT_EQ(offered.size(), 1U);
    EXPECT_EQ(offered[0].text, QStringLiteral("Skip"));
    // Skip is painted in the same value as the `secondary` entry colour.
    EXPECT_EQ(offered[0].colour, QColor::fromRgba(0xFFBFAFC7));
    EXPECT_EQ(offered[0].font.pixelSize(), 18);
    EXPECT_EQ(test::paintedWords(*splash_),
              (std::vector<std::string>{"Connecting to previous device", "Skip"}));
}

TEST_F(Splash, DisposalStopsThePulseTheFadeAndTheSkipTimer) {
    show();
    EXPECT_EQ(splash_->pulse().state(), QAbstractAnimation::Running);
    // From show(), the pulse runs and the skip timer is armed.
    EXPECT_TRUE(splash_->skipTimerPending());
    splash_->dispose();
    EXPECT_EQ(splash_->pulse().state(), QAbstractAnimation::Stopped);
    EXPECT_FALSE(splash_->skipTimerPending());
    // Disposing leaves nothing armed on the scheduler, so advancing 10 s afterwards never shows
    // Skip.
    EXPECT_EQ(scheduler_.armedCount(), 0u);
    scheduler_.advance(10000);
    test::settle();
    EXPECT_FALSE(splash_->skipShown());
    EXPECT_NE(splash_->skipFade().state(), QAbstractAnimation::Running);

    // Disposed while Skip fades in: the fade stops too.
    show();
    scheduler_.advance(5000);
    test::settle();
    ASSERT_EQ(splash_->skipFade().state(), QAbstractAnimation::Running);
    splash_->dispose();
    EXPECT_EQ(splash_->skipFade().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(splash_->pulse().state(), QAbstractAnimation::Stopped);
}

TEST_F(Splash, TheRingPulsesBetweenTheTextColourAndTheBackgroundEveryThreeSeconds) {
    for (QSize size : {QSize(1024, 600), QSize(1024, 800)}) {
        SCOPED_TRACE(size.height());
        show(size);
        QVariantAnimation& pulse = splash_->pulse();
        // A loop count of −1 makes a QVariantAnimation repeat forever.
        EXPECT_EQ(pulse.loopCount(), -1);
        EXPECT_EQ(pulse.duration(), 6000) << "3 s there and 3 s back";
        struct Step {
            int at;
            QRgb ring;
        };
        // The colour at 1500 matches the one at 4500, so the ring passes the same midpoint going
        // and coming back; 0 and 3000 are the two ends.
        const Step steps[] = {
            {0, 0xFFB7A6C0}, {1500, 0xFF695E6E}, {3000, 0xFF1A161C}, {4500, 0xFF695E6E}};
        // The ring is 2.5 wide, from 92.5 to 95 off the centre.
        const QPoint ring(size.width() / 2, size.height() / 2 - 94);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.at);
            // Setting the current time drives the pulse without waiting on any clock.
            pulse.setCurrentTime(step.at);
            EXPECT_EQ(splash_->pulseColour(), QColor::fromRgba(step.ring));
            const QImage image = splash_->grab().toImage();
            EXPECT_EQ(test::pixelAt(image, ring), QColor::fromRgba(step.ring));
            EXPECT_EQ(test::pixelAt(image, ring + QPoint(0, 3)), QColor::fromRgba(0xFF1A161C))
                << "inside the ring";
            EXPECT_EQ(test::pixelAt(image, ring - QPoint(0, 3)), QColor::fromRgba(0xFF1A161C))
                << "outside the ring";
        }
        // The pulse is put back to its start, and the clock passes the skip delay, so the full
        // grab shows the offered Skip.
        pulse.setCurrentTime(0);
        scheduler_.advance(5000);
        test::settle();
        test::finishAnimations(*host_);
        const QImage image =
            test::grabToFile(*host_, QStringLiteral("splash-1024x%1").arg(size.height()));
        EXPECT_EQ(test::pixelAt(image, QPoint(5, 5)), QColor::fromRgba(0xFF1A161C));
        // The launcher picture, 110 across, in the middle: its disc in the
        // accent colour above the bulb cut out of it.
        const QColor disc = test::pixelAt(image, QPoint(size.width() / 2, size.height() / 2 - 45));
        EXPECT_NEAR(disc.red(), 0x7A, 1);
        EXPECT_NEAR(disc.green(), 0x61, 1);
        EXPECT_NEAR(disc.blue(), 0x88, 1);
        EXPECT_EQ(test::pixelAt(image, QPoint(size.width() / 2, size.height() / 2 - 57)),
                  QColor::fromRgba(0xFF1A161C))
            << "between the picture and the ring";
        // The text and Skip, centred, their tops at 0.8 and 0.9 of the height.
        const QRect text = splash_->messageRect();
        // At height 600 the message top is 480 and Skip's top 540; at 800 they are 640 and 720.
        // Both are centred within 1 pixel.
        EXPECT_EQ(text.top(), qRound(0.8 * size.height()));
        EXPECT_LE(std::abs(text.center().x() - size.width() / 2), 1);
        const QRect skip = splash_->skipButton().geometry();
        EXPECT_EQ(skip.top(), qRound(0.9 * size.height()));
        EXPECT_LE(std::abs(skip.center().x() - size.width() / 2), 1);
        // At least 20 and 10 pixels in the text colours show the message and Skip are drawn inside
        // their rects.
        EXPECT_GE(pixelsOfColour(image, text, 0xFFB7A6C0), 20);
        EXPECT_GE(pixelsOfColour(image, skip, 0xFFBFAFC7), 10);
    }
}

}  // namespace
}  // namespace qr
