// The sign-in window's opening, as its users meet it: the program's own
// services and screens, in a lab network against the lab's identity service,
// on the display of the environment (tests/cloud/webview/with-display.sh runs
// it on an Xvfb and a keyring of its own). Each round starts the program,
// taps "Sign In" on the Settings page and times
// - the sign-in page asked of the identity service (the web view started,
//   its window open, the page's load under way),
// - the page shown: its script has run (the lab's page goes on by itself
//   50 ms after that; those 50 ms are taken off),
// - the sign-in complete,
// then signs out (clearing the web view's data) and ends the program, so that
// every round opens the window for the first time in its run (each run starts
// its own web view helper). A second sign-in in the last run shows what a
// later opening costs.
//
//   signin_bench [--rounds N]

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchOptions.hpp"
#include "app/RealServices.hpp"
#include "app/Screens.hpp"
#include "core/AppServices.hpp"
#include "device/log/Log.hpp"
#include "device/protocol/BuildSettings.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Lab.hpp"
#include "support/LabWorld.hpp"
#include "support/Wait.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Fonts.hpp"

namespace {

using namespace qr;
using namespace qr::test;

constexpr int waitMillis = 60000;
// The lab's sign-in page goes on this long after its script ran.
constexpr double pageDelayMillis = 50.0;

struct Times {
    double asked = 0;
    double shown = 0;
    double signedIn = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

class Program {
public:
    Program() {
        services_ = std::make_unique<AppServices>(
            realServiceMakers(QStringLiteral(QR_WEB_VIEW_HELPER_PATH)));
        window_ = startApplicationWindow(*services_);
        settle();
        if (!QTest::qWaitForWindowExposed(window_.get())) {
            std::fprintf(stderr, "the main window was never shown\n");
        }
        settle();
    }

    ~Program() {
        window_.reset();
        settle();
        services_.reset();
        settle();
    }

    Navigator& navigator() const { return window_->remoteApp().navigator(); }
    AppServices& services() const { return *services_; }

    SettingsPage* openSettings() {
        auto* shell = qobject_cast<MainNavigation*>(navigator().routeContent(0));
        QWidget* page = shell != nullptr ? shell->shownPage() : nullptr;
        auto* bar = page != nullptr ? page->findChild<PageTopBar*>() : nullptr;
        if (bar == nullptr) {
            return nullptr;
        }
        tap(bar->settingsButton(), bar->settingsButton().rect().center());
        waitUntil([&] { return qobject_cast<SettingsPage*>(navigator().topContent()); },
                  waitMillis);
        return qobject_cast<SettingsPage*>(navigator().topContent());
    }

    // Taps "Sign In" and times what follows; false when it never completed.
    bool signIn(LabWorld& world, Times& times) {
        SettingsPage* settings = openSettings();
        if (settings == nullptr || settings->cloudSignedIn()) {
            std::fprintf(stderr, "no Settings page to sign in on\n");
            return false;
        }
        const std::size_t asked = world.cloudServer().requests("authorize").size();
        const std::size_t approved = world.cloudServer().requests("approve").size();
        DialogButton& button = settings->signInButton();
        // The window may open within the tap.
        QElapsedTimer timer;
        timer.start();
        tap(button, button.rect().center());
        if (!waitUntil([&] { return world.cloudServer().requests("authorize").size() > asked; },
                       waitMillis)) {
            std::fprintf(stderr, "the sign-in page was never asked for\n");
            return false;
        }
        times.asked = millisOf(timer);
        if (!waitUntil([&] { return world.cloudServer().requests("approve").size() > approved; },
                       waitMillis)) {
            std::fprintf(stderr, "the sign-in page never went on\n");
            return false;
        }
        times.shown = millisOf(timer) - pageDelayMillis;
        if (!waitUntil([&] { return services_->notifiers().cloudSignedIn.value(); }, waitMillis)) {
            std::fprintf(stderr, "the sign-in never completed\n");
            return false;
        }
        times.signedIn = millisOf(timer);
        waitUntil([&] { return navigator().depth() == 1; }, waitMillis);
        settle();
        return true;
    }

    void signOut() {
        bool done = false;
        services_->cloudAgent().signOut(
            CloudAccount::SignOutOptions{.revoke = false, .clearWebViewCache = true},
            [&] { done = true; });
        waitUntil([&] { return done; }, waitMillis);
        settle();
    }

private:
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<MainWindow> window_;
};

void print(const char* what, const std::vector<Times>& rounds) {
    std::vector<double> asked;
    std::vector<double> shown;
    std::vector<double> signedIn;
    for (const Times& t : rounds) {
        asked.push_back(t.asked);
        shown.push_back(t.shown);
        signedIn.push_back(t.signedIn);
    }
    std::printf(
        "  %s, median of %zu: page asked for %.0f ms, page shown %.0f ms, signed in %.0f "
        "ms (worst shown %.0f ms)\n",
        what, rounds.size(), median(asked), median(shown), median(signedIn),
        *std::max_element(shown.begin(), shown.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(1, bench::intOption(argc, argv, "--rounds", 5));
    if (geteuid() != 0) {
        std::printf("not root: no lab network, so no sign-in figures\n");
        return 0;
    }
    enterLabNamespace();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote"));
    theme::applyAppFont();
    setLogSink([](std::string_view) {});

    LabWorld world;
    world.trustInThisProcess();
    // A page in the window, as a user meets it, before the redirect.
    world.cloudServer().command(QJsonObject{{QLatin1String("cmd"), QLatin1String("authorize-page")},
                                            {QLatin1String("on"), true}});
    // The sign-in window's browser engine trusts the lab's certificate by its
    // key; it reads the flags when it starts.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --ignore-certificate-errors-spki-list=" +
                QByteArray::fromStdString(world.certificate().publicKeyPin()));
    QTemporaryDir folder;
    const std::filesystem::path settingsFile =
        std::filesystem::path(folder.path().toStdString()) / "build-settings.ini";
    world.writeBuildSettings(settingsFile);
    BuildSettings::loadFile(settingsFile);
    LoginKey::loadConfigured();

    std::vector<Times> warmUp;
    std::vector<Times> first;
    std::vector<Times> later;
    for (int round = 0; round <= rounds; ++round) {
        Program program;
        Times times;
        if (!program.signIn(world, times)) {
            return 1;
        }
        program.signOut();
        // The first round warms the file cache.
        if (round > 0) {
            first.push_back(times);
        } else {
            warmUp.push_back(times);
        }
        if (round == rounds) {
            if (!program.signIn(world, times)) {
                return 1;
            }
            later.push_back(times);
            program.signOut();
        }
    }
    std::printf(
        "The sign-in window, from the Settings page's \"Sign In\", against the lab's "
        "identity service:\n");
    print("the first round (file cache cold)", warmUp);
    if (!first.empty()) {
        print("first opening of a run", first);
    }
    print("a later opening", later);
    return 0;
}
