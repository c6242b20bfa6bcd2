// The main window's title list as a real X server shows it (a private Xvfb,
// read back with GetImage): the titles start at one x whatever marks their
// rows carry, the check mark of the wallpaper set last and the grey of a
// missing file, and the rows are as high with marks as without. CMake runs
// it at scale 1 and at QT_SCALE_FACTOR=2.

#include "MainHarness.h"
#include "Require.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

using namespace zentora;
using test::MainHarness;

class TestTitleListX11 : public QObject {
    Q_OBJECT
public:
    TestTitleListX11(std::optional<QString> missing, XvfbServer *server)
        : m_missing(std::move(missing))
        , m_server(server)
    {
    }

private slots:
    void initTestCase();
    void titlesLineUpWhateverTheMarks();
    void rowsAsHighWithMarksAsWithout();

private:
    std::optional<QString> m_missing;
    XvfbServer *m_server;
};

namespace {

// Three titles that start with the same letter: Hall's file is missing,
// Hull has no mark. The wallpaper set last is none known, or Hill, or
// "(壁紙なし)", the first row.
enum class Current { Unknown, Hill, NoWallpaper };

struct MarkedWindow {
    MainHarness h;
    std::unique_ptr<ui::MainWindow> w;

    explicit MarkedWindow(Current current)
    {
        const QString pics = h.dir.filePath(QStringLiteral("pics"));
        QDir().mkpath(pics);
        for (const char *name : {"hill.bmp", "hull.bmp"})
            test::writeFile(pics + u'/' + QLatin1String(name), "BM");
        test::writeFile(h.settingsPath(),
                        "[System]\nFontSize=14\n[BitMapDB]\n" + pathOf("hall").toUtf8()
                            + "=Hall,,1\n" + pathOf("hill").toUtf8() + "=Hill,,1\n"
                            + pathOf("hull").toUtf8() + "=Hull,,1\n");
        if (current != Current::Unknown) {
            h.ctx.lastWallpaperFile = h.dir.filePath(QStringLiteral("state/last-wallpaper"));
            test::writeFile(h.ctx.lastWallpaperFile,
                            current == Current::Hill ? "centred\n" + pathOf("hill").toUtf8() + '\n'
                                                     : QByteArray("none\n"));
        }
        w = app::runLoadStep(h.ctx);
    }
    QString pathOf(const char *name) const
    {
        return h.dir.filePath(QStringLiteral("pics/%1.bmp").arg(QLatin1String(name)));
    }
    ui::TitleListView *list() const { return w->titleList(); }
    int rowOf(const QString &title) const { return test::titlesOf(*w).indexOf(title); }
    // The row's rectangle on the screen, in the server's pixels.
    QRect onScreen(const QString &title) const
    {
        const QRect r = list()->visualRect(list()->model()->index(rowOf(title), 0));
        const QRect global(list()->viewport()->mapToGlobal(r.topLeft()), r.size());
        const qreal ratio = list()->devicePixelRatioF();
        return QRect((QPointF(global.topLeft()) * ratio).toPoint(),
                     (QSizeF(global.size()) * ratio).toSize());
    }
};

QRgb background(const QImage &image, const QRect &row)
{
    return image.pixel(row.right() - 1, row.center().y());
}

// The first column of the row, from `from` on, with a pixel that is not the
// background; -1 for none.
int firstInk(const QImage &image, const QRect &row, int from)
{
    const QRgb base = background(image, row);
    for (int x = std::max(from, row.left()); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (image.pixel(x, y) != base)
                return x;
        }
    }
    return -1;
}

// The rightmost column where the two pictures of the row differ; -1 for none.
int lastDifference(const QImage &a, const QImage &b, const QRect &row)
{
    for (int x = row.right(); x >= row.left(); --x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
        }
    }
    return -1;
}

// The screen once it has stopped changing; with `unlike`, once it also
// differs from that picture in `region`.
QImage settledScreen(const XvfbServer &server, const QRect &region, const QImage &unlike = {})
{
    QImage last;
    int still = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && still < 3) {
        QTest::qWait(50);
        const QImage now = server.grabRoot();
        const bool changed = unlike.isNull() || now.copy(region) != unlike.copy(region);
        still = changed && now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

void TestTitleListX11::initTestCase()
{
    ZENTORA_REQUIRE(m_missing);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestTitleListX11::titlesLineUpWhateverTheMarks()
{
    MarkedWindow win(Current::Hill);
    QVERIFY(win.w);
    win.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
    const auto marked = [&](const QString &title, int role) {
        return win.list()->model()->index(win.rowOf(title), 0).data(role).toBool();
    };
    QTRY_VERIFY(marked(QStringLiteral("Hall"), ui::TitleListModel::MissingFileRole));
    QVERIFY(marked(QStringLiteral("Hill"), ui::TitleListModel::CurrentWallpaperRole));

    const QRect hall = win.onScreen(QStringLiteral("Hall"));
    const QRect hill = win.onScreen(QStringLiteral("Hill"));
    const QRect hull = win.onScreen(QStringLiteral("Hull"));
    const QRect rows = hall | hill | hull;
    const QImage withMark = settledScreen(*m_server, rows);
    QVERIFY(!withMark.isNull());

    // The mark goes to "(壁紙なし)" as the user sets it, and Hill's row has none.
    const QPoint none
        = win.list()
              ->visualRect(win.list()->model()->index(win.rowOf(QStringLiteral("(壁紙なし)")), 0))
              .center();
    QTest::mouseClick(win.list()->viewport(), Qt::LeftButton, {}, none);
    QTest::mouseDClick(win.list()->viewport(), Qt::LeftButton, {}, none);
    QVERIFY(!marked(QStringLiteral("Hill"), ui::TitleListModel::CurrentWallpaperRole));
    const QImage withoutMark = settledScreen(*m_server, hill, withMark);
    QVERIFY(withoutMark.copy(hill) != withMark.copy(hill));

    // Without a mark on any of them, the three titles start at one column,
    // the grey one too.
    const int start = firstInk(withoutMark, hull, hull.left());
    QVERIFY(start > hull.left());
    QCOMPARE(firstInk(withoutMark, hill, hill.left()), start);
    QCOMPARE(firstInk(withoutMark, hall, hall.left()), start);
    QCOMPARE(firstInk(withMark, hall, hall.left()), start);
    QCOMPARE(firstInk(withMark, hull, hull.left()), start);
    // With the mark, Hill's row has ink before the title (the mark), and
    // from the title's first column on nothing differs: the title has not
    // moved.
    const int mark = firstInk(withMark, hill, hill.left());
    QVERIFY2(mark >= hill.left() && mark < start,
             qPrintable(QStringLiteral("mark at %1, titles at %2").arg(mark).arg(start)));
    const int differs = lastDifference(withMark, withoutMark, hill);
    QVERIFY2(differs >= 0 && differs < start,
             qPrintable(QStringLiteral("differs up to %1, titles at %2").arg(differs).arg(start)));
}

void TestTitleListX11::rowsAsHighWithMarksAsWithout()
{
    // Windows laid out with a mark on the first row, on another, on none.
    QList<int> rowHeights;
    QList<int> listHeights;
    for (const Current current : {Current::NoWallpaper, Current::Hill, Current::Unknown}) {
        MarkedWindow win(current);
        QVERIFY(win.w);
        win.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        QCOMPARE(win.rowOf(QStringLiteral("(壁紙なし)")), 0);
        const int row = win.onScreen(QStringLiteral("Hull")).height();
        for (const char *title : {"Hall", "Hill", "(壁紙なし)"})
            QCOMPARE(win.onScreen(QString::fromUtf8(title)).height(), row);
        rowHeights << row;
        listHeights << win.list()->height();
    }
    QCOMPARE(rowHeights, QList<int>(3, rowHeights.first()));
    QCOMPARE(listHeights, QList<int>(3, listHeights.first()));
}

int main(int argc, char *argv[])
{
    // Without Xvfb the test case skips, saying why; it runs on the offscreen
    // platform only to report that.
    const std::optional<QString> missing
        = test::missingProgram(QStringLiteral("Xvfb"), QStringLiteral("xvfb"));
    std::unique_ptr<XvfbServer> server;
    if (!missing) {
        server = std::make_unique<XvfbServer>(QSize(1024, 768));
        if (!server->isRunning()) {
            std::fprintf(stderr, "%s\n", qPrintable(server->errorString()));
            return 1;
        }
        qputenv("DISPLAY", server->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestTitleListX11 test(missing, server.get());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_titlelist_x11.moc"
