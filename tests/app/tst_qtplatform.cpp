// Which of Qt's window-system plugins the program starts with, and its
// search for the Wayland plugin in a Wayland session whose Qt lacks it.

#include "XvfbServer.h"
#include "app/QtPlatform.h"
#include "desktop/wallpaper/Environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::app;

class TestQtPlatform : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void pluginFound();
    void waylandSessionWithoutThePlugin_data();
    void waylandSessionWithoutThePlugin();
    void sessionTypeAloneIsWayland();
    void desktopOfTheSession_data();
    void desktopOfTheSession();
};

void TestQtPlatform::choice_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<bool>("placesWindows"); // GNOME or Plasma
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("problem");
    QTest::newRow("X11 session") << "" << false << false << false << true << "" << false;
    QTest::newRow("X11 session of GNOME") << "" << false << true << true << true << "" << false;
    QTest::newRow("sway with the plugin") << "" << true << false << true << true << "" << false;
    QTest::newRow("GNOME or Plasma on Wayland, Xwayland there")
        << "" << true << true << true << true << "xcb" << false;
    QTest::newRow("GNOME or Plasma on Wayland without Xwayland")
        << "" << true << true << true << false << "" << false;
    QTest::newRow("GNOME or Plasma on Wayland, neither")
        << "" << true << true << false << false << "" << true;
    QTest::newRow("Wayland without the plugin, Xwayland there")
        << "" << true << false << false << true << "xcb" << false;
    QTest::newRow("Wayland without it, no X11")
        << "" << true << false << false << false << "" << true;
    QTest::newRow("wayland asked for, plugin missing")
        << "wayland" << false << false << false << true << "" << true;
    QTest::newRow("wayland asked for on GNOME")
        << "wayland" << true << true << true << true << "" << false;
    QTest::newRow("xcb asked for in a Wayland session")
        << "xcb" << true << false << false << true << "" << false;
    QTest::newRow("offscreen") << "offscreen" << true << true << false << true << "" << false;
}

void TestQtPlatform::choice()
{
    QFETCH(QString, requested);
    QFETCH(bool, waylandSession);
    QFETCH(bool, placesWindows);
    QFETCH(bool, plugin);
    QFETCH(bool, x11);
    QFETCH(QString, platform);
    QFETCH(bool, problem);
    const PlatformChoice c
        = choosePlatform({requested, waylandSession, placesWindows, plugin, x11});
    QCOMPARE(c.platform, platform);
    QCOMPARE(!c.problem.isEmpty(), problem);
    if (problem)
        QVERIFY(c.problem.contains(QStringLiteral("qt6-wayland")));
}

void TestQtPlatform::pluginFound()
{
    QTemporaryDir a, b;
    QVERIFY(!hasWaylandPlugin({a.path(), b.path()}));
    QFile plugin(b.filePath(QStringLiteral("libqwayland-generic.so")));
    QVERIFY(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    QVERIFY(hasWaylandPlugin({a.path(), b.path()}));
}

void TestQtPlatform::waylandSessionWithoutThePlugin_data()
{
    QTest::addColumn<QString>("plugin"); // the file in the second folder; empty: none
    QTest::addColumn<bool>("problem");
    QTest::newRow("no plugin in any folder") << "" << true;
    QTest::newRow("another platform's plugin only") << "libqxcb.so" << true;
    QTest::newRow("the plugin in the second folder") << "libqwayland-egl.so" << false;
}

void TestQtPlatform::waylandSessionWithoutThePlugin()
{
    QFETCH(QString, plugin);
    QFETCH(bool, problem);
    // A Wayland session without X11, with the folders the search is given
    // standing for Qt's: the machine's own Qt may or may not have the plugin.
    QTemporaryDir own, qts;
    if (!plugin.isEmpty()) {
        QFile file(qts.filePath(plugin));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    zentora::wallpaper::Environment env;
    env.waylandDisplay = QStringLiteral("wayland-zentora");
    const PlatformChoice c
        = platformForSession(env, QStringLiteral("wayland"), {own.path(), qts.path()});
    QCOMPARE(c.platform, QString());
    if (problem) {
        // Said in Japanese, naming the package, before Qt could abort.
        QVERIFY2(c.problem.contains(QStringLiteral(
                     "Wayland の画面に接続するための Qt のプラグインがインストールされていません")),
                 qPrintable(c.problem));
        QVERIFY(c.problem.contains(QStringLiteral("qt6-wayland")));
    } else {
        QCOMPARE(c.problem, QString());
    }
}

void TestQtPlatform::sessionTypeAloneIsWayland()
{
    // Some sessions say "wayland" only in XDG_SESSION_TYPE.
    QTemporaryDir empty;
    const PlatformChoice c = platformForSession({}, QStringLiteral("wayland"), {empty.path()});
    QVERIFY(!c.problem.isEmpty());
    QCOMPARE(platformForSession({}, QStringLiteral("x11"), {empty.path()}).problem, QString());
}

void TestQtPlatform::desktopOfTheSession_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<QString>("kdeFullSession");
    QTest::addColumn<bool>("xwayland"); // DISPLAY names a server that answers
    QTest::addColumn<QString>("platform");
    QTest::newRow("GNOME") << "GNOME"
                           << "" << true << "xcb";
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME"
                                    << "" << true << "xcb";
    QTest::newRow("Plasma") << "KDE"
                            << "true" << true << "xcb";
    QTest::newRow("GNOME, its Xwayland gone") << "GNOME"
                                              << "" << false << "";
    QTest::newRow("sway") << "sway"
                          << "" << true << "";
}

void TestQtPlatform::desktopOfTheSession()
{
    QFETCH(QString, currentDesktop);
    QFETCH(QString, kdeFullSession);
    QFETCH(bool, xwayland);
    QFETCH(QString, platform);
    // A real X server stands for the session's Xwayland; the Wayland plugin
    // is there, so only the desktop decides.
    XvfbServer x;
    QVERIFY2(x.isRunning(), qPrintable(x.errorString()));
    QTemporaryDir qts;
    QFile plugin(qts.filePath(QStringLiteral("libqwayland-generic.so")));
    QVERIFY(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    zentora::wallpaper::Environment env;
    env.waylandDisplay = QStringLiteral("wayland-0");
    env.xdgCurrentDesktop = currentDesktop;
    env.kdeFullSession = kdeFullSession;
    // A display number no server has: the socket folder holds only Xvfb's.
    env.display = xwayland ? x.display() : x.display() + QStringLiteral("9999");
    const PlatformChoice c = platformForSession(env, QStringLiteral("wayland"), {qts.path()});
    QCOMPARE(c.platform, platform);
    QCOMPARE(c.problem, QString());
}

QTEST_GUILESS_MAIN(TestQtPlatform)
#include "tst_qtplatform.moc"
