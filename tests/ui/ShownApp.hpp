#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <string_view>

#include "ui/kit/AppLayout.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr::test {

// The main window on the fakes, shown as the program starts it, for the
// screens that open over its navigator.
class ShownAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the program's start does: the settings icon opens the real page.
        installSettingsPage();
        window = startShownMainWindow(fakes.services());
    }

    Navigator& navigator() const { return window->remoteApp().navigator(); }

    // The window at the height of a layout mode (600 is landscapeHorizontal,
    // 800 landscapeVertical), laid out; the mode's name for grab files.
    QString useLayout(int height) {
        window->resize(MainWindow::startWidth, height);
        settle();
        EXPECT_EQ(window->height(), height);
        const std::string_view name = AppLayout::instance().layoutType().name();
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }

    FakeServices fakes;
    std::unique_ptr<MainWindow> window;
};

// Each channel within `tolerance` of the expected colour.
inline void expectColourNear(const QColor& actual, QRgb expected, int tolerance,
                             const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.alpha(), qAlpha(expected), tolerance);
    EXPECT_NEAR(actual.red(), qRed(expected), tolerance);
    EXPECT_NEAR(actual.green(), qGreen(expected), tolerance);
    EXPECT_NEAR(actual.blue(), qBlue(expected), tolerance);
}

// Types `text` as key presses into whatever has the focus in `widget`'s
// window.
inline void typeText(QWidget& widget, const QString& text) {
    QWindow* window = widget.window()->windowHandle();
    for (const QChar c : text) {
        QTest::keyClick(window, c.toLatin1());
    }
    settle();
}

}  // namespace qr::test
