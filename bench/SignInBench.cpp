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
// later opening costs while the helper still runs.
//
// A last run measures memory (resident and proportional, from smaps_rollup)
// of the program and of the helper's processes: before its first sign-in,
// with the sign-in page shown (its next step held by the lab), and
// --after-seconds (45) after the window closed, by when the unused helper
// should be gone; then a sign-in that starts the helper anew is timed.
//
//   signin_bench [--rounds N] [--after-seconds S]

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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
#include "ui/webview/WebViewHelper.hpp"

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

struct Memory {
    double residentMb = 0;
    double proportionalMb = 0;
    int processes = 0;
};

// Rss and Pss of one process, from its smaps_rollup; none when it is gone.
bool addMemoryOf(pid_t pid, Memory& memory) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!rollup) {
        return false;
    }
    bool read = false;
    for (std::string line; std::getline(rollup, line);) {
        std::istringstream fields(line);
        std::string key;
        double kb = 0;
        fields >> key >> kb;
        if (key == "Rss:") {
            memory.residentMb += kb / 1024.0;
            read = true;
        } else if (key == "Pss:") {
            memory.proportionalMb += kb / 1024.0;
        }
    }
    if (read) {
        ++memory.processes;
    }
    return read;
}

// The parent and the state of a process; false when it is gone.
bool statOf(pid_t pid, pid_t& parent, char& state) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(close + 1));
    long ppid = 0;
    fields >> state >> ppid;
    parent = static_cast<pid_t>(ppid);
    return true;
}

std::string executableOf(pid_t pid) {
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : exe.filename().string();
}

// The web view helpers this process started and every process below them,
// zombies left out.
std::set<pid_t> helperProcesses() {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        pid_t parent = 0;
        char state = 0;
        if (statOf(pid, parent, state) && state != 'Z') {
            parents[pid] = parent;
        }
    }
    std::set<pid_t> found;
    for (const auto& [pid, parent] : parents) {
        if (parent == getpid() && executableOf(pid) == webViewHelperName) {
            found.insert(pid);
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if (found.contains(parent) && found.insert(pid).second) {
                grew = true;
            }
        }
    }
    return found;
}

Memory programMemory() {
    Memory memory;
    addMemoryOf(getpid(), memory);
    return memory;
}

Memory helperMemory() {
    Memory memory;
    for (const pid_t pid : helperProcesses()) {
        addMemoryOf(pid, memory);
    }
    return memory;
}

void printMemory(const char* when, const Memory& program, const Memory& helper) {
    std::printf(
        "  %s: the program %.1f MB resident (%.1f MB proportional); the helper's processes: %d, "
        "%.1f MB resident (%.1f MB proportional)\n",
        when, program.residentMb, program.proportionalMb, helper.processes, helper.residentMb,
        helper.proportionalMb);
}

// Lets the helpers of a program that went end before the next one starts.
void waitForHelpersToEnd() {
    waitUntil([] { return helperProcesses().empty(); }, waitMillis);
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
    // With `whileShown`, the page's next step is held until it has run.
    bool signIn(LabWorld& world, Times& times, const std::function<void()>& whileShown = {}) {
        SettingsPage* settings = openSettings();
        if (settings == nullptr || settings->cloudSignedIn()) {
            std::fprintf(stderr, "no Settings page to sign in on\n");
            return false;
        }
        const std::size_t asked = world.cloudServer().requests("authorize").size();
        const std::size_t approved = world.cloudServer().requests("approve").size();
        if (whileShown) {
            world.cloudServer().hold("approve");
        }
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
        if (whileShown) {
            if (!world.cloudServer().waitForHeld(waitMillis)) {
                std::fprintf(stderr, "the sign-in page never went on\n");
                return false;
            }
            times.shown = millisOf(timer) - pageDelayMillis;
            whileShown();
            world.cloudServer().release("approve");
        }
        if (!waitUntil([&] { return world.cloudServer().requests("approve").size() > approved; },
                       waitMillis)) {
            std::fprintf(stderr, "the sign-in page never went on\n");
            return false;
        }
        if (!whileShown) {
            times.shown = millisOf(timer) - pageDelayMillis;
        }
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
    const int afterSeconds = std::max(0, bench::intOption(argc, argv, "--after-seconds", 45));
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
        waitForHelpersToEnd();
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
    // Memory, in a run of its own.
    waitForHelpersToEnd();
    Memory programBefore;
    Memory helperBefore;
    Memory programShown;
    Memory helperShown;
    Memory programAfter;
    Memory helperAfter;
    std::vector<Times> anew;
    {
        Program program;
        spinFor(2000);
        programBefore = programMemory();
        helperBefore = helperMemory();
        Times times;
        if (!program.signIn(world, times, [&] {
                spinFor(1000);
                programShown = programMemory();
                helperShown = helperMemory();
            })) {
            return 1;
        }
        // The window has closed.
        spinFor(afterSeconds * 1000);
        programAfter = programMemory();
        helperAfter = helperMemory();
        program.signOut();
        if (!program.signIn(world, times)) {
            return 1;
        }
        anew.push_back(times);
        program.signOut();
    }

    std::printf(
        "The sign-in window, from the Settings page's \"Sign In\", against the lab's "
        "identity service:\n");
    print("the first round (file cache cold)", warmUp);
    if (!first.empty()) {
        print("first opening of a run", first);
    }
    print("a later opening, the helper still running", later);
    print("a later opening, the helper started anew", anew);
    std::printf("Memory:\n");
    printMemory("before the first sign-in", programBefore, helperBefore);
    printMemory("the sign-in page shown", programShown, helperShown);
    const std::string after = std::to_string(afterSeconds) + " s after the window closed";
    printMemory(after.c_str(), programAfter, helperAfter);
    std::printf("  the program's change from before the sign-in: %+.1f MB resident\n",
                programAfter.residentMb - programBefore.residentMb);
    return 0;
}
