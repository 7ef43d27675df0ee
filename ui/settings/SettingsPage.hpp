#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "ui/kit/PageState.hpp"
#include "ui/settings/AccountBox.hpp"

namespace qr {

class DialogButton;
class ElidedText;
class PageFrame;
class Switch;
class UnderlinedTextButton;

// The page the top bar's settings icon opens over the shell; its back arrow
// closes it. It holds the choice to remember device passwords, the cloud
// account (sign in; or the user with sign out and account deletion) and the
// version line. Made anew each time it opens.
class SettingsPage : public PageState {
    Q_OBJECT

public:
    static constexpr int maxBoxWidth = AccountBox::maxWidth;
    // "Sign In" and "Sign Out": the dialogs' button, larger.
    static constexpr int accountButtonWidth = 130;
    static constexpr int accountButtonHeight = 50;
    static constexpr int accountButtonLabelPixels = 16;
    static constexpr int boxPadding = 20;
    // Between the user's name and e-mail and the buttons below them.
    static constexpr int userToButtonsGap = 27;
    static constexpr int headingPixels = 22;
    static constexpr int switchLabelPixels = 16;
    static constexpr int userPixels = 18;
    static constexpr int deleteAccountPixels = 14;
    static constexpr int versionPixels = 14;

    // Takes the version and build number as they are now.
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Fields.
    bool rememberPasswords() const { return rememberPasswords_; }
    bool cloudSignedIn() const { return cloudSignedIn_; }
    const std::optional<std::string>& version() const { return version_; }
    const std::optional<std::string>& buildNumber() const { return buildNumber_; }

    // Setters: each asks for a rebuild.
    void setRememberPasswords(bool remember);
    void setCloudSignedIn(bool signedIn);

    // The switch moved: stores the choice when the settings are loaded, and
    // shows it either way.
    void onRememberPasswordsChanged(bool remember);

    // "Version", a blank, the version, " ( ", the build number, " )"; a
    // missing part is written as nothing.
    static QString versionLine(const std::optional<std::string>& version,
                               const std::optional<std::string>& buildNumber);

    // What is built, for the tests.
    PageFrame& frame() const { return *frame_; }
    Switch& rememberSwitch() const { return *rememberSwitch_; }
    QWidget& accountBox() const { return *box_; }
    DialogButton& signInButton() const { return *signIn_; }
    DialogButton& signOutButton() const { return *signOut_; }
    UnderlinedTextButton& deleteAccountButton() const { return *deleteAccount_; }
    ElidedText& userName() const { return *userName_; }
    ElidedText& userEmail() const { return *userEmail_; }
    ElidedText& versionText() const { return *versionText_; }

protected:
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool rememberPasswords_ = false;
    bool cloudSignedIn_ = false;
    const std::optional<std::string> version_;
    const std::optional<std::string> buildNumber_;

    PageFrame* frame_;
    Switch* rememberSwitch_;
    QWidget* box_;
    QWidget* signedOut_;
    QWidget* signedIn_;
    DialogButton* signIn_;
    DialogButton* signOut_;
    UnderlinedTextButton* deleteAccount_;
    ElidedText* userName_;
    ElidedText* userEmail_;
    ElidedText* versionText_;
};

// Makes the top bars' settings icon open this page. The composition root
// calls it before the first page shows (the program's start and the screen
// tests' main window).
void installSettingsPage();

}  // namespace qr
