#include "support/Lab.hpp"
#include "ui/support/UiTest.hpp"

// The screens in the lab network: the process enters its own network
// namespace while it is still single-threaded, then runs as every screen
// suite runs.
int main(int argc, char** argv) {
    if (!qr::test::enterLabUnlessListing(argc, argv)) {
        return 2;
    }
    return qr::test::runScreenTests(argc, argv);
}
