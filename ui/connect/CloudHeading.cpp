/*
 * Lays out a section title with a refresh icon button at its right end, and the button is hidden
 * until setRefresh shows it. place runs on every resize and every setRefresh call. It pins the
 * icon to the right edge and gives the title whatever width is left.
 */
#include "ui/connect/CloudHeading.hpp"

#include <algorithm>
#include <cmath>

#include "ui/connect/ListHeading.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// Between the title and the refresh icon.
constexpr int glyphGap = 8;

}  // namespace

CloudHeading::CloudHeading(QWidget* parent)
    : QWidget(parent),
      title_(makeListHeading(QStringLiteral("Cloud devices"), 22, 500, theme::textPrimary, this)),
      refresh_(new IconButton(QString::fromLatin1(PageTopBar::refreshImage),
                              QSizeF(refreshIconSide, refreshIconSide), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    refresh_->hide();
}

void CloudHeading::setRefresh(bool shown, bool enabled) {
    refresh_->setVisible(shown);
    refresh_->setEnabled(enabled);
    refresh_->setTint(theme::color(enabled ? theme::accent : theme::muted));
    // Showing or hiding the icon changes how much room the title gets, so the layout is redone
    // straight away rather than waiting for the next resize.
    place();
}

QSize CloudHeading::sizeHint() const {
    const int height =
        std::max(title_->sizeHint().height(), static_cast<int>(std::ceil(refreshIconSide)));
    return QSize(200, height);
}

void CloudHeading::resizeEvent(QResizeEvent*) {
    place();
}

void CloudHeading::place() {
    const QSize icon = refresh_->sizeHint();
    // isVisibleTo gives the right answer even while the heading itself is not yet shown. A hidden
    // icon takes no room, so the title gets the full width.
    const int iconRoom = refresh_->isVisibleTo(this) ? icon.width() + glyphGap : 0;
    refresh_->setGeometry(width() - icon.width(), (height() - icon.height()) / 2, icon.width(),
                          icon.height());
    title_->setGeometry(0, 0, std::max(0, width() - iconRoom), height());
}

}  // namespace qr
