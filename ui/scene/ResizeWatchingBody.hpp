#pragma once

#include <QWidget>

#include <functional>

namespace qr {

// The frame's body: the panel arranges its parts again whenever the frame
// gives it a new size.
class ResizeWatchingBody : public QWidget {
public:
    explicit ResizeWatchingBody(std::function<void()> onResize);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> onResize_;
};

}  // namespace qr
