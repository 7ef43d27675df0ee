/*
 * Tests the settings page in two ways: opened from a page inside the running app, and as a
 * standalone widget over services the test builds. In the first fixture, `opener` pushes a page
 * with a settings icon once. `open` taps that icon and takes the navigator's top content, and
 * `close` taps the page's back arrow. `signedIn` changes the fake account's flag and then the
 * notifier, in the same order the shell uses. The standalone fixture builds pages directly, using
 * service makers that return fakes and a version the test chooses. The checks cover navigation
 * depth, listener counts, the stored preference, painted text, which account controls are visible,
 * where the box sits, and the version line.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ShownApp.hpp"
#include "core/Preferences.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/Switch.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/settings/UnderlinedTextButton.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

using test::CallLog;
using test::expectColourNear;
using test::FakeCloudAccount;
using test::FakeFavourites;

// Converts the lines an ElidedText actually shows into std::string, so gtest can compare them with
// a vector and print any mismatch readably.
std::vector<std::string> shown(const ElidedText& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.shownLines()) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

// The leftmost and rightmost columns in `image` holding a pixel brighter than
// the page behind the text; -1 for none.
std::pair<int, int> inkColumns(const QImage& image) {
    int first = -1;
    int last = -1;
    // Scans one column at a time, stopping at the first bright pixel in it. `first` is set only
    // once, while `last` moves to every later inked column. For example, ink in columns 3 and 7
    // only gives {3, 7}.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) > 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Every user gets the same uid. Name and email stay optional so a row can leave either detail
// missing.
CloudUser user(std::optional<std::string> name, std::optional<std::string> email) {
    CloudUser shownUser;
    shownUser.uid = "u-1";
    shownUser.displayName = std::move(name);
    shownUser.email = std::move(email);
    return shownUser;
}

// The page over the program's main window, opened as the user opens it.
class SettingsPageTest : public test::ShownAppTest {
protected:
    // Resets the top bar's settings page factory to an empty value after each test, so no factory
    // is left behind for the next test.
    void TearDown() override { PageTopBar::setSettingsPageFactory({}); }

    FakeCloudAccount& cloud() { return fakes.cloud(); }
    AppSettings& settings() { return *fakes.services().settings(); }

    // A page with a settings icon, pushed over the shell at the first call.
    PageFrame& opener() {
        // The frame is pushed only on the first call and then reused. The pointer does not own it,
        // because the navigator takes ownership at the push. Settling happens before the frame's
        // top bar is used.
        if (opener_ == nullptr) {
            auto frame = std::make_unique<PageFrame>(new QWidget, pageBar::brondPage());
            opener_ = frame.get();
            navigator().pushPage(std::move(frame));
            test::settle();
        }
        return *opener_;
    }

    // Opened through the settings icon of the opener's top bar.
    SettingsPage& open() {
        IconButton& icon = opener().topBar().settingsButton();
        test::tap(icon, icon.rect().center());
        // qobject_cast yields null when the top content is not a SettingsPage, and the expectation
        // records that as a failure.
        auto* page = qobject_cast<SettingsPage*>(navigator().topContent());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    void close(SettingsPage& page) {
        // No settling happens here, so the closed page may still exist right after the tap.
        GlyphButton& back = page.frame().topBar().backButton();
        test::tap(back, back.rect().center());
    }

    static void tapOn(QWidget& control) { test::tap(control, control.rect().center()); }

    // The signed-in flag as the shell sets it: the account's flag, then the
    // notifier.
    void signedIn(bool in) {
        // The account flag must be set before the notifier fires, because the page reads the
        // account's own flag when the notifier changes (see the notifier test below).
        cloud().setLoggedIn(in);
        fakes.notifiers().cloudSignedIn.setValue(in);
        test::settle();
    }

private:
    PageFrame* opener_ = nullptr;
};

TEST_F(SettingsPageTest, TheSettingsIconOpensThePageAboveAndItsBackArrowClosesIt) {
    PageFrame& below = opener();
    const std::size_t listeners = fakes.notifiers().cloudSignedIn.listenerCount();
    // A QPointer becomes null once the page is destroyed, which lets the test check destruction
    // further down.
    QPointer<SettingsPage> page = &open();
    // Three routes: the shell, the opener and the settings page. Closing brings the depth back to
    // two.
    ASSERT_EQ(navigator().depth(), 3);
    EXPECT_EQ(navigator().topKind(), Navigator::RouteKind::page);
    EXPECT_EQ(page->size(), window->remoteApp().navigator().size());
    // While it is open, the page adds exactly one listener to the signed-in notifier, and that
    // listener is gone once the page is destroyed.
    EXPECT_EQ(fakes.notifiers().cloudSignedIn.listenerCount(), listeners + 1);

    const PageBarValues& bar = page->frame().values();
    EXPECT_TRUE(bar.title.isEmpty());
    EXPECT_TRUE(bar.showBack);
    EXPECT_FALSE(bar.showSettings);
    EXPECT_FALSE(bar.showRefresh);
    EXPECT_FALSE(bar.showUsers);
    EXPECT_TRUE(page->frame().topBar().backButton().isVisible());
    EXPECT_FALSE(page->frame().topBar().settingsButton().isVisible());

    close(*page);
    EXPECT_EQ(navigator().depth(), 2);
    EXPECT_EQ(navigator().topContent(), &below);
    // The page is destroyed only after events are processed, so the pointer is checked after
    // settling.
    test::settle();
    EXPECT_FALSE(page) << "a closed page is destroyed";
    EXPECT_EQ(fakes.notifiers().cloudSignedIn.listenerCount(), listeners);
}

TEST_F(SettingsPageTest, TheSwitchWritesThePreferenceAndAReopenedPageShowsIt) {
    const QString file = settings().preferences().file();
    // Nothing stored yet reads as remembering.
    SettingsPage* page = &open();
    EXPECT_TRUE(page->rememberPasswords());
    EXPECT_TRUE(page->rememberSwitch().isChecked());
    // No value is stored in the file yet, but the page and switch still read as on.
    EXPECT_EQ(Preferences(file).readBool("rememberPasswords"), std::nullopt);

    tapOn(page->rememberSwitch());
    EXPECT_FALSE(page->rememberSwitch().isChecked());
    EXPECT_FALSE(page->rememberPasswords());
    EXPECT_FALSE(settings().rememberPasswords());
    // A fresh Preferences object on the same file sees false, which shows the value was written to
    // the file and not just held in memory.
    EXPECT_EQ(Preferences(file).readBool("rememberPasswords"), false);

    close(*page);
    // A new page is built on reopening, and it starts from the stored false.
    page = &open();
    EXPECT_FALSE(page->rememberPasswords());
    EXPECT_FALSE(page->rememberSwitch().isChecked());

    tapOn(page->rememberSwitch());
    EXPECT_TRUE(page->rememberSwitch().isChecked());
    EXPECT_EQ(Preferences(file).readBool("rememberPasswords"), true);
    EXPECT_EQ(settings().readBoolPreference("rememberPasswords"), true);
}

// The page's words as it paints them, top to bottom, each with its size,
// weight and colour; the top bar's back arrow is the last thing painted.
TEST_F(SettingsPageTest, ThePagePaintsItsHeadingsAndTheSwitchLabelInTheirLooks) {
    SettingsPage& page = open();
    test::finishAnimations(page);
    std::vector<std::string> words;
    for (const test::PaintedText& painted : test::paintedTexts(page)) {
        // Each painted text is recorded as its string, pixel size, weight, and ARGB colour as
        // eight zero-padded hex digits.
        words.push_back(QStringLiteral("%1 | %2 px, weight %3, #%4")
                            .arg(painted.text)
                            .arg(painted.font.pixelSize())
                            .arg(painted.font.weight())
                            .arg(painted.colour.rgba(), 8, 16, QChar(u'0'))
                            .toStdString());
    }
    // The version line is built from the page's own version and build number, with an empty string
    // for any missing part, so the expectation does not depend on the build.
    const std::string version =
        "Version " + page.version().value_or("") + " ( " + page.buildNumber().value_or("") + " )";
    const std::vector<std::string> expected{
        "Settings | 22 px, weight 500, #ffffffff",
        "Remember all device passwords | 16 px, weight 500, #ffffffff",
        "Cloud Account | 22 px, weight 500, #ffffffff",
        "Sign In | 16 px, weight 600, #ffffffff",
        version + " | 14 px, weight 400, #ffffffff",
        "\uE5C4 | 24 px, weight 400, #ff7a6188",
    };
    EXPECT_EQ(words, expected);
}

TEST_F(SettingsPageTest, SignedOutTheBoxOffersSignInAndATapStartsTheSignIn) {
    SettingsPage& page = open();
    EXPECT_FALSE(page.cloudSignedIn());
    DialogButton& signIn = page.signInButton();
    EXPECT_TRUE(signIn.isVisible());
    EXPECT_EQ(signIn.text(), QStringLiteral("Sign In"));
    EXPECT_EQ(signIn.size(), QSize(130, 50));
    EXPECT_FALSE(page.signOutButton().isVisible());
    EXPECT_FALSE(page.deleteAccountButton().isVisible());
    EXPECT_FALSE(page.userName().isVisible());

    // Clearing the log first means calls made while opening the page are not counted.
    fakes.clearCalls();
    tapOn(signIn);
    EXPECT_EQ(fakes.calls(), (CallLog{"signIn"}));
    // Signing in adds no route: the page stays on top.
    EXPECT_EQ(navigator().topContent(), &page) << "the window opens elsewhere";
}

TEST_F(SettingsPageTest, SignedInTheBoxShowsTheUserOrTheFallbacks) {
    struct Row {
        const char* what;
        std::optional<CloudUser> user;
        const char* name;
        const char* email;
    };
    // The markup row checks that tags are kept as plain text. A missing user and a user with no
    // details both produce the same fallback strings.
    const std::vector<Row> rows{
        {"both", user("Ada Lovelace", "ada@example.com"), "Ada Lovelace", "ada@example.com"},
        {"markup", user("<b>x</b>", "<i>y</i>@example.com"), "<b>x</b>", "<i>y</i>@example.com"},
        {"no user", std::nullopt, "Error getting user name", "Error getting user email"},
        {"no details", user(std::nullopt, std::nullopt), "Error getting user name",
         "Error getting user email"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The user and flag are set before opening, and no notifier change follows, so the page
        // shows what it reads when it is built.
        cloud().setUser(row.user);
        cloud().setLoggedIn(true);
        SettingsPage& page = open();
        EXPECT_TRUE(page.cloudSignedIn());
        EXPECT_FALSE(page.signInButton().isVisible());
        EXPECT_EQ(shown(page.userName()), std::vector<std::string>{row.name});
        EXPECT_EQ(shown(page.userEmail()), std::vector<std::string>{row.email});
        EXPECT_EQ(page.signOutButton().text(), QStringLiteral("Sign Out"));
        EXPECT_EQ(page.signOutButton().size(), QSize(130, 50));
        EXPECT_TRUE(page.signOutButton().isVisible());
        EXPECT_EQ(page.deleteAccountButton().text(), QStringLiteral("Delete account"));
        EXPECT_TRUE(page.deleteAccountButton().isVisible());
        EXPECT_TRUE(page.deleteAccountButton().font().underline());
        // Each row closes its page, so the next row opens a fresh page over the opener rather than
        // over an earlier settings page.
        close(page);
    }
}

// The tags are drawn as characters: the name's ink is as wide as the whole
// text, not as the one letter that markup would leave.
TEST_F(SettingsPageTest, MarkupInTheUsersNameIsDrawnLiterally) {
    cloud().setUser(user("<b>x</b>", "a@example.com"));
    cloud().setLoggedIn(true);
    SettingsPage& page = open();
    ElidedText& name = page.userName();
    const QImage grab = name.grab().toImage();
    const auto [first, last] = inkColumns(grab);
    ASSERT_GE(first, 0);
    const qreal literal = QFontMetricsF(name.font()).horizontalAdvance(QStringLiteral("<b>x</b>"));
    const qreal letter = QFontMetricsF(name.font()).horizontalAdvance(QStringLiteral("x"));
    // The ink width is converted to logical pixels. For example, columns 10 through 89 at a device
    // pixel ratio of 2 span 80 device pixels, which is 40 logical pixels.
    const qreal ink = (last - first + 1) / grab.devicePixelRatio();
    // The ink must be within 6 of the literal text's advance and wider than three letters.
    // Rendered markup, a single x, could not pass either check.
    EXPECT_GT(ink, literal - 6);
    EXPECT_GT(ink, 3 * letter);
}

TEST_F(SettingsPageTest, ALongEmailIsCutWithAnEllipsisOnOneLine) {
    // Eighty letters plus the domain are far wider than the box, so the email has to be cut.
    cloud().setUser(user("Ada", std::string(80, 'a') + "@example.com"));
    cloud().setLoggedIn(true);
    SettingsPage& page = open();
    const QStringList lines = page.userEmail().shownLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(page.userEmail().isElided());
    // The shown line ends in U+2026, the horizontal ellipsis.
    EXPECT_TRUE(lines.front().endsWith(QChar(0x2026)));
    EXPECT_LE(page.userEmail().width(), SettingsPage::maxBoxWidth);
}

TEST_F(SettingsPageTest, SignOutAsksTheAccountAndThePageTurnsBackWhenTheFlagDrops) {
    cloud().setUser(user("Ada", "ada@example.com"));
    signedIn(true);
    SettingsPage& page = open();
    ASSERT_TRUE(page.signOutButton().isVisible());

    fakes.clearCalls();
    tapOn(page.signOutButton());
    // Exactly one call is made, with revoke and cache clearing requested.
    EXPECT_EQ(fakes.calls(), (CallLog{"signOut(revoke, clearcache)"}));
    // Tapping the button does not change the page; only a change of the signed-in flag does.
    EXPECT_TRUE(page.signOutButton().isVisible()) << "until the flag drops";

    signedIn(false);
    EXPECT_FALSE(page.cloudSignedIn());
    EXPECT_TRUE(page.signInButton().isVisible());
    EXPECT_FALSE(page.signOutButton().isVisible());
    EXPECT_FALSE(page.userName().isVisible());
}

TEST_F(SettingsPageTest, DeleteAccountAsksTheAccountAndChangesNothingOnThePage) {
    cloud().setUser(user("Ada", "ada@example.com"));
    signedIn(true);
    SettingsPage& page = open();
    fakes.clearCalls();
    tapOn(page.deleteAccountButton());
    // Deleting the account only asks the account. The page stays on top and still shows the
    // signed-in state.
    EXPECT_EQ(fakes.calls(), (CallLog{"deleteAccount"}));
    EXPECT_EQ(navigator().topContent(), &page);
    EXPECT_TRUE(page.signOutButton().isVisible());
    EXPECT_TRUE(page.cloudSignedIn());
}

// Each change of the notifier makes the page read the account's own flag.
TEST_F(SettingsPageTest, ThePageShowsTheAccountsFlagWheneverTheNotifierChanges) {
    SettingsPage& page = open();
    cloud().setLoggedIn(false);
    // The notifier says true while the account says false, and the page follows the account.
    fakes.notifiers().cloudSignedIn.setValue(true);
    test::settle();
    EXPECT_FALSE(page.cloudSignedIn());
    EXPECT_TRUE(page.signInButton().isVisible());

    cloud().setLoggedIn(true);
    fakes.notifiers().cloudSignedIn.setValue(false);
    test::settle();
    EXPECT_TRUE(page.cloudSignedIn());
    EXPECT_TRUE(page.signOutButton().isVisible());
}

TEST_F(SettingsPageTest, TheBoxIsAtMost380WideAndCentredInBothLayouts) {
    cloud().setUser(user("Ada Lovelace", "ada@example.com"));
    for (const int height : {600, 800}) {
        for (const bool in : {false, true}) {
            // Chooses the layout for this height and returns its name. That name labels the trace
            // and the saved image.
            const QString mode = useLayout(height);
            SCOPED_TRACE(mode.toStdString() + (in ? " signed in" : " signed out"));
            signedIn(in);
            SettingsPage& page = open();
            test::finishAnimations(page);
            QWidget& box = page.accountBox();
            const QRect onPage(box.mapTo(&page, QPoint()), box.size());
            EXPECT_EQ(onPage.width(), 380);
            // QRect::center rounds down: for a width of 380 it gives left + 189. Adding 0.5 gives
            // left + 189.5, the true midpoint.
            EXPECT_NEAR(onPage.center().x() + 0.5, page.width() / 2.0, 1);
            const QWidget& button = in ? static_cast<QWidget&>(page.signOutButton())
                                       : static_cast<QWidget&>(page.signInButton());
            EXPECT_NEAR(button.mapTo(&box, button.rect().center()).x(), box.width() / 2, 1);

            // The grab is also written to a file named after the layout and the sign-in state.
            const QImage grab = test::grabToFile(
                page, QStringLiteral("settings-page-") + mode +
                          (in ? QStringLiteral("-signed-in") : QStringLiteral("-signed-out")));
            // The border, halfway down the box's left side, and the
            // button's fill beside its label.
            expectColourNear(test::pixelAt(grab, QPoint(onPage.left(), onPage.center().y())),
                             theme::accent, 12, "border");
            // A point 6 pixels inside the button's left edge at half its height, which lies in the
            // fill beside the label.
            const QPoint fill = button.mapTo(&page, QPoint(6, button.height() / 2));
            expectColourNear(test::pixelAt(grab, fill), theme::accent, 2, "button");
            // The version line sits at the bottom left.
            const ElidedText& version = page.versionText();
            const QRect line(version.mapTo(&page, QPoint()), version.size());
            EXPECT_EQ(line.left(), 20);
            // QRect::bottom is top + height − 1, so a tolerance of 2 covers that off-by-one.
            EXPECT_NEAR(line.bottom(), page.height() - 20, 2);
            close(page);
        }
    }
}

// Pages that stand alone, over services of the test's own making.
class StandaloneSettingsPageTest : public ::testing::Test {
protected:
    // Shown at the size of the main window, started and built.
    static std::unique_ptr<SettingsPage> showPage(int width = 1024) {
        // Built with the default constructor and 600 pixels high. No opener or navigator is
        // involved.
        auto page = std::make_unique<SettingsPage>();
        page->resize(width, 600);
        test::showAndWait(*page);
        return page;
    }

    // The fakes, with a version of the test's choosing and no settings.
    static AppServices::Makers makersReading(CallLog& calls, AppVersionInfo::Texts version) {
        AppServices::Makers makers;
        makers.makeCloudAgent = [&calls] { return std::make_unique<FakeCloudAccount>(calls); };
        makers.makeFavourites = [&calls] { return std::make_unique<FakeFavourites>(calls); };
        makers.readVersion = [version] { return version; };
        return makers;
    }
};

TEST_F(StandaloneSettingsPageTest, WithoutLoadedSettingsTheSwitchOnlyMovesAndNothingIsStored) {
    test::FakeServices fakes;
    // FakeServices starts with no loaded settings.
    ASSERT_EQ(fakes.services().settings(), nullptr);
    const auto page = showPage();
    // With no settings, the switch starts off, unlike the in-app page, where an unset preference
    // reads as on.
    EXPECT_FALSE(page->rememberSwitch().isChecked());
    test::tap(page->rememberSwitch(), page->rememberSwitch().rect().center());
    EXPECT_TRUE(page->rememberSwitch().isChecked());
    EXPECT_TRUE(page->rememberPasswords());
    EXPECT_EQ(fakes.services().settings(), nullptr);

    fakes.services().loadSettings();
    ASSERT_NE(fakes.services().settings(), nullptr);
    // Loading settings afterwards finds nothing stored, which shows the earlier tap wrote nothing.
    EXPECT_EQ(fakes.services().settings()->readBoolPreference("rememberPasswords"), std::nullopt);
}

TEST_F(StandaloneSettingsPageTest, OnANarrowPageTheBoxTakesTheWidthThereIs) {
    test::FakeServices fakes;
    const auto page = showPage(300);
    // A 20-pixel margin on each side leaves 300 − 40 = 260 for the box.
    EXPECT_EQ(page->accountBox().width(), 300 - 2 * 20);
}

TEST_F(StandaloneSettingsPageTest, ADisposedPageHearsNothingMore) {
    test::FakeServices fakes;
    const auto page = showPage();
    ASSERT_FALSE(page->cloudSignedIn());
    // After dispose, the page has left the notifier: later changes do not reach it and the
    // listener count is zero.
    page->dispose();
    fakes.cloud().setLoggedIn(true);
    fakes.notifiers().cloudSignedIn.setValue(true);
    test::settle();
    EXPECT_FALSE(page->cloudSignedIn());
    EXPECT_EQ(fakes.notifiers().cloudSignedIn.listenerCount(), 0u);
}

TEST_F(StandaloneSettingsPageTest, TheVersionLineKeepsItsEmptyFields) {
    struct Row {
        std::optional<std::string> version;
        std::optional<std::string> buildNumber;
        const char* line;
    };
    // Missing fields leave empty gaps, but the spaces and parentheses stay, giving two spaces
    // where a value would be.
    const std::vector<Row> rows{
        {"2.4.1", "317", "Version 2.4.1 ( 317 )"},
        {std::nullopt, std::nullopt, "Version  (  )"},
        {"2.4.1", std::nullopt, "Version 2.4.1 (  )"},
        {std::nullopt, "317", "Version  ( 317 )"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CallLog calls;
        // Each row builds its own services. Settling lets them read the version before the page is
        // made.
        AppServices services(makersReading(calls, {row.version, row.buildNumber}));
        test::settle();
        ASSERT_TRUE(services.versionInfo().read());
        const auto page = showPage();
        EXPECT_EQ(shown(page->versionText()), std::vector<std::string>{row.line});
        EXPECT_EQ(page->versionText().textColour(), theme::color(theme::white));
    }
}

// The page takes the version as it is when made: before the services have
// read it, that is nothing, and it stays so.
TEST_F(StandaloneSettingsPageTest, AVersionReadAfterThePageWasMadeIsNotShown) {
    CallLog calls;
    AppServices services(makersReading(calls, {"2.4.1", "317"}));
    // The page is built before settling, so before the services have read the version. It
    // therefore keeps an empty version even after the read succeeds.
    SettingsPage page;
    test::settle();
    ASSERT_TRUE(services.versionInfo().read());
    page.resize(1024, 600);
    test::showAndWait(page);
    EXPECT_EQ(shown(page.versionText()), std::vector<std::string>{"Version  (  )"});
}

}  // namespace
}  // namespace qr
