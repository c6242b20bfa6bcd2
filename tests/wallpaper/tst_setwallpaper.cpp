// The setter on a bare X session: the root-window painter against a real X
// server (Xvfb), read back pixel by pixel, alone and under openbox with the
// picom compositor; the checks made before any backend runs; the fall-through
// from a desktop that is named but not running (its programs installed, its
// settings service on the bus); and restoring the last wallpaper at login.
// MATE's caja for real, as an unprivileged user, meeting the faults of a
// running desktop (dconf's folder read-only, the session bus stopped, a bus
// without dconf, the desktops' module missing): each a failure in time, with
// nothing painted behind caja and caja alive; and another program's root
// pixmap never freed. A frozen X server (Xvfb stopped with SIGSTOP) fails
// in time. The setter's own rule over its backends (absent: the next; there
// and not done: the end, with the reason; done: remembered) is pinned with
// stand-in backends at its seam, as it is the seam's rule and not any
// desktop's.
#include "BmpWriter.h"
#include "DesktopSession.h"
#include "XvfbServer.h"

#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/Environment.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/Presence.h"
#include "desktop/wallpaper/QtPictureReader.h"

#include <QElapsedTimer>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <memory>

using namespace zentora::wallpaper;

namespace {

constexpr QRgb kBlack = 0xff000000;

struct Conn {
    explicit Conn(const QString &display)
        : c(xcb_connect(display.toLatin1().constData(), nullptr))
    {
    }
    ~Conn() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_connection_t *c;
};

// The pixmap a root property names, 0 when it is absent.
quint32 rootPixmap(const QString &display, const char *name)
{
    Conn x(display);
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(x.c, xcb_intern_atom(x.c, 1, strlen(name), name), nullptr);
    const xcb_atom_t a = atom ? atom->atom : 0;
    std::free(atom);
    if (!a)
        return 0;
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, x.root(), a, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    quint32 id = 0;
    if (p && xcb_get_property_value_length(p) == 4)
        std::memcpy(&id, xcb_get_property_value(p), 4);
    std::free(p);
    return id;
}

// Defines a RandR monitor. Sent by hand: libxcb-randr 1.15's
// xcb_randr_set_monitor() trips its own length assertion.
// A monitor given an output replaces that output's automatic monitor.
void setMonitor(xcb_connection_t *c, xcb_window_t root, xcb_randr_monitor_info_t info,
                xcb_randr_output_t output)
{
    static const xcb_protocol_request_t request = {4, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    xcb_randr_set_monitor_request_t head = {};
    head.window = root;
    struct {
        xcb_randr_monitor_info_t info;
        xcb_randr_output_t output;
    } body = {info, output};
    body.info.nOutput = output ? 1 : 0;
    iovec parts[6] = {};
    parts[2].iov_base = &head;
    parts[2].iov_len = sizeof head;
    parts[4].iov_base = &body;
    parts[4].iov_len = sizeof body.info + (output ? 4 : 0);
    xcb_send_request(c, 0, parts + 2, &request);
}

xcb_randr_output_t firstOutput(xcb_connection_t *c, xcb_window_t root)
{
    xcb_randr_get_screen_resources_current_reply_t *r
        = xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    xcb_randr_output_t output = 0;
    if (r && xcb_randr_get_screen_resources_current_outputs_length(r) > 0)
        output = xcb_randr_get_screen_resources_current_outputs(r)[0];
    std::free(r);
    return output;
}

bool pixmapExists(const QString &display, quint32 id)
{
    Conn x(display);
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, id), &error);
    const bool ok = g != nullptr;
    std::free(g);
    std::free(error);
    return ok;
}

// A backend that does what its plan says and logs each call: "absent",
// "refused" (a presence check that cannot tell), or "there/" followed by
// what its apply says ("done", "refused", "absent").
class PlannedBackend final : public Backend {
public:
    // `left` gets the time each probe was given; `probeMs` is how long it takes.
    PlannedBackend(QString name, QString plan, QStringList &log, QList<int> *left = nullptr,
                   int probeMs = 0)
        : m_name(std::move(name))
        , m_plan(std::move(plan))
        , m_log(log)
        , m_left(left)
        , m_probeMs(probeMs)
    {
    }
    Outcome probe() override
    {
        m_log << m_name + QStringLiteral(":probe");
        if (m_left)
            *m_left << msLeft();
        if (m_probeMs > 0)
            QTest::qSleep(m_probeMs);
        return says(m_plan.section(QLatin1Char('/'), 0, 0), QStringLiteral(" probe"));
    }
    Outcome apply(const Request &) override
    {
        m_log << m_name + QStringLiteral(":apply");
        return says(m_plan.section(QLatin1Char('/'), 1, 1), QStringLiteral(" apply"));
    }

private:
    Outcome says(const QString &word, const QString &step) const
    {
        const QString why = m_name + step + QStringLiteral(" says ") + word;
        if (word == QLatin1String("there") || word == QLatin1String("done"))
            return Outcome::done();
        if (word == QLatin1String("refused"))
            return Outcome::refused(why);
        return Outcome::absent(why);
    }

    QString m_name;
    QString m_plan;
    QStringList &m_log;
    QList<int> *m_left;
    int m_probeMs;
};

// MATE for real, for the faults a running desktop meets: caja's desktop on
// the session's Xvfb under openbox, as an unprivileged user whose bus (and
// so dconf, which it starts) runs as that user too, so that a read-only
// folder stops dconf as it would in a user's session (root writes anyway).
class CajaSession final {
public:
    CajaSession(bool dconf, bool caja)
    {
        if (!m_user.isReady()) {
            m_error = m_user.errorString();
            return;
        }
        test::DesktopSession::Options options;
        options.user = &m_user;
        options.busActivation = dconf;
        m_session = std::make_unique<test::DesktopSession>(options);
        if (!m_session->isReady())
            m_error = m_session->errorString();
        else if (!m_session->startWindowManager(QStringLiteral("openbox")))
            m_error = QStringLiteral("openbox did not start");
        else if (caja && !startCaja(dconf))
            m_error = QStringLiteral("caja's desktop did not come up");
    }
    ~CajaSession() { resumeBus(); }

    bool isReady() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    test::DesktopSession &session() { return *m_session; }
    const test::SessionUser &user() const { return m_user; }

    // SIGSTOP of the bus's dbus-daemon: it takes connections and answers none.
    bool stopBus()
    {
        m_stopped = m_session->busPid() > 0 && ::kill(pid_t(m_session->busPid()), SIGSTOP) == 0;
        return m_stopped;
    }
    void resumeBus()
    {
        if (m_stopped)
            ::kill(pid_t(m_session->busPid()), SIGCONT);
        m_stopped = false;
    }

private:
    bool startCaja(bool quiet)
    {
        // No fade between pictures and no icons, where dconf can store that.
        const QStringList keys[] = {{"org.mate.background", "background-fade"},
                                    {"org.mate.caja.desktop", "computer-icon-visible"},
                                    {"org.mate.caja.desktop", "home-icon-visible"},
                                    {"org.mate.caja.desktop", "trash-icon-visible"},
                                    {"org.mate.caja.desktop", "volumes-visible"}};
        for (const QStringList &key : keys) {
            if (quiet
                && m_session
                        ->run(QStringLiteral("gsettings"),
                              QStringList{QStringLiteral("set")} + key
                                  + QStringList{QStringLiteral("false")})
                        .exitCode
                    != 0)
                return false;
        }
        return m_session->start(QStringLiteral("caja"),
                                {QStringLiteral("-n"), QStringLiteral("--force-desktop")})
            && test::DesktopSession::waitFor(
                   [&] {
                       return test::desktopWindowShown(m_session->display(),
                                                       QStringLiteral("desktop_window"));
                   },
                   30000);
    }

    test::SessionUser m_user;
    std::unique_ptr<test::DesktopSession> m_session;
    bool m_stopped = false;
    QString m_error;
};

// Covers the screen with a window of one colour and takes it away again:
// every desktop window under it has to draw what it shows anew, from the
// pixmaps it holds, and until it has, the cover's colour stays on screen.
void exposeScreen(const QString &display)
{
    Conn x(display);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    const xcb_window_t w = xcb_generate_id(x.c);
    const uint32_t values[] = {0xff00ff, 1}; // the background pixel, override-redirect
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(x.c, w);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    xcb_destroy_window(x.c, w);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
}

} // namespace

namespace {

// One request through the real setter: style 1 centres, 3 tiles, anything
// else asks for no placement; "(なし)" is no wallpaper. 1 when the desktop
// shows it.
int setWallpaper(const Environment &env, const QString &path, int style)
{
    using zentora::store::Placement;
    DesktopWallpaperSetter setter(env);
    if (path == QStringLiteral("(なし)"))
        return setter.clear().ok ? 1 : 0;
    const Placement placement = style == 1 ? Placement::Centred
        : style == 3                       ? Placement::Tiled
                                           : Placement::AskEachTime;
    return setter.apply(path, placement).ok ? 1 : 0;
}

} // namespace

class TestSetWallPaper : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<XvfbServer> server;
    QTemporaryDir dir;
    Environment env;

    QString bmp(const QString &name, const QImage &image, int bitCount = 24)
    {
        const QString path = dir.filePath(name);
        return bmpwriter::write(path, bmpwriter::encode(image, bitCount)) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<XvfbServer>(QSize(320, 240));
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        // A bare window manager session: only the root window is left to paint.
        env.display = server->display();
    }

    void centres_data()
    {
        QTest::addColumn<int>("bitCount");
        QTest::newRow("24 bits") << 24;
        QTest::newRow("32 bits") << 32;
        QTest::newRow("8 bits") << 8;
        QTest::newRow("1 bit") << 1;
    }
    void centres()
    {
        QFETCH(int, bitCount);
        const QImage picture = bitCount == 1
            ? bmpwriter::quadrants(40, 20, 0xffffffff, kBlack, kBlack, 0xffffffff)
            : bmpwriter::quadrants(40, 20);
        const QString path = bmp(QStringLiteral("c%1.bmp").arg(bitCount), picture, bitCount);
        QCOMPARE(setWallpaper(env, path, 1), 1);
        const QImage root = server->grabRoot();
        QCOMPARE(root.size(), QSize(320, 240));
        // 40 x 20 on 320 x 240 lands at (140, 110).
        QCOMPARE(root.copy(140, 110, 40, 20), picture);
        for (const QPoint p :
             {QPoint(139, 110), QPoint(180, 110), QPoint(140, 109), QPoint(179, 130), QPoint(0, 0),
              QPoint(319, 0), QPoint(0, 239), QPoint(319, 239)})
            QCOMPARE(root.pixel(p), kBlack);
        QVERIFY(rootPixmap(env.display, "_XROOTPMAP_ID") != 0);
        QCOMPARE(rootPixmap(env.display, "ESETROOT_PMAP_ID"),
                 rootPixmap(env.display, "_XROOTPMAP_ID"));
    }

    void largerPictureShowsItsMiddle()
    {
        const QImage picture = bmpwriter::quadrants(400, 300);
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("large.bmp"), picture), 1), 1);
        QCOMPARE(server->grabRoot(), picture.copy(40, 30, 320, 240));
    }

    void tiles()
    {
        const QImage picture = bmpwriter::quadrants(50, 30);
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("t.bmp"), picture), 3), 1);
        const QImage root = server->grabRoot();
        QCOMPARE(root.size(), QSize(320, 240));
        for (int y = 0; y < root.height(); ++y)
            for (int x = 0; x < root.width(); ++x)
                if (root.pixel(x, y) != picture.pixel(x % 50, y % 30))
                    QFAIL(qPrintable(QStringLiteral("tile broken at (%1, %2)").arg(x).arg(y)));
    }

    void noneIsOneColourPublishedAsAPixmap()
    {
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("n.bmp"), bmpwriter::quadrants(20, 20)), 3),
                 1);
        const quint32 before = rootPixmap(env.display, "_XROOTPMAP_ID");
        QVERIFY(before);
        QCOMPARE(setWallpaper(env, QStringLiteral("(なし)"), 3), 1);
        QImage expected(320, 240, QImage::Format_RGB32);
        expected.fill(kBlack);
        QCOMPARE(server->grabRoot(), expected);
        // A compositor draws what the properties name: a solid pixmap.
        const quint32 solid = rootPixmap(env.display, "_XROOTPMAP_ID");
        QVERIFY2(solid != 0, "no pixmap for a compositor to draw");
        QCOMPARE(rootPixmap(env.display, "ESETROOT_PMAP_ID"), solid);
        QVERIFY(pixmapExists(env.display, solid));
        QVERIFY2(!pixmapExists(env.display, before), "the old wallpaper's pixmap was kept");
    }

    void underACompositor_data()
    {
        QTest::addColumn<QString>("path"); // "" = no wallpaper
        QTest::addColumn<int>("style");
        QTest::newRow("none") << "" << 3;
        QTest::newRow("centred") << "pc.bmp" << 1;
        QTest::newRow("tiled") << "pt.bmp" << 3;
    }
    void underACompositor()
    {
        // openbox with picom: the screen shows what picom draws from the
        // pixmap _XROOTPMAP_ID names, and grey when there is none.
        QFETCH(QString, path);
        QFETCH(int, style);
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.errorString()));
        QVERIFY(session.startWindowManager(QStringLiteral("openbox")));
        QVERIFY(session.start(QStringLiteral("picom"),
                              {QStringLiteral("--backend"), QStringLiteral("xrender"),
                               QStringLiteral("--no-fading-openclose")}));
        const QImage grey = test::expectedScreen(QSize(320, 240), QImage(), false, 0xff808080);
        QVERIFY2(test::DesktopSession::waitFor(
                     [&] { return test::sameImage(session.grabScreen(), grey); }, 10000),
                 "picom did not draw its grey");
        const QImage picture = bmpwriter::quadrants(40, 20);
        const QString file = path.isEmpty() ? QStringLiteral("(なし)") : bmp(path, picture);
        QCOMPARE(setWallpaper(session.wallpaperEnvironment(QString()), file, style), 1);
        const QImage expected = test::expectedScreen(
            QSize(320, 240), path.isEmpty() ? QImage() : picture, style == 3);
        QVERIFY2(test::DesktopSession::waitFor(
                     [&] { return test::sameImage(session.grabScreen(), expected); }, 5000),
                 "the screen does not show what was asked");
    }

    void freesThePreviousPixmapAndKeepsItsOwn()
    {
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("a.bmp"), bmpwriter::quadrants(20, 20)), 1),
                 1);
        const quint32 first = rootPixmap(env.display, "_XROOTPMAP_ID");
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("b.bmp"), bmpwriter::quadrants(30, 30)), 1),
                 1);
        const quint32 second = rootPixmap(env.display, "_XROOTPMAP_ID");
        QVERIFY(first && second && first != second);
        QVERIFY2(!pixmapExists(env.display, first), "previous setter's pixmap still allocated");
        QVERIFY2(pixmapExists(env.display, second), "our pixmap went with our connection");
    }

    void stalePropertyIsHarmless()
    {
        // A setter that died without RetainPermanent leaves a dangling id.
        {
            Conn x(env.display);
            for (const char *name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
                xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(
                    x.c, xcb_intern_atom(x.c, 0, strlen(name), name), nullptr);
                const quint32 bogus = 0x7e00001;
                xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, x.root(), a->atom, XCB_ATOM_PIXMAP,
                                    32, 1, &bogus);
                std::free(a);
            }
            std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
        }
        const QImage picture = bmpwriter::quadrants(40, 20);
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("s.bmp"), picture), 1), 1);
        QCOMPARE(server->grabRoot().copy(140, 110, 40, 20), picture);
    }

    void centresOnEachMonitor()
    {
        // Two RandR monitors, each half of the screen; the left one takes
        // over Xvfb's single output.
        {
            Conn x(env.display);
            const xcb_randr_output_t output = firstOutput(x.c, x.root());
            QVERIFY(output);
            const char *names[] = {"LEFT", "RIGHT"};
            for (int i = 0; i < 2; ++i) {
                xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(
                    x.c, xcb_intern_atom(x.c, 0, strlen(names[i]), names[i]), nullptr);
                xcb_randr_monitor_info_t info = {};
                info.name = a->atom;
                info.primary = i == 0;
                info.x = int16_t(i * 160);
                info.width = 160;
                info.height = 240;
                info.width_in_millimeters = 100;
                info.height_in_millimeters = 150;
                setMonitor(x.c, x.root(), info, i == 0 ? output : 0);
                std::free(a);
            }
            std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
        }
        const QImage picture = bmpwriter::quadrants(40, 20);
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("m.bmp"), picture), 1), 1);
        const QImage root = server->grabRoot();
        QCOMPARE(root.copy(60, 110, 40, 20), picture);
        QCOMPARE(root.copy(220, 110, 40, 20), picture);
        QCOMPARE(root.pixel(159, 120), kBlack);
        QCOMPARE(root.pixel(140, 110), kBlack); // where a single screen would centre it
        {
            Conn x(env.display);
            for (const char *name : {"LEFT", "RIGHT"}) {
                xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(
                    x.c, xcb_intern_atom(x.c, 1, strlen(name), name), nullptr);
                xcb_randr_delete_monitor(x.c, x.root(), a->atom);
                std::free(a);
            }
            std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
        }
    }

    void followsItsBackendsAnswers_data()
    {
        // The session names XFCE, then LXDE; the root window comes last.
        QTest::addColumn<QString>("xfce");
        QTest::addColumn<QString>("lxde");
        QTest::addColumn<QString>("xroot");
        QTest::addColumn<bool>("none"); // no wallpaper rather than a picture
        QTest::addColumn<QString>("decides"); // the backend named; "" for none
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("calls");
        QTest::newRow("absent: the next is tried")
            << "absent"
            << "there/done"
            << "there/done" << false << "lxde" << true << "xfce:probe lxde:probe lxde:apply";
        QTest::newRow("there and done: the rest never asked")
            << "there/done"
            << "there/done"
            << "there/done" << false << "xfce" << true << "xfce:probe xfce:apply";
        QTest::newRow("there and refused: the end")
            << "there/refused"
            << "there/done"
            << "there/done" << false << "xfce" << false << "xfce:probe xfce:apply";
        QTest::newRow("there and not kept: the end")
            << "there/absent"
            << "there/done"
            << "there/done" << false << "xfce" << false << "xfce:probe xfce:apply";
        QTest::newRow("cannot tell whether it is there: the end")
            << "absent"
            << "refused"
            << "there/done" << false << "lxde" << false << "xfce:probe lxde:probe";
        QTest::newRow("the root window after two absent, no wallpaper")
            << "absent"
            << "absent"
            << "there/done" << true << "xroot" << true
            << "xfce:probe lxde:probe xroot:probe xroot:apply";
        QTest::newRow("none there")
            << "absent"
            << "absent"
            << "absent" << false << "" << false << "xfce:probe lxde:probe xroot:probe";
        QTest::newRow("no wallpaper refused") << "absent"
                                              << "absent"
                                              << "there/refused" << true << "xroot" << false
                                              << "xfce:probe lxde:probe xroot:probe xroot:apply";
    }
    void followsItsBackendsAnswers()
    {
        QFETCH(QString, xfce);
        QFETCH(QString, lxde);
        QFETCH(QString, xroot);
        QFETCH(bool, none);
        QFETCH(QString, decides);
        QFETCH(bool, ok);
        QFETCH(QString, calls);
        QTemporaryDir state;
        Environment session;
        session.xdgCurrentDesktop = QStringLiteral("XFCE:LXDE");
        session.display = QStringLiteral(":0");
        session.xdgStateHome = state.path();
        const QString stateFile = lastWallpaperFile(session);
        const LastWallpaper before{QStringLiteral("/before.bmp"), zentora::store::Placement::Tiled};
        QVERIFY(writeLastWallpaper(stateFile, before));

        QStringList log;
        const QMap<BackendId, QString> plans{
            {BackendId::Xfce, xfce}, {BackendId::Lxde, lxde}, {BackendId::XRoot, xroot}};
        DesktopWallpaperSetter setter(
            session,
            [&](BackendId id, const Environment &, const ProcessRunner &) {
                return std::make_unique<PlannedBackend>(backendName(id), plans.value(id), log);
            },
            &readOtherFormatWithQt);
        const QString file = bmp(QStringLiteral("planned.bmp"), bmpwriter::quadrants(8, 8));
        const ApplyResult result
            = none ? setter.clear() : setter.apply(file, zentora::store::Placement::Centred);

        QCOMPARE(log.join(QLatin1Char(' ')), calls);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.backend, ok || !decides.isEmpty() ? decides : QString());
        if (!ok) {
            // The reason the deciding backend gave, or every absent one's.
            const QString last = log.last().replace(QLatin1Char(':'), QLatin1Char(' '));
            QVERIFY2(result.reason.contains(last + QStringLiteral(" says")),
                     qPrintable(result.reason));
        }
        const LastWallpaper asked
            = none ? LastWallpaper{} : LastWallpaper{file, zentora::store::Placement::Centred};
        QCOMPARE(readLastWallpaper(stateFile), std::optional<LastWallpaper>(ok ? asked : before));
    }

    void sharesOneTimeLimitOverItsBackends()
    {
        // A backend that used most of the request's time leaves the next
        // only the rest, not a time limit of its own.
        Environment session;
        session.xdgCurrentDesktop = QStringLiteral("XFCE");
        session.display = QStringLiteral(":0");
        QTemporaryDir state;
        session.xdgStateHome = state.path();
        QStringList log;
        QList<int> left;
        DesktopWallpaperSetter setter(
            session,
            [&](BackendId id, const Environment &, const ProcessRunner &) {
                const bool first = id == BackendId::Xfce;
                return std::make_unique<PlannedBackend>(
                    backendName(id), first ? "absent" : "there/done", log, &left, first ? 600 : 0);
            },
            &readOtherFormatWithQt);
        setter.setTimeLimit(1000);
        const ApplyResult result
            = setter.apply(bmp(QStringLiteral("shared.bmp"), bmpwriter::quadrants(8, 8)),
                           zentora::store::Placement::Tiled);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("xfce:probe xroot:probe xroot:apply"));
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.front() <= 1000, qPrintable(QString::number(left.front())));
        QVERIFY2(left.back() <= 400,
                 qPrintable(QStringLiteral("the root window was given %1 ms").arg(left.back())));
    }

    void leavesAnotherProgramsPixmapAlone()
    {
        // A running program (as caja does) published a pixmap it still draws
        // from: the next wallpaper must not free it, nor end that program's
        // connection with it.
        Conn other(env.display);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other.c)).data;
        const xcb_pixmap_t theirs = xcb_generate_id(other.c);
        xcb_create_pixmap(other.c, screen->root_depth, theirs, screen->root, 16, 16);
        for (const char *name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
            xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(
                other.c, xcb_intern_atom(other.c, 0, strlen(name), name), nullptr);
            xcb_change_property(other.c, XCB_PROP_MODE_REPLACE, other.root(), a->atom,
                                XCB_ATOM_PIXMAP, 32, 1, &theirs);
            std::free(a);
        }
        std::free(xcb_get_input_focus_reply(other.c, xcb_get_input_focus(other.c), nullptr));
        const QImage picture = bmpwriter::quadrants(40, 20);
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("o.bmp"), picture), 1), 1);
        QCOMPARE(server->grabRoot().copy(140, 110, 40, 20), picture);
        QVERIFY2(pixmapExists(env.display, theirs), "another program's pixmap was freed");
        std::free(xcb_get_input_focus_reply(other.c, xcb_get_input_focus(other.c), nullptr));
        QVERIFY2(!xcb_connection_has_error(other.c), "the other program's connection was ended");
    }

    void aRunningDesktopDecides_data()
    {
        QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<bool>("caja");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("decides");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("MATE, dconf's folder read-only")
            << "MATE" << true << "read-only dconf" << QByteArray("mate")
            << QByteArray("did not keep it");
        QTest::newRow("MATE, the session bus stopped")
            << "MATE" << true << "stopped bus" << QByteArray("mate")
            << QByteArray("session bus (unix:path=");
        QTest::newRow("MATE, a bus without dconf")
            << "MATE" << true << "no dconf" << QByteArray("mate")
            << QByteArray("dconf cannot be reached");
        QTest::newRow("MATE without caja, the session bus stopped")
            << "MATE" << false << "stopped bus" << QByteArray("mate")
            << QByteArray("session bus (unix:path=");
        QTest::newRow("no desktop named, caja's desktop over the root")
            << "" << true << "" << QByteArray("xroot") << QByteArray("desktop window of caja");
        QTest::newRow("GNOME named but not there, caja's desktop over the root")
            << "GNOME" << true << "" << QByteArray("xroot") << QByteArray("desktop window of caja");
    }
    void aRunningDesktopDecides()
    {
        // A desktop that is there and does not take the change ends the
        // request within its 5 s: status 1 and the reason, nothing painted
        // on the root window behind it, the last wallpaper unchanged, and
        // caja alive and showing what it showed.
        QFETCH(QString, desktop);
        QFETCH(bool, caja);
        QFETCH(QString, fault);
        QFETCH(QByteArray, decides);
        QFETCH(QByteArray, reason);
        CajaSession mate(fault != QLatin1String("no dconf"), caja);
        QVERIFY2(mate.isReady(), qPrintable(mate.errorString()));
        test::DesktopSession &s = mate.session();
        const QString before = s.stateHome() + QStringLiteral("/zentora/last-wallpaper");
        const LastWallpaper last{s.home() + QStringLiteral("/before.bmp"),
                                 zentora::store::Placement::Tiled};
        QVERIFY(writeLastWallpaper(before, last));
        QVERIFY(mate.user().own(s.stateHome()));
        const QString file = s.home() + QStringLiteral("/まて.bmp");
        QVERIFY(bmpwriter::write(file, bmpwriter::encode(bmpwriter::quadrants(40, 20), 24)));
        if (fault == QLatin1String("read-only dconf"))
            QCOMPARE(
                ::chmod(QFile::encodeName(s.configHome() + QStringLiteral("/dconf")).constData(),
                        0555),
                0);
        // The screen once caja has drawn it all.
        QImage screen = s.grabScreen();
        QVERIFY(test::DesktopSession::waitFor(
            [&] {
                QTest::qSleep(500);
                const QImage now = s.grabScreen();
                return std::exchange(screen, now) == now;
            },
            15000));
        if (fault == QLatin1String("stopped bus"))
            QVERIFY(mate.stopBus());

        s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        const test::RunOutput run
            = s.run(QStringLiteral(APPLY_HELPER), {QStringLiteral("centre"), file}, 30000);
        mate.resumeBus();

        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.trimmed(), decides);
        QVERIFY2(run.err.contains(reason), run.err.constData());
        // Within the request's 5 s (what the last wait overran by included).
        const QRegularExpressionMatch took = QRegularExpression(QStringLiteral("took (\\d+) ms"))
                                                 .match(QString::fromUtf8(run.err));
        QVERIFY2(took.hasMatch() && took.captured(1).toInt() < 5500, run.err.constData());
        // Never published a pixmap of its own (caja publishes its own).
        QCOMPARE(rootPixmap(s.display(), "_ZENTORA_ROOTPMAP_ID"), 0u);
        QCOMPARE(readLastWallpaper(before), std::optional<LastWallpaper>(last));
        if (!caja)
            return;
        // The pixmap caja publishes (and draws from) is still there; caja
        // may have replaced it meanwhile, but never with a freed one.
        const quint32 cajaPixmap = rootPixmap(s.display(), "ESETROOT_PMAP_ID");
        QVERIFY2(cajaPixmap == 0 || pixmapExists(s.display(), cajaPixmap),
                 "the pixmap caja draws from was freed");
        // Drawn anew as it was: a caja that lost its pixmap dies on that
        // drawing, and the cover's colour stays.
        exposeScreen(s.display());
        QVERIFY2(test::DesktopSession::waitFor(
                     [&] { return test::sameImage(s.grabScreen(), screen, 0); }, 15000),
                 "the screen is not drawn again as it was");
        QVERIFY2(test::desktopWindowShown(s.display(), QStringLiteral("desktop_window")),
                 "caja's desktop is gone");
    }

    void withoutTheDesktopsModule_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("MATE, caja there") << "MATE";
        QTest::newRow("GNOME named") << "GNOME";
    }
    void withoutTheDesktopsModule()
    {
        // An install whose desktops' module does not load cannot tell
        // whether the desktop the session names is there: `zentora FILE.bmp`
        // fails, saying so, and paints nothing behind caja.
        QFETCH(QString, desktop);
        CajaSession mate(true, true);
        QVERIFY2(mate.isReady(), qPrintable(mate.errorString()));
        test::DesktopSession &s = mate.session();
        // The program alone in a folder, with a catalogue beside it naming
        // the picture centred.
        const QString folder = s.home() + QStringLiteral("/alone");
        const QString program = folder + QStringLiteral("/zentora");
        const QString file = s.home() + QStringLiteral("/pic.bmp");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(ZENTORA_PROGRAM), program));
        QVERIFY(bmpwriter::write(file, bmpwriter::encode(bmpwriter::quadrants(16, 16), 24)));
        QFile ini(folder + QStringLiteral("/ZENTORA.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[BitMapDB]\n" + file.toLower().toUtf8() + "=pic,,1," + file.toUtf8() + "\n");
        ini.close();
        QVERIFY(mate.user().own(folder));
        s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        const test::RunOutput run = s.run(program, {file}, 30000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("を読み込めません").toUtf8())
                     && run.err.contains("libzentora-desktops.so"),
                 run.err.constData());
        QCOMPARE(rootPixmap(s.display(), "_ZENTORA_ROOTPMAP_ID"), 0u);
        QVERIFY(test::desktopWindowShown(s.display(), QStringLiteral("desktop_window")));
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("style");
        const QByteArray good = bmpwriter::encode(bmpwriter::quadrants(16, 16), 24);
        QTest::newRow("missing file") << QString() << QByteArray() << 1;
        QTest::newRow("text file named .bmp") << "text.bmp" << QByteArray("not a picture\n") << 1;
        QTest::newRow("truncated BMP") << "short.bmp" << good.left(good.size() / 2) << 3;
        QTest::newRow("no placement") << "good.bmp" << good << 0;
    }
    void refusesBadInput()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, style);
        const QImage before
            = bmpwriter::quadrants(40, 20, 0xff123456, 0xff654321, 0xff00ffff, 0xffff00ff);
        QCOMPARE(setWallpaper(env, bmp(QStringLiteral("before.bmp"), before), 1), 1);
        const quint32 pixmap = rootPixmap(env.display, "_XROOTPMAP_ID");
        QString path = dir.filePath(QStringLiteral("missing.bmp"));
        if (!name.isEmpty()) {
            path = dir.filePath(name);
            QVERIFY(bmpwriter::write(path, content));
        }
        QCOMPARE(setWallpaper(env, path, style), 0);
        QCOMPARE(rootPixmap(env.display, "_XROOTPMAP_ID"), pixmap);
        QCOMPARE(server->grabRoot().copy(140, 110, 40, 20), before);
    }

    void fallsThroughToTheRootWindow()
    {
        // LXDE is named, but its pcmanfm is not on the PATH given.
        Environment lxde = env;
        lxde.xdgCurrentDesktop = QStringLiteral("LXDE");
        lxde.path = dir.filePath(QStringLiteral("empty-bin"));
        const QImage picture
            = bmpwriter::quadrants(40, 20, 0xff808080, 0xff00ff00, 0xff0000ff, 0xffff0000);
        QCOMPARE(setWallpaper(lxde, bmp(QStringLiteral("f.bmp"), picture), 1), 1);
        QCOMPARE(server->grabRoot().copy(140, 110, 40, 20), picture);
    }

    void failsWithoutAServer()
    {
        Environment gone;
        gone.display = QStringLiteral(":4093");
        QCOMPARE(setWallpaper(gone, bmp(QStringLiteral("x.bmp"), bmpwriter::quadrants(8, 8)), 1),
                 0);
        QCOMPARE(setWallpaper(Environment(),
                              bmp(QStringLiteral("x.bmp"), bmpwriter::quadrants(8, 8)), 1),
                 0);
        const ApplyResult result = DesktopWallpaperSetter(gone).clear();
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.contains(QLatin1String(":4093")), qPrintable(result.reason));
    }

    void namedDesktopNotRunningPaintsTheRoot_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("path"); // "" = no wallpaper
        QTest::newRow("XFCE, xfconfd on the bus") << "XFCE"
                                                  << "x.bmp";
        QTest::newRow("LXDE, pcmanfm installed") << "LXDE"
                                                 << "l.bmp";
        QTest::newRow("LXQt, pcmanfm-qt installed") << "LXQt"
                                                    << "q.bmp";
        QTest::newRow("LXQt, no wallpaper") << "LXQt"
                                            << "";
        QTest::newRow("GNOME") << "GNOME"
                               << "g.bmp";
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "c.bmp";
        QTest::newRow("MATE, dconf on the bus") << "MATE"
                                                << "m.bmp";
    }
    void namedDesktopNotRunningPaintsTheRoot()
    {
        // The session says a desktop whose drawing part is not there: under
        // openbox only the root window shows anything.
        QFETCH(QString, desktop);
        QFETCH(QString, path);
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.errorString()));
        QVERIFY(session.startWindowManager(QStringLiteral("openbox")));
        const QImage picture
            = bmpwriter::quadrants(40, 20, 0xff808000, 0xff008080, 0xff800080, 0xff101010);
        const QString file = path.isEmpty() ? QString() : bmp(path, picture);
        const Environment named = session.wallpaperEnvironment(desktop);
        QElapsedTimer timer;
        timer.start();
        const ApplyResult result = file.isEmpty()
            ? DesktopWallpaperSetter(named).clear()
            : DesktopWallpaperSetter(named).apply(file, zentora::store::Placement::Centred);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(result.backend, QStringLiteral("xroot"));
        QVERIFY2(timer.elapsed() < 3000,
                 qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
        QVERIFY(test::sameImage(
            session.grabScreen(),
            test::expectedScreen(QSize(320, 240), file.isEmpty() ? QImage() : picture, false), 0));
    }

    void aStoppedXServerFailsInTime_data()
    {
        QTest::addColumn<QStringList>("arguments"); // FILE stands for the picture
        QTest::newRow("zentora FILE.bmp") << QStringList{QStringLiteral("FILE")};
        QTest::newRow("zentora --restore") << QStringList{QStringLiteral("--restore")};
    }
    void aStoppedXServerFailsInTime()
    {
        // A frozen X session (Xvfb stopped with SIGSTOP) takes connections
        // and answers none. The program gives up within the request's 5 s,
        // status 1 with the reason naming the display, and shows no window
        // (Qt's xcb platform would wait on that server too); once the server
        // goes on, nothing was painted and the last wallpaper is as it was.
        QFETCH(QStringList, arguments);
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.errorString()));
        const QImage picture = bmpwriter::quadrants(40, 20);
        const QString file = bmp(QStringLiteral("frozen.bmp"), picture);
        QVERIFY(bmpwriter::write(session.configHome() + QStringLiteral("/zentora/ZENTORA.INI"),
                                 "[BitMapDB]\n" + file.toLower().toUtf8() + "=frozen,,1,"
                                     + file.toUtf8() + "\n"));
        const QString lastFile = session.stateHome() + QStringLiteral("/zentora/last-wallpaper");
        const LastWallpaper last{file, zentora::store::Placement::Tiled};
        QVERIFY(writeLastWallpaper(lastFile, last));
        const QImage before = session.grabScreen();
        QVERIFY(!before.isNull());
        session.setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        arguments.replaceInStrings(QStringLiteral("FILE"), file);

        const pid_t xServer = pid_t(session.xServerPid());
        QVERIFY(xServer > 0 && ::kill(xServer, SIGSTOP) == 0);
        QElapsedTimer timer;
        timer.start();
        const test::RunOutput run = session.run(QStringLiteral(ZENTORA_PROGRAM), arguments, 20000);
        const qint64 took = timer.elapsed();
        ::kill(xServer, SIGCONT);

        QVERIFY2(run.exitCode == 1, run.exitCode < 0 ? "the program hung" : run.err.constData());
        // The request's 5 s, a look at the screen after it, and the
        // program's own start and end.
        QVERIFY2(took < 7000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QVERIFY2(run.err.contains("the X server on " + session.display().toUtf8()
                                  + " did not answer within"),
                 run.err.constData());
        if (!arguments.contains(QLatin1String("--restore")))
            QVERIFY2(run.err.contains(QStringLiteral("壁紙の変更に失敗しました。").toUtf8()),
                     run.err.constData());
        QVERIFY(test::sameImage(session.grabScreen(), before, 0));
        QCOMPARE(rootPixmap(session.display(), "_ZENTORA_ROOTPMAP_ID"), 0u);
        QCOMPARE(readLastWallpaper(lastFile), std::optional<LastWallpaper>(last));
    }

    void aFifoForTheLastWallpaperChangesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments"); // FILE stands for the picture
        QTest::newRow("zentora FILE.bmp") << QStringList{QStringLiteral("FILE")};
        QTest::newRow("zentora --restore") << QStringList{QStringLiteral("--restore")};
    }
    void aFifoForTheLastWallpaperChangesNothing()
    {
        // A FIFO where the last wallpaper is kept: the program neither waits
        // on it nor replaces it; the picture is set all the same, and
        // --restore finds nothing to restore.
        QFETCH(QStringList, arguments);
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.errorString()));
        QVERIFY(session.startWindowManager(QStringLiteral("openbox")));
        const QString fifo = session.stateHome() + QStringLiteral("/zentora/last-wallpaper");
        QVERIFY(QDir().mkpath(QFileInfo(fifo).path()));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QImage picture = bmpwriter::quadrants(40, 20);
        const QString file = bmp(QStringLiteral("fifo.bmp"), picture);
        const QString catalogue = session.configHome() + QStringLiteral("/zentora/ZENTORA.INI");
        QVERIFY(bmpwriter::write(catalogue,
                                 "[BitMapDB]\n" + file.toLower().toUtf8() + "=fifo,,1,"
                                     + file.toUtf8() + "\n"));
        const QImage before = session.grabScreen();
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        const test::RunOutput run = session.run(QStringLiteral(ZENTORA_PROGRAM), arguments, 20000);
        QVERIFY2(run.exitCode == 0, run.exitCode < 0 ? "the program hung" : run.err.constData());
        struct stat st { };
        QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY2(S_ISFIFO(st.st_mode), "the FIFO was replaced");
        const bool restore = arguments.contains(QLatin1String("--restore"));
        QVERIFY(test::sameImage(
            session.grabScreen(),
            restore ? before : test::expectedScreen(QSize(320, 240), picture, false), 0));
    }

    void restoresAfterTheXSessionRestarts()
    {
        QTemporaryDir state;
        const QImage picture
            = bmpwriter::quadrants(30, 30, 0xff102030, 0xff405060, 0xff708090, 0xffa0b0c0);
        const QString file = bmp(QStringLiteral("restore.bmp"), picture);
        {
            test::DesktopSession first;
            QVERIFY2(first.isReady(), qPrintable(first.errorString()));
            QVERIFY(first.startWindowManager(QStringLiteral("openbox")));
            Environment e = first.wallpaperEnvironment(QString());
            e.xdgStateHome = state.path();
            const ApplyResult set
                = DesktopWallpaperSetter(e).apply(file, zentora::store::Placement::Tiled);
            QVERIFY2(set.ok, qPrintable(set.reason));
        }
        const auto last
            = readLastWallpaper(state.path() + QStringLiteral("/zentora/last-wallpaper"));
        QVERIFY(last);
        QCOMPARE(*last, (LastWallpaper{file, zentora::store::Placement::Tiled}));

        // A new X server: the root is bare again until --restore.
        test::DesktopSession second;
        QVERIFY2(second.isReady(), qPrintable(second.errorString()));
        QVERIFY(second.startWindowManager(QStringLiteral("openbox")));
        const QImage tiled = test::expectedScreen(QSize(320, 240), picture, true);
        QVERIFY(!test::sameImage(second.grabScreen(), tiled));
        // As the autostart entry runs it.
        second.setVariable(QStringLiteral("XDG_STATE_HOME"), state.path());
        const test::RunOutput restored
            = second.run(QStringLiteral(ZENTORA_PROGRAM), {QStringLiteral("--restore")});
        QVERIFY2(restored.exitCode == 0, restored.err.constData());
        QVERIFY(test::sameImage(second.grabScreen(), tiled, 0));
    }
};

QTEST_GUILESS_MAIN(TestSetWallPaper)
#include "tst_setwallpaper.moc"
