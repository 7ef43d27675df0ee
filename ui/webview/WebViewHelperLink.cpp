/*
 * Builds a message about one helper window: its op and the window's id as a JSON integer.
 */
#include "ui/webview/WebViewHelperLink.hpp"

#include <QJsonValue>
#include <QLatin1String>

namespace qr {

QJsonObject webViewWindowMessage(const char* op, std::uint64_t window) {
    return QJsonObject{{QLatin1String("op"), QLatin1String(op)},
                       {QLatin1String("window"), QJsonValue(static_cast<qint64>(window))}};
}

}  // namespace qr
