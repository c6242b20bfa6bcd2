// Which entries' files are missing, and where a moved catalogue's files went.
#include "store/Catalogue.h"
#include "store/FileSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::store;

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
    void bestTarget_data();
    void bestTarget();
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
    QCOMPARE(zentora::store::missingFiles(c.paths()),
             (QSet<QString>{"c:\\windows\\umi.bmp", m_dir.filePath("pics/folder.bmp")}));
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

void TestFileSearch::bestTarget_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("best");
    QTest::newRow("one candidate")
        << "c:\\pics\\umi.bmp" << QStringList{"/h/x/UMI.bmp"} << "/h/x/UMI.bmp";
    QTest::newRow("folder names decide, case aside")
        << "c:\\pics\\SUMMER\\umi.bmp"
        << QStringList{"/h/pics/winter/umi.bmp", "/h/pics/Summer/Umi.bmp"}
        << "/h/pics/Summer/Umi.bmp";
    QTest::newRow("then the shorter path")
        << "c:\\umi.bmp" << QStringList{"/h/a/b/umi.bmp", "/h/a/umi.bmp"} << "/h/a/umi.bmp";
    QTest::newRow("then the first in order")
        << "c:\\umi.bmp" << QStringList{"/h/b/umi.bmp", "/h/a/umi.bmp"} << "/h/a/umi.bmp";
}

void TestFileSearch::bestTarget()
{
    QFETCH(QString, old);
    QFETCH(QStringList, candidates);
    QTEST(bestRelinkTarget(old, candidates).value_or(QString()), "best");
    QVERIFY(!bestRelinkTarget(old, {}));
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

    QList<std::pair<int, QString>> changes;
    QSet<QString> names;
    for (int i = 0; i < c.size(); ++i)
        names.insert(storedFileName(c.entry(i).path).toLower());
    const QHash<QString, QStringList> found = findFilesByName(m_dir.filePath("moved"), names);
    for (int i = 0; i < c.size(); ++i) {
        const Entry e = c.entry(i);
        if (const std::optional<QString> to
            = bestRelinkTarget(e.path, found.value(storedFileName(e.path).toLower())))
            changes.append({i, *to});
    }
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
    QCOMPARE(zentora::store::missingFiles(c.paths()), QSet<QString>{"c:\\windows\\gone.bmp"});
}

QTEST_GUILESS_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
