#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/WebView.hpp"
#include "device/base/LivenessGuard.hpp"
#include "ui/webview/WebViewProfile.hpp"
#include "ui/webview/WebViewWidget.hpp"

namespace qr {

// The platform's browser engine for the cloud account. Needs a QApplication,
// which must outlive the facility.
//
// Each data folder has one profile, made for its first window and kept for
// the next ones. A profile that goes goes on writing into its folder from the
// engine's threads for a while, and the engine tells nobody when it is done;
// so a profile only goes with its folder (or with the facility), and only
// once the folder has been moved out of the way. None of the profile's stores
// makes the folder anew for what it still writes: its HTTP cache, whose index
// would, is kept in memory.
class WebEngineFacility : public WebViewFacility {
public:
    WebEngineFacility();
    WebEngineFacility(const WebEngineFacility&) = delete;
    WebEngineFacility& operator=(const WebEngineFacility&) = delete;
    ~WebEngineFacility() override;

    std::unique_ptr<WebViewWindow> open(const WebViewOptions& options) override;
    // With a window open, the cookie store deletes every cookie on its own
    // thread; once it has reported each of them deleted, or after
    // cookieDeletionTimeoutMillis when it stays silent, the profile forgets
    // its cache and its visited addresses, and `done` runs on a later turn of
    // the loop. When no window shows a page of the profile by then, or none
    // was open to begin with, the folder goes instead, with its profile.
    void clearBrowsingData(const std::string& dataFolder, std::function<void()> done) override;
    static constexpr int cookieDeletionTimeoutMillis = 5000;

    // Lets every window and profile go, as the facility's end does, outside
    // any page dialog's loop; what each profile's cookie file is to hold once
    // the engine has written it on the profile's way out.
    std::vector<WebViewProfile::CookieFile> close();

    // The window open now, for the title bar and for tests.
    WebViewWidget* openWidget() const { return current_.data(); }

private:
    struct Folder {
        std::unique_ptr<WebViewProfile> profile;
        // Every window made on the profile that is not deleted yet; a closed
        // one goes on a later turn of the loop.
        std::vector<QPointer<WebViewWidget>> windows;
        // Whoever waits for the clearing under way.
        std::vector<std::function<void()>> clearingDone;
    };

    Folder& folder(const QString& path);
    void afterCookiesWent(const QString& path);
    void removeFolder(const QString& path, std::function<void()> done);

    std::map<QString, Folder> folders_;
    QPointer<WebViewWidget> current_;
    LivenessGuard alive_;
};

}  // namespace qr
