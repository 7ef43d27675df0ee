#pragma once

#include <QNetworkAccessManager>

#include <memory>
#include <string>
#include <vector>

#include "RecordingNavigator.hpp"
#include "cloud/WebView.hpp"
#include "support/CloudTestSupport.hpp"

namespace qr::test {

class BrowserStandIn;

// The browser engine at the edge of the cloud account, for tests that need no
// pixels: a window walks its addresses over real HTTP as a browser would (it
// asks before each load and before following each server redirect) and
// renders nothing.
class StandInWindow : public WebViewWindow {
public:
    StandInWindow(BrowserStandIn& owner, WebViewOptions options);
    ~StandInWindow() override;

    void load(const std::string& address) override;
    void close() override;

    // As if the user clicked a link or a script changed the address.
    void navigate(const std::string& address, bool mainFrame = true);
    // As if the user closed the window.
    void closeByUser();

    const WebViewOptions& options() const { return options_; }
    bool closed() const { return closed_; }

private:
    void fetch(const std::string& address, int redirectsLeft);

    BrowserStandIn& owner_;
    WebViewOptions options_;
    QObject context_;
    bool closed_ = false;
};

class BrowserStandIn : public WebViewFacility {
public:
    std::unique_ptr<WebViewWindow> open(const WebViewOptions& options) override;
    void clearBrowsingData(const std::string& dataFolder, std::function<void()> done) override;

    // Every window made, in order; the pointers stay valid while the window
    // lives (a closed window is null).
    std::vector<StandInWindow*> windows;
    StandInWindow* last() const { return windows.empty() ? nullptr : windows.back(); }
    // Addresses handed to load(), and those actually fetched, in order.
    std::vector<std::string> loads;
    std::vector<std::string> fetched;
    // Addresses the agent kept from loading.
    std::vector<std::string> refused;
    std::vector<std::string> clearedFolders;

private:
    friend class StandInWindow;
    QNetworkAccessManager network_;
};

// An agent against the test server whose windows open in the stand-in and
// whose dialogs and closed pages the navigator records.
class BrowserCloudTest : public CloudServerTest {
protected:
    std::shared_ptr<BrowserStandIn> browser = std::make_shared<BrowserStandIn>();
    RecordingNavigator navigator;

    void SetUp() override {
        webViews = browser;
        makeAgent();
        agent->setNavigator(&navigator);
    }
};

}  // namespace qr::test
