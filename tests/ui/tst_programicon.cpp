#include "ui/ProgramIcon.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace zentora::ui;

class TestProgramIcon : public QObject {
    Q_OBJECT
private slots:
    void drawnAtEverySize_data();
    void drawnAtEverySize();
    void aboutBoxPicture_data();
    void aboutBoxPicture();
};

void TestProgramIcon::drawnAtEverySize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("32") << 32;
    QTest::newRow("48") << 48;
    QTest::newRow("128") << 128;
    QTest::newRow("256, from the scalable drawing") << 256;
}

void TestProgramIcon::drawnAtEverySize()
{
    QFETCH(int, size);
    const QIcon icon = programIcon();
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // Drawn, not blank: the middle (the picture on the screen) is opaque.
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
}

void TestProgramIcon::aboutBoxPicture_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 1.5") << 1.5;
    QTest::newRow("scale 2") << 2.0;
}

void TestProgramIcon::aboutBoxPicture()
{
    QFETCH(qreal, ratio);
    // 32 x 32 on the screen, drawn from the scalable drawing at the screen's
    // own pixel size: never a small picture blown up.
    const QPixmap picture = programIconPixmap(32, ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    const int pixels = qRound(32 * ratio);
    QCOMPARE(picture.size(), QSize(pixels, pixels));
    QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/zentora/zentora.svg"));
    QVERIFY(svg.isValid());
    QPainter p(&drawn);
    svg.render(&p);
    p.end();
    drawn.setDevicePixelRatio(ratio);
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
}

QTEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
