#pragma once

#include <QSize>

#include "ui/kit/PageState.hpp"

namespace qr {

class DialogBox;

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

}  // namespace qr
