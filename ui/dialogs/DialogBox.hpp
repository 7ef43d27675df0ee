#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ui/controls/TapControl.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/theme/Theme.hpp"

class QScrollArea;
class QVBoxLayout;

namespace qr {

class ElidedText;

// The box of the program's dialogs: 450 px wide, corners of radius 20 and a
// vertical gradient from the accent at the top to its light end at the
// bottom. Its column of content scrolls when the window is too low for it.
class DialogBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxWidth = 450;
    static constexpr qreal cornerRadius = 20;
    static constexpr int padding = 20;
    // Below the title and below the message text.
    static constexpr int titleGap = 15;

    explicit DialogBox(QWidget* parent = nullptr);

    // The column inside the padding, top to bottom.
    QVBoxLayout& column() const { return *column_; }
    QScrollArea& scrollArea() const { return *scroll_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
};

// What the program's dialogs have in common: a page state filled by its box,
// as large as the box asks, that closes its own route.
class DialogPage : public PageState {
    Q_OBJECT

public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit DialogPage(QWidget* parent);

    DialogBox& box() const { return *box_; }
    // Closes the route that holds the dialog; nothing when the navigator
    // has closed it already.
    void closeDialog();

    void resizeEvent(QResizeEvent* event) override;

private:
    DialogBox* box_;
};

// A dialog's title (white, 22 px, medium) or text (white, 14 px, medium),
// wrapped onto as many lines as it needs and always plain.
ElidedText* makeDialogText(const QString& text, qreal pixels, QWidget* parent);

// A dialog button: 100 x 50, filled in the accent with corners of radius 10
// and a semi-bold 14 px label.
class DialogButton : public TapControl {
    Q_OBJECT

public:
    static constexpr int buttonWidth = 100;
    static constexpr int buttonHeight = 50;
    static constexpr qreal cornerRadius = 10;
    static constexpr int labelPixels = 14;
    // The toolkit's disabled button: black at 12 % with its label at 38 %.
    static constexpr QRgb disabledFill = theme::dialogButtonDisabledFill;
    static constexpr QRgb disabledLabel = theme::dialogButtonDisabledLabel;

    explicit DialogButton(const QString& text, QWidget* parent = nullptr);
    // The same button at another size and label size (the settings page's
    // account buttons).
    DialogButton(const QString& text, QSize size, int labelSize, QWidget* parent = nullptr);

    QString text() const { return text_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    QSize size_;
    int labelPixels_;
};

// A check box without a label, in the toolkit's look: an 18 px square with a
// 2 px border while unticked, filled with a white tick while ticked. A tap
// reports the opposite of the shown value; the owner then shows it.
class DialogCheckBox : public TapControl {
    Q_OBJECT

public:
    static constexpr int side = 40;
    static constexpr qreal squareSide = 18;
    static constexpr QRgb tickedFill = theme::checkBoxTicked;
    static constexpr QRgb untickedBorder = theme::checkBoxUntickedBorder;

    explicit DialogCheckBox(QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    void setOnToggled(std::function<void(bool checked)> onToggled);

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void tapped() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
    std::function<void(bool)> onToggled_;
};

}  // namespace qr
