// Which entries' files are missing, checked on a thread of their own.

#include "store/Catalogue.h"
#include "ui/FileChecks.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace zentora;
using store::MissingPaths;
using ui::MissingFilesCheck;

class TestFileChecks : public QObject {
    Q_OBJECT
private slots:
    void checkRunsOffTheGuiThread();
    void changesDuringACheckAreCheckedAgain();
};

namespace {

struct Files {
    QTemporaryDir dir;
    std::optional<store::Catalogue> catalogue;
    QString here;

    Files()
    {
        here = dir.filePath(QStringLiteral("here.bmp"));
        QFile f(here);
        if (f.open(QIODevice::WriteOnly))
            f.close();
        QFile ini(dir.filePath(QStringLiteral("ZENTORA.INI")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[BitMapDB]\r\nc:\\windows\\umi.bmp=Umi,,1\r\n" + here.toUtf8()
                      + "=Here,,1\r\n");
        ini.close();
        catalogue = store::Catalogue::open(ini.fileName()).catalogue;
    }
};

} // namespace

void TestFileChecks::checkRunsOffTheGuiThread()
{
    Files files;
    QThread *snapshotOn = nullptr;
    QThread *resultOn = nullptr;
    MissingFilesCheck check([&] {
        snapshotOn = QThread::currentThread();
        return files.catalogue->paths();
    });
    std::optional<MissingPaths> result;
    connect(&check, &MissingFilesCheck::checked, this, [&](const MissingPaths &m) {
        resultOn = QThread::currentThread();
        result = m;
    });
    check.request();
    QVERIFY(check.isRunning());
    QTRY_VERIFY(result.has_value());
    // The snapshot is taken and the result handed over on the caller's thread.
    QCOMPARE(snapshotOn, QThread::currentThread());
    QCOMPARE(resultOn, QThread::currentThread());
    QCOMPARE(*result, MissingPaths::of({QStringLiteral("c:\\windows\\umi.bmp")}));
    QVERIFY(!check.isRunning());
}

void TestFileChecks::changesDuringACheckAreCheckedAgain()
{
    Files files;
    MissingFilesCheck check([&] { return files.catalogue->paths(); });
    QSignalSpy checked(&check, &MissingFilesCheck::checked);
    // Whether a check was under way as each result came: checks are begun
    // only by a request or for one left waiting, so the result that comes
    // with none under way is the last one.
    QList<bool> runningAtResult;
    connect(&check, &MissingFilesCheck::checked, this,
            [&] { runningAtResult << check.isRunning(); });
    check.request();
    // Made while the first check runs: seen by one more check, however many
    // times it is asked for.
    QVERIFY(files.catalogue->add(QStringLiteral("/gone/new.bmp"),
                                 {QStringLiteral("New"), {}, store::Placement::Tiled}));
    check.request();
    check.request();
    QTRY_VERIFY(!runningAtResult.isEmpty() && !runningAtResult.last());
    QCOMPARE(runningAtResult, (QList<bool>{true, false}));
    QCOMPARE(checked.size(), 2);
    QCOMPARE(checked.last().first().value<MissingPaths>(),
             MissingPaths::of(
                 {QStringLiteral("c:\\windows\\umi.bmp"), QStringLiteral("/gone/new.bmp")}));
}

QTEST_GUILESS_MAIN(TestFileChecks)
#include "tst_filechecks.moc"
