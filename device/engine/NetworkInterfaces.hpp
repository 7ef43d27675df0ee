#pragma once

#include <string>
#include <utility>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/base/Ipv4Address.hpp"

namespace qr {

class NetworkInterfaceType : public EnumClass<NetworkInterfaceType> {
public:
    enum Value : int { cellular, other };
    QR_ENUM_VALUE_MEMBERS(NetworkInterfaceType)

    static constexpr std::string_view typeName = "NetworkInterfaceType";
    static constexpr std::array<std::string_view, 2> valueNames{"cellular", "other"};
};

struct InterfaceAddress {
    Ipv4Address address;
    NetworkInterfaceType type = NetworkInterfaceType::other;
};

// Interface name and its addresses, in the platform's interface order.
using InterfacesByName = std::vector<std::pair<std::string, std::vector<InterfaceAddress>>>;

// The machine's IPv4 addresses on interfaces that are up, by interface name.
// Loopback interfaces are not listed: controllers are never reached through them.
InterfacesByName listInterfacesByName();

// The same addresses as one list, interface by interface.
std::vector<InterfaceAddress> listInterfaceAddresses();

// The system's reports of changes to its links and IPv4 addresses, for a
// caller that would otherwise list the interfaces very often (the engine
// asks on every pass of its loop): listing costs a dump of every link and
// address plus a query per interface, which adds up on a machine with many
// interfaces even when nothing changes. Reading the reports never waits.
class InterfaceChanges {
public:
    InterfaceChanges();
    ~InterfaceChanges();
    InterfaceChanges(const InterfaceChanges&) = delete;
    InterfaceChanges& operator=(const InterfaceChanges&) = delete;

    // True at the first call, and later when a change was reported since the
    // previous call, when reports were lost, or when the system gives none.
    bool changed();

private:
    void forget();

    int fd_ = -1;
    bool asked_ = false;
};

}  // namespace qr
