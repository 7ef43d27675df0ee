#pragma once

namespace qr {

// Base of everything that travels over the cloud link: the requests we emit
// and the events we decode. Both are immutable once built and cross between
// the worker and the main side as shared pointers to const.
class RemoteMessage {
public:
    virtual ~RemoteMessage() = default;
    RemoteMessage& operator=(const RemoteMessage&) = delete;

protected:
    RemoteMessage() = default;
    RemoteMessage(const RemoteMessage&) = default;
};

}  // namespace qr
