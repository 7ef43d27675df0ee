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
#include <vector>

#include "device/base/Scheduler.hpp"
#include "ui/webview/WebViewChannel.hpp"
#include "ui/webview/WebViewHelper.hpp"

namespace qr {

class WebViewHelperWindow;

// One run of the helper: its process, the channel to it, and what waits for
// it. A link whose process runs holds itself (`self`), so that it outlives the
// facility's hold on it until the process is gone and the reports of its end
// are out; the process object never goes while the process runs, which would
// wait for it.
struct WebViewHelperFacility::Link : std::enable_shared_from_this<Link> {
    struct Clearing {
        QString folder;
        std::function<void()> done;
    };

    explicit Link(Scheduler& scheduler);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    Scheduler& scheduler;
    QObject context;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<WebViewChannel> channel;
    // The helper's end of the channel until its process is started (which
    // waits for the previous helper to be gone: both would use one folder).
    int helperEnd = -1;
    std::map<std::uint64_t, WebViewHelperWindow*> windows;
    std::map<std::uint64_t, Clearing> clearings;
    std::uint64_t nextRequest = 0;
    // Set once the helper is gone or going; `why` says how, for the log and
    // the windows. A helper asked to end, unused or with the facility, is no
    // failure (`asked`) as long as it ends in order.
    bool ended = false;
    bool asked = false;
    std::string why;
    // Its end is reported: the process is gone, and so are its clearings.
    bool settled = false;
    // Run once it has settled: the next helper starts.
    std::vector<std::function<void()>> afterSettled;
    std::shared_ptr<Link> self;

    // A helper that has shown a window is asked every pingMillis, while it
    // has a window or a clearing, whether it still reads its channel; one
    // that gives no answer for answerMillis has stopped answering.
    bool shown = false;
    std::uint64_t pingWaiting = 0;
    Alarm heartbeat;
    // Unused (no window, no clearing) for idleMillis, the helper is asked to
    // end.
    Alarm idle;
    // A helper on its way out that is not gone by then is killed.
    Alarm stopDeadline;
    bool killed = false;

    void send(const QJsonObject& message) {
        if (!ended && channel) {
            channel->send(message);
        }
    }
    // After a window or a clearing came or went.
    void useChanged();
};

// A message to the helper about one of its windows.
QJsonObject webViewWindowMessage(const char* op, std::uint64_t window);

}  // namespace qr
