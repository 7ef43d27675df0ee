#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cloud/AuthorizationGrant.hpp"

namespace qr {
namespace {

TEST(AuthorizationGrantRandom, GivesExactlyTheBytesAskedForAtAnySize) {
    for (const std::size_t count : {0u, 1u, 3u, 4u, 5u, 31u, 32u, 33u, 64u, 1000u, 65537u}) {
        EXPECT_EQ(AuthorizationGrant::randomBytes(count).size(), count) << count;
    }
}

TEST(AuthorizationGrantRandom, LongDrawsAreRandomToTheirEnd) {
    const std::string a = AuthorizationGrant::randomBytes(4096);
    const std::string b = AuthorizationGrant::randomBytes(4096);
    EXPECT_NE(a, b);
    // Filled to the end, not left zero after a first block: 1024 zero bytes
    // in a row from a true generator would not happen in the life of the universe.
    EXPECT_NE(a.substr(3072), std::string(1024, '\0'));
    EXPECT_NE(b.substr(3072), std::string(1024, '\0'));
}

}  // namespace
}  // namespace qr
