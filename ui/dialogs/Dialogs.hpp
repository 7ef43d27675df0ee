#pragma once

#include <functional>
#include <memory>

#include "core/AppNavigator.hpp"
#include "ui/dialogs/CustomDialog.hpp"
#include "ui/dialogs/MessageDialog.hpp"

class QWidget;

namespace qr {

class Navigator;

// How the shell and the connect page open their dialogs: over `navigator`,
// closed only by their own buttons (or by the navigator closing every
// dialog); the back action and taps outside leave them open. `closed` runs
// on a later turn of the event loop once the dialog has gone, however it went
// (its buttons, or the navigator closing every dialog). The reference is good
// until the dialog closes.
CustomDialog& openCustomDialog(Navigator& navigator, CustomDialog::Options options,
                               std::function<void()> closed = {});
MessageDialog& openMessageDialog(Navigator& navigator, MessageDialog::Options options,
                                 std::function<void()> closed = {});

// The navigator's own message dialogs (the cloud sign-in's error): the
// message with an "OK" that only closes. The navigator opens them
// dismissible, so back and taps outside close them too.
std::unique_ptr<QWidget> makeMessageDialog(const MessageDialogContent& content);
// Makes `navigator` show its message dialogs as above.
void installMessageDialogs(Navigator& navigator);

}  // namespace qr
