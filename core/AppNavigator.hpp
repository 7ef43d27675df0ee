#pragma once

#include <string>

namespace qr {

// The content of a message dialog: a title, a text and one "OK" button.
struct MessageDialogContent {
    std::string title{};
    std::string message{};

    friend bool operator==(const MessageDialogContent&, const MessageDialogContent&) = default;
};

// The app's page navigator, as the services that are not screens see it: they
// show dialogs in its context and close its top page. The navigation shell
// provides the real one.
class AppNavigator {
public:
    virtual ~AppNavigator() = default;

    virtual void showMessageDialog(const MessageDialogContent& content) = 0;
    // Closes the top page as the back control would; a page that refuses,
    // and the first page, stay.
    virtual void maybePop() = 0;
};

}  // namespace qr
