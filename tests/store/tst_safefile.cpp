// Reading and replacing the settings file on disk, and the lock writers share.
#include "store/FileLock.h"
#include "store/SafeFile.h"

#include "SettingsFileFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zentora::store;

class TestSafeFile : public QObject, private zentora::storetest::SettingsFileFixture {
    Q_OBJECT

private slots:
    void init() { resetFile(); }

    void createsFileAndFolder();
    void failedWriteSaysWhyInJapaneseAndKeepsFile();
    void keepsPermissionsAndLinks();
    void leavesNothingButTheFileAndItsLock();
    void missingFileIsNoError();
    void readTakesWholeFileInItsOwnSize_data();
    void readTakesWholeFileInItsOwnSize();
    void readGoesOnPastTheStatedSize();
    void holdsSeesEveryChangedByte_data();
    void holdsSeesEveryChangedByte();
    void secondLockWaitsAndGivesUp();
    void lockFileFaultsNameTheLockFile_data();
    void lockFileFaultsNameTheLockFile();
    void lockFileOfAnotherUserIsReplaced();
};

void TestSafeFile::createsFileAndFolder()
{
    m_file = m_dir.filePath(QStringLiteral("new/deeper/ZENTORA.INI"));
    const WriteResult r = writeFileAtomically(m_file, "[System]\n");
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(get(), QByteArray("[System]\n"));
}

void TestSafeFile::failedWriteSaysWhyInJapaneseAndKeepsFile()
{
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("ZENTORA.INI")));
    WriteResult r = writeFileAtomically(m_file, "x");
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("ファイルではなくフォルダです。"));
    QVERIFY(QFileInfo(m_file).isDir());
    QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("ZENTORA.INI")));

    // A plain file where a folder should be.
    put("x");
    r = writeFileAtomically(m_file + QStringLiteral("/sub/ZENTORA.INI"), "y");
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("パスの途中にフォルダではないものがあります。"));
    QCOMPARE(get(), QByteArray("x"));
}

void TestSafeFile::keepsPermissionsAndLinks()
{
    put("[s]\nk=1\n");
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0640) == 0);
    const QString link = m_dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(m_file, link));

    QVERIFY(writeFileAtomically(link, "[s]\nk=2\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(get(), QByteArray("[s]\nk=2\n"));
    struct stat st { };
    QVERIFY(::stat(QFile::encodeName(m_file).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QFile::remove(link);
}

void TestSafeFile::leavesNothingButTheFileAndItsLock()
{
    QTemporaryDir own;
    m_file = own.filePath(QStringLiteral("ZENTORA.INI"));
    for (int i = 0; i < 5; ++i) {
        const FileLock::Attempt lock = FileLock::acquire(m_file);
        QVERIFY(lock.lock);
        QVERIFY(writeFileAtomically(m_file, QByteArray::number(i)));
    }
    const QStringList names = QDir(own.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(names,
             (QStringList{QStringLiteral(".ZENTORA.INI.lock"), QStringLiteral("ZENTORA.INI")}));
}

void TestSafeFile::missingFileIsNoError()
{
    const ReadResult r = readSettingsFile(m_file);
    QVERIFY(!r.exists);
    QVERIFY(r.error.isEmpty());
    // A dangling link is a file not made yet.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), m_file));
    QVERIFY(!readSettingsFile(m_file).exists);
    QVERIFY(writeFileAtomically(m_file, "made"));
    QVERIFY(QFileInfo(m_file).isSymLink());
    QCOMPARE(readSettingsFile(m_file).data, QByteArray("made"));
    QFile::remove(m_dir.filePath(QStringLiteral("nowhere")));
    QFile::remove(m_file);
}

void TestSafeFile::readTakesWholeFileInItsOwnSize_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("one page") << qsizetype(4096);
    QTest::newRow("9 MB") << qsizetype(9 * 1024 * 1024 + 3);
}

// The catalogue keeps these bytes as long as it is open: a buffer doubled
// to look for the end would hold twice the file for nothing.
void TestSafeFile::readTakesWholeFileInItsOwnSize()
{
    QFETCH(qsizetype, size);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    put(bytes);
    const ReadResult r = readSettingsFile(m_file);
    QVERIFY(r.ok);
    QCOMPARE(r.data, bytes);
    QVERIFY2(r.data.capacity() <= size + 64, qPrintable(QString::number(r.data.capacity())));
}

// A file that grows between fstat and the read is read whole; /proc's files,
// which state a size of 0, are the real case of it at hand.
void TestSafeFile::readGoesOnPastTheStatedSize()
{
    const ReadResult r = readSettingsFile(QStringLiteral("/proc/self/status"));
    QVERIFY(r.ok);
    QVERIFY(r.data.contains("\nVmHWM:"));
    QVERIFY(r.data.endsWith('\n'));
    QVERIFY(r.data.capacity() < r.data.size() + 4096);
}

// Whether the file on disk is still the one held is asked before every
// change; a large file is compared by several threads, each over its own
// part, so a byte at a part's bound must count as much as any other.
void TestSafeFile::holdsSeesEveryChangedByte_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("changedAt"); // -1: none
    QTest::addColumn<qsizetype>("sizeOnDisk");
    QTest::addColumn<bool>("holds");
    const qsizetype big = qsizetype(21) << 20; // five parts of 4 MB and more
    const qsizetype part = big / 5;
    QTest::newRow("small, the same") << qsizetype(100) << qsizetype(-1) << qsizetype(100) << true;
    QTest::newRow("small, one byte") << qsizetype(100) << qsizetype(99) << qsizetype(100) << false;
    QTest::newRow("large, the same") << big << qsizetype(-1) << big << true;
    QTest::newRow("large, the first byte") << big << qsizetype(0) << big << false;
    QTest::newRow("large, before a bound") << big << part - 1 << big << false;
    QTest::newRow("large, at a bound") << big << 2 * part << big << false;
    QTest::newRow("large, the last byte") << big << big - 1 << big << false;
    QTest::newRow("large, one byte more") << big << qsizetype(-1) << big + 1 << false;
    QTest::newRow("large, one byte less") << big << qsizetype(-1) << big - 1 << false;
}

void TestSafeFile::holdsSeesEveryChangedByte()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, changedAt);
    QFETCH(qsizetype, sizeOnDisk);
    QFETCH(bool, holds);
    QByteArray held(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        held[i] = char('a' + i % 23);
    QByteArray onDisk = held;
    onDisk.resize(sizeOnDisk, 'x');
    if (changedAt >= 0)
        onDisk[changedAt] = '!';
    put(onDisk);
    QCOMPARE(settingsFileHolds(m_file, held), std::optional<bool>(holds));
}

void TestSafeFile::secondLockWaitsAndGivesUp()
{
    const FileLock::Attempt first = FileLock::acquire(m_file);
    QVERIFY(first.lock);
    QElapsedTimer t;
    t.start();
    const FileLock::Attempt second = FileLock::acquire(m_file, 300);
    QVERIFY(!second.lock);
    QVERIFY(t.elapsed() >= 250);
    QCOMPARE(second.reason, QStringLiteral("別のプログラムが設定ファイルに書き込んでいます。"));
}

// A fault of the lock file is told as the lock file's, not ZENTORA.INI's.
void TestSafeFile::lockFileFaultsNameTheLockFile_data()
{
    QTest::addColumn<bool>("folder"); // else a dangling symbolic link
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder in its place") << true << QStringLiteral("フォルダ");
    QTest::newRow("a dangling symbolic link")
        << false << QStringLiteral("シンボリックリンクになっています。");
}

void TestSafeFile::lockFileFaultsNameTheLockFile()
{
    QFETCH(bool, folder);
    QFETCH(QString, why);
    const QString lock = m_dir.filePath(QStringLiteral(".ZENTORA.INI.lock"));
    QFile::remove(lock);
    if (folder)
        QVERIFY(QDir().mkdir(lock));
    else
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), lock));
    const FileLock::Attempt attempt = FileLock::acquire(m_file, 100);
    QDir(lock).removeRecursively();
    QFile::remove(lock);
    QVERIFY(!attempt.lock);
    QVERIFY2(attempt.reason.contains(lock), qPrintable(attempt.reason));
    QVERIFY2(attempt.reason.contains(why), qPrintable(attempt.reason));
}

// Anyone who can write the folder can leave a lock file there and hold it:
// one the user does not own is replaced by the user's own.
void TestSafeFile::lockFileOfAnotherUserIsReplaced()
{
    if (::geteuid() != 0)
        QSKIP("only root can make a file that another user owns");
    const QString lock = m_dir.filePath(QStringLiteral(".ZENTORA.INI.lock"));
    QFile::remove(lock);
    QFile other(lock);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    const QByteArray name = QFile::encodeName(lock);
    QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
    {
        const FileLock::Attempt attempt = FileLock::acquire(m_file, 100);
        QVERIFY2(attempt.lock, qPrintable(attempt.reason));
    }
    struct stat st { };
    QCOMPARE(::stat(name.constData(), &st), 0);
    QCOMPARE(st.st_uid, ::geteuid());
    QFile::remove(lock);
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
