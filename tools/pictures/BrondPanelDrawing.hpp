#pragma once

class QPainter;
class QSize;

// The fronts of the three Brond controllers, drawn from the panels' layout
// tables (ui/brond/PanelLayouts.hpp): every key face is centred on its touch
// area, and every lamp has an unlit window under the place its lamp is
// painted. Each fills `size` as a panel fits its picture; at the pictures'
// own size (1307 x 1800) that is the whole image.
namespace qr::pictures {

void drawBrond1Panel(QPainter& painter, const QSize& size);
void drawBrond3Panel(QPainter& painter, const QSize& size);
void drawBrond5Panel(QPainter& painter, const QSize& size);

}  // namespace qr::pictures
