/*
 * Test-side runtime for Qt screen tests: `runScreenTests` runs the googletest suite offscreen on
 * one configured virtual screen with the program's font, and the helpers drive widgets like a
 * user. Input is sent with QTest to the widget's top-level QWindow at coordinates mapped into that
 * window, and almost every helper ends with `settle()`, so queued work such as the fakes' `later`
 * callbacks and deferred deletes has run before the test checks anything. Text checks render a
 * widget into a paint device whose engine draws nothing and only records text runs with their pen
 * colour, font and mapped position.
 */
#include "ui/support/UiTest.hpp"

#include <algorithm>
#include <climits>
#include <utility>

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTemporaryFile>
#include <QTest>
#include <QTextItem>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include "app/Screens.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/shell/Startup.hpp"
#include "ui/theme/Fonts.hpp"

namespace qr::test {

namespace {

// QTest needs a QWindow; `winId()` makes the native window when the top-level widget has none yet.
QWindow* windowOf(QWidget& widget) {
    QWidget* top = widget.window();
    if (top->windowHandle() == nullptr) {
        top->winId();
    }
    return top->windowHandle();
}

// Events go to the top-level window, so a point given in the widget's own coordinates is
// translated into the window's.
QPoint inWindow(QWidget& widget, QPoint at) {
    return widget.mapTo(widget.window(), at);
}

// Paints nothing: it writes down the text runs it is asked to draw, with the
// pen, font and transform they come with.
class TextRecordingEngine : public QPaintEngine {
public:
    // Declares every feature, so QPainter treats the engine as able to draw everything it is
    // given.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<PaintedText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only pen colour and transform are tracked; each recorded run takes the values current when
    // it is drawn.
    void updateState(const QPaintEngineState& changed) override {
        if (changed.state() & QPaintEngine::DirtyPen) {
            colour_ = changed.pen().color();
        }
        if (changed.state() & QPaintEngine::DirtyTransform) {
            transform_ = changed.transform();
        }
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // The position is mapped through the current transform, so it is in device coordinates
        // rather than the painter's local ones.
        texts.push_back(PaintedText{
            .text = item.text(), .font = item.font(), .colour = colour_, .at = transform_.map(at)});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}

private:
    QColor colour_;
    QTransform transform_;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}

    // paintEngine() is const, the engine it hands out is not.
    mutable TextRecordingEngine engine;

    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    // A 96-dpi, 32-bit, ratio-1 surface of the widget's size, regardless of the test screen's
    // ratio.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            case PdmWidthMM:
                // Millimetres at 96 dpi are pixels × 25.4 / 96; 960 pixels wide gives 254 mm.
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            default:
                return 0;
        }
    }

private:
    QSize size_;
};

}  // namespace

// Without a display, in the program's fonts, on one screen larger than the
// main window (so that centring is seen as on a desktop).
int runScreenTests(int argc, char** argv) {
    // The screen configuration file has to exist while QApplication starts, so it lives for the
    // whole function.
    QTemporaryFile screens;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A configuration is written only for the offscreen platform, or when none is named; any other
    // platform the environment picks runs unchanged.
    if (platform.isEmpty() || platform == "offscreen") {
        if (!screens.open()) {
            return 1;
        }
        // QR_TEST_PIXEL_RATIO=2 runs the suite on a screen of twice the
        // pixels at a device pixel ratio of 2, the same size in logical pixels.
        const int ratio = std::clamp(qEnvironmentVariableIntValue("QR_TEST_PIXEL_RATIO"), 1, 4);
        // An unset or zero variable clamps to 1; ratio 2 writes a 3840×2160 screen at dpr 2, still
        // 1920×1080 logical pixels.
        screens.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
                          .arg(1920 * ratio)
                          .arg(1080 * ratio)
                          .arg(ratio)
                          .toUtf8());
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    // googletest has already taken its own flags out of argv, so QApplication sees only what is
    // left.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon-remote-ui-tests"));
    // The suite does not run when the program's font cannot be applied.
    if (!qr::theme::applyAppFont()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}

// The first RemoteApp among all live widgets; null when no app widget exists.
Navigator* appNavigator() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* app = qobject_cast<RemoteApp*>(widget)) {
            return &app->navigator();
        }
    }
    return nullptr;
}

void settle() {
    // Twenty rounds let chains of posted events, zero-delay timers and `deleteLater` calls run
    // about twenty steps deep; no time passes, so timers with a delay do not fire.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Deferred deletes are sent explicitly because a plain processEvents pass does not run
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

ShellPages placeholderShellPages() {
    ShellPages pages = appShellPages();
    // The tabs keep their other fields; only the page each one builds is emptied, and the zone
    // page too.
    for (TabEntry& tab : pages.tabs) {
        tab.page = {};
    }
    pages.zone = {};
    return pages;
}

std::unique_ptr<MainWindow> startShownMainWindow(AppServices& services, ShellBehaviour shell,
                                                 ShellPages pages) {
    auto window = startMainWindow(services, std::move(pages), shell);
    // The first settle runs what starting queued, the wait's result is not checked, and the second
    // settle runs what exposure posted.
    settle();
    (void)QTest::qWaitForWindowExposed(window.get());
    settle();
    return window;
}

void showAndWait(QWidget& window) {
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    settle();
}

void tap(QWidget& widget, QPoint at) {
    QWindow* window = windowOf(widget);
    const QPoint point = inWindow(widget, at);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, point);
    settle();
}

void longPress(QWidget& widget, QPoint at, const std::function<void()>& whileHeld) {
    QWindow* window = windowOf(widget);
    const QPoint point = inWindow(widget, at);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, point);
    settle();
    // Settling takes no time, so a press that must outlast a timer needs `whileHeld` to wait or
    // advance it.
    if (whileHeld) {
        whileHeld();
    }
    settle();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, point);
    settle();
}

void drag(QWidget& widget, QPoint from, QPoint to, int steps) {
    QWindow* window = windowOf(widget);
    const QPoint start = inWindow(widget, from);
    const QPoint end = inWindow(widget, to);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= steps; ++i) {
        // Integer steps along the line; from (0,0) to (12,0) in 3 steps the moves land at 4, 8 and
        // 12, the last exactly on `to`. With zero steps only press and release are sent.
        const QPoint step = start + (end - start) * i / steps;
        QTest::mouseMove(window, step);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
    settle();
}

void pressKey(QWidget& widget, int key) {
    // Sent to the widget's window, so whichever widget has focus there gets the key.
    QTest::keyClick(windowOf(widget), static_cast<Qt::Key>(key));
    settle();
}

void pressMouseBack(QWidget& widget, QPoint at) {
    QWindow* window = windowOf(widget);
    const QPoint point = inWindow(widget, at);
    QTest::mousePress(window, Qt::BackButton, Qt::NoModifier, point);
    QTest::mouseRelease(window, Qt::BackButton, Qt::NoModifier, point);
    settle();
}

void finishAnimations(QWidget& root) {
    for (auto* animation : root.findChildren<QAbstractAnimation*>()) {
        // Only running animations with a finite, non-zero length jump to their end; a looping one
        // reports -1 and is left alone.
        if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
    settle();
}

QString grabFolder() {
    // The folder is a build-time path; it is created when missing, and creation errors are not
    // checked.
    const QString folder = QStringLiteral(QR_UI_GRAB_DIR);
    QDir().mkpath(folder);
    return folder;
}

QImage grabToFile(QWidget& widget, const QString& name) {
    const QImage image = widget.grab().toImage();
    // The file is named after `name` with ".png"; the image is returned whether or not the save
    // succeeds.
    image.save(grabFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QColor pixelAt(const QImage& image, QPoint at) {
    const qreal ratio = image.devicePixelRatio();
    // Takes a logical point and scales it to the image's pixels: at ratio 2, (10, 5) reads pixel
    // (20, 10).
    return image.pixelColor(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)));
}

std::vector<PaintedText> paintedTexts(QWidget& widget, bool withChildren) {
    // Enlarged to at least 1×1, so a widget of zero size still renders.
    TextRecordingDevice device(widget.size().expandedTo(QSize(1, 1)));
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    if (withChildren) {
        flags |= QWidget::DrawChildren;
    }
    widget.render(&device, QPoint(), QRegion(), flags);
    // Runs come in the order they were drawn, children after their parent when included.
    return device.engine.texts;
}

std::vector<std::string> paintedWords(QWidget& widget, bool withChildren) {
    std::vector<std::string> words;
    for (const PaintedText& text : paintedTexts(widget, withChildren)) {
        // One entry per painted text run, so a run holding several words stays one string.
        words.push_back(text.text.toStdString());
    }
    return words;
}

}  // namespace qr::test
