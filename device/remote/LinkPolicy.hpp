#pragma once

#include <QString>

class QUrl;

namespace qr {

// The one rule for links to the cloud services, web requests and Socket.IO
// alike: encrypted (https, wss) only. The test servers listen on plain http
// and ws; a test allows plain links to its own hosts for as long as a
// PlainLinkAllowance lives. The program never makes one.
class LinkPolicy {
public:
    // https or wss.
    static bool isEncrypted(const QUrl& url);
    // http or ws.
    static bool isPlain(const QUrl& url);
    // A valid address with a host, and either encrypted or plain to a host
    // that a living allowance accepts.
    static bool allows(const QUrl& url);

    using HostCheck = bool (*)(const QString& host);

    // Test set-up only: plain links to the hosts `check` accepts are allowed
    // until the allowance ends. Allowances may overlap and end in any order.
    class PlainLinkAllowance {
    public:
        explicit PlainLinkAllowance(HostCheck check);
        ~PlainLinkAllowance();
        PlainLinkAllowance(const PlainLinkAllowance&) = delete;
        PlainLinkAllowance& operator=(const PlainLinkAllowance&) = delete;

    private:
        HostCheck check_;
    };
};

}  // namespace qr
