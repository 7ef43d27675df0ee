#include "core/LocalInterfaces.hpp"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qr {
namespace {

// The IPv4 addresses of the interfaces that are up, from the C library, as
// dotted texts; loopback ones only when asked.
std::vector<std::string> addressesFromTheSystem(bool withLoopback) {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        ADD_FAILURE() << "getifaddrs failed";
        return out;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0 && !withLoopback) {
            continue;
        }
        sockaddr_in in{};
        std::copy_n(reinterpret_cast<const unsigned char*>(entry->ifa_addr), sizeof in,
                    reinterpret_cast<unsigned char*>(&in));
        out.push_back(Ipv4Address(ntohl(in.sin_addr.s_addr)).toString());
    }
    freeifaddrs(list);
    std::sort(out.begin(), out.end());
    return out;
}

// Run inside the test network namespace, where only loopback is up: the
// shell then counts no network at all.
TEST(LocalInterfaces, TheSystemListerGivesTheUpAddressesWithoutLoopback) {
    const std::vector<std::string> withLoopback = addressesFromTheSystem(true);
    ASSERT_NE(std::find(withLoopback.begin(), withLoopback.end(), "127.0.0.1"), withLoopback.end())
        << "loopback is up, so leaving it out is what is tested";

    std::vector<std::string> listed;
    for (const InterfaceAddress& entry : systemInterfaceLister()()) {
        listed.push_back(entry.address.toString());
        EXPECT_EQ(entry.type, NetworkInterfaceType::other);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, addressesFromTheSystem(false));
}

}  // namespace
}  // namespace qr
