#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/frame/PageBarValues.hpp"

class QPainter;

namespace qr {

class PageTopBar;

// The frame of every page: the background gradient, the page's body and its
// top bar over it. Keeps nothing between builds: the page passes its values
// again whenever they change.
class PageFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int barTop = 20;
    // Where the body starts without a back arrow; with one it starts at the
    // top edge and lays its own top area out.
    static constexpr int bodyTop = 80;

    explicit PageFrame(QWidget* parent = nullptr);
    // Takes `body` as its child.
    PageFrame(QWidget* body, PageBarValues values, QWidget* parent = nullptr);

    // Takes `body` as its child; a body set before is deleted.
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }

    // The bar gets them without title and back callback (the landscape bar
    // closes the page itself).
    void setValues(PageBarValues values);
    const PageBarValues& values() const { return values_; }
    PageTopBar& topBar() const { return *topBar_; }

    // The base colour with the page gradient over it.
    static void paintBackground(QPainter& painter, const QRect& area);

    // The body of a framed page when it is a `Page`; none for anything else.
    template <typename Page>
    static Page* bodyOf(QWidget& framedPage) {
        auto* frame = qobject_cast<PageFrame*>(&framedPage);
        return frame != nullptr ? qobject_cast<Page*>(frame->body()) : nullptr;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    PageBarValues values_;
    QPointer<QWidget> body_;
    PageTopBar* topBar_;
};

}  // namespace qr
