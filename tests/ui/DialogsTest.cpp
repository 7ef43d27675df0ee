/*
 * Exercises the app's dialogs in a shown app window. It covers the IPv4 address and port patterns
 * and their decimal readers, the add-device, password and message dialogs opened over the app's
 * navigator, and the cloud's error message. The DialogsTest fixture drives the dialogs only
 * through taps and key clicks on the window, so focus, enabling and layout are checked the way a
 * user meets them. Each callback records the navigator depth at the moment it runs. Depth 2 means
 * the dialog was still on the stack when its result was handed over, and depth 1 means it had
 * already closed. Screenshots are written at the 600 and 800 layouts for the visual cases.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "ShownApp.hpp"
#include "support/LogCapture.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/dialogs/DialogCheckBox.hpp"
#include "ui/dialogs/DialogPatterns.hpp"
#include "ui/dialogs/Dialogs.hpp"
#include "ui/frame/DialogLineEdit.hpp"
#include "ui/frame/DialogTextField.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {
namespace {

using test::expectColourNear;

// --- Patterns ---

TEST(DialogPatterns, AddressesAndPortsAreAcceptedByTheirPatternsOnTheWholeText) {
    // Each pair is a text and whether the whole text must match. The trailing space, newline,
    // leading space and five-part cases show that the pattern must cover the full string. "010"
    // passing while "0010" fails shows a part may carry a leading zero but not a fourth digit, and
    // "256" and "300" failing show each part's value stops at 255.
    const std::vector<std::pair<const char*, bool>> addresses{
        {"192.168.1.30", true},
        {"192.168.1.300", false},
        {"192.168.1.010", true},
        {"192.168.1.0010", false},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"256.1.1.1", false},
        {"192.168.1", false},
        {"192.168.1.1.1", false},
        {"192.168.1.1 ", false},
        {"192.168.1.1\n", false},
        {" 192.168.1.1", false},
        {"", false},
        {"a.b.c.d", false},
        {"::ffff:1.2.3.4", false},
    };
    // The text is streamed into the failure message, so a failing row names itself.
    for (const auto& [text, accepted] : addresses) {
        EXPECT_EQ(matchesIpv4AddressPattern(QString::fromLatin1(text)), accepted) << text;
    }
    // Accepted ports run from 1 to 65535 with no leading zero: "0" and "08080" fail, "65535"
    // passes and "65536" does not. A trailing newline is rejected here as it is for addresses.
    const std::vector<std::pair<const char*, bool>> ports{
        {"0", false},     {"1", true},      {"8080", true},    {"65535", true},
        {"65536", false}, {"08080", false}, {"99999", false},  {"2431", true},
        {"", false},      {"-1", false},    {"8080\n", false}, {"65529", true},
    };
    for (const auto& [text, accepted] : ports) {
        EXPECT_EQ(matchesPortPattern(QString::fromLatin1(text)), accepted) << text;
    }
}

// The usual address parsers read "010" as octal eight.
TEST(DialogPatterns, AddressPartsAreReadAsDecimalAndKeptNormalised) {
    EXPECT_EQ(readDialogAddress(QStringLiteral("192.168.1.010")), Ipv4Address(192, 168, 1, 10));
    EXPECT_EQ(readDialogAddress(QStringLiteral("010.000.001.099")), Ipv4Address(10, 0, 1, 99));
    // A four-digit part gives no address, so the reader rejects exactly what the pattern rejects.
    EXPECT_EQ(readDialogAddress(QStringLiteral("192.168.1.0010")), std::nullopt);
    // Normalising rewrites each part without leading zeros, and an address that is already plain
    // comes back unchanged.
    EXPECT_EQ(normalisedDialogAddress(QStringLiteral("192.168.001.010")),
              QStringLiteral("192.168.1.10"));
    EXPECT_EQ(normalisedDialogAddress(QStringLiteral("10.0.0.1")), QStringLiteral("10.0.0.1"));
    // The port reader follows the port pattern: a leading zero or a value above 65535 yields no
    // port.
    EXPECT_EQ(readDialogPort(QStringLiteral("8080")), std::optional<int>(8080));
    EXPECT_EQ(readDialogPort(QStringLiteral("08080")), std::nullopt);
    EXPECT_EQ(readDialogPort(QStringLiteral("65536")), std::nullopt);
}

// --- The dialogs over the app's navigator ---

class DialogsTest : public test::ShownAppTest {
protected:
    // Focuses `field` by a tap into it and types `text` after what it holds.
    void typeInto(DialogTextField& field, const QString& text) {
        // A real tap rather than a direct focus call, so the field's own tap handling decides
        // whether the editor takes focus; the check below fails if it does not.
        test::tap(field.editor(), field.editor().rect().center());
        EXPECT_TRUE(field.editor().hasFocus());
        // end(false) moves the cursor to the end without selecting, so the typed text is appended
        // instead of replacing a selection.
        field.editor().end(false);
        test::typeText(field, text);
    }

    // Taps the field, selects everything with Ctrl+A and deletes it, then types, so the field ends
    // up holding exactly `text`. The key clicks go to the window handle, so they reach whichever
    // widget holds focus after the tap.
    void replaceText(DialogTextField& field, const QString& text) {
        test::tap(field.editor(), field.editor().rect().center());
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window->windowHandle(), Qt::Key_Backspace);
        test::typeText(field, text);
    }

    // Taps the button's centre, so a disabled button receives the tap like any other and must
    // ignore it itself.
    void tapButton(DialogButton& button) { test::tap(button, button.rect().center()); }

    // Opens the add-device dialog. When `events` is given, it records each add or cancel together
    // with the navigator depth at the moment the callback runs. The returned reference goes stale
    // once the dialog closes, as the QPointer checks in later tests show.
    CustomDialog& openAddDevice(std::vector<std::string>* events = nullptr) {
        CustomDialog& dialog = openCustomDialog(
            navigator(), {.type = CustomDialogType::addDevice,
                          .onAdd =
                              [this, events](const Pair<QString, QString>& added) {
                                  if (events != nullptr) {
                                      events->push_back("add " + added.first.toStdString() + " " +
                                                        added.second.toStdString() + " at depth " +
                                                        std::to_string(navigator().depth()));
                                  }
                              },
                          .onCancel =
                              [this, events] {
                                  if (events != nullptr) {
                                      events->push_back("cancel at depth " +
                                                        std::to_string(navigator().depth()));
                                  }
                              }});
        // Settles pending events so the dialog is shown and laid out before the caller touches it.
        test::settle();
        return dialog;
    }
};

// The password dialog's title depends on the cloud flag: "software" for a cloud device and
// "remote" otherwise. Each row is opened, checked and cancelled in turn.
TEST_F(DialogsTest, EachDialogHasItsTitleFieldsAndButtons) {
    struct Row {
        CustomDialogType type;
        bool cloud;
        const char* title;
        const char* label;
        const char* confirm;
        bool portRow;
    };
    const std::vector<Row> rows{
        {CustomDialogType::addDevice, false, "Add a device", "IP", "Add", true},
        {CustomDialogType::password, true, "Enter software password", "Password", "OK", false},
        {CustomDialogType::password, false, "Enter remote password", "Password", "OK", false},
    };
    for (const Row& row : rows) {
        // Tags every failure in this pass with the row's title.
        SCOPED_TRACE(row.title);
        CustomDialog& dialog =
            openCustomDialog(navigator(), {.type = row.type, .isCloudDevice = row.cloud});
        test::settle();
        EXPECT_EQ(dialog.title().toStdString(), row.title);
        EXPECT_EQ(dialog.textField().label().toStdString(), row.label);
        EXPECT_EQ(dialog.cancelButton().text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog.confirmButton().text().toStdString(), row.confirm);
        // Only the add-device dialog has a port field and a custom-port box; for the password
        // dialog both accessors return null.
        EXPECT_EQ(dialog.portField() != nullptr, row.portRow);
        EXPECT_EQ(dialog.customPortBox() != nullptr, row.portRow);
        EXPECT_EQ(dialog.width(), 450);
        EXPECT_EQ(dialog.cancelButton().size(), QSize(100, 50));
        EXPECT_EQ(dialog.confirmButton().size(), QSize(100, 50));
        // "Cancel", then the confirming button, centred.
        EXPECT_LT(dialog.cancelButton().x(), dialog.confirmButton().x());
        // The cancel button's left edge and the confirm button's right edge (x of 100 is its full
        // width) are mapped into dialog coordinates. The gaps to the dialog's two sides must agree
        // within one pixel, which means the pair is centred.
        const int left = dialog.cancelButton().mapTo(&dialog, QPoint()).x();
        const int right =
            dialog.width() - dialog.confirmButton().mapTo(&dialog, QPoint(100, 0)).x();
        EXPECT_NEAR(left, right, 1);
        // The password is always accepted; an address is awaited.
        EXPECT_EQ(dialog.confirmButton().isEnabled(), !row.portRow);
        EXPECT_EQ(dialog.textField().isObscured(), !row.portRow);
        if (row.portRow) {
            EXPECT_EQ(dialog.portField()->label(), QStringLiteral("Port"));
            EXPECT_EQ(dialog.portField()->editor().placeholderText(), QStringLiteral("2431"));
            // The address editor allows formatted numbers so dots can be typed, while the port
            // editor allows digits only.
            EXPECT_EQ(dialog.textField().editor().inputMethodHints(), Qt::ImhFormattedNumbersOnly);
            EXPECT_EQ(dialog.portField()->editor().inputMethodHints(), Qt::ImhDigitsOnly);
        }
        // Each dialog is cancelled before the next row. The ASSERT stops the loop if one stayed
        // open, so later rows do not stack on top of it.
        tapButton(dialog.cancelButton());
        ASSERT_EQ(navigator().depth(), 1);
    }
}

TEST_F(DialogsTest, AddIsEnabledOnlyForAnAddressAndAPortThatMatch) {
    struct Row {
        const char* address;
        bool enabled;
    };
    // One dialog is reused for all rows; replaceText clears the field each time, so rows do not
    // build on each other.
    CustomDialog& dialog = openAddDevice();
    for (const Row& row : std::vector<Row>{{"192.168.1.300", false},
                                           {"192.168.1.30", true},
                                           {"192.168.1.010", true},
                                           {"192.168.1.0010", false},
                                           {"192.168.1", false}}) {
        replaceText(dialog.textField(), QString::fromLatin1(row.address));
        EXPECT_EQ(dialog.textField().text().toStdString(), row.address);
        // The port stays at its valid default, so validity and the button's enabled state follow
        // the address alone.
        EXPECT_EQ(dialog.addressValid(), row.enabled) << row.address;
        EXPECT_EQ(dialog.confirmButton().isEnabled(), row.enabled) << row.address;
    }
}

TEST_F(DialogsTest, ThePortStartsAt2431AndEveryTickOrUntickPutsItBack) {
    CustomDialog& dialog = openAddDevice();
    DialogTextField& port = *dialog.portField();
    DialogCheckBox& box = *dialog.customPortBox();
    // Untouched, the port shows 2431 and counts as valid but is disabled while the box is
    // unticked.
    EXPECT_EQ(port.text(), QStringLiteral("2431"));
    EXPECT_TRUE(dialog.portValid());
    EXPECT_FALSE(dialog.customPort());
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(port.isEnabled());
    // The box shows a pointing-hand cursor.
    EXPECT_EQ(box.cursor().shape(), Qt::PointingHandCursor);
    typeInto(dialog.textField(), QStringLiteral("192.168.1.30"));
    EXPECT_TRUE(dialog.confirmButton().isEnabled());

    // Ticking enables the port field but keeps its 2431.
    test::tap(box, box.rect().center());
    EXPECT_TRUE(dialog.customPort());
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(port.isEnabled());
    EXPECT_EQ(port.text(), QStringLiteral("2431"));

    const std::vector<std::pair<const char*, bool>> ports{
        {"0", false}, {"8080", true}, {"65535", true}, {"65536", false}, {"08080", false}};
    // The address stays valid throughout, so each row's enabled state comes from the port alone:
    // "0", "65536" and "08080" disable Add.
    for (const auto& [typed, enabled] : ports) {
        replaceText(port, QString::fromLatin1(typed));
        EXPECT_EQ(dialog.portValid(), enabled) << typed;
        EXPECT_EQ(dialog.confirmButton().isEnabled(), enabled) << typed;
    }
    // useLayout returns the mode name that goes into each screenshot's file name, one grab per
    // height. Calling useLayout(600) afterwards puts back the 600 layout for the remaining steps.
    for (const int height : {600, 800}) {
        test::grabToFile(*window,
                         QStringLiteral("dialog-add-device-custom-port-%1").arg(useLayout(height)));
    }
    useLayout(600);

    // Above 65535 and unticked: "2431" again, and "Add" follows the address.
    replaceText(port, QStringLiteral("70000"));
    // "70000" is out of range, so Add is disabled. Unticking then resets the port to 2431 and
    // disables it, and Add comes back because the address alone decides again.
    EXPECT_FALSE(dialog.confirmButton().isEnabled());
    test::tap(box, box.rect().center());
    EXPECT_FALSE(dialog.customPort());
    EXPECT_FALSE(port.isEnabled());
    EXPECT_EQ(port.text(), QStringLiteral("2431"));
    EXPECT_TRUE(dialog.confirmButton().isEnabled());

    // Ticking again puts back "2431" too.
    test::tap(box, box.rect().center());
    // "1234" is typed after ticking, then the box is unticked and ticked again. The port shows
    // 2431 rather than 1234, so ticking never restores an earlier custom value.
    replaceText(port, QStringLiteral("1234"));
    test::tap(box, box.rect().center());
    test::tap(box, box.rect().center());
    EXPECT_TRUE(dialog.customPort());
    EXPECT_EQ(port.text(), QStringLiteral("2431"));
}

TEST_F(DialogsTest, AddHandsOverTheNormalisedAddressAndPortBeforeItCloses) {
    std::vector<std::string> events;
    CustomDialog& dialog = openAddDevice(&events);
    typeInto(dialog.textField(), QStringLiteral("192.168.001.010"));
    tapButton(dialog.confirmButton());
    EXPECT_EQ(events, std::vector<std::string>{"add 192.168.1.10 2431 at depth 2"});
    EXPECT_EQ(navigator().depth(), 1);

    // With a port of its own.
    events.clear();
    // A second dialog is opened; the first reference is not touched again because that dialog has
    // closed.
    CustomDialog& second = openAddDevice(&events);
    typeInto(second.textField(), QStringLiteral("10.0.0.7"));
    test::tap(*second.customPortBox(), second.customPortBox()->rect().center());
    // With the box ticked, the custom port is handed over as the text "8080".
    replaceText(*second.portField(), QStringLiteral("8080"));
    tapButton(second.confirmButton());
    EXPECT_EQ(events, std::vector<std::string>{"add 10.0.0.7 8080 at depth 2"});
    EXPECT_EQ(navigator().depth(), 1);
}

TEST_F(DialogsTest, AddThatIsDisabledHandsOverNothingAndStays) {
    std::vector<std::string> events;
    CustomDialog& dialog = openAddDevice(&events);
    typeInto(dialog.textField(), QStringLiteral("192.168.1.300"));
    // The tap on the disabled button does nothing. Calling onAddOrSubmit directly is refused as
    // well, so the validity check sits in the handler and not only in the button's enabled state.
    tapButton(dialog.confirmButton());
    dialog.onAddOrSubmit();
    test::settle();
    EXPECT_TRUE(events.empty());
    // Depth 2 means the dialog is still open after both attempts.
    EXPECT_EQ(navigator().depth(), 2);
}

TEST_F(DialogsTest, CancelClosesTheDialogBeforeItsCallbackRuns) {
    std::vector<std::string> events;
    CustomDialog& dialog = openAddDevice(&events);
    typeInto(dialog.textField(), QStringLiteral("192.168.1.30"));
    tapButton(dialog.cancelButton());
    // Depth 1 inside the callback shows cancel closes the dialog first and only then calls
    // onCancel, the reverse of Add.
    EXPECT_EQ(events, std::vector<std::string>{"cancel at depth 1"});
    EXPECT_EQ(navigator().depth(), 1);

    // The password dialog alike; without a callback it only closes.
    std::vector<std::string> submitted;
    // A password dialog given only onSubmit: cancelling closes it and never calls onSubmit.
    CustomDialog& password = openCustomDialog(
        navigator(), {.type = CustomDialogType::password, .onSubmit = [&](const QString& text) {
                          submitted.push_back(text.toStdString());
                      }});
    test::settle();
    tapButton(password.cancelButton());
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_TRUE(submitted.empty());
}

TEST_F(DialogsTest, OkOfThePasswordDialogHandsOverWhatWasTypedBeforeItCloses) {
    // The empty string covers OK with nothing typed: the button is enabled anyway and hands over
    // an empty string.
    for (const char* typed : {"s3cr3t pass", ""}) {
        SCOPED_TRACE(typed);
        std::vector<std::string> events;
        CustomDialog& dialog = openCustomDialog(
            navigator(), {.type = CustomDialogType::password,
                          .onSubmit =
                              [&](const QString& text) {
                                  events.push_back(text.toStdString() + " at depth " +
                                                   std::to_string(navigator().depth()));
                              },
                          .isCloudDevice = true});
        test::settle();
        // In the empty case the field is never tapped or typed into.
        if (*typed != '\0') {
            typeInto(dialog.textField(), QString::fromLatin1(typed));
        }
        EXPECT_TRUE(dialog.confirmButton().isEnabled());
        tapButton(dialog.confirmButton());
        // Depth 2 inside onSubmit shows the text was handed over before the dialog closed.
        EXPECT_EQ(events, std::vector<std::string>{std::string(typed) + " at depth 2"});
        EXPECT_EQ(navigator().depth(), 1);
    }
}

TEST_F(DialogsTest, OkOfAMessageDialogRunsItsCallbackBeforeItCloses) {
    std::vector<int> depths;
    // The text contains markup; text() must return it unchanged.
    MessageDialog& dialog =
        openMessageDialog(navigator(), {.title = QStringLiteral("Connection lost"),
                                        .text = QStringLiteral("The device <b>went</b> away."),
                                        .onOk = [&] { depths.push_back(navigator().depth()); }});
    test::settle();
    EXPECT_EQ(dialog.title(), QStringLiteral("Connection lost"));
    EXPECT_EQ(dialog.text(), QStringLiteral("The device <b>went</b> away."));
    EXPECT_EQ(dialog.okButton().text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.okButton().size(), QSize(100, 50));
    for (const int height : {600, 800}) {
        test::grabToFile(*window, QStringLiteral("dialog-message-%1").arg(useLayout(height)));
    }
    tapButton(dialog.okButton());
    // onOk ran once, at depth 2, before the dialog closed.
    EXPECT_EQ(depths, std::vector<int>{2});
    EXPECT_EQ(navigator().depth(), 1);
}

TEST_F(DialogsTest, EscAndBarrierTapsLeaveTheShellsDialogsOpen) {
    // Tries Escape, a tap at (5,5) on the navigator (outside the centred box), and a mouse back
    // press at the same point. None of these may close the shell's dialogs or run their callbacks.
    const auto tryToDismiss = [this] {
        test::pressKey(*window, Qt::Key_Escape);
        test::tap(navigator(), QPoint(5, 5));
        test::pressMouseBack(navigator(), QPoint(5, 5));
    };
    std::vector<std::string> events;
    openAddDevice(&events);
    tryToDismiss();
    EXPECT_EQ(navigator().depth(), 2);
    EXPECT_TRUE(events.empty());
    // Pops back to depth 1 between cases, so each dialog opens over the same stack.
    navigator().popUntilFirst();
    test::settle();

    CustomDialog& password = openCustomDialog(navigator(), {.type = CustomDialogType::password});
    test::settle();
    typeInto(password.textField(), QStringLiteral("abc"));
    tryToDismiss();
    EXPECT_EQ(navigator().depth(), 2);
    navigator().popUntilFirst();
    test::settle();

    bool okRan = false;
    int closed = 0;
    // The third argument is a close callback, counted apart from onOk.
    openMessageDialog(
        navigator(),
        {.title = QStringLiteral("T"), .text = QStringLiteral("M"), .onOk = [&] { okRan = true; }},
        [&] { ++closed; });
    test::settle();
    tryToDismiss();
    EXPECT_EQ(navigator().depth(), 2);
    EXPECT_FALSE(okRan);
    EXPECT_EQ(closed, 0);
    // The shell closing every dialog is heard by the opener.
    navigator().popUntilFirst();
    test::settle();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(okRan);
}

// The cloud's error dialog is the one that back and outside taps close.
TEST_F(DialogsTest, TheCloudsErrorMessageIsAMessageDialogThatEscOrAnOutsideTapCloses) {
    // The cloud's navigator is a fake from the fixture; the ASSERT stops early if it has none.
    ASSERT_NE(fakes.cloud().navigator(), nullptr);
    // Pass 0 dismisses with Escape after taking screenshots, pass 1 with a tap outside, and pass 2
    // with OK. Each pass opens a fresh message.
    for (int input = 0; input < 3; ++input) {
        SCOPED_TRACE(input);
        fakes.cloud().navigator()->showMessageDialog(
            {"Error", "Something went bad. Please try again."});
        test::settle();
        ASSERT_EQ(navigator().depth(), 2);
        // qobject_cast yields null if the top content is not a MessageDialog, which the next
        // assertion catches.
        auto* dialog = qobject_cast<MessageDialog*>(navigator().topContent());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Error"));
        EXPECT_EQ(dialog->text(), QStringLiteral("Something went bad. Please try again."));
        if (input == 0) {
            for (const int height : {600, 800}) {
                test::grabToFile(*window,
                                 QStringLiteral("dialog-cloud-error-%1").arg(useLayout(height)));
            }
            // The screenshot loop ends in the 800 layout, so 600 is restored before dismissing.
            useLayout(600);
            test::pressKey(*window, Qt::Key_Escape);
        } else if (input == 1) {
            test::tap(navigator(), QPoint(5, 5));
        } else {
            tapButton(dialog->okButton());
        }
        EXPECT_EQ(navigator().depth(), 1);
    }
}

TEST_F(DialogsTest, TheDialogBoxIs450WideWithRoundCornersAndTheAccentGradient) {
    for (const int height : {600, 800}) {
        const QString mode = useLayout(height);
        CustomDialog& dialog = openAddDevice();
        typeInto(dialog.textField(), QStringLiteral("192.168.1.30"));
        const QImage grab =
            test::grabToFile(*window, QStringLiteral("dialog-add-device-%1").arg(mode));
        // The box's rectangle in window coordinates. The left check implies a 1024 wide window:
        // (1024 - 450) / 2 = 287.
        const QRect box(dialog.mapTo(window.get(), QPoint()), dialog.size());
        EXPECT_EQ(box.width(), 450);
        EXPECT_EQ(box.left(), (1024 - 450) / 2);
        // The box is vertically centred within one pixel: at 300 for the 600 layout and at 400 for
        // 800.
        EXPECT_NEAR(box.center().y(), height / 2, 1);
        // Accent at the top edge, the light end at the bottom edge, the
        // barrier outside the round corner.
        expectColourNear(test::pixelAt(grab, box.topLeft() + QPoint(225, 1)), 0xFF7A6188, 3, "top");
        // x 225 is half of the 450 width, so the top and bottom colours are sampled at the middle,
        // one pixel inside each edge, with a tolerance of 3.
        expectColourNear(test::pixelAt(grab, box.bottomLeft() + QPoint(225, -1)), 0xFFB7A6C0, 3,
                         "bottom");
        // One pixel in from the top-left corner lies outside the rounded corner, so the dark
        // barrier shows there and lightness stays below 60.
        const QColor corner = test::pixelAt(grab, box.topLeft() + QPoint(1, 1));
        EXPECT_LT(corner.lightness(), 60) << "barrier at the corner";
        // The buttons: accent fill, the disabled one without it.
        DialogButton& add = dialog.confirmButton();
        // (6, 25) lies inside the 100 by 50 button near its left edge at mid-height. The enabled
        // Add must match the accent exactly, with a tolerance of 0.
        expectColourNear(test::pixelAt(grab, add.mapTo(window.get(), QPoint(6, 25))), 0xFF7A6188, 0,
                         "Add");
        // "1.2.3" has only three parts, so Add is disabled and the same pixel loses the accent.
        replaceText(dialog.textField(), QStringLiteral("1.2.3"));
        const QImage disabled =
            test::grabToFile(*window, QStringLiteral("dialog-add-device-disabled-%1").arg(mode));
        EXPECT_NE(test::pixelAt(disabled, add.mapTo(window.get(), QPoint(6, 25))),
                  theme::color(0xFF7A6188));
        // Cancelling first lets the password dialog open at depth 2 over the same stack.
        tapButton(dialog.cancelButton());

        CustomDialog& password =
            openCustomDialog(navigator(), {.type = CustomDialogType::password});
        test::settle();
        typeInto(password.textField(), QStringLiteral("hunter2"));
        test::grabToFile(*window, QStringLiteral("dialog-password-%1").arg(mode));
        tapButton(password.cancelButton());
    }
}

// --- The password field ---

TEST_F(DialogsTest, ThePasswordShowsOnlyBulletsAndLeavesNeitherByClipboardNorInputMethod) {
    CustomDialog& dialog = openCustomDialog(navigator(), {.type = CustomDialogType::password});
    test::settle();
    DialogTextField& field = dialog.textField();
    DialogLineEdit& editor = field.editor();
    typeInto(field, QStringLiteral("s3cr3t"));
    EXPECT_EQ(field.text(), QStringLiteral("s3cr3t"));
    EXPECT_EQ(editor.echoMode(), QLineEdit::Password);
    // Password echo shows one U+2022 bullet per character, so six for "s3cr3t".
    EXPECT_EQ(editor.displayText(), QString(6, QChar(0x2022)));

    // What shows, at once after the last key: exactly the same field holding
    // six bullets in clear.
    editor.clearFocus();
    test::settle();
    // Focus was cleared just before, so the grab can be compared with a reference field that never
    // had focus.
    const QImage shown = field.grab().toImage();
    // A separate field labelled "Password" holding six bullets as plain text, sized like the shown
    // field and rendered off-screen. Pixel equality shows the password field draws nothing beyond
    // its bullets.
    DialogTextField reference({.label = QStringLiteral("Password")});
    reference.setText(QString(6, QChar(0x2022)));
    reference.resize(field.size());
    reference.setAttribute(Qt::WA_DontShowOnScreen);
    reference.show();
    test::settle();
    EXPECT_EQ(shown, reference.grab().toImage());

    // Sensitive hints, and nothing for the input method to read.
    const Qt::InputMethodHints hints = editor.inputMethodHints();
    // Each of the four hints must be set.
    for (const Qt::InputMethodHint hint : {Qt::ImhSensitiveData, Qt::ImhHiddenText,
                                           Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase}) {
        EXPECT_TRUE(hints.testFlag(hint)) << hint;
    }
    // Each query must return an empty string, so the input method cannot read the text around the
    // cursor.
    for (const Qt::InputMethodQuery query : {Qt::ImSurroundingText, Qt::ImCurrentSelection,
                                             Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor}) {
        EXPECT_EQ(editor.inputMethodQuery(query).toString(), QString()) << query;
    }

    // Neither copy nor cut: the clipboard keeps its text, the field its own.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The field is tapped again to get back the focus cleared above.
    test::tap(editor, editor.rect().center());
    QWindow* handle = window->windowHandle();
    // Selects everything, then tries Ctrl+C, Ctrl+X, Ctrl+Insert and Shift+Delete. The clipboard
    // must keep "before", and the field must keep its text, so the cut shortcuts removed nothing
    // either.
    QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_Delete, Qt::ShiftModifier);
    test::settle();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(field.text(), QStringLiteral("s3cr3t"));
    // Calling copy() and cut() directly is checked too, not only the shortcuts.
    editor.copy();
    editor.cut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // No drag and no context menu.
    EXPECT_FALSE(editor.dragEnabled());
    EXPECT_EQ(editor.contextMenuPolicy(), Qt::NoContextMenu);
    // A synthetic context-menu event is sent straight to the editor; no popup widget may become
    // active.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, editor.rect().center(),
                           editor.mapToGlobal(editor.rect().center()));
    QApplication::sendEvent(&editor, &menu);
    test::settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    tapButton(dialog.cancelButton());
}

TEST_F(DialogsTest, ThePasswordIsNeverLoggedAndGoesWithTheDialog) {
    std::vector<QString> qtMessages;
    // The handler passed to qInstallMessageHandler is a plain function pointer, so the lambda
    // cannot capture. It reaches this test's vector through a static pointer set on the next line.
    static std::vector<QString>* messages = nullptr;
    messages = &qtMessages;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            messages->push_back(text);
        });
    // log.lines() is searched for the password below.
    test::LogCapture log;

    QString handedOver;
    // The QPointer turns null once the dialog object is destroyed, which the check after
    // confirming relies on.
    QPointer<CustomDialog> dialog = &openCustomDialog(
        navigator(), {.type = CustomDialogType::password,
                      .onSubmit = [&](const QString& text) { handedOver = text; }});
    test::settle();
    typeInto(dialog->textField(), QStringLiteral("pa55word"));
    tapButton(dialog->confirmButton());
    test::settle();
    // The previous handler is restored before the assertions, so later Qt messages no longer go
    // through the static pointer to this test's local vector.
    qInstallMessageHandler(previous);

    EXPECT_EQ(handedOver, QStringLiteral("pa55word"));
    EXPECT_FALSE(dialog) << "the dialog is destroyed once closed";
    // Neither the captured log lines nor the Qt messages may contain the password.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
    }
    for (const QString& line : qtMessages) {
        EXPECT_FALSE(line.contains(QStringLiteral("pa55word"))) << line.toStdString();
    }

    // The next one starts afresh.
    CustomDialog& next = openCustomDialog(navigator(), {.type = CustomDialogType::password});
    // A newly opened password dialog starts with an empty field; nothing carries over from the
    // destroyed one.
    test::settle();
    EXPECT_EQ(next.textField().text(), QString());
}

TEST_F(DialogsTest, AReopenedAddDeviceDialogStartsEmptyWithPort2431AndTheBoxUnticked) {
    // The first dialog gets an address, a ticked box and port 9000, then is cancelled. The null
    // QPointer shows it was destroyed.
    QPointer<CustomDialog> first = &openAddDevice();
    typeInto(first->textField(), QStringLiteral("192.168.1.30"));
    test::tap(*first->customPortBox(), first->customPortBox()->rect().center());
    replaceText(*first->portField(), QStringLiteral("9000"));
    tapButton(first->cancelButton());
    EXPECT_FALSE(first);

    // The reopened dialog is back at every default. addressValid is false for the empty field, so
    // Add is disabled even though the port is valid.
    CustomDialog& second = openAddDevice();
    EXPECT_EQ(second.textField().text(), QString());
    EXPECT_EQ(second.portField()->text(), QStringLiteral("2431"));
    EXPECT_FALSE(second.customPort());
    EXPECT_FALSE(second.customPortBox()->isChecked());
    EXPECT_FALSE(second.addressValid());
    EXPECT_TRUE(second.portValid());
    EXPECT_FALSE(second.confirmButton().isEnabled());
}

}  // namespace
}  // namespace qr
