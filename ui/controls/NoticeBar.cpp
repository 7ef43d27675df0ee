#include "ui/controls/NoticeBar.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

#include "ui/controls/ElidedText.hpp"
#include "ui/theme/Fonts.hpp"

namespace qr {

namespace {

// Marks the live bar among the window's children; a bar on its way out
// drops the name at once, so a replacement never finds it.
const QString barName = QStringLiteral("qr-notice-bar");

}  // namespace

NoticeBar& NoticeBar::showIn(QWidget& anyWidgetInWindow, const Notice& notice,
                             Scheduler& scheduler) {
    QWidget& window = *anyWidgetInWindow.window();
    if (NoticeBar* shown = current(window)) {
        shown->leave();
    }
    auto* bar = new NoticeBar(window, notice, scheduler);
    bar->place();
    bar->show();
    bar->raise();
    return *bar;
}

NoticeBar* NoticeBar::current(QWidget& anyWidgetInWindow) {
    return anyWidgetInWindow.window()->findChild<NoticeBar*>(barName, Qt::FindDirectChildrenOnly);
}

void NoticeBar::dismiss(QWidget& anyWidgetInWindow) {
    if (NoticeBar* shown = current(anyWidgetInWindow)) {
        shown->leave();
    }
}

NoticeBar::NoticeBar(QWidget& window, const Notice& notice, Scheduler& scheduler)
    : QWidget(&window),
      background_(notice.background),
      text_(new ElidedText(notice.text, this)),
      expiry_(std::make_unique<Alarm>(scheduler, [this] { leave(); })) {
    setObjectName(barName);
    text_->setFont(theme::appFont(Notice::defaultTextPixels));
    text_->setTextColour(notice.textColour);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(horizontalPadding);
    row->addWidget(text_, 1);
    if (notice.trailing) {
        trailing_ = notice.trailing();
        if (trailing_ != nullptr) {
            row->addWidget(trailing_, 0, Qt::AlignVCenter);
        }
    }
    window.installEventFilter(this);
    expiry_->setAfter(notice.duration.count());
}

NoticeBar::~NoticeBar() = default;

QString NoticeBar::text() const {
    return text_->text();
}

void NoticeBar::leave() {
    expiry_->cancel();
    setObjectName(QString());
    parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
}

void NoticeBar::place() {
    QWidget& window = *parentWidget();
    const int width = window.width();
    const int height = std::max(minimumHeight, layout()->heightForWidth(width));
    setGeometry(0, window.height() - height, width, height);
}

bool NoticeBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded) {
            // Stay above whatever the window gains later.
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}

}  // namespace qr
