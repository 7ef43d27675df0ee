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

}  // namespace qr
