/*
 * A see-through widget that calls the callback it was built with on every resize, so its owner can
 * place its children again.
 */
#include "ui/scene/ResizeWatchingBody.hpp"

#include <utility>

namespace qr {

ResizeWatchingBody::ResizeWatchingBody(std::function<void()> onResize)
    : onResize_(std::move(onResize)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ResizeWatchingBody::resizeEvent(QResizeEvent*) {
    onResize_();
}

}  // namespace qr
