#include "DialogChecks.h"
#include "layout/Twips.h"
#include "ui/AboutDialog.h"
#include "ui/ProgramIcon.h"

#include "Require.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

using namespace zentora;
using zentora::ui::AboutDialog;
using zentora::ui::programIconPixmap;

class TestAboutDialog : public QObject {
    Q_OBJECT
private slots:
    void clientSizeFollowsTheFont_data();
    void clientSizeFollowsTheFont();
    void frameAndContent();
    void closes_data();
    void closes();
    void openedTwiceLooksTheSame();
    void captionsFitAnyFont_data();
    void captionsFitAnyFont();
    void followsADarkPalette();
    void iconDrawnFromItsDrawing();
};

void TestAboutDialog::clientSizeFollowsTheFont_data()
{
    test::addFontSizeRows();
}

void TestAboutDialog::clientSizeFollowsTheFont()
{
    QFETCH(int, pointSize);
    test::ApplicationFont font(pointSize);
    const layout::LayoutDeltas d = test::applicationFontDeltas();
    AboutDialog box;
    QVERIFY(test::followsTheFont(&box, QSize(3885, 2685), d));
    const auto *ok = box.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    const layout::TwipsRect button = layout::geometryTwips(ok);
    QCOMPARE(button.top, 2100 + d.height);
    QCOMPARE(button.height, 435 + d.height);
    QVERIFY(button.width >= 1305 + d.width);
    QVERIFY(test::showActive(&box));
    QVERIFY(test::isCentred(&box));
}

void TestAboutDialog::frameAndContent()
{
    AboutDialog box;
    QVERIFY(test::hasFixedCaptionOnlyFrame(&box));
    QCOMPARE(box.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.palette().color(QPalette::Window), QColor(Qt::white));

    auto *image = box.findChild<QLabel *>(QStringLiteral("Image1"));
    QVERIFY(image);
    QCOMPARE(image->pixmap().size(), QSize(32, 32)); // the icon, not stretched
    QVERIFY(!image->hasScaledContents());
    for (const char *name : {"Label1", "Label2", "Label3", "Label4"}) {
        auto *label = box.findChild<QLabel *>(QLatin1String(name));
        QVERIFY2(label && !label->text().isEmpty() && !label->accessibleName().isEmpty(), name);
    }
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Zentora"));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Version 1.01"));
    QVERIFY(box.findChild<QLabel *>(QStringLiteral("lblDummy"))->isHidden());

    // OK is the one control that takes the focus.
    QVERIFY(test::showActive(&box));
    auto *ok = box.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QCOMPARE(test::tabChain(&box, ok), QStringList{QStringLiteral("cmdOK")});
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOK"));
}

void TestAboutDialog::closes_data()
{
    QTest::addColumn<int>("how"); // 0 Esc, 1 click OK, 2 Enter on OK
    QTest::newRow("Esc") << 0;
    QTest::newRow("click OK") << 1;
    QTest::newRow("Enter on OK") << 2;
}

void TestAboutDialog::closes()
{
    QFETCH(int, how);
    AboutDialog box;
    QVERIFY(test::showActive(&box));
    auto *ok = box.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    switch (how) {
    case 0:
        test::keyToFocus(&box, Qt::Key_Escape);
        break;
    case 1:
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case 2:
        test::keyToFocus(&box, Qt::Key_Return);
        break;
    }
    QVERIFY(!box.isVisible());
}

void TestAboutDialog::openedTwiceLooksTheSame()
{
    test::ApplicationFont font(13);
    QStringList first;
    {
        AboutDialog box;
        QVERIFY(test::showActive(&box));
        first = test::snapshot(&box);
        test::keyToFocus(&box, Qt::Key_Escape);
    }
    AboutDialog again;
    QVERIFY(test::showActive(&again));
    QCOMPARE(test::snapshot(&again), first);
}

void TestAboutDialog::captionsFitAnyFont_data()
{
    test::addDesktopFontRows();
}

void TestAboutDialog::captionsFitAnyFont()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    ZENTORA_REQUIRE(
        QFontDatabase::hasFamily(family)
            ? std::nullopt
            : std::optional<QString>(
                family + QStringLiteral(" is not installed (Debian package fonts-dejavu-core)")));
    test::DesktopFont font(family, pointSize);
    {
        AboutDialog box;
        const QRect client = box.rect();
        for (QWidget *w : box.findChildren<QWidget *>()) {
            if (w->isHidden())
                continue;
            const QString what = w->objectName();
            // Every caption has the room its text needs, inside the box.
            if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
                QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                         qPrintable(what));
                QVERIFY2(label->height() >= label->fontMetrics().height(), qPrintable(what));
            }
            if (auto *button = qobject_cast<QPushButton *>(w))
                QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                         qPrintable(what));
            QVERIFY2(client.contains(w->geometry()), qPrintable(what));
        }
        const QStringList problems = test::captionProblems(&box);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // The icon keeps its natural size, whatever the deltas.
        auto *image = box.findChild<QLabel *>(QStringLiteral("Image1"));
        QCOMPARE(image->size(), QSize(32, 32));
        QVERIFY(test::showActive(&box));
        QVERIFY(test::isCentred(&box));
    }
}

void TestAboutDialog::followsADarkPalette()
{
    const QPalette before = QApplication::palette();
    QPalette dark(QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    {
        AboutDialog box;
        QCOMPARE(box.palette().color(QPalette::Window), dark.color(QPalette::Window));
        QCOMPARE(box.palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
        auto *label = box.findChild<QLabel *>(QStringLiteral("Label2"));
        QCOMPARE(label->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    }
    QApplication::setPalette(before);
    // A light palette keeps the design's white box, with dark text on it.
    AboutDialog box;
    QCOMPARE(box.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(box.palette().color(QPalette::WindowText).lightness() < 100);
}

void TestAboutDialog::iconDrawnFromItsDrawing()
{
    AboutDialog box;
    auto *image = box.findChild<QLabel *>(QStringLiteral("Image1"));
    const QPixmap shown = image->pixmap();
    const qreal ratio = box.devicePixelRatioF();
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.size(), QSize(qRound(32 * ratio), qRound(32 * ratio)));
    // The program icon at the box's own pixel size, which tst_programicon
    // holds against the scalable drawing at every scale.
    const auto pixels = [](const QPixmap &p) {
        return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QCOMPARE(pixels(shown), pixels(programIconPixmap(32, ratio)));
}

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
