// Whether a window or a message can be shown, asked before Qt is: an X
// display that is set but has no server made the program abort, and a message
// box on the offscreen platform waited for ever. The program itself is run
// too, as a user would start it.
#include "ProgramEnvironment.h"
#include "XvfbServer.h"

#include "desktop/wallpaper/Screen.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zentora::wallpaper;

Q_DECLARE_METATYPE(zentora::wallpaper::Screen)

namespace {

// A display number no server listens on.
QString unusedDisplay()
{
    for (int n = 4000; n < 4100; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
    return QStringLiteral(":4099");
}

} // namespace

class TestScreen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<XvfbServer> server;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        server = std::make_unique<XvfbServer>(QSize(64, 48));
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
    }

    void tellsTheScreen_data()
    {
        QTest::addColumn<QString>("display"); // "@" = the test's Xvfb, "!" = one with no server
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<Screen>("expected");
        QTest::newRow("X server answers") << "@"
                                          << ""
                                          << "" << Screen::Visible;
        QTest::newRow("DISPLAY set, no server") << "!"
                                                << ""
                                                << "" << Screen::Unreachable;
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << "" << Screen::Unreachable;
        QTest::newRow("Wayland socket missing") << ""
                                                << "wayland-9"
                                                << "" << Screen::Unreachable;
        QTest::newRow("xcb asked, no server") << "!"
                                              << ""
                                              << "xcb" << Screen::Unreachable;
        QTest::newRow("offscreen, no display") << ""
                                               << ""
                                               << "offscreen" << Screen::Offscreen;
        QTest::newRow("offscreen wins over a display") << "@"
                                                       << ""
                                                       << "offscreen" << Screen::Offscreen;
        QTest::newRow("minimal") << ""
                                 << ""
                                 << "minimal:enable_fonts" << Screen::Offscreen;
        QTest::newRow("wayland asked, an X server only") << "@"
                                                         << ""
                                                         << "wayland" << Screen::Unreachable;
    }
    void tellsTheScreen()
    {
        QFETCH(QString, display);
        Environment env;
        env.display = display == QLatin1String("@") ? server->display()
            : display == QLatin1String("!")         ? unusedDisplay()
                                                    : display;
        env.waylandDisplay = QTest::currentDataTag() == QByteArray("Wayland socket missing")
            ? QStringLiteral("wayland-9")
            : QString();
        env.xdgRuntimeDir = dir.path();
        QFETCH(QString, platform);
        env.qpaPlatform = platform;
        QTEST(screenOf(env), "expected");
    }

    void programEndsWithAMessage_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("window, DISPLAY with no server") << "!"
                                                        << "" << QStringList{};
        QTest::newRow("command line, DISPLAY with no server") << "!"
                                                              << "" << QStringList{"@/x.bmp"};
        QTest::newRow("command line fails on the offscreen platform")
            << ""
            << "offscreen" << QStringList{"@/x.bmp"};
        QTest::newRow("command line asks on the offscreen platform")
            << ""
            << "offscreen" << QStringList{"@/ask.bmp"};
    }
    void programEndsWithAMessage()
    {
        // Status 1 and the message on stderr, as with no DISPLAY at all;
        // never Qt's abort (134) nor a message box nobody sees.
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        for (QString &a : arguments)
            a.replace(QLatin1Char('@'), home.path());
        // x.bmp is registered centred but is no picture; ask.bmp is not
        // registered, so its position would be asked for.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config/zentora"))));
        QFile ini(home.filePath(QStringLiteral("config/zentora/ZENTORA.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[BitMapDB]\n%1/x.bmp=X,,1\n").arg(home.path()).toUtf8());
        ini.close();
        QFile bad(home.filePath(QStringLiteral("x.bmp")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();

        QProcessEnvironment env = zentora::test::programEnvironment(home.path());
        if (display == QLatin1String("!"))
            env.insert(QStringLiteral("DISPLAY"), unusedDisplay());
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QStringLiteral(ZENTORA_PROGRAM), arguments);
        const bool ended = program.waitForFinished(20000);
        if (!ended) {
            program.kill();
            program.waitForFinished(3000);
        }
        QVERIFY2(ended, "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("zentora: ")), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestScreen)
#include "tst_screen.moc"
