#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include "ui/kit/PlainText.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Fonts.hpp"

namespace qr {
namespace {

// A name from a device is shown as typed, tags and all.
TEST(PlainText, MarkupInANameIsShownLiterally) {
    const QString name = QStringLiteral("<b>x</b>");
    PlainTextLabel label(name);
    label.setFont(theme::appFont(16));
    label.setText(name);
    label.resize(label.sizeHint());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    const QImage shown = test::grabToFile(label, QStringLiteral("plain-text-label"));

    // The same text drawn as plain characters, in the same place.
    QImage expected(shown.size(), shown.format());
    expected.setDevicePixelRatio(shown.devicePixelRatio());
    expected.fill(label.palette().color(label.backgroundRole()));
    {
        QPainter painter(&expected);
        painter.setFont(label.font());
        painter.setPen(label.palette().color(label.foregroundRole()));
        painter.drawText(label.contentsRect(), static_cast<int>(label.alignment()), name);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_GT(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(name) - 2);
}

// Every label of the screens is the plain-text one: no source under ui/
// makes a QLabel of its own (only the kit's label derives from it).
TEST(PlainText, NoScreenMakesARichTextLabel) {
    const QRegularExpression rawLabel(QStringLiteral(R"(\bnew\s+QLabel\b|\bQLabel\s+\w+\s*[({;])"));
    const QRegularExpression richText(
        QStringLiteral(R"(Qt::RichText|Qt::AutoText|Qt::MarkdownText)"));
    QStringList offenders;
    QDirIterator it(QStringLiteral(QR_SOURCE_DIR "/ui"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.hpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("/kit/PlainText.hpp")) ||
            path.endsWith(QStringLiteral("/kit/PlainText.cpp"))) {
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        if (rawLabel.match(text).hasMatch() || richText.match(text).hasMatch()) {
            offenders << path;
        }
    }
    EXPECT_GT(files, 5);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace qr
