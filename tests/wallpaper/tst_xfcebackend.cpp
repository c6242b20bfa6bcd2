// XFCE against its real programs: xfconfd, started on demand by a session bus
// of the test's own, and xfdesktop drawing on Xvfb (under xfwm4). The screen
// is read back pixel by pixel, the channel over D-Bus as xfdesktop reads it.
#include "BmpWriter.h"
#include "DesktopSession.h"
#include "OwnDecoding.h"

#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/LastWallpaper.h"
#include "desktop/wallpaper/XfceBackend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zentora::wallpaper;
using test::DesktopSession;

Q_DECLARE_METATYPE(zentora::wallpaper::Placement)

namespace {

// xfconf as xfdesktop sees it, on the session's bus.
class Xfconf final {
public:
    explicit Xfconf(const DesktopSession &session)
        : m_name(QStringLiteral("xfconf-%1").arg(quintptr(this)))
        , m_bus(QDBusConnection::connectToBus(session.busAddress(), m_name))
    {
    }
    ~Xfconf() { QDBusConnection::disconnectFromBus(m_name); }

    bool set(const QString &property, const QVariant &value)
    {
        return call(QStringLiteral("SetProperty"),
                    {QStringLiteral("xfce4-desktop"), property,
                     QVariant::fromValue(QDBusVariant(value))})
                   .type()
            == QDBusMessage::ReplyMessage;
    }
    QVariant get(const QString &property)
    {
        const QDBusReply<QDBusVariant> r
            = call(QStringLiteral("GetProperty"), {QStringLiteral("xfce4-desktop"), property});
        return r.isValid() ? r.value().variant() : QVariant();
    }
    QStringList properties()
    {
        const QDBusMessage r = call(QStringLiteral("GetAllProperties"),
                                    {QStringLiteral("xfce4-desktop"), QStringLiteral("/")});
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return {};
        QMap<QString, QDBusVariant> all;
        r.arguments().first().value<QDBusArgument>() >> all;
        return all.keys();
    }

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusInterface i(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                         QStringLiteral("org.xfce.Xfconf"), m_bus);
        i.setTimeout(10000);
        return i.callWithArgumentList(QDBus::Block, method, arguments);
    }
    QString m_name;
    QDBusConnection m_bus;
};

QList<double> doubles(const QVariant &v)
{
    QList<double> out;
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant d;
        arg >> d;
        out << d.variant().toDouble();
    }
    arg.endArray();
    return out;
}

// xfdesktop, as an XFCE session starts it, drawing no icons.
bool startXfdesktop(DesktopSession &session)
{
    if (session
            .run(QStringLiteral("xfconf-query"),
                 {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                  QStringLiteral("/desktop-icons/style"), QStringLiteral("-n"),
                  QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                  QStringLiteral("0")})
            .exitCode
        != 0)
        return false;
    if (!session.startWindowManager(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")})
        || !session.start(QStringLiteral("xfdesktop"), {QStringLiteral("--disable-wm-check")}))
        return false;
    return DesktopSession::waitFor(
        [&] { return session.busNameOwned(QStringLiteral("org.xfce.xfdesktop")); }, 30000);
}

} // namespace

class TestXfceBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files;
    std::unique_ptr<DesktopSession> desktop; // with xfdesktop running

    QString bmp(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        return bmpwriter::write(path, bmpwriter::encode(image, 24)) ? path : QString();
    }
    // A picture read in as the setter reads it, for calling the backend.
    LoadedPicture loaded(const QString &name)
    {
        return Picture::load(bmp(name, bmpwriter::quadrants(8, 6)), kBackgroundColour, nullptr);
    }
    // The picture file xfdesktop was handed: the program's own, in the cache.
    static QString handed(const DesktopSession &s)
    {
        const QDir cache(s.cacheHome() + QStringLiteral("/zentora"));
        const QStringList names = cache.entryList({QStringLiteral("xfce-a-*.png")}, QDir::Files);
        return names.size() == 1 ? cache.filePath(names.first()) : QString();
    }

private slots:
    void initTestCase()
    {
        desktop = std::make_unique<DesktopSession>();
        QVERIFY2(desktop->isReady(), qPrintable(desktop->errorString()));
        QVERIFY2(startXfdesktop(*desktop), "xfdesktop did not come up");
    }

    void xfdesktopShowsIt_data()
    {
        QTest::addColumn<QString>("name"); // "" = no wallpaper
        QTest::addColumn<bool>("tiled");
        QTest::newRow("centred, Japanese name") << "壁紙 中央.bmp" << false;
        QTest::newRow("tiled") << "tile.bmp" << true;
        QTest::newRow("no wallpaper") << "" << false;
        QTest::newRow("centred again after none") << "again.bmp" << false;
    }
    void xfdesktopShowsIt()
    {
        QFETCH(QString, name);
        QFETCH(bool, tiled);
        const QImage picture = bmpwriter::quadrants(40, 20);
        DesktopWallpaperSetter setter(desktop->wallpaperEnvironment(QStringLiteral("XFCE")));
        setter.setTimeLimit(test::kRealDesktopTimeLimitMs); // xfdesktop on a loaded machine
        const ApplyResult result = name.isEmpty()
            ? setter.clear()
            : setter.apply(bmp(name, picture),
                           tiled ? zentora::store::Placement::Tiled
                                 : zentora::store::Placement::Centred);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(result.backend, QStringLiteral("xfce"));
        const QImage expected
            = test::expectedScreen(QSize(320, 240), name.isEmpty() ? QImage() : picture, tiled);
        QVERIFY2(DesktopSession::waitFor(
                     [&] { return test::sameImage(desktop->grabScreen(), expected); }, 10000),
                 "xfdesktop does not show what was asked");
    }

    // xfdesktop shows the program's own decoding, not its own reader's.
    void xfdesktopShowsTheProgramsPixels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tiled");
        QTest::newRow("16-bit 5-6-5, centred") << "565" << false;
        QTest::newRow("16-bit 5-6-5, tiled") << "565" << true;
        QTest::newRow("PNG named .bmp, centred") << "png named bmp" << false;
        QTest::newRow("PNG named .bmp, tiled") << "png named bmp" << true;
    }
    void xfdesktopShowsTheProgramsPixels()
    {
        QFETCH(QString, kind);
        QFETCH(bool, tiled);
        const QString path = files.filePath(kind + QStringLiteral(".bmp"));
        QVERIFY(test::writeOddPicture(kind, path));
        const QImage own = test::ownDecoding(path);
        QVERIFY(!own.isNull());
        DesktopWallpaperSetter setter(desktop->wallpaperEnvironment(QStringLiteral("XFCE")));
        setter.setTimeLimit(test::kRealDesktopTimeLimitMs);
        const ApplyResult result = setter.apply(
            path, tiled ? zentora::store::Placement::Tiled : zentora::store::Placement::Centred);
        QVERIFY2(result.ok, qPrintable(result.reason));
        const QImage expected = test::expectedScreen(QSize(320, 240), own, tiled);
        QVERIFY2(DesktopSession::waitFor(
                     [&] { return test::sameImage(desktop->grabScreen(), expected, 0); }, 10000),
                 "xfdesktop does not show the program's pixels");
        // The one picture of the program's own is what xfconf names, and the
        // user's file is not.
        Xfconf xfconf(*desktop);
        const QString folder = QStringLiteral("/backdrop/screen0/monitorscreen/workspace0/");
        QCOMPARE(xfconf.get(folder + "last-image").toString(), handed(*desktop));
    }

    // The program itself, whose command line loads the GIO backends only
    // now that XFCE is named: its module is found beside it and does the job.
    void theCommandLineLoadsItsBackend()
    {
        const QImage picture = bmpwriter::quadrants(40, 20);
        const QString file = bmp(QStringLiteral("command line.bmp"), picture);
        QVERIFY(QDir().mkpath(desktop->configHome() + QStringLiteral("/zentora")));
        QFile ini(desktop->configHome() + QStringLiteral("/zentora/ZENTORA.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write((QStringLiteral("[BitMapDB]\n") + file.toLower() + QStringLiteral("=T,,2,") + file
                   + QStringLiteral("\n"))
                      .toUtf8());
        ini.close();
        desktop->setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
        const test::RunOutput run = desktop->run(QStringLiteral(ZENTORA_PROGRAM), {file});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QImage expected = test::expectedScreen(QSize(320, 240), picture, true);
        QVERIFY2(DesktopSession::waitFor(
                     [&] { return test::sameImage(desktop->grabScreen(), expected); }, 10000),
                 "xfdesktop does not show what the command line asked");
    }

    void restoreLeavesItToXfdesktop()
    {
        // xfdesktop shows its saved wallpaper at login by itself.
        Environment env = desktop->wallpaperEnvironment(QStringLiteral("XFCE"));
        const QString file = lastWallpaperFile(env);
        QVERIFY(writeLastWallpaper(file,
                                   {bmp(QStringLiteral("other.bmp"), bmpwriter::quadrants(8, 8)),
                                    zentora::store::Placement::Tiled}));
        // xfdesktop redraws only on a change of its channel, and a write
        // there is answered before restore() returns: an unchanged channel
        // once it has, and the screen as it was.
        const auto channel = [&] {
            return desktop->run(QStringLiteral("xfconf-query"),
                                {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                 QStringLiteral("-l"), QStringLiteral("-v")});
        };
        const test::RunOutput channelBefore = channel();
        QCOMPARE(channelBefore.exitCode, 0);
        const QImage before = desktop->grabScreen();
        const ApplyResult result = DesktopWallpaperSetter(env).restore(0);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QCOMPARE(result.backend, QStringLiteral("xfce"));
        QCOMPARE(channel().out, channelBefore.out);
        QCOMPARE(desktop->grabScreen(), before);
    }

    void xfconfAloneIsNotXfce()
    {
        // xfconfd answers (it starts on demand), but nothing would draw.
        DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.errorString()));
        const Environment env = session.wallpaperEnvironment(QStringLiteral("XFCE"));
        const Outcome probe = XfceBackend(env).probe();
        QCOMPARE(probe.kind, Outcome::Kind::Absent);
        QVERIFY2(probe.reason.contains(QLatin1String("org.xfce.xfdesktop")),
                 qPrintable(probe.reason));
    }

    void freshChannelUsesTheCurrentOutput_data()
    {
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<int>("imageStyle");
        QTest::newRow("centred") << Placement::Centred << 1;
        QTest::newRow("tiled") << Placement::Tiled << 2;
    }
    void freshChannelUsesTheCurrentOutput()
    {
        QFETCH(Placement, placement);
        QFETCH(int, imageStyle);
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const LoadedPicture picture = loaded(QStringLiteral("壁紙 1.bmp"));
        const Outcome outcome = XfceBackend(s.wallpaperEnvironment(QStringLiteral("XFCE")))
                                    .apply({placement, files.filePath(QStringLiteral("壁紙 1.bmp")),
                                            &picture.picture});
        QVERIFY2(outcome.isDone(), qPrintable(outcome.reason));
        const QString path = handed(s);
        QVERIFY(!path.isEmpty());
        // Xvfb's one output is called "screen".
        Xfconf xfconf(s);
        const QString folder = QStringLiteral("/backdrop/screen0/monitorscreen/workspace0/");
        QCOMPARE(xfconf.get(folder + "last-image").toString(), path);
        QCOMPARE(xfconf.get(folder + "image-style").toInt(), imageStyle);
        if (placement == Placement::Centred) {
            QCOMPARE(xfconf.get(folder + "color-style").toInt(), 0);
            QCOMPARE(doubles(xfconf.get(folder + "rgba1")), (QList<double>{0, 0, 0, 1}));
        }
    }

    void updatesEveryExistingBackdrop()
    {
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        Xfconf xfconf(s);
        const QStringList folders = {QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/"),
                                     QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1/"),
                                     QStringLiteral("/backdrop/screen0/monitorDP-2/workspace0/")};
        for (const QString &f : folders)
            QVERIFY(xfconf.set(f + "last-image", QStringLiteral("/old.png")));
        const LoadedPicture picture = loaded(QStringLiteral("tile.bmp"));
        const Environment env = s.wallpaperEnvironment(QStringLiteral("XFCE"));
        QVERIFY(XfceBackend(env)
                    .apply({Placement::Tiled, files.filePath(QStringLiteral("tile.bmp")),
                            &picture.picture})
                    .isDone());
        const QString path = handed(s);
        QVERIFY(!path.isEmpty());
        for (const QString &f : folders) {
            QCOMPARE(xfconf.get(f + "last-image").toString(), path);
            QCOMPARE(xfconf.get(f + "image-style").toInt(), 2);
        }
        QVERIFY2(!xfconf.properties().join(' ').contains(QLatin1String("monitorscreen")),
                 "wrote a backdrop nobody uses");

        QVERIFY(XfceBackend(env).apply({Placement::None, QString(), nullptr}).isDone());
        for (const QString &f : folders) {
            QCOMPARE(xfconf.get(f + "image-style").toInt(), 0);
            QCOMPARE(xfconf.get(f + "color-style").toInt(), 0);
            QCOMPARE(xfconf.get(f + "last-image").toString(), path);
        }
    }

    void singleWorkspaceModeWritesThatWorkspace()
    {
        DesktopSession s;
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        Xfconf xfconf(s);
        QVERIFY(xfconf.set(QStringLiteral("/backdrop/single-workspace-mode"), true));
        QVERIFY(xfconf.set(QStringLiteral("/backdrop/single-workspace-number"), 2));
        const LoadedPicture picture = loaded(QStringLiteral("c.bmp"));
        QVERIFY(XfceBackend(s.wallpaperEnvironment(QStringLiteral("XFCE")))
                    .apply({Placement::Centred, files.filePath(QStringLiteral("c.bmp")),
                            &picture.picture})
                    .isDone());
        QCOMPARE(xfconf.get(QStringLiteral("/backdrop/screen0/monitorscreen/workspace2/last-image"))
                     .toString(),
                 handed(s));
    }

    void failsWithoutXfconf()
    {
        Environment env;
        env.dbusSessionBusAddress = QStringLiteral("unix:path=/nonexistent/bus");
        QCOMPARE(XfceBackend(env).probe().kind, Outcome::Kind::Absent);
    }

    void choosesFolders_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0/");
        const QString b = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace3/");
        QTest::newRow("existing ones")
            << QStringList{a + "last-image", b + "last-image", a + "image-style"}
            << QStringList{"HDMI-1"} << false << 0 << QStringList{a, b};
        QTest::newRow("fresh: outputs, blanks removed")
            << QStringList{} << QStringList{"HDMI 1", "eDP-1"} << false << 0
            << QStringList{"/backdrop/screen0/monitorHDMI1/workspace0/",
                           "/backdrop/screen0/monitoreDP-1/workspace0/"};
        QTest::newRow("fresh, no outputs known")
            << QStringList{} << QStringList{} << false << 0
            << QStringList{"/backdrop/screen0/monitor0/workspace0/"};
        QTest::newRow("single workspace picks it")
            << QStringList{a + "last-image", b + "last-image"} << QStringList{} << true << 3
            << QStringList{b};
        QTest::newRow("single workspace not there yet")
            << QStringList{a + "last-image"} << QStringList{"DP-1"} << true << 1
            << QStringList{"/backdrop/screen0/monitorDP-1/workspace1/"};
        QTest::newRow("old style and strays ignored")
            << QStringList{"/backdrop/screen0/monitor0/image-path",
                           "/backdrop/screen0/monitor0/workspace0/last-image-x"}
            << QStringList{"X"} << false << 0
            << QStringList{"/backdrop/screen0/monitorX/workspace0/"};
    }
    void choosesFolders()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, outputs);
        QFETCH(bool, single);
        QFETCH(int, number);
        QTEST(xfconfBackdropFolders(existing, outputs, single, number), "expected");
    }
};

QTEST_GUILESS_MAIN(TestXfceBackend)
#include "tst_xfcebackend.moc"
