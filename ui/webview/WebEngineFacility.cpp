#include "ui/webview/WebEngineFacility.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "ui/webview/GuardedWebPage.hpp"
#include "ui/webview/WebEngineWindow.hpp"
#include "ui/webview/WebViewFolder.hpp"
#include "ui/webview/WebViewProfile.hpp"

namespace qr {
namespace {

// Runs each callback on a later turn of `context`'s event loop.
void runLater(QObject* context, std::vector<std::function<void()>> callbacks) {
    QTimer::singleShot(0, context, [callbacks = std::move(callbacks)] {
        for (const std::function<void()>& done : callbacks) {
            if (done) {
                done();
            }
        }
    });
}

}  // namespace

WebEngineFacility::WebEngineFacility() = default;

WebEngineFacility::~WebEngineFacility() {
    close();
}

std::vector<WebViewProfile::CookieFile> WebEngineFacility::close() {
    std::vector<WebViewProfile::CookieFile> files;
    for (auto& [path, entry] : folders_) {
        // Pages go before their profile.
        for (const QPointer<WebViewWidget>& window : entry.windows) {
            delete window.data();
        }
        files.push_back(entry.profile->cookieFile());
        entry.profile.reset();
        // Whoever waits for a clearing hears of its end all the same.
        runLater(QCoreApplication::instance(), std::move(entry.clearingDone));
    }
    folders_.clear();
    return files;
}

WebEngineFacility::Folder& WebEngineFacility::folder(const QString& path) {
    Folder& entry = folders_[path];
    if (!entry.profile) {
        entry.profile = std::make_unique<WebViewProfile>(path);
    }
    std::erase_if(entry.windows, [](const QPointer<WebViewWidget>& window) { return !window; });
    return entry;
}

std::unique_ptr<WebViewWindow> WebEngineFacility::open(const WebViewOptions& options) {
    Folder& entry = folder(QString::fromStdString(options.dataFolder));
    auto* widget = new WebViewWidget(options, entry.profile->profile());
    entry.windows.emplace_back(widget);
    current_ = widget;
    return std::make_unique<WebEngineWindow>(widget);
}

void WebEngineFacility::clearBrowsingData(const std::string& dataFolder,
                                          std::function<void()> done) {
    const QString path = QString::fromStdString(dataFolder);
    if (folders_.contains(path)) {
        Folder& entry = folder(path);
        if (!entry.windows.empty()) {
            const bool underWay = !entry.clearingDone.empty();
            entry.clearingDone.push_back(std::move(done));
            std::function<void()> then;
            if (!underWay) {
                then = [this, path] { afterCookiesWent(path); };
            }
            entry.profile->forgetCookies(std::move(then));
            return;
        }
    }
    removeFolder(path, std::move(done));
}

void WebEngineFacility::afterCookiesWent(const QString& path) {
    Folder& entry = folder(path);
    const bool shown =
        std::any_of(entry.windows.begin(), entry.windows.end(),
                    [](const QPointer<WebViewWidget>& window) { return window->isVisible(); });
    if (!shown) {
        // Every window went meanwhile, or is about to: the folder goes, and
        // with the profile its cache. The pages of closed windows go first,
        // on this turn of their own, and never inside a page dialog's loop:
        // that one ends first, and all is looked at again once it has.
        if (GuardedWebPage::dialogsRunning()) {
            GuardedWebPage::afterDialogs(alive_.guard([this, path] { afterCookiesWent(path); }));
            return;
        }
        for (const QPointer<WebViewWidget>& window : entry.windows) {
            delete window.data();
        }
        removeFolder(path, nullptr);
        return;
    }
    entry.profile->forgetCacheAndVisitedLinks();
    runLater(QCoreApplication::instance(), std::move(entry.clearingDone));
    entry.clearingDone.clear();
}

void WebEngineFacility::removeFolder(const QString& path, std::function<void()> done) {
    // It is moved out of the way before its profile goes, so that what the
    // profile writes on its way out finds no folder to go into.
    std::unique_ptr<WebViewProfile> profile;
    std::vector<std::function<void()>> waiting;
    if (const auto found = folders_.find(path); found != folders_.end()) {
        profile = std::move(found->second.profile);
        waiting = std::move(found->second.clearingDone);
        folders_.erase(found);
    }
    waiting.push_back(std::move(done));
    removeDataFolder(path, [&profile] { profile.reset(); });
    runLater(QCoreApplication::instance(), std::move(waiting));
}

}  // namespace qr
