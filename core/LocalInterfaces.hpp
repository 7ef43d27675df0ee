#pragma once

#include <functional>
#include <vector>

#include "device/engine/NetworkInterfaces.hpp"

namespace qr {

// The machine's local IPv4 addresses, as the shell counts them to tell
// whether any network is there. Injected, so that a test decides what the
// machine has.
using InterfaceLister = std::function<std::vector<InterfaceAddress>()>;

// The machine's own: the addresses of the interfaces that are up, loopback
// left out (no controller is ever reached through it), in the same listing
// the engine opens its sockets on.
inline InterfaceLister systemInterfaceLister() {
    return listInterfaceAddresses;
}

}  // namespace qr
