#include "core/RemoteAccess.hpp"

#include <QString>
#include <QUrl>

#include <algorithm>

#include "device/base/Ipv4Address.hpp"
#include "device/base/QtText.hpp"

namespace qr {
namespace {

constexpr std::size_t maxHostNameLength = 253;
constexpr std::size_t maxLabelLength = 63;

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHostName(std::string_view domain) {
    if (domain.empty() || domain.size() > maxHostNameLength) {
        return false;
    }
    std::string_view last;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label =
            domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > maxLabelLength || label.front() == '-' ||
            label.back() == '-' || !std::all_of(label.begin(), label.end(), isLabelCharacter)) {
            return false;
        }
        last = label;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // URL parsers read a name that ends in a number as an IPv4 address, in
    // octal or hex too; only the plain dotted form names what it seems to.
    if (std::all_of(last.begin(), last.end(), isDigit)) {
        const std::optional<Ipv4Address> address = Ipv4Address::parse(domain);
        return address && address->toString() == domain;
    }
    return true;
}

}  // namespace

std::optional<std::string> webSocketAddress(std::string_view domain, int port) {
    if (port < 1 || port > 65535 || !isHostName(domain)) {
        return std::nullopt;
    }
    std::string address = "wss://";
    address.append(domain);
    address.push_back(':');
    address.append(std::to_string(port));
    // The engine parses the address as a URL: it must come out as exactly this
    // host and port.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString host = toQString(domain);
    if (!url.isValid() || url.scheme() != QLatin1String("wss") ||
        url.host().compare(host, Qt::CaseInsensitive) != 0 || url.port() != port ||
        !url.userInfo().isEmpty() || !url.path().isEmpty()) {
        return std::nullopt;
    }
    return address;
}

}  // namespace qr
