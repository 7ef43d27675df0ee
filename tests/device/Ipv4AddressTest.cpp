/*
 * Checks that Ipv4Address prints and parses plain dotted decimal, reads the ::ffff: mapped form as
 * the address it embeds, and rejects every other shape.
 */
#include <gtest/gtest.h>

#include "device/base/Ipv4Address.hpp"

namespace qr {
namespace {

TEST(Ipv4AddressText, PlainDottedDecimalOnly) {
    EXPECT_EQ(Ipv4Address(10, 0, 0, 2).toString(), "10.0.0.2");
    EXPECT_EQ(Ipv4Address::broadcast().toString(), "255.255.255.255");
    EXPECT_EQ(Ipv4Address::parse("192.168.1.20"), Ipv4Address(192, 168, 1, 20));
    EXPECT_EQ(Ipv4Address::parse("::ffff:10.1.2.3"), Ipv4Address(10, 1, 2, 3));
    EXPECT_EQ(Ipv4Address::parse("::ffff:10.1.2.3")->toString(), "10.1.2.3");
    // Rejected inputs: wrong octet counts, an octet over 255, empty or non-digit octets, a
    // trailing space, a four-digit octet and other IPv6 forms.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "a.b.c.d", "1.2.3.4 ",
                            "0001.2.3.4", "::1", "fe80::1"}) {
        EXPECT_FALSE(Ipv4Address::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace qr
