// The built program as a user meets it: a real X server (Xvfb), a private
// session bus, real mouse clicks through the X test extension (xdotool), and
// the wallpaper read back from the screen.
//
// The slots run in order against one running copy of the program: double-
// clicks on a centred, a tiled, an ask-each-time and the "no wallpaper"
// title, then a command-line run and a second copy started beside the first.

#include "Require.h"
#include "XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QSize kScreen(1024, 768);
constexpr int kToolTimeoutMs = 20000;

// The bitmaps, two colours each. The centred one is split into left and right
// halves; the tiled one has a block in its top-left corner only, so that a
// tiling that does not start at (0, 0) shows.
const QSize kCentredSize(80, 60);
constexpr QRgb kCentredLeft = 0xffd01010;
constexpr QRgb kCentredRight = 0xff1030d0;
const QSize kTileSize(50, 30);
constexpr QRgb kTileBlock = 0xff20c040;
constexpr QRgb kTileRest = 0xffe0e020;
constexpr QRgb kAskLeft = 0xff804000;
constexpr QRgb kAskRight = 0xff40ff80;
constexpr QRgb kCommandLeft = 0xff00c0c0;
constexpr QRgb kCommandRight = 0xffc000c0;
// The command line's unregistered picture, whose position it asks for.
constexpr QRgb kPromptLeft = 0xff40a0a0;
constexpr QRgb kPromptRight = 0xffa04080;

QImage halves(QSize size, QRgb left, QRgb right)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, x < size.width() / 2 ? left : right);
    return image;
}

QImage tilePicture()
{
    QImage image(kTileSize, QImage::Format_RGB32);
    for (int y = 0; y < kTileSize.height(); ++y)
        for (int x = 0; x < kTileSize.width(); ++x)
            image.setPixel(x, y, x < 20 && y < 12 ? kTileBlock : kTileRest);
    return image;
}

// A 24-bit bottom-up BMP with a BITMAPINFOHEADER, written by hand so the test
// knows exactly what the program reads.
bool writeBmp24(const QString &path, const QImage &image)
{
    auto put16
        = [](QByteArray &b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto put32 = [](QByteArray &b, qint64 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const int w = image.width();
    const int h = image.height();
    const int stride = (w * 3 + 3) & ~3;
    QByteArray out("BM");
    put32(out, 54 + qint64(stride) * h);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, w);
    put32(out, h);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, qint64(stride) * h);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        row.resize(stride, '\0');
        out += row;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// Watches the X server for windows being mapped, to prove that a run shows
// nothing. SubstructureNotify on the root reports every top-level map.
class MapWatcher {
public:
    explicit MapWatcher(const QString &display)
        : m_c(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &mask);
        sync();
        m_ok = true;
    }
    ~MapWatcher() { xcb_disconnect(m_c); }
    bool ok() const { return m_ok; }

    // Windows mapped since the watcher started.
    QList<quint32> mapped()
    {
        sync();
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
                m_mapped.append(reinterpret_cast<xcb_map_notify_event_t *>(e)->window);
            std::free(e);
        }
        return m_mapped;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    bool m_ok = false;
    QList<quint32> m_mapped;
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void doubleClickCentresTitle();
    void doubleClickTilesTitle();
    void titleWithoutPositionAsksEachTime();
    void doubleClickNoWallpaperLeavesOneColour();
    void commandLineSetsWallpaperWithoutWindow();
    void commandLineAsksInItsOwnProcess();
    void secondCopyHandsOverAndEnds();

private:
    QProcessEnvironment childEnvironment() const;
    QString runTool(const QString &program, const QStringList &args, int *exitCode = nullptr);
    QString waitForVisibleWindow(const QString &namePattern);
    QStringList visibleMainWindows();
    QRect windowRect(const QString &id);
    bool doubleClickRow(int row);
    bool firstCopyCaughtUp();
    QImage waitForScreen(const std::function<bool(const QImage &)> &wanted, int timeoutMs = 10000);
    void keepForInspection(const QImage &screen, const QString &name);

    std::unique_ptr<XvfbServer> m_x;
    QProcess m_bus;
    QString m_busAddress;
    QTemporaryDir m_dir;
    QString m_centred, m_tiled, m_ask, m_command;
    std::unique_ptr<QProcess> m_first;
    QString m_window; // the first copy's main window
    QRect m_windowRect;
    int m_listTop = -1; // screen y of the list's first row
    int m_rowHeight = -1;
    int m_probeX = -1; // a column right of the titles
};

QProcessEnvironment TestEndToEnd::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A bare X session: no desktop to hand the wallpaper to, so the program
    // paints the root window itself.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "SWAYSOCK", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_x->display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}

QString TestEndToEnd::runTool(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProcessEnvironment(childEnvironment());
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(kToolTimeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString TestEndToEnd::waitForVisibleWindow(const QString &namePattern)
{
    const QString out
        = runTool(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern});
    return out.section(QLatin1Char('\n'), 0, 0);
}

QStringList TestEndToEnd::visibleMainWindows()
{
    const QString out = runTool(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("^Zentora$")});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect TestEndToEnd::windowRect(const QString &id)
{
    const QString out
        = runTool(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    QHash<QString, int> v;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    return QRect(v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")),
                 v.value(QStringLiteral("WIDTH")), v.value(QStringLiteral("HEIGHT")));
}

bool TestEndToEnd::doubleClickRow(int row)
{
    const int y = m_listTop + row * m_rowHeight + m_rowHeight / 2;
    int code = 0;
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(m_probeX), QString::number(y),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")},
            &code);
    return code == 0;
}

// A copy started beside the first is answered by the first one's event
// loop, so once it has ended, the first copy is through with what it was
// given before: a double-click and the dialog it closed included.
bool TestEndToEnd::firstCopyCaughtUp()
{
    int code = -1;
    runTool(QStringLiteral(ZENTORA_BINARY), {}, &code);
    return code == 0;
}

QImage TestEndToEnd::waitForScreen(const std::function<bool(const QImage &)> &wanted, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QImage screen;
    do {
        screen = m_x->grabRoot();
        if (!screen.isNull() && wanted(screen))
            return screen;
        QTest::qWait(100);
    } while (timer.elapsed() < timeoutMs);
    return screen;
}

void TestEndToEnd::keepForInspection(const QImage &screen, const QString &name)
{
    // Left in the build's test folder when a check fails, to look at.
    const QString path = QDir::current().filePath(name);
    if (screen.save(path))
        qWarning("screen kept as %s", qPrintable(path));
}

void TestEndToEnd::initTestCase()
{
    ZENTORA_REQUIRE(zentora::test::missingProgram(QStringLiteral("Xvfb"), QStringLiteral("xvfb")));
    ZENTORA_REQUIRE(
        zentora::test::missingProgram(QStringLiteral("dbus-daemon"), QStringLiteral("dbus")));
    ZENTORA_REQUIRE(
        zentora::test::missingProgram(QStringLiteral("xdotool"), QStringLiteral("xdotool")));
    QVERIFY(m_dir.isValid());
    for (const char *sub : {"home", "config/zentora", "runtime", "pictures"})
        QVERIFY(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
    QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    m_x = std::make_unique<XvfbServer>(kScreen);
    QVERIFY2(m_x->isRunning(), qPrintable(m_x->errorString()));

    // A private session bus, as a desktop session would have.
    m_bus.setStandardInputFile(QProcess::nullDevice());
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(5000), qPrintable(m_bus.errorString()));
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (!out.contains('\n') && t.elapsed() < 10000 && m_bus.state() == QProcess::Running) {
        m_bus.waitForReadyRead(200);
        out += m_bus.readAllStandardOutput();
    }
    m_busAddress = QString::fromLatin1(out.trimmed());
    QVERIFY2(!m_busAddress.isEmpty(), "dbus-daemon gave no address");

    const QString pictures = m_dir.filePath(QStringLiteral("pictures"));
    m_centred = pictures + QStringLiteral("/Centred.bmp");
    m_tiled = pictures + QStringLiteral("/tiled.bmp");
    m_ask = pictures + QStringLiteral("/ask.bmp");
    m_command = pictures + QStringLiteral("/command.bmp");
    QVERIFY(writeBmp24(m_centred, halves(kCentredSize, kCentredLeft, kCentredRight)));
    QVERIFY(writeBmp24(m_tiled, tilePicture()));
    QVERIFY(writeBmp24(m_ask, halves(kCentredSize, kAskLeft, kAskRight)));
    QVERIFY(writeBmp24(m_command, halves(kCentredSize, kCommandLeft, kCommandRight)));

    // The catalogue as the program keeps it: the key is the path in lower
    // case; the real path follows the position when it differs.
    auto line = [](const QString &path, const QString &fields) {
        QString value = fields;
        if (path.toLower() != path)
            value += QLatin1Char(',') + path;
        return path.toLower() + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    QFile ini(m_dir.filePath(QStringLiteral("config/zentora/ZENTORA.INI")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[BitMapDB]\n").toUtf8());
    ini.write(line(m_centred, QStringLiteral("Alpha,中央の壁紙,1")).toUtf8());
    ini.write(line(m_tiled, QStringLiteral("Beta,並べる壁紙,2")).toUtf8());
    ini.write(line(m_ask, QStringLiteral("Delta,毎回尋ねる,0")).toUtf8());
    ini.write(line(m_command, QStringLiteral("Gamma,コマンド行,1")).toUtf8());
    ini.close();

    m_first = std::make_unique<QProcess>();
    m_first->setProcessEnvironment(childEnvironment());
    m_first->setStandardInputFile(QProcess::nullDevice());
    m_first->start(QStringLiteral(ZENTORA_BINARY), {});
    QVERIFY2(m_first->waitForStarted(5000), qPrintable(m_first->errorString()));

    int code = 0;
    const QString found = runTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--sync"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Zentora$")},
                                  &code);
    QCOMPARE(code, 0);
    const QStringList windows = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(windows.size(), 1);
    m_window = windows.first();

    // Out of the way of the screen's centre and its corners, which the checks
    // read. There is no window manager, so the move is exact.
    QRect r = windowRect(m_window);
    QVERIFY(r.isValid());
    const QPoint to(kScreen.width() - r.width() - 20, kScreen.height() - r.height() - 20);
    runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), m_window, QString::number(to.x()), QString::number(to.y())});
    QTRY_COMPARE_WITH_TIMEOUT(windowRect(m_window).topLeft(), to, 5000);
    m_windowRect = windowRect(m_window);
    const QRect centre(QPoint(0, 0), kCentredSize);
    QVERIFY2(
        !m_windowRect.intersects(centre.translated((kScreen.width() - kCentredSize.width()) / 2,
                                                   (kScreen.height() - kCentredSize.height()) / 2)),
        "the window is too large for this screen");

    // Find the rows on the screen. The list's empty lower part gives its
    // background; the first line of that colour below the menu bar is the
    // top of the list's viewport. A click on the first row highlights it,
    // which shows the row height.
    m_probeX = m_windowRect.right() - 12;
    QImage screen = waitForScreen([&](const QImage &s) {
        return s.pixel(m_probeX, m_windowRect.bottom() - 4)
            == s.pixel(m_probeX, m_windowRect.bottom() - 8);
    });
    const QRgb base = screen.pixel(m_probeX, m_windowRect.bottom() - 4);
    for (int y = m_windowRect.top(); y < m_windowRect.bottom(); ++y) {
        if (screen.pixel(m_probeX, y) == base && screen.pixel(m_probeX, y + 1) == base
            && screen.pixel(m_probeX, y + 2) == base) {
            m_listTop = y;
            break;
        }
    }
    QVERIFY2(m_listTop > m_windowRect.top(), "no list found in the window");
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(m_probeX), QString::number(m_listTop + 2),
             QStringLiteral("click"), QStringLiteral("1")});
    screen = waitForScreen(
        [&](const QImage &s) { return s.pixel(m_probeX, m_listTop + 2) != base; }, 5000);
    int end = m_listTop;
    while (end < m_windowRect.bottom() && screen.pixel(m_probeX, end) != base)
        ++end;
    m_rowHeight = end - m_listTop;
    if (m_rowHeight < 8 || m_rowHeight > 80)
        keepForInspection(screen, QStringLiteral("e2e-rows.png"));
    QVERIFY2(m_rowHeight >= 8 && m_rowHeight <= 80,
             qPrintable(QStringLiteral("implausible row height %1").arg(m_rowHeight)));
}

void TestEndToEnd::cleanupTestCase()
{
    for (QProcess *p : {m_first.get(), &m_bus}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    m_first.reset();
    m_x.reset();
}

void TestEndToEnd::doubleClickCentresTitle()
{
    // Rows: "(壁紙なし)", "Alpha", "Beta", "Delta", "Gamma".
    QVERIFY(doubleClickRow(1));
    const QImage expected = halves(kCentredSize, kCentredLeft, kCentredRight);
    const QPoint at((kScreen.width() - kCentredSize.width()) / 2,
                    (kScreen.height() - kCentredSize.height()) / 2);
    const QImage screen = waitForScreen(
        [&](const QImage &s) { return s.copy(QRect(at, kCentredSize)) == expected; });
    if (screen.copy(QRect(at, kCentredSize)) != expected)
        keepForInspection(screen, QStringLiteral("e2e-centred.png"));
    QCOMPARE(screen.copy(QRect(at, kCentredSize)), expected);

    // The halves meet at the screen's centre; the background is all around.
    QCOMPARE(screen.pixel(kScreen.width() / 2 - 1, kScreen.height() / 2), kCentredLeft);
    QCOMPARE(screen.pixel(kScreen.width() / 2, kScreen.height() / 2), kCentredRight);
    const QRgb background = screen.pixel(0, 0);
    QVERIFY(background != kCentredLeft && background != kCentredRight);
    for (const QPoint p : {QPoint(kScreen.width() - 1, 0), QPoint(0, kScreen.height() - 1),
                           QPoint(kScreen.width() - 1, kScreen.height() - 1), at - QPoint(1, 1),
                           at + QPoint(kCentredSize.width(), kCentredSize.height())})
        QCOMPARE(screen.pixel(p), background);
}

void TestEndToEnd::doubleClickTilesTitle()
{
    QVERIFY(doubleClickRow(2));
    const QImage tile = tilePicture();
    auto mismatch = [&](const QImage &s) -> QString {
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (!m_windowRect.contains(x, y)
                    && s.pixel(x, y) != tile.pixel(x % tile.width(), y % tile.height()))
                    return QStringLiteral("not tiled from (0, 0) at (%1, %2)").arg(x).arg(y);
        return QString();
    };
    const QImage screen = waitForScreen([&](const QImage &s) { return mismatch(s).isEmpty(); });
    const QString problem = mismatch(screen);
    if (!problem.isEmpty())
        keepForInspection(screen, QStringLiteral("e2e-tiled.png"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestEndToEnd::titleWithoutPositionAsksEachTime()
{
    const QImage expected = halves(kCentredSize, kAskLeft, kAskRight);
    const QRect centre(QPoint((kScreen.width() - kCentredSize.width()) / 2,
                              (kScreen.height() - kCentredSize.height()) / 2),
                       kCentredSize);
    // The caption exactly as designed, nothing added to it.
    const QString choice = QStringLiteral("^壁紙表示方法の選択$");
    auto answer = [&](const QString &key) {
        // Rows: "(壁紙なし)", "Alpha", "Beta", "Delta", "Gamma".
        if (!doubleClickRow(3))
            return QStringLiteral("double-click failed");
        const QString dialog = waitForVisibleWindow(choice);
        if (dialog.isEmpty())
            return QStringLiteral("the choice dialog did not appear");
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        return QString();
    };

    // Esc sets nothing: the tiled wallpaper of the last test stays.
    const QImage before = m_x->grabRoot();
    QString problem = answer(QStringLiteral("Escape"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QTRY_VERIFY_WITH_TIMEOUT(runTool(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), choice})
                                 .trimmed()
                                 .isEmpty(),
                             10000);
    QVERIFY2(firstCopyCaughtUp(), "the first copy did not answer a second one");
    QImage screen = m_x->grabRoot();
    QCOMPARE(screen.copy(0, 0, 200, 200), before.copy(0, 0, 200, 200));
    QCOMPARE(screen.copy(centre), before.copy(centre));

    // The position stays "ask": the next double-click asks again, and Enter
    // takes the default, centred.
    problem = answer(QStringLiteral("Return"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The whole screen at once: the part the dialog covered is drawn anew
    // as it closes, which may come before the rest of the root is cleared.
    screen = waitForScreen([&](const QImage &s) {
        return s.copy(centre) == expected && s.pixel(0, 0) == s.pixel(kScreen.width() - 1, 0);
    });
    if (screen.copy(centre) != expected)
        keepForInspection(screen, QStringLiteral("e2e-asked.png"));
    QCOMPARE(screen.copy(centre), expected);
    QCOMPARE(screen.pixel(0, 0), screen.pixel(kScreen.width() - 1, 0));
}

void TestEndToEnd::doubleClickNoWallpaperLeavesOneColour()
{
    QVERIFY(doubleClickRow(0));
    auto solid = [&](const QImage &s) {
        const QRgb c = s.pixel(0, 0);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (!m_windowRect.contains(x, y) && s.pixel(x, y) != c)
                    return false;
        return c != kTileBlock && c != kTileRest;
    };
    const QImage screen = waitForScreen(solid);
    if (!solid(screen))
        keepForInspection(screen, QStringLiteral("e2e-none.png"));
    QVERIFY2(solid(screen), "the screen is not one solid colour");
}

void TestEndToEnd::commandLineSetsWallpaperWithoutWindow()
{
    MapWatcher watcher(m_x->display());
    QVERIFY(watcher.ok());

    QProcess run;
    run.setProcessEnvironment(childEnvironment());
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(QStringLiteral(ZENTORA_BINARY), {m_command});
    QVERIFY(run.waitForFinished(kToolTimeoutMs));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    const QImage expected = halves(kCentredSize, kCommandLeft, kCommandRight);
    const QPoint at((kScreen.width() - kCentredSize.width()) / 2,
                    (kScreen.height() - kCentredSize.height()) / 2);
    const QImage screen = waitForScreen(
        [&](const QImage &s) { return s.copy(QRect(at, kCentredSize)) == expected; });
    if (screen.copy(QRect(at, kCentredSize)) != expected)
        keepForInspection(screen, QStringLiteral("e2e-commandline.png"));
    QCOMPARE(screen.copy(QRect(at, kCentredSize)), expected);
    QCOMPARE(screen.pixel(0, 0), screen.pixel(kScreen.width() - 1, kScreen.height() - 1));

    QCOMPARE(watcher.mapped(), QList<quint32>());
    QCOMPARE(visibleMainWindows(), QStringList{m_window});
    QCOMPARE(m_first->state(), QProcess::Running);
}

// An unregistered picture: the command line brings its windows up to ask,
// in its own process (the program loads them, it starts nothing else), and
// Enter centres it.
void TestEndToEnd::commandLineAsksInItsOwnProcess()
{
    const QString picture = m_dir.filePath(QStringLiteral("pictures/unregistered.bmp"));
    QVERIFY(writeBmp24(picture, halves(kCentredSize, kPromptLeft, kPromptRight)));
    QProcess run;
    run.setProcessEnvironment(childEnvironment());
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(QStringLiteral(ZENTORA_BINARY), {picture});
    QVERIFY(run.waitForStarted(kToolTimeoutMs));

    const QString dialog = waitForVisibleWindow(QStringLiteral("^壁紙表示方法の選択$"));
    QVERIFY2(!dialog.isEmpty(), "the choice dialog did not appear");
    QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), dialog}).trimmed(),
             QString::number(run.processId()));
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(run.waitForFinished(kToolTimeoutMs));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    const QImage expected = halves(kCentredSize, kPromptLeft, kPromptRight);
    const QRect centre(QPoint((kScreen.width() - kCentredSize.width()) / 2,
                              (kScreen.height() - kCentredSize.height()) / 2),
                       kCentredSize);
    const QImage screen
        = waitForScreen([&](const QImage &s) { return s.copy(centre) == expected; });
    if (screen.copy(centre) != expected)
        keepForInspection(screen, QStringLiteral("e2e-commandline-asked.png"));
    QCOMPARE(screen.copy(centre), expected);
    QCOMPARE(visibleMainWindows(), QStringList{m_window});
}

void TestEndToEnd::secondCopyHandsOverAndEnds()
{
    MapWatcher watcher(m_x->display());
    QVERIFY(watcher.ok());

    QProcess second;
    second.setProcessEnvironment(childEnvironment());
    second.setStandardInputFile(QProcess::nullDevice());
    second.start(QStringLiteral(ZENTORA_BINARY), {});
    QVERIFY(second.waitForFinished(kToolTimeoutMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QCOMPARE(watcher.mapped(), QList<quint32>());
    QCOMPARE(visibleMainWindows(), QStringList{m_window});
    QCOMPARE(m_first->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
