#include "support/QtApplication.hpp"

namespace {

// The database's completions need the application's event loop.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new qr::test::QtApplicationEnvironment);

}  // namespace
