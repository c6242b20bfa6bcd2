// Plasma for real: kwin_x11 and plasmashell run once for the whole test, as
// an unprivileged user with a stand-in system bus, on Xvfb; every apply runs
// as that user (the helper) and the screen is read back: centred, tiled and
// none, new content at the same path, and widgets locked with "[$i]" in the
// appletsrc, which Plasma refuses with nothing painted behind it; and the
// built program's command line, taken and refused. Plasmas of their own on
// several monitors (Xorg's dummy driver), centred and tiled.
//
// A stand-in org.kde.plasmashell on a private bus stays for what the real
// Plasma cannot show: the text of the scripts it is sent (taken apart to
// show that no cache path can change them), a Plasma that takes a script and
// keeps nothing (caught by the read-back), and a bus that never answers.
#include "BmpWriter.h"
#include "DesktopSession.h"
#include "DesktopShells.h"
#include "PrivateBus.h"

#include "desktop/wallpaper/GioSettingsBackend.h"
#include "desktop/wallpaper/KdeBackend.h"
#include "desktop/wallpaper/LastWallpaper.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zentora::wallpaper;

Q_DECLARE_METATYPE(zentora::wallpaper::Placement)
Q_DECLARE_METATYPE(QList<QRect>)

class PlasmaShellStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QStringList scripts;
    bool locked = false; // "[$i]" at the top of the appletsrc
    bool ignoresWrites = false; // takes the script, keeps nothing
    // Two desktops' wallpaper configuration: plugin, Image, FillMode; their
    // ids are 1 and 2, each on a 1024x768 monitor of its own.
    QList<QStringList> desktops{
        {QStringLiteral("org.kde.image"), QStringLiteral("file:///old.png"), QStringLiteral("2")},
        {QStringLiteral("org.kde.image"), QStringLiteral("file:///old.png"), QStringLiteral("2")}};

public slots:
    QString evaluateScript(const QString &script)
    {
        if (locked) {
            sendErrorReply(QStringLiteral("org.kde.plasmashell.error"),
                           QStringLiteral("Widgets are locked"));
            return QString();
        }
        scripts << script;
        const bool readBack = script.contains(QLatin1String("readConfig"));
        if (readBack || script.contains(QLatin1String("screenGeometry"))) {
            QString printed;
            for (qsizetype i = 0; i < desktops.size(); ++i) {
                QJsonArray line{int(i + 1)};
                if (readBack) {
                    for (const QString &value : desktops.at(i))
                        line.append(value);
                } else {
                    for (const int value : {int(i) * 1024, 0, 1024, 768})
                        line.append(value);
                }
                printed += QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact))
                    + QLatin1Char('\n');
            }
            return printed;
        }
        if (ignoresWrites)
            return QString();
        // A picture of each desktop's own (a tiling) is not followed here:
        // only the real Plasma is asked to tile.
        static const QRegularExpression plugin(QStringLiteral("wallpaperPlugin = '([^']+)'"));
        static const QRegularExpression image(
            QStringLiteral("writeConfig\\('Image', (\"(?:[^\"\\\\]|\\\\.)*\")\\)"));
        static const QRegularExpression fill(QStringLiteral("writeConfig\\('FillMode', (\\d+)\\)"));
        for (QStringList &d : desktops) {
            d[0] = plugin.match(script).captured(1);
            if (const auto m = image.match(script); m.hasMatch())
                d[1] = QJsonDocument::fromJson("[" + m.captured(1).toUtf8() + "]")
                           .array()
                           .at(0)
                           .toString();
            if (const auto m = fill.match(script); m.hasMatch())
                d[2] = m.captured(1);
        }
        return QString();
    }
};

namespace {

// Splits a script into its code, with every string literal replaced by `S`,
// and the literals themselves (still in their quotes).
struct Lexed {
    QString code;
    QStringList literals;
};

Lexed lex(const QString &script)
{
    Lexed out;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            out.code += c;
            continue;
        }
        const qsizetype start = i++;
        while (i < script.size() && script[i] != c) {
            if (script[i] == QLatin1Char('\n'))
                return {QStringLiteral("<line break inside a literal>"), {}};
            i += script[i] == QLatin1Char('\\') ? 2 : 1;
        }
        out.literals << script.mid(start, i - start + 1);
        out.code += QLatin1Char('S');
    }
    return out;
}

// The value of a double-quoted literal, read as JSON.
QString decode(const QString &literal)
{
    const QJsonDocument doc
        = QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8());
    return doc.isArray() && doc.array().size() == 1 ? doc.array().at(0).toString()
                                                    : QStringLiteral("<not JSON>");
}

} // namespace

class TestKdeBackend : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PrivateBus> bus;
    PlasmaShellStandIn shell;
    QTemporaryDir dir;
    Environment env;
    std::unique_ptr<test::SessionUser> user;
    std::unique_ptr<test::DesktopSession> plasma;
    QRect canvas;
    static constexpr QSize kScreen = QSize(1024, 768);

    // The setter as the session's user, in its Plasma session.
    test::RunOutput set(const QStringList &arguments)
    {
        plasma->setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        // A real desktop on a loaded machine: a long time limit.
        return plasma->run(QStringLiteral(APPLY_HELPER),
                           QStringList{QStringLiteral("--time-limit"),
                                       QString::number(test::kRealDesktopTimeLimitMs)}
                               + arguments,
                           test::kRealDesktopTimeLimitMs + 20000);
    }
    // `zentora FILE` as the session's user runs it, the catalogue naming
    // FILE with `placement` (1 centred, 2 tiled). Offscreen, so that a
    // failure is told on stderr alone and no message box waits for a click.
    test::RunOutput runProgram(const QString &file, char placement)
    {
        const QString folder = plasma->configHome() + QStringLiteral("/zentora");
        if (!bmpwriter::write(folder + QStringLiteral("/ZENTORA.INI"),
                              "[BitMapDB]\n" + file.toLower().toUtf8() + "=cli,," + placement + ','
                                  + file.toUtf8() + "\n")
            || !user->own(folder))
            return {};
        plasma->setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        plasma->setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const test::RunOutput run = plasma->run(QStringLiteral(ZENTORA_PROGRAM), {file}, 30000);
        plasma->setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return run;
    }
    QString lastWallpaperFile() const
    {
        return plasma->stateHome() + QStringLiteral("/zentora/last-wallpaper");
    }
    bool shows(const QImage &expected)
    {
        return test::DesktopSession::waitFor(
            [&] { return test::screenShows(*plasma, canvas, expected); }, 10000);
    }

    // The stand-in answers on this thread's event loop.
    template <class F> auto inBackground(F work)
    {
        auto result = std::async(std::launch::async, work);
        while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return result.get();
    }
    Outcome applyInBackground(const Request &request, const Environment &e)
    {
        return inBackground([&] { return KdeBackend(e).apply(request); });
    }

    QString bmp(const QString &name, const QImage &image)
    {
        const QString path = dir.filePath(name);
        return bmpwriter::write(path, bmpwriter::encode(image, 24)) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        bus = std::make_unique<PrivateBus>();
        QVERIFY(bus->isRunning());
        QDBusConnection c
            = QDBusConnection::connectToBus(bus->address(), QStringLiteral("standin"));
        QVERIFY(c.isConnected());
        QVERIFY(c.registerService(QStringLiteral("org.kde.plasmashell")));
        QVERIFY(c.registerObject(QStringLiteral("/PlasmaShell"), &shell,
                                 QDBusConnection::ExportAllSlots));
        env.dbusSessionBusAddress = bus->address();
        env.xdgCacheHome = dir.filePath(QStringLiteral("cache"));

        // Plasma's user reads the pictures.
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                          | QFile::ExeGroup));
        for (const char *program : {"kwin_x11", "plasmashell", "gdbus"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(), program);
        user = std::make_unique<test::SessionUser>();
        QVERIFY2(user->isReady(), qPrintable(user->errorString()));
        plasma = std::make_unique<test::DesktopSession>(test::shellSessionOptions(*user, kScreen));
        QVERIFY2(plasma->isReady(), qPrintable(plasma->errorString()));
        const test::ShellStart start = test::startShell(*plasma, test::Shell::Plasma);
        QVERIFY2(start.error.isEmpty(), qPrintable(start.error));
        qInfo("Plasma up in %lld ms", start.readyMs);
        canvas = start.canvas;
    }
    void cleanupTestCase()
    {
        plasma.reset();
        user.reset();
    }
    void init()
    {
        shell.locked = false;
        shell.ignoresWrites = false;
        shell.scripts.clear();
        for (QStringList &d : shell.desktops)
            d = QStringList{QStringLiteral("org.kde.image"), QStringLiteral("file:///old.png"),
                            QStringLiteral("2")};
    }

    void cachePathsCannotChangeTheScript_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "plain";
        QTest::newRow("single quote") << "it's";
        QTest::newRow("double quote") << "say \"hi\"";
        QTest::newRow("backslash") << "back\\slash";
        QTest::newRow("line break") << "two\nlines";
        QTest::newRow("script injection")
            << "x'); desktops()[0].wallpaperPlugin = ('evil\"); print(\"";
        QTest::newRow("Japanese") << "壁紙";
        QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b");
    }
    void cachePathsCannotChangeTheScript()
    {
        // The picture reaches Plasma as a file of the program's own in the
        // cache, so the cache's path is what goes into the script.
        QFETCH(QString, name);
        const QString picture = bmp(QStringLiteral("p.bmp"), bmpwriter::quadrants(4, 4));
        const LoadedPicture loaded = Picture::load(picture, kBackgroundColour, nullptr);
        QVERIFY(!loaded.picture.isNull());
        Environment hostile = env;
        hostile.xdgCacheHome = dir.filePath(QStringLiteral("caches/") + name);
        Environment plain = env;
        plain.xdgCacheHome = dir.filePath(QStringLiteral("caches/plain"));
        QVERIFY(
            applyInBackground({Placement::Centred, picture, &loaded.picture}, hostile).isDone());
        QVERIFY(applyInBackground({Placement::Centred, picture, &loaded.picture}, plain).isDone());
        QCOMPARE(shell.scripts.size(), 4); // a write and a read each
        const Lexed h = lex(shell.scripts[0]);
        const Lexed p = lex(shell.scripts[2]);
        QCOMPARE(h.code, p.code);
        QCOMPARE(h.literals.size(), p.literals.size());
        // The literal after writeConfig('Image', is the link's URL.
        const qsizetype image = h.literals.indexOf(QStringLiteral("'Image'"));
        QVERIFY(image >= 0);
        const QString link = QUrl(decode(h.literals.at(image + 1))).toLocalFile();
        QVERIFY2(link.startsWith(hostile.xdgCacheHome + QStringLiteral("/zentora/")),
                 qPrintable(link));
        QCOMPARE(QImage(link).convertToFormat(QImage::Format_RGB32),
                 bmpwriter::quadrants(4, 4).convertToFormat(QImage::Format_RGB32));
    }

    void plasmaShowsIt_data()
    {
        QTest::addColumn<QString>("file"); // "" = no wallpaper
        QTest::addColumn<bool>("tiled");
        QTest::newRow("centred") << "壁紙 it's.bmp" << false;
        QTest::newRow("tiled") << "tile #1.bmp" << true;
        QTest::newRow("none") << "" << false;
    }
    void plasmaShowsIt()
    {
        QFETCH(QString, file);
        QFETCH(bool, tiled);
        // Odd sizes, so that a tiling from the middle, or a centring that
        // rounds the other way, shows.
        const QImage picture
            = bmpwriter::quadrants(37, 23, 0xffff0000, 0xff0000ff, 0xff00ff00, 0xffffff00);
        const QString path = file.isEmpty() ? QString() : bmp(file, picture);
        const test::RunOutput run = set(
            path.isEmpty()
                ? QStringList{QStringLiteral("none")}
                : QStringList{tiled ? QStringLiteral("tile") : QStringLiteral("centre"), path});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out.trimmed(), QByteArray("kde"));
        QVERIFY2(shows(test::expectedScreen(kScreen, path.isEmpty() ? QImage() : picture, tiled)),
                 "the screen does not show it");
    }

    void newContentAtTheSamePathShows()
    {
        // Plasma keeps showing the old picture for a path it knows.
        const QImage first = bmpwriter::quadrants(40, 20);
        const QString file = bmp(QStringLiteral("same.bmp"), first);
        test::RunOutput run = set({QStringLiteral("centre"), file});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(shows(test::expectedScreen(kScreen, first, false)));
        const QImage second
            = bmpwriter::quadrants(40, 20, 0xff00ffff, 0xff808080, 0xff800000, 0xff000080);
        QCOMPARE(bmp(QStringLiteral("same.bmp"), second), file);
        run = set({QStringLiteral("centre"), file});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(shows(test::expectedScreen(kScreen, second, false)), "the old picture stayed");
    }

    void ignoredWriteIsCaughtByTheReadBack()
    {
        shell.ignoresWrites = true;
        const QString file = bmp(QStringLiteral("i.bmp"), bmpwriter::quadrants(4, 4));
        const LoadedPicture loaded = Picture::load(file, kBackgroundColour, nullptr);
        const Outcome outcome = applyInBackground({Placement::Tiled, file, &loaded.picture}, env);
        QCOMPARE(outcome.kind, Outcome::Kind::Refused);
        QVERIFY2(outcome.reason.contains(QLatin1String("file:///old.png")),
                 qPrintable(outcome.reason));
    }

    void plasmaNotRunningIsNotThere()
    {
        PrivateBus empty;
        QVERIFY(empty.isRunning());
        Environment other;
        other.dbusSessionBusAddress = empty.address();
        QCOMPARE(KdeBackend(other).probe().kind, Outcome::Kind::Absent);
        other.dbusSessionBusAddress = QStringLiteral("unix:path=/nonexistent/bus");
        QCOMPARE(KdeBackend(other).probe().kind, Outcome::Kind::Absent);
    }

    void givesUpOnABusThatNeverAnswers()
    {
        // A socket that takes the connection and then says nothing: whether
        // Plasma is there cannot be told, which ends the request, in time
        // and naming the bus.
        QTemporaryDir silentDir;
        const QByteArray path = silentDir.filePath(QStringLiteral("silent")).toLocal8Bit();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        QVERIFY(::listen(fd, 4) == 0);
        Environment silent;
        silent.dbusSessionBusAddress = QStringLiteral("unix:path=") + QString::fromLocal8Bit(path);
        QElapsedTimer timer;
        timer.start();
        const Outcome probe = KdeBackend(silent).probe();
        const qint64 waited = timer.elapsed();
        ::close(fd);
        QCOMPARE(probe.kind, Outcome::Kind::Refused);
        QVERIFY2(probe.reason.contains(QLatin1String("session bus (unix:path=")),
                 qPrintable(probe.reason));
        QVERIFY2(waited < kRequestTimeLimitMs + 3000, qPrintable(QString::number(waited)));
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<bool>("each"); // each desktop its own picture, by id
        QTest::addColumn<bool>("ok");
        const auto line = [](int id, const char *url, const char *fillMode) {
            return QStringLiteral("[%1,\"org.kde.image\",\"%2\",\"%3\"]\n")
                .arg(id)
                .arg(QLatin1String(url), QLatin1String(fillMode));
        };
        const QString a1 = line(1, "file:///c/a.png", "6");
        const QString a2 = line(2, "file:///c/a.png", "6");
        QTest::newRow("both desktops centred") << a1 + a2 << Placement::Centred << false << true;
        QTest::newRow("one desktop kept the old picture")
            << a1 + line(2, "file:///old.png", "6") << Placement::Centred << false << false;
        QTest::newRow("tiled asked, centred shown") << a1 << Placement::Tiled << false << false;
        QTest::newRow("none") << QString("[1,\"org.kde.color\",\"undefined\",\"undefined\"]\n")
                              << Placement::None << false << true;
        QTest::newRow("none asked, a picture shown") << a1 << Placement::None << false << false;
        QTest::newRow("no desktops at all") << QString() << Placement::None << false << false;
        QTest::newRow("noise") << QString("TypeError: readConfig\n") << Placement::Centred << false
                               << false;
        const QString own1 = line(1, "file:///c/one.png", "6");
        const QString own2 = line(2, "file:///c/two.png", "6");
        QTest::newRow("each its own") << own2 + own1 << Placement::Centred << true << true;
        QTest::newRow("each the other's")
            << line(1, "file:///c/two.png", "6") + line(2, "file:///c/one.png", "6")
            << Placement::Centred << true << false;
        QTest::newRow("a desktop that came meanwhile")
            << own1 + own2 + line(3, "file:///c/one.png", "6") << Placement::Centred << true
            << false;
    }
    void readBack()
    {
        QFETCH(QString, printed);
        QFETCH(Placement, placement);
        QFETCH(bool, each);
        PlasmaWallpaper wallpaper{placement, QStringLiteral("file:///c/a.png"), {}};
        if (each)
            wallpaper.byDesktop = {{1, QStringLiteral("file:///c/one.png")},
                                   {2, QStringLiteral("file:///c/two.png")}};
        QTEST(plasmaReadBackProblem(printed, wallpaper).isEmpty(), "ok");
    }

    void desktopsAndTheirMonitors()
    {
        // What is not a monitor X could have is left out: a picture of a
        // billion pixels a side is not drawn for it.
        const QString printed = QStringLiteral("[1,0,0,1024,768]\n"
                                               "[2,1024,100,800,600]\n"
                                               "[3,0,0,0,768]\n"
                                               "[4,0,0,1000000000,768]\n"
                                               "[5,0.5,0,1024,768]\n"
                                               "[6,0,0,1024]\n"
                                               "[-1,0,0,1024,768]\n"
                                               "TypeError\n"
                                               "[7,0,0,1024,768][8,0,0,1,1]\n");
        const std::vector<PlasmaDesktop> expected{{1, {0, 0, 1024, 768}},
                                                  {2, {1024, 100, 800, 600}}};
        QVERIFY(plasmaDesktops(printed) == expected);
    }

    void plasmaOnSeveralMonitors_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<bool>("tiled");
        const QList<QRect> beside{QRect(0, 0, 640, 480), QRect(640, 0, 640, 480)};
        QTest::newRow("centred, side by side") << QSize(1280, 480) << beside << false;
        QTest::newRow("tiled, side by side") << QSize(1280, 480) << beside << true;
        // The second monitor's corner at no multiple of the tile's size.
        QTest::newRow("tiled, a smaller one lower down")
            << QSize(1824, 768) << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 100, 800, 600)}
            << true;
    }
    void plasmaOnSeveralMonitors()
    {
        // Real RandR outputs, a Plasma desktop each: centred on each
        // monitor, tiled from the screen's top-left corner over all of them,
        // as on bare X; every desktop read back as taken.
        QFETCH(QSize, screen);
        QFETCH(QList<QRect>, monitors);
        QFETCH(bool, tiled);
        test::DesktopSession::Options options = test::shellSessionOptions(*user, screen);
        options.monitors = monitors;
        test::DesktopSession s(options);
        QVERIFY2(s.isReady(), qPrintable(s.errorString()));
        const test::ShellStart start = test::startShell(s, test::Shell::Plasma);
        QVERIFY2(start.error.isEmpty(), qPrintable(start.error));
        const QImage picture
            = bmpwriter::quadrants(37, 23, 0xffff0000, 0xff0000ff, 0xff00ff00, 0xffffff00);
        s.setVariable(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        const test::RunOutput run
            = s.run(QStringLiteral(APPLY_HELPER),
                    {QStringLiteral("--time-limit"), QString::number(test::kRealDesktopTimeLimitMs),
                     tiled ? QStringLiteral("tile") : QStringLiteral("centre"),
                     bmp(QStringLiteral("several monitors.bmp"), picture)},
                    test::kRealDesktopTimeLimitMs + 20000);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QImage expected = test::expectedScreen(screen, picture, tiled, monitors);
        QVERIFY2(test::DesktopSession::waitFor(
                     [&] { return test::screenShows(s, start.canvases, expected); }, 10000),
                 "the monitors do not show it as bare X does");
    }

    void commandLineAgainstPlasma_data()
    {
        QTest::addColumn<char>("placement");
        QTest::newRow("centred") << '1';
        QTest::newRow("tiled") << '2';
    }
    void commandLineAgainstPlasma()
    {
        // The built program under the real Plasma: the picture on the
        // screen, as on bare X, and remembered.
        QFETCH(char, placement);
        const QImage picture
            = bmpwriter::quadrants(35, 21, 0xffff8000, 0xff0080ff, 0xff80ff00, 0xffff00ff);
        const QString file
            = bmp(QStringLiteral("コマンド %1.bmp").arg(QLatin1Char(placement)), picture);
        const test::RunOutput run = runProgram(file, placement);
        QVERIFY2(run.exitCode == 0, run.exitCode < 0 ? "the program hung" : run.err.constData());
        QVERIFY2(shows(test::expectedScreen(kScreen, picture, placement == '2')),
                 "the screen does not show it");
        QCOMPARE(
            readLastWallpaper(lastWallpaperFile()),
            std::optional<LastWallpaper>({file,
                                          placement == '2' ? zentora::store::Placement::Tiled
                                                           : zentora::store::Placement::Centred}));
    }

    void lockedPlasmaIsAFailureWithNothingPaintedBehindIt()
    {
        // Plasma reads "[$i]" (widgets locked) when it starts: so it is
        // stopped, told, and started again. Run last.
        const QImage before = bmpwriter::quadrants(40, 20, 0xff808000, 0xff008080);
        test::RunOutput run = set({QStringLiteral("centre"), bmp(QStringLiteral("b.bmp"), before)});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QImage shown = test::expectedScreen(kScreen, before, false);
        QVERIFY(shows(shown));
        const qint64 pid = plasma->busNameOwnerPid(QStringLiteral("org.kde.plasmashell"));
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        QVERIFY(test::DesktopSession::waitFor(
            [&] { return !plasma->busNameOwned(QStringLiteral("org.kde.plasmashell")); }, 15000));
        QFile appletsrc(plasma->configHome()
                        + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
        QVERIFY(appletsrc.open(QIODevice::ReadWrite));
        const QByteArray old = appletsrc.readAll();
        QVERIFY(appletsrc.seek(0));
        QVERIFY(appletsrc.write("[$i]\n" + old) == old.size() + 5);
        appletsrc.close();
        QVERIFY(plasma->start(QStringLiteral("plasmashell"), {}));
        QVERIFY(test::DesktopSession::waitFor(
            [&] { return plasma->busNameOwned(QStringLiteral("org.kde.plasmashell")); }, 30000));
        QVERIFY(shows(shown));
        const quint32 pixmap = test::rootPixmap(plasma->display());

        run = set(
            {QStringLiteral("tile"), bmp(QStringLiteral("l.bmp"), bmpwriter::quadrants(8, 8))});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.trimmed(), QByteArray("kde"));
        QVERIFY2(run.err.contains("Widgets are locked"), run.err.constData());
        QCOMPARE(test::rootPixmap(plasma->display()), pixmap);
        QVERIFY2(test::screenShows(*plasma, canvas, shown), "the screen changed");

        // The same through the built program: the message with its reason,
        // within the request's 5 s, and the last wallpaper as it was.
        const std::optional<LastWallpaper> last = readLastWallpaper(lastWallpaperFile());
        QVERIFY(last);
        QElapsedTimer timer;
        timer.start();
        run = runProgram(bmp(QStringLiteral("コマンド 拒否.bmp"), bmpwriter::quadrants(9, 7)), '2');
        const qint64 took = timer.elapsed();
        QVERIFY2(run.exitCode == 1, run.exitCode < 0 ? "the program hung" : run.err.constData());
        QVERIFY2(took < 7000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QVERIFY2(run.err.contains(QStringLiteral("壁紙の変更に失敗しました。").toUtf8())
                     && run.err.contains("kde: ") && run.err.contains("Widgets are locked"),
                 run.err.constData());
        QCOMPARE(test::rootPixmap(plasma->display()), pixmap);
        QVERIFY2(test::screenShows(*plasma, canvas, shown), "the screen changed");
        QCOMPARE(readLastWallpaper(lastWallpaperFile()), last);
    }

    void javaScriptStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "abc"
                               << "\"abc\"";
        QTest::newRow("quotes") << "a'b\"c"
                                << "\"a'b\\\"c\"";
        QTest::newRow("backslash") << "a\\b"
                                   << "\"a\\\\b\"";
        QTest::newRow("controls") << "\n\r\t\x01"
                                  << "\"\\n\\r\\t\\u0001\"";
        QTest::newRow("non-ASCII") << "壁"
                                   << "\"\\u58c1\"";
        QTest::newRow("beyond the BMP")
            << QString::fromUtf16(u"\U0001F600") << "\"\\ud83d\\ude00\"";
    }
    void javaScriptStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(javaScriptString(text), literal);
        QCOMPARE(decode(literal), text);
    }
};

QTEST_GUILESS_MAIN(TestKdeBackend)
#include "tst_kdebackend.moc"
