#include "platform/FileFilter.h"

#include <QRegularExpression>
#include <QTest>

using namespace zentora;

class TestFileFilter : public QObject {
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void globMatches_data();
    void globMatches();
};

namespace {
const QString kWallpaperPairs =
    QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|");
const QString kBmpFilter = QStringLiteral("壁紙ファイル(*.BMP) (*.[bB][mM][pP])");
const QString kAllFilter = QStringLiteral("すべてのファイル(*.*) (*)");
} // namespace

void TestFileFilter::build_data()
{
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("initialFile");

    QTest::newRow("wallpaper dialog, buffer *.BMP")
        << kWallpaperPairs << "*.BMP" << QStringList{kBmpFilter, kAllFilter} << 0 << "";
    QTest::newRow("initial pattern in other case selects its pair")
        << kWallpaperPairs << "*.*" << QStringList{kBmpFilter, kAllFilter} << 1 << "";
    QTest::newRow("initial pattern matched ignoring case")
        << kWallpaperPairs << "*.bmp" << QStringList{kBmpFilter, kAllFilter} << 0 << "";
    QTest::newRow("unknown pattern added in front")
        << kWallpaperPairs << "*.dib"
        << QStringList{"*.dib (*.[dD][iI][bB])", kBmpFilter, kAllFilter} << 0 << "";
    QTest::newRow("plain name preselects the file")
        << kWallpaperPairs << "castle.bmp" << QStringList{kBmpFilter, kAllFilter} << 0
        << "castle.bmp";
    QTest::newRow("blank buffer")
        << kWallpaperPairs << "  " << QStringList{kBmpFilter, kAllFilter} << 0 << "";
    QTest::newRow("no closing bar")
        << "画像|*.bmp" << "" << QStringList{"画像 (*.[bB][mM][pP])"} << 0 << "";
    QTest::newRow("several patterns split by semicolons")
        << "画像|*.bmp;*.DIB|" << "*.dib"
        << QStringList{"画像 (*.[bB][mM][pP] *.[dD][iI][bB])"} << 0 << "";
    QTest::newRow("empty description takes the pattern")
        << "|*.BMP|" << "" << QStringList{"*.BMP (*.[bB][mM][pP])"} << 0 << "";
    QTest::newRow("empty pattern means everything")
        << "何でも||" << "" << QStringList{"何でも (*)"} << 0 << "";
    QTest::newRow("no filter at all") << "" << "" << QStringList{} << -1 << "";
    QTest::newRow("bracket is literal")
        << "x|[1].txt|" << "" << QStringList{"x ([[]1].[tT][xX][tT])"} << 0 << "";
}

void TestFileFilter::build()
{
    QFETCH(QString, pairs);
    QFETCH(QString, initial);
    QFETCH(QStringList, filters);
    QFETCH(int, selected);
    QFETCH(QString, initialFile);

    const FileDialogFilters f = BuildFileDialogFilters(pairs, initial);
    QCOMPARE(f.nameFilters, filters);
    QCOMPARE(f.selected, selected);
    QCOMPARE(f.initialFile, initialFile);
}

// The globs are read by QFileDialog's wildcard matching; check that reading.
void TestFileFilter::globMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("upper pattern, lower name") << "*.BMP" << "sea.bmp" << true;
    QTest::newRow("upper pattern, upper name") << "*.BMP" << "SEA.BMP" << true;
    QTest::newRow("mixed case name") << "*.BMP" << "Sea.Bmp" << true;
    QTest::newRow("other extension") << "*.BMP" << "sea.png" << false;
    QTest::newRow("extension only as prefix") << "*.BMP" << "sea.bmp.txt" << false;
    QTest::newRow("japanese name") << "*.BMP" << "海の壁紙.BMP" << true;
    QTest::newRow("literal bracket") << "[1].txt" << "[1].TXT" << true;
    QTest::newRow("bracket not a class") << "[1].txt" << "1.txt" << false;
}

void TestFileFilter::globMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    const QRegularExpression re(
        QRegularExpression::wildcardToRegularExpression(CaseInsensitiveGlob(pattern)));
    QVERIFY(re.isValid());
    QCOMPARE(re.match(name).hasMatch(), matches);
}

QTEST_APPLESS_MAIN(TestFileFilter)
#include "tst_filefilter.moc"
