#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/RemoteAccess.hpp"

namespace qr {
namespace {

struct AddressCase {
    std::string domain;
    int port;
    std::optional<std::string> address;
};

TEST(RemoteAccessAddress, HostNamesAndDottedAddressesWithAPortInRange) {
    const std::string label63(63, 'a');
    // 253 characters, the most a host name may have.
    const std::string longest =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    const std::vector<AddressCase> cases{
        {"agent.example.test", 443, "wss://agent.example.test:443"},
        {"127.0.0.1", 8443, "wss://127.0.0.1:8443"},
        {"localhost", 65535, "wss://localhost:65535"},
        {"Agent-1.Example.TEST", 1, "wss://Agent-1.Example.TEST:1"},
        {"xn--bcher-kva.example", 443, "wss://xn--bcher-kva.example:443"},
        {"a1.example2.test", 443, "wss://a1.example2.test:443"},
        {label63 + ".test", 443, "wss://" + label63 + ".test:443"},
        {longest, 443, "wss://" + longest + ":443"},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(webSocketAddress(c.domain, c.port), c.address) << c.domain << " " << c.port;
    }
}

TEST(RemoteAccessAddress, AnythingElseGivesNone) {
    const std::string label63(63, 'a');
    const std::vector<AddressCase> cases{
        {"agent.example.test", 0, std::nullopt},
        {"agent.example.test", 65536, std::nullopt},
        {"agent.example.test", -443, std::nullopt},
        {"", 443, std::nullopt},
        {"agent.example.test:8443", 443, std::nullopt},
        {"user@agent.example.test", 443, std::nullopt},
        {"user:pw@agent.example.test", 443, std::nullopt},
        {"agent.example.test/evil", 443, std::nullopt},
        {"agent.example.test?x=1", 443, std::nullopt},
        {"agent.example.test#x", 443, std::nullopt},
        {"wss://agent.example.test", 443, std::nullopt},
        {"agent example.test", 443, std::nullopt},
        {" agent.example.test", 443, std::nullopt},
        {"agent.example.test\r\nHost: other", 443, std::nullopt},
        {"agent..example.test", 443, std::nullopt},
        {"agent.example.test.", 443, std::nullopt},
        {".agent.example.test", 443, std::nullopt},
        {"-agent.example.test", 443, std::nullopt},
        {"agent-.example.test", 443, std::nullopt},
        {"agent_1.example.test", 443, std::nullopt},
        {"b\xC3\xBC"
         "cher.example",
         443, std::nullopt},
        {std::string(64, 'a') + ".test", 443, std::nullopt},
        {label63 + "." + label63 + "." + label63 + "." + label63, 443, std::nullopt},
        {"[::1]", 443, std::nullopt},
        {"::1", 443, std::nullopt},
        {"127.1", 443, std::nullopt},
        {"0x7f.0.0.1", 443, std::nullopt},
        {"010.0.0.1", 443, std::nullopt},
        {"256.0.0.1", 443, std::nullopt},
        {"1.2.3.4.5", 443, std::nullopt},
        {"2130706433", 443, std::nullopt},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(webSocketAddress(c.domain, c.port), std::nullopt) << c.domain << " " << c.port;
    }
}

}  // namespace
}  // namespace qr
