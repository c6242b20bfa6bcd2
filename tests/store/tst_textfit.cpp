#include "store/TextFit.h"

#include <QtTest>

using namespace zentora::store;

namespace {

// Every character 8 pixels wide, lines 16 pixels high.
QSize FixedMetric(const QString &text)
{
    return QSize(int(text.size()) * 8, 16);
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

private slots:
    void fitPath_data();
    void fitPath();
    void shortensOnceAndMeasuresInWindowFont();
    void popup_data();
    void popup();
};

void TestTextFit::fitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("twips");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    // "/home/u/pics/sea.bmp" is 20 characters: 160 pixels, 2400 twips.
    QTest::newRow("fits") << "/home/u/pics/sea.bmp" << 2415.0 << true << "/"
                          << "/home/u/pics/sea.bmp";
    QTest::newRow("exactly the limit is too wide")
        << "/home/u/pics/sea.bmp" << 2400.0 << true << "/"
        << "/.../sea.bmp";
    QTest::newRow("too wide") << "/home/u/pics/sea.bmp" << 1500.0 << true << "/"
                              << "/.../sea.bmp";
    QTest::newRow("limit in pixels") << "/home/u/pics/sea.bmp" << 161.0 << false << "/"
                                     << "/home/u/pics/sea.bmp";
    QTest::newRow("limit in pixels, too wide") << "/home/u/pics/sea.bmp" << 160.0 << false << "/"
                                               << "/.../sea.bmp";
    QTest::newRow("one separator grows") << "/name.bmp" << 15.0 << true << "/"
                                         << "/.../name.bmp";
    QTest::newRow("no separator unchanged") << "name.bmp" << 15.0 << true << "/"
                                            << "name.bmp";
    QTest::newRow("backslash drive path")
        << "c:\\windows\\wallpaper\\photo\\umi.bmp" << 30.0 << true << "\\"
        << "c:\\...\\umi.bmp";
    QTest::newRow("network path") << "\\\\server\\share\\dir\\umi.bmp" << 30.0 << true << "\\"
                                  << "\\...\\umi.bmp";
    QTest::newRow("fraction of the limit counts") << "/ab" << 24 * 15 + 1.0 << true << "/"
                                                  << "/ab";
}

void TestTextFit::fitPath()
{
    QFETCH(QString, path);
    QFETCH(double, limit);
    QFETCH(bool, twips);
    QFETCH(QString, separator);
    QTEST(fitPathToWidth(path, limit, twips, FixedMetric, separator.at(0)), "expected");
}

void TestTextFit::shortensOnceAndMeasuresInWindowFont()
{
    QStringList measured;
    const auto metric = [&](const QString &t) {
        measured << t;
        return FixedMetric(t);
    };
    // Still too wide after shortening: returned all the same.
    QCOMPARE(fitPathToWidth("/a/b/c/very-long-file-name.bmp", 15, true, metric),
             QString("/.../very-long-file-name.bmp"));
    QCOMPARE(measured.first(), QString("/a/b/c/very-long-file-name.bmp"));
}

void TestTextFit::popup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("twips");
    // 12 characters: 96 x 16 pixels.
    QTest::newRow("one line") << "abcdefghijkl" << QSize(1470, 270);
    QTest::newRow("ending with CR LF") << "abcdefghijkl\r\n" << QSize(1470, 540);
    QTest::newRow("empty") << "" << QSize(30, 270);
    QTest::newRow("longest line by characters, first of equals")
        << "ab\r\nabcd\r\nwxyz" << QSize((32 + 2) * 15, 18 * 3 * 15);
    QTest::newRow("lone CR or LF does not cut") << "ab\rcd\nef" << QSize((64 + 2) * 15, 270);
}

void TestTextFit::popup()
{
    QFETCH(QString, text);
    QTEST(sizePopupToText(text, FixedMetric), "twips");
}

QTEST_GUILESS_MAIN(TestTextFit)
#include "tst_textfit.moc"
