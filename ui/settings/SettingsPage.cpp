#include "ui/settings/SettingsPage.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "cloud/CloudRecords.hpp"
#include "core/AppServices.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/Switch.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/settings/CloudSignIn.hpp"
#include "ui/settings/SettingsPageListener.hpp"
#include "ui/settings/UnderlinedTextButton.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

constexpr int regularWeight = 400;
constexpr int mediumWeight = 500;
constexpr int semiBoldWeight = 600;

// The page has a back arrow, so its body starts at the top edge: the column
// starts below the bar, its sides in line with the bar's items.
constexpr int columnTop = PageFrame::barTop + PageTopBar::barHeight + 10;
constexpr int columnSide = PageTopBar::endPadding;
constexpr int columnBottom = 20;
constexpr int headingGap = 8;
constexpr int sectionGap = 24;
constexpr int labelToSwitchGap = 16;
constexpr int userLinesGap = 4;
constexpr int buttonsGap = 12;

ElidedText* makeText(const QString& text, int pixels, int weight, QRgb colour, QWidget* parent) {
    auto* shown = new ElidedText(text, parent);
    shown->setFont(theme::appFont(pixels, weight));
    shown->setTextColour(theme::color(colour));
    return shown;
}

// One line, cut with "…" where the width runs out.
ElidedText* makeLine(const QString& text, int pixels, int weight, QRgb colour, QWidget* parent) {
    ElidedText* line = makeText(text, pixels, weight, colour, parent);
    line->setMaxLines(1);
    line->setWordWrap(false);
    return line;
}

DialogButton* makeAccountButton(const QString& text, QWidget* parent) {
    return new DialogButton(
        text, QSize(SettingsPage::accountButtonWidth, SettingsPage::accountButtonHeight),
        SettingsPage::accountButtonLabelPixels, parent);
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : PageState(parent),
      version_(appServices().versionInfo().version()),
      buildNumber_(appServices().versionInfo().buildNumber()),
      frame_(new PageFrame(this)) {
    setListener(std::make_unique<SettingsPageListener>(*this));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(columnSide, columnTop, columnSide, columnBottom);
    column->setSpacing(0);

    column->addWidget(makeLine(QStringLiteral("Settings"), headingPixels, mediumWeight,
                               theme::textPrimary, body));
    column->addSpacing(headingGap);

    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(labelToSwitchGap);
    switchRow->addWidget(makeLine(QStringLiteral("Remember all device passwords"),
                                  switchLabelPixels, mediumWeight, theme::textPrimary, body),
                         0, Qt::AlignVCenter);
    rememberSwitch_ = new Switch(body);
    rememberSwitch_->setActiveColour(theme::color(theme::accent));
    rememberSwitch_->setOnToggled([this](bool remember) { onRememberPasswordsChanged(remember); });
    switchRow->addWidget(rememberSwitch_, 0, Qt::AlignVCenter);
    switchRow->addStretch(1);
    column->addLayout(switchRow);
    column->addSpacing(sectionGap);

    column->addWidget(makeLine(QStringLiteral("Cloud Account"), headingPixels, mediumWeight,
                               theme::textPrimary, body));
    column->addSpacing(headingGap);

    box_ = new AccountBox(body);
    auto* inBox = new QVBoxLayout(box_);
    inBox->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    inBox->setSpacing(0);

    signedOut_ = new QWidget(box_);
    auto* signedOutColumn = new QVBoxLayout(signedOut_);
    signedOutColumn->setContentsMargins(0, 0, 0, 0);
    signIn_ = makeAccountButton(QStringLiteral("Sign In"), signedOut_);
    signIn_->setOnTap([] { startCloudSignIn(); });
    signedOutColumn->addWidget(signIn_, 0, Qt::AlignHCenter);
    inBox->addWidget(signedOut_);

    signedIn_ = new QWidget(box_);
    auto* signedInColumn = new QVBoxLayout(signedIn_);
    signedInColumn->setContentsMargins(0, 0, 0, 0);
    signedInColumn->setSpacing(0);
    userName_ = makeText(QString(), userPixels, semiBoldWeight, theme::textPrimary, signedIn_);
    userName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    signedInColumn->addWidget(userName_);
    signedInColumn->addSpacing(userLinesGap);
    userEmail_ = makeLine(QString(), userPixels, semiBoldWeight, theme::textSecondary, signedIn_);
    userEmail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    signedInColumn->addWidget(userEmail_);
    signedInColumn->addSpacing(userToButtonsGap);
    signOut_ = makeAccountButton(QStringLiteral("Sign Out"), signedIn_);
    signOut_->setOnTap([] {
        CloudAccount::SignOutOptions options;
        options.clearWebViewCache = true;
        appServices().cloudAgent().signOut(options);
    });
    signedInColumn->addWidget(signOut_, 0, Qt::AlignHCenter);
    signedInColumn->addSpacing(buttonsGap);
    deleteAccount_ = new UnderlinedTextButton(QStringLiteral("Delete account"),
                                              theme::appFont(deleteAccountPixels, semiBoldWeight),
                                              theme::color(theme::textSecondary), signedIn_);
    deleteAccount_->setOnTap([] { appServices().cloudAgent().deleteAccount(); });
    signedInColumn->addWidget(deleteAccount_, 0, Qt::AlignHCenter);
    inBox->addWidget(signedIn_);
    signedIn_->hide();

    column->addWidget(box_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    versionText_ = makeLine(versionLine(version_, buildNumber_), versionPixels, regularWeight,
                            theme::textPrimary, body);
    column->addWidget(versionText_, 0, Qt::AlignLeft | Qt::AlignBottom);

    frame_->setBody(body);
    frame_->setValues(pageBar::settingsPage());
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setRememberPasswords(bool remember) {
    rememberPasswords_ = remember;
    requestRebuild();
}

void SettingsPage::setCloudSignedIn(bool signedIn) {
    cloudSignedIn_ = signedIn;
    requestRebuild();
}

void SettingsPage::onRememberPasswordsChanged(bool remember) {
    if (AppSettings* settings = appServices().settings()) {
        settings->setRememberPasswords(remember);
    }
    setRememberPasswords(remember);
}

QString SettingsPage::versionLine(const std::optional<std::string>& version,
                                  const std::optional<std::string>& buildNumber) {
    return QStringLiteral("Version") + QStringLiteral(" ") +
           QString::fromStdString(version.value_or("")) + QStringLiteral(" ( ") +
           QString::fromStdString(buildNumber.value_or("")) + QStringLiteral(" )");
}

void SettingsPage::build() {
    // A switch that was tapped shows the value already, moving: leave it be.
    if (rememberSwitch_->isChecked() != rememberPasswords_) {
        rememberSwitch_->setChecked(rememberPasswords_);
    }

    signedOut_->setVisible(!cloudSignedIn_);
    signedIn_->setVisible(cloudSignedIn_);
    if (cloudSignedIn_) {
        // The user is not kept: it is read anew at every build.
        const std::optional<CloudUser>& user = appServices().cloudAgent().user();
        const std::optional<std::string> name = user ? user->displayName : std::nullopt;
        const std::optional<std::string> email = user ? user->email : std::nullopt;
        userName_->setText(name ? QString::fromStdString(*name)
                                : QStringLiteral("Error getting user name"));
        userEmail_->setText(email ? QString::fromStdString(*email)
                                  : QStringLiteral("Error getting user email"));
    }
}

void SettingsPage::resizeEvent(QResizeEvent*) {
    frame_->setGeometry(rect());
}

void installSettingsPage() {
    PageTopBar::setSettingsPageFactory([] { return std::make_unique<SettingsPage>(); });
}

}  // namespace qr
