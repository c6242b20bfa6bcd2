// Which of Qt's window-system plugins the program starts with, and its
// search for the Wayland plugin in a Wayland session whose Qt lacks it.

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
};

void TestQtPlatform::choice_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("problem");
    QTest::newRow("X11 session") << "" << false << false << true << "" << false;
    QTest::newRow("Wayland with the plugin") << "" << true << true << false << "" << false;
    QTest::newRow("Wayland without it, Xwayland there")
        << "" << true << false << true << "xcb" << false;
    QTest::newRow("Wayland without it, no X11") << "" << true << false << false << "" << true;
    QTest::newRow("wayland asked for, plugin missing")
        << "wayland" << false << false << true << "" << true;
    QTest::newRow("xcb asked for in a Wayland session")
        << "xcb" << true << false << true << "" << false;
    QTest::newRow("offscreen") << "offscreen" << true << false << false << "" << false;
}

void TestQtPlatform::choice()
{
    QFETCH(QString, requested);
    QFETCH(bool, waylandSession);
    QFETCH(bool, plugin);
    QFETCH(bool, x11);
    QFETCH(QString, platform);
    QFETCH(bool, problem);
    const PlatformChoice c = choosePlatform(requested, waylandSession, plugin, x11);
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

QTEST_GUILESS_MAIN(TestQtPlatform)
#include "tst_qtplatform.moc"
