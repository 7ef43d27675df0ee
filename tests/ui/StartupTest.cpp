/*
 * Tests how the program comes up on fake services: settings load before the root view exists, the
 * engine's agent is made on first request and started once, services end in a fixed order, version
 * info arrives after the constructor, the window keeps its size centred on the screen, the first
 * route is the shell on its gradient, and closing the window quits. Each test makes its own
 * FakeServices and most start a MainWindow from it. test::settle turns the event loop so that
 * queued work is done before the checks run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "app/Screens.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/shell/Startup.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

TEST(Startup, SettingsAreLoadedBeforeTheRootViewIsBuiltAndNoAgentIsMade) {
    test::FakeServices fakes;
    // Before start-up the services hold no settings; loading them is part of what startMainWindow
    // does.
    EXPECT_EQ(fakes.services().settings(), nullptr);
    // The shell as a view alone: what start-up itself does, without the
    // shell's own start.
    const auto window =
        startMainWindow(fakes.services(), test::placeholderShellPages(), ShellBehaviour::viewOnly);

    // The fake counts loads and records whether a root view existed when the load ran, so these
    // two checks together pin the load to before the view is built.
    EXPECT_EQ(fakes.settingsLoads, 1);
    EXPECT_FALSE(fakes.rootViewExistedAtLoad);
    EXPECT_NE(fakes.services().settings(), nullptr);
    // The app-wide navigator must be this window's own, not one made elsewhere.
    EXPECT_EQ(test::appNavigator(), &window->remoteApp().navigator());
    // Nothing of the engine at start-up: the shell's start makes the agent.
    test::settle();
    // viewOnly skips the shell's start, so even after the event loop has run no agent exists and
    // the fakes log no calls at all.
    EXPECT_FALSE(fakes.agentMade());
    EXPECT_TRUE(fakes.calls().empty());
}

TEST(Startup, TheAgentReadTwiceIsOneAgent) {
    test::FakeServices fakes;
    // agent() makes the agent on its first call and hands back the same object after that, so both
    // references share one address.
    ControllerAgent& first = fakes.services().agent();
    ControllerAgent& second = fakes.services().agent();
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(fakes.agentMade());
}

// The real agent spawns its worker at its start, not when it is made.
TEST(Startup, TheRealAgentSpawnsItsWorkerOnlyWhenStarted) {
    // The scripted kind of fake gives an agent with a worker the test can count; making it and
    // settling spawns nothing.
    test::FakeServices fakes(test::FakeServices::Agent::scripted);
    ControllerAgent& agent = fakes.services().agent();
    test::settle();
    EXPECT_EQ(fakes.worker().spawns(), 0);
    // A second start is a no-op: the worker count stays at one.
    agent.start();
    agent.start();
    test::settle();
    EXPECT_EQ(fakes.worker().spawns(), 1);
}

TEST(Startup, ServicesEndAgentFirstThenFavouritesThenCloud) {
    test::FakeServices fakes;
    // Both the agent and the settings are brought up so their services exist to be ended; the log
    // is cleared so only the teardown calls are compared.
    fakes.services().agent();
    fakes.services().loadSettings();
    fakes.clearCalls();
    fakes.destroyServices();
    EXPECT_EQ(fakes.calls(), (test::CallLog{"~agent", "~favourites", "~cloud"}));
    EXPECT_FALSE(hasAppServices());
}

TEST(Startup, VersionInfoArrivesAfterTheConstructorAndStaysNoneWithoutOne) {
    // AppVersionInfo reads its texts after the constructor returns, so read() is false and no
    // version is known until the event loop turns.
    AppVersionInfo embedded;
    EXPECT_FALSE(embedded.read());
    EXPECT_EQ(embedded.version(), std::nullopt);
    test::settle();
    EXPECT_TRUE(embedded.read());
    EXPECT_EQ(embedded.version(), std::optional<std::string>("0.1.0"));

    // A reader that returns empty Texts leaves both version and build number unset, even after the
    // read has run.
    AppVersionInfo none([] { return AppVersionInfo::Texts{}; });
    test::settle();
    EXPECT_TRUE(none.read());
    EXPECT_EQ(none.version(), std::nullopt);
    EXPECT_EQ(none.buildNumber(), std::nullopt);
    // An absent build number becomes "x" here, so this check passes when there is none or a
    // non-empty one, and fails only on an empty string.
    EXPECT_EQ(AppVersionInfo::embedded().buildNumber.value_or("x").empty(), false)
        << "an empty build number counts as none";
}

TEST(Startup, WindowComesUpAtItsSizeCentredAndNoSmaller) {
    test::FakeServices fakes;
    const auto window = startMainWindow(fakes.services(), test::placeholderShellPages());
    // Left as a user may leave it: maximized.
    window->setWindowState(Qt::WindowMaximized);
    test::settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    test::settle();

    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->size(), QSize(1024, 600));
    EXPECT_EQ(window->minimumSize(), QSize(1024, 600));
    const QRect screen = window->screen()->availableGeometry();
    // Offsets are compared with 0 so that a failure prints how far off centre the window sits.
    EXPECT_EQ(window->geometry().center().x() - screen.center().x(), 0);
    EXPECT_EQ(window->geometry().center().y() - screen.center().y(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillon Remote"));
    EXPECT_EQ(AppLayout::instance().layoutType(), LayoutType::landscapeHorizontal);

    // Asking for less than the minimum size of 1024 x 600 leaves the window at that size.
    window->resize(800, 400);
    test::settle();
    EXPECT_EQ(window->size(), QSize(1024, 600));
}

TEST(Startup, FirstRouteIsTheShellOnThePageBackground) {
    test::FakeServices fakes;
    const auto window = test::startShownMainWindow(fakes.services());
    Navigator& navigator = window->remoteApp().navigator();
    // One route only: the shell, and the fake cloud account has been handed this same navigator.
    ASSERT_EQ(navigator.depth(), 1);
    EXPECT_NE(qobject_cast<MainNavigation*>(navigator.routeContent(0)), nullptr);
    EXPECT_EQ(fakes.cloud().navigator(), &navigator);

    // The gradient runs from 0xFF1A161C at the top to 0xFF3A2E3C at the
    // bottom; halfway it is about 0xFF2A222C.
    const QImage grab = test::grabToFile(*window, QStringLiteral("startup-window"));
    // Within 2 per colour channel and fully opaque; the gradient's rounding makes exact matches
    // fragile.
    const auto near = [](QColor actual, QRgb expected) {
        return std::abs(actual.red() - qRed(expected)) <= 2 &&
               std::abs(actual.green() - qGreen(expected)) <= 2 &&
               std::abs(actual.blue() - qBlue(expected)) <= 2 && actual.alpha() == 255;
    };
    // Top row at y 0, bottom row at y 599 of the 600-high window, and the middle row at y 300 near
    // the left edge.
    EXPECT_TRUE(near(test::pixelAt(grab, {512, 0}), 0xFF1A161C));
    EXPECT_TRUE(near(test::pixelAt(grab, {512, 599}), 0xFF3A2E3C));
    EXPECT_TRUE(near(test::pixelAt(grab, {10, 300}), 0xFF2A222C));
}

TEST(Startup, ClosingTheWindowQuitsAlsoWhileAnotherWindowIsOpen) {
    test::FakeServices fakes;
    auto window = startMainWindow(fakes.services(), test::placeholderShellPages());
    // A second top-level widget stays open, so quitting cannot depend on the last window closing.
    QWidget signIn;
    signIn.show();
    test::settle();
    bool quit = false;
    // The close is queued so that it runs inside exec below rather than before the loop starts.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    QObject context;
    // The context object ties the connection to this test's scope, so the lambda holding a
    // reference to quit does not outlive it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &context, [&] { quit = true; });
    QTimer guard;
    // If the close does not quit, the guard ends the loop with 2 after 30 s, failing the exec
    // check instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quit);
    // The root view goes first and leaves the account without a navigator.
    window.reset();
    EXPECT_EQ(fakes.cloud().navigator(), nullptr);
    EXPECT_EQ(test::appNavigator(), nullptr);
}

}  // namespace
}  // namespace qr

namespace qr {
namespace {

// As the program starts: without a stored device the shell settles on the
// Connect tab, which is the real Connect page.
TEST(Startup, TheProgramsScreensAreInTheirPlaces) {
    test::FakeServices fakes;
    // startApplicationWindow builds the program's real screens, unlike the placeholder pages used
    // above.
    const auto window = startApplicationWindow(fakes.services());
    test::settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    test::settle();
    auto* shell = qobject_cast<MainNavigation*>(window->remoteApp().navigator().routeContent(0));
    ASSERT_NE(shell, nullptr);
    // Index 3 is the Connect tab; the shown page must hold a ConnectPage that ConnectPage::in can
    // find.
    EXPECT_EQ(shell->tabIndex(), 3);
    ASSERT_NE(shell->shownPage(), nullptr);
    EXPECT_NE(ConnectPage::in(*shell->shownPage()), nullptr);
    test::grabToFile(*window, QStringLiteral("startup-connect-page"));
}

}  // namespace
}  // namespace qr
