// Which entries' files are missing, and where a moved catalogue's files went.
#include "store/Catalogue.h"
#include "store/FileSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::store;

using Found = QHash<QString, QStringList>;
using Moves = QList<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(Found)
Q_DECLARE_METATYPE(Moves)

class TestFileSearch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString make(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qWarning() << "cannot make" << path;
        return path;
    }

private slots:
    void missingFiles();
    void findsByNameInAnyLetterCase();
    void walkEndsWhenAsked();
    void relinkPlan_data();
    void relinkPlan();
    void relinksAWindowsCatalogueInOneWrite();
};

void TestFileSearch::missingFiles()
{
    const QString here = make("pics/here.bmp");
    QVERIFY(QDir().mkpath(m_dir.filePath("pics/folder.bmp")));
    const QString ini = m_dir.filePath("ZENTORA.INI");
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("[BitMapDB]\nc:\\windows\\umi.bmp=Umi,,1\n" + here.toUtf8().toLower() + "=Here,,1,"
                 + here.toUtf8() + "\n" + m_dir.filePath("pics/folder.bmp").toUtf8() + "=Dir,,1\n")
                    .constData());
    }
    const Catalogue c = Catalogue::open(ini).catalogue;
    const std::atomic_bool go{false};
    QCOMPARE(findMissing(c.paths(), go),
             MissingPaths::of({"c:\\windows\\umi.bmp", m_dir.filePath("pics/folder.bmp")}));
    // Told to stop (the window closed), it stats nothing more.
    const std::atomic_bool stop{true};
    QVERIFY(findMissing(c.paths(), stop).isEmpty());
}

void TestFileSearch::findsByNameInAnyLetterCase()
{
    const QString a = make("tree/Summer/UMI.BMP");
    const QString b = make("tree/winter/umi.bmp");
    const QString c = make("tree/yama.bmp");
    make("tree/other.bmp");
    QVERIFY(QFile::link(m_dir.filePath("tree"), m_dir.filePath("tree/loop")));
    const QHash<QString, QStringList> found
        = findFilesByName(m_dir.filePath("tree"), {"umi.bmp", "yama.bmp", "none.bmp"});
    QStringList umi = found.value("umi.bmp");
    umi.sort();
    QCOMPARE(umi, (QStringList{a, b}));
    QCOMPARE(found.value("yama.bmp"), QStringList{c});
    QVERIFY(!found.contains("none.bmp"));
    QVERIFY(!found.contains("other.bmp"));
}

void TestFileSearch::walkEndsWhenAsked()
{
    // A worker that is told to stop (the user cancelled, the window closed)
    // must not go on walking a large tree.
    make("stop/a/umi.bmp");
    make("stop/b/umi.bmp");
    const std::atomic_bool stop{true};
    QVERIFY(findFilesByName(m_dir.filePath("stop"), {"umi.bmp"}, &stop).isEmpty());
    const std::atomic_bool go{false};
    QCOMPARE(findFilesByName(m_dir.filePath("stop"), {"umi.bmp"}, &go).value("umi.bmp").size(), 2);
}

void TestFileSearch::relinkPlan_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<Found>("found");
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<Moves>("moves");
    QTest::addColumn<int>("stillMissing");

    QTest::newRow("a name found once")
        << QStringList{"c:\\windows\\umi.bmp"} << Found{{"umi.bmp", {"/h/p/Umi.BMP"}}}
        << QStringList() << Moves{{"c:\\windows\\umi.bmp", "/h/p/Umi.BMP"}} << 0;
    QTest::newRow("nothing of that name")
        << QStringList{"c:\\windows\\umi.bmp"} << Found{{"yama.bmp", {"/h/yama.bmp"}}}
        << QStringList() << Moves() << 1;
    QTest::newRow("nothing found at all")
        << QStringList{"c:\\pics\\umi.bmp"} << Found() << QStringList() << Moves() << 1;
    QTest::newRow("a registered file is not taken again")
        << QStringList{"c:\\windows\\umi.bmp"} << Found{{"umi.bmp", {"/h/umi.bmp"}}}
        << QStringList{"/h/umi.bmp"} << Moves() << 1;
    QTest::newRow("folder names decide, case aside")
        << QStringList{"c:\\pics\\SUMMER\\umi.bmp"}
        << Found{{"umi.bmp", {"/h/pics/winter/umi.bmp", "/h/pics/Summer/Umi.bmp"}}} << QStringList()
        << Moves{{"c:\\pics\\SUMMER\\umi.bmp", "/h/pics/Summer/Umi.bmp"}} << 0;
    QTest::newRow("then the shorter path")
        << QStringList{"c:\\umi.bmp"} << Found{{"umi.bmp", {"/h/a/b/umi.bmp", "/h/a/umi.bmp"}}}
        << QStringList() << Moves{{"c:\\umi.bmp", "/h/a/umi.bmp"}} << 0;
    QTest::newRow("then the first in order")
        << QStringList{"c:\\umi.bmp"} << Found{{"umi.bmp", {"/h/b/umi.bmp", "/h/a/umi.bmp"}}}
        << QStringList() << Moves{{"c:\\umi.bmp", "/h/a/umi.bmp"}} << 0;
    QTest::newRow("the closer folder wins, whichever entry comes first")
        << QStringList{"c:\\umi.bmp", "c:\\sea\\umi.bmp"}
        << Found{{"umi.bmp", {"/h/sea/umi.bmp", "/h/a/b/umi.bmp"}}} << QStringList()
        << Moves{{"c:\\sea\\umi.bmp", "/h/sea/umi.bmp"}, {"c:\\umi.bmp", "/h/a/b/umi.bmp"}} << 0;
    QTest::newRow("one file for two entries: the closer takes it")
        << QStringList{"c:\\a\\umi.bmp", "c:\\b\\umi.bmp"} << Found{{"umi.bmp", {"/h/B/UMI.bmp"}}}
        << QStringList() << Moves{{"c:\\b\\umi.bmp", "/h/B/UMI.bmp"}} << 1;
    QTest::newRow("entries sharing a path: the first moves")
        << QStringList{"c:\\umi.bmp", "c:\\umi.bmp"}
        << Found{{"umi.bmp", {"/h/umi.bmp", "/h/x/umi.bmp"}}} << QStringList()
        << Moves{{"c:\\umi.bmp", "/h/umi.bmp"}} << 1;
    QTest::newRow("a name the settings line cannot hold")
        << QStringList{"c:\\umi.bmp"} << Found{{"umi.bmp", {"/h/a\nb/umi.bmp"}}} << QStringList()
        << Moves() << 1;
}

void TestFileSearch::relinkPlan()
{
    QFETCH(QStringList, missing);
    QFETCH(Found, found);
    QFETCH(QStringList, registered);
    const RelinkPlan plan = planRelinks(
        missing, found, [&](const QString &path) { return registered.contains(path); });
    QTEST(plan.moves, "moves");
    QTEST(plan.stillMissing, "stillMissing");
}

void TestFileSearch::relinksAWindowsCatalogueInOneWrite()
{
    // Code page 932, CR LF, lower-cased Windows paths: 海=8A 43, 夏=89 C4.
    const QByteArray kept1 = "[System]\r\nWidth=6000\r\n[BitMapDB]\r\n";
    const QByteArray umi = "c:\\windows\\umi.bmp=\x8A\x43,\x89\xC4,2\r\n";
    const QByteArray kept2 = "c:\\windows\\gone.bmp=Gone,,1\r\n";
    const QByteArray yama = "c:\\pics\\yama.bmp=Yama,c,0\r\n";
    const QString ini = m_dir.filePath("ZENTORA.INI");
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kept1 + umi + kept2 + yama);
    }
    const QString newUmi = make("moved/Windows/Umi.BMP");
    const QString newYama = make("moved/pics/yama.bmp");
    Catalogue c = Catalogue::open(ini).catalogue;

    QStringList missing;
    QSet<QString> names;
    for (int i = 0; i < c.size(); ++i) {
        missing.append(c.entry(i).path);
        names.insert(storedFileName(c.entry(i).path).toLower());
    }
    const QHash<QString, QStringList> found = findFilesByName(m_dir.filePath("moved"), names);
    const RelinkPlan plan = planRelinks(
        missing, found, [&](const QString &path) { return c.indexOfPath(path).has_value(); });
    QCOMPARE(plan.stillMissing, 1);
    QList<std::pair<int, QString>> changes;
    for (const auto &[old, to] : plan.moves)
        changes.append({*c.indexOfPath(old), to});
    QCOMPARE(changes.size(), 2);
    QVERIFY(c.relink(changes));

    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto line
        = [](const QString &path, const QByteArray &title, const QString &comment, int position) {
              const QString key = makeEntryKey(path);
              return key.toUtf8() + '=' + title
                  + makeEntryValue(key, QString(), comment, position, path).toUtf8() + "\r\n";
          };
    QCOMPARE(f.readAll(),
             kept1 + line(newUmi, "\x8A\x43", "夏", 2).replace("\xE5\xA4\x8F", "\x89\xC4") + kept2
                 + line(newYama, "Yama", "c", 0));
    QCOMPARE(c.entry(*c.indexOfTitle("海")).path, newUmi);
    QCOMPARE(c.entry(*c.indexOfTitle("海")).comment, QString("夏"));
    QCOMPARE(c.entry(*c.indexOfTitle("Yama")).path, newYama);
    const std::atomic_bool go{false};
    QCOMPARE(findMissing(c.paths(), go), MissingPaths::of({"c:\\windows\\gone.bmp"}));
}

QTEST_GUILESS_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
