/*
 * Decides whether a link to the cloud may be used: encrypted schemes always pass, plain schemes
 * pass only when some registered host check accepts the host, and anything else fails. A
 * PlainLinkAllowance adds its check to one shared list when built and takes it out when destroyed,
 * and one mutex guards that list, so the worker can call allows while tests add and remove
 * allowances.
 */
#include "device/remote/LinkPolicy.hpp"

#include <QUrl>

#include <algorithm>
#include <mutex>
#include <vector>

namespace qr {
namespace {

// The engine's worker asks from its own thread while the main thread's tests
// start and end allowances.
std::mutex allowancesMutex;
std::vector<LinkPolicy::HostCheck> allowances;

// The comparison ignores case, so "HTTPS" or "Ws" count the same as their lower-case forms.
bool hasScheme(const QUrl& url, QLatin1String a, QLatin1String b) {
    const QString scheme = url.scheme();
    return scheme.compare(a, Qt::CaseInsensitive) == 0 ||
           scheme.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool LinkPolicy::isEncrypted(const QUrl& url) {
    return hasScheme(url, QLatin1String("https"), QLatin1String("wss"));
}

bool LinkPolicy::isPlain(const QUrl& url) {
    return hasScheme(url, QLatin1String("http"), QLatin1String("ws"));
}

bool LinkPolicy::allows(const QUrl& url) {
    // Invalid or hostless addresses fail before the scheme is looked at, so no host check ever
    // sees an empty host.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (isEncrypted(url)) {
        return true;
    }
    if (!isPlain(url)) {
        return false;
    }
    const QString host = url.host();
    const std::lock_guard lock(allowancesMutex);
    return std::any_of(allowances.begin(), allowances.end(),
                       [&host](HostCheck check) { return check(host); });
}

LinkPolicy::PlainLinkAllowance::PlainLinkAllowance(HostCheck check) : check_(check) {
    const std::lock_guard lock(allowancesMutex);
    allowances.push_back(check_);
}

LinkPolicy::PlainLinkAllowance::~PlainLinkAllowance() {
    const std::lock_guard lock(allowancesMutex);
    // When two allowances hold the same function, find removes only the first copy, so the other
    // allowance still admits that host until it ends too.
    allowances.erase(std::find(allowances.begin(), allowances.end(), check_));
}

}  // namespace qr
