#include "ui/brond/PanelKey.hpp"

#include <QRegion>

namespace qr {

namespace {

QRectF toQt(const brond::Rect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

}  // namespace

PanelKey::PanelKey(const brond::Key& key, GestureRecogniser::Options options, Scheduler& scheduler,
                   QWidget* parent)
    : QWidget(parent), key_(key), gestures_(new GestureRecogniser(*this, options, scheduler)) {
    setObjectName(QString::fromLatin1(key.name.data(), static_cast<qsizetype>(key.name.size())));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void PanelKey::place(const brond::PanelPictureFit& fit) {
    const brond::Rect box = key_.area.place(fit);
    area_ = toQt(box);
    const QRect covered = area_.toAlignedRect();
    setGeometry(covered);
    if (key_.shape == brond::Shape::circle) {
        const QRectF circle =
            toQt(brond::circleBounds(box)).translated(-QPointF(covered.topLeft()));
        setMask(QRegion(circle.toRect(), QRegion::Ellipse));
    } else {
        clearMask();
    }
}

QPointF PanelKey::inArea(QPointF at) const {
    return at + QPointF(pos()) - area_.topLeft();
}

}  // namespace qr
