#pragma once

#include "ui/kit/PageState.hpp"

namespace qr {

// The navigation shell: the navigator's first route, alive for the whole run.
// For now only the page frame's background.
class MainNavigation : public PageState {
    Q_OBJECT

public:
    explicit MainNavigation(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The background behind every page and behind the side rail: a vertical
// gradient over its base colour.
void paintPageBackground(QPainter& painter, const QRect& area);

}  // namespace qr
