#include "ui/support/UiTest.hpp"

// Screen tests run without a display, in the program's fonts; QT_QPA_PLATFORM
// set to another platform (xcb, to watch) is kept.
int main(int argc, char** argv) {
    return qr::test::runScreenTests(argc, argv);
}
