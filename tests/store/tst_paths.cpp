#include "store/Paths.h"

#include <QSet>
#include <QtTest>

using namespace zentora::store;

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
};

void TestPaths::resolve_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("help");

    QTest::newRow("installed") << "/usr/bin"
                               << "" << QStringList{} << "/home/u/.config/zentora/ZENTORA.INI"
                               << "/usr/share/zentora/ZENTORA.HLP";
    QTest::newRow("XDG_CONFIG_HOME")
        << "/usr/bin"
        << "/cfg" << QStringList{"/usr/share/zentora/ZENTORA.HLP"} << "/cfg/zentora/ZENTORA.INI"
        << "/usr/share/zentora/ZENTORA.HLP";
    QTest::newRow("relative XDG_CONFIG_HOME ignored")
        << "/usr/bin"
        << "cfg" << QStringList{} << "/home/u/.config/zentora/ZENTORA.INI"
        << "/usr/share/zentora/ZENTORA.HLP";
    QTest::newRow("portable") << "/opt/zen"
                              << "/cfg"
                              << QStringList{"/opt/zen/ZENTORA.INI", "/opt/zen/ZENTORA.HLP"}
                              << "/opt/zen/ZENTORA.INI"
                              << "/opt/zen/ZENTORA.HLP";
    QTest::newRow("help beside the program only")
        << "/opt/zen"
        << "" << QStringList{"/opt/zen/ZENTORA.HLP"} << "/home/u/.config/zentora/ZENTORA.INI"
        << "/opt/zen/ZENTORA.HLP";
    QTest::newRow("program in the root folder")
        << "/"
        << "" << QStringList{"/ZENTORA.INI"} << "/ZENTORA.INI"
        << "/usr/share/zentora/ZENTORA.HLP";
    QTest::newRow("lower-case name is another file")
        << "/opt/zen"
        << "" << QStringList{"/opt/zen/zentora.ini"} << "/home/u/.config/zentora/ZENTORA.INI"
        << "/usr/share/zentora/ZENTORA.HLP";
}

void TestPaths::resolve()
{
    QFETCH(QString, programDir);
    QFETCH(QString, xdg);
    QFETCH(QStringList, existing);
    const QSet<QString> files(existing.cbegin(), existing.cend());
    const Locations l = resolveLocations(programDir, xdg, "/home/u", "/usr/share/zentora",
                                         [&](const QString &p) { return files.contains(p); });
    QTEST(l.settingsFile, "settings");
    QTEST(l.helpFile, "help");
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
