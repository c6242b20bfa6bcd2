// Plasma cannot run here: plasmashell needs a full Plasma session (kwin, a
// system bus with logind and its services, OpenGL) that Debian 12's packages
// do not bring up headless in CI. So a stand-in org.kde.plasmashell on a
// private bus keeps the configuration that the scripts it is sent write, and
// prints it for the reading script, as Plasma's script engine does. The
// scripts are taken apart to show that no file name can change them, and the
// whole setter is run against it on Xvfb to show that a Plasma that refuses
// is a failure with nothing painted behind it.
#include "BmpWriter.h"
#include "PrivateBus.h"
#include "XvfbServer.h"

#include "desktop/wallpaper/DesktopWallpaperSetter.h"
#include "desktop/wallpaper/GioSettingsBackend.h"
#include "desktop/wallpaper/KdeBackend.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <xcb/xcb.h>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zentora::wallpaper;

Q_DECLARE_METATYPE(zentora::wallpaper::Placement)

class PlasmaShellStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QStringList scripts;
    bool locked = false; // "[$i]" at the top of the appletsrc
    bool ignoresWrites = false; // takes the script, keeps nothing
    // Two desktops' wallpaper configuration: plugin, Image, FillMode.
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
        if (script.contains(QLatin1String("readConfig"))) {
            QString printed;
            for (const QStringList &d : std::as_const(desktops))
                printed += QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(d))
                                                 .toJson(QJsonDocument::Compact))
                    + QLatin1Char('\n');
            return printed;
        }
        if (ignoresWrites)
            return QString();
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
        // The picture reaches Plasma as a link in the cache, so the cache's
        // path is what goes into the script.
        QFETCH(QString, name);
        const QString picture = bmp(QStringLiteral("p.bmp"), bmpwriter::quadrants(4, 4));
        Environment hostile = env;
        hostile.xdgCacheHome = dir.filePath(QStringLiteral("caches/") + name);
        Environment plain = env;
        plain.xdgCacheHome = dir.filePath(QStringLiteral("caches/plain"));
        QVERIFY(applyInBackground({Placement::Centre, picture, nullptr}, hostile).isDone());
        QVERIFY(applyInBackground({Placement::Centre, picture, nullptr}, plain).isDone());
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
        QCOMPARE(QFileInfo(link).symLinkTarget(), picture);
    }

    void setsEveryDesktop_data()
    {
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<QStringList>("mustHold");
        QTest::newRow("centred") << Placement::Centre
                                 << QStringList{"desktops()", "wallpaperPlugin = 'org.kde.image'",
                                                "'FillMode', 6",
                                                "['Wallpaper', 'org.kde.image', 'General']",
                                                "'Color', \"#000000\""};
        QTest::newRow("tiled") << Placement::Tile
                               << QStringList{"wallpaperPlugin = 'org.kde.image'", "'FillMode', 3"};
        QTest::newRow("none") << Placement::None
                              << QStringList{"wallpaperPlugin = 'org.kde.color'",
                                             "['Wallpaper', 'org.kde.color', 'General']",
                                             "writeConfig('Color', \"#000000\")"};
    }
    void setsEveryDesktop()
    {
        QFETCH(Placement, placement);
        QFETCH(QStringList, mustHold);
        const QString picture = placement == Placement::None
            ? QString()
            : bmp(QStringLiteral("a.bmp"), bmpwriter::quadrants(4, 4));
        const Outcome outcome = applyInBackground({placement, picture, nullptr}, env);
        QVERIFY2(outcome.isDone(), qPrintable(outcome.reason));
        QCOMPARE(shell.scripts.size(), 2);
        const QString script = shell.scripts.first();
        QVERIFY(script.contains(QLatin1String("for (var i = 0; i < all.length; i++)")));
        for (const QString &piece : mustHold)
            QVERIFY2(script.contains(piece),
                     qPrintable(piece + QLatin1String(" not in:\n") + script));
        QCOMPARE(script.contains(QLatin1String("org.kde.image")), placement != Placement::None);
        for (const QStringList &d : std::as_const(shell.desktops))
            QCOMPARE(d.first(),
                     placement == Placement::None ? QStringLiteral("org.kde.color")
                                                  : QStringLiteral("org.kde.image"));
    }

    void samePathNewContentGetsANewPath()
    {
        // Plasma keeps showing the old picture for a path it knows.
        const QString file = bmp(QStringLiteral("same.bmp"), bmpwriter::quadrants(8, 8));
        LoadedPicture first = Picture::load(file, 0, nullptr);
        QVERIFY(applyInBackground({Placement::Centre, file, &first.picture}, env).isDone());
        const QString firstUrl = shell.desktops.first().at(1);
        QVERIFY(applyInBackground({Placement::Centre, file, &first.picture}, env).isDone());
        QCOMPARE(shell.desktops.first().at(1), firstUrl); // unchanged content, same link

        QVERIFY(bmp(QStringLiteral("same.bmp"),
                    bmpwriter::quadrants(8, 8, 0xff00ffff, 0xff00ffff, 0xff00ffff, 0xff00ffff))
                == file);
        LoadedPicture second = Picture::load(file, 0, nullptr);
        QVERIFY(applyInBackground({Placement::Centre, file, &second.picture}, env).isDone());
        const QString secondUrl = shell.desktops.first().at(1);
        QVERIFY(secondUrl != firstUrl);
        QCOMPARE(QFileInfo(QUrl(secondUrl).toLocalFile()).symLinkTarget(), file);
        QVERIFY2(!QFileInfo(QUrl(firstUrl).toLocalFile()).isSymLink(),
                 "the old link was left behind");
    }

    void ignoredWriteIsCaughtByTheReadBack()
    {
        shell.ignoresWrites = true;
        const Outcome outcome = applyInBackground(
            {Placement::Tile, bmp(QStringLiteral("i.bmp"), bmpwriter::quadrants(4, 4)), nullptr},
            env);
        QCOMPARE(outcome.kind, Outcome::Kind::Refused);
        QVERIFY2(outcome.reason.contains(QLatin1String("file:///old.png")),
                 qPrintable(outcome.reason));
    }

    void lockedPlasmaIsAFailureWithNothingPaintedBehindIt()
    {
        XvfbServer server(QSize(64, 48));
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        shell.locked = true;
        Environment kde = env;
        kde.xdgCurrentDesktop = QStringLiteral("KDE");
        kde.display = server.display();
        const QString file = bmp(QStringLiteral("l.bmp"), bmpwriter::quadrants(8, 8));
        const ApplyResult result = inBackground([&] {
            return DesktopWallpaperSetter(kde).apply(file, zentora::store::Placement::Tiled);
        });
        QVERIFY(!result.ok);
        QCOMPARE(result.backend, QStringLiteral("kde"));
        QVERIFY2(result.reason.contains(QLatin1String("Widgets are locked")),
                 qPrintable(result.reason));
        // The root window was left alone.
        xcb_connection_t *c = xcb_connect(server.display().toLatin1().constData(), nullptr);
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 13, "_XROOTPMAP_ID"), nullptr);
        const xcb_atom_t none = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_disconnect(c);
        QCOMPARE(none, xcb_atom_t(XCB_ATOM_NONE));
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
        QTest::addColumn<bool>("ok");
        const QString a = QStringLiteral("[\"org.kde.image\",\"file:///c/a.bmp\",\"6\"]\n");
        QTest::newRow("both desktops centred") << a + a << Placement::Centre << true;
        QTest::newRow("one desktop kept the old picture")
            << a + "[\"org.kde.image\",\"file:///old.png\",\"6\"]\n"
            << Placement::Centre << false;
        QTest::newRow("tiled asked, centred shown") << a << Placement::Tile << false;
        QTest::newRow("none") << QString("[\"org.kde.color\",\"undefined\",\"undefined\"]\n")
                              << Placement::None << true;
        QTest::newRow("no desktops at all") << QString() << Placement::None << false;
        QTest::newRow("noise") << QString("TypeError: readConfig\n") << Placement::Centre << false;
    }
    void readBack()
    {
        QFETCH(QString, printed);
        QFETCH(Placement, placement);
        QTEST(
            plasmaReadBackProblem(printed, placement, QStringLiteral("file:///c/a.bmp")).isEmpty(),
            "ok");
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
