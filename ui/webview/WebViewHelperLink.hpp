#pragma once

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/webview/WebViewChannel.hpp"
#include "ui/webview/WebViewHelper.hpp"

namespace qr {

class WebViewHelperWindow;

// One run of the helper: its process, the channel to it, and what waits for
// it. Outlives the facility's hold on it until the reports of its end are out.
struct WebViewHelperFacility::Link {
    struct Clearing {
        QString folder;
        std::function<void()> done;
    };

    QObject context;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<WebViewChannel> channel;
    std::map<std::uint64_t, WebViewHelperWindow*> windows;
    std::map<std::uint64_t, Clearing> clearings;
    std::uint64_t nextRequest = 0;
    // Set once the helper is gone or going; `why` says how, for the log and
    // the windows.
    bool ended = false;
    std::string why;
    // Its end is reported: the process is gone, and so are its clearings.
    bool settled = false;

    void send(const QJsonObject& message) {
        if (!ended && channel) {
            channel->send(message);
        }
    }
};

// A message to the helper about one of its windows.
QJsonObject webViewWindowMessage(const char* op, std::uint64_t window);

}  // namespace qr
