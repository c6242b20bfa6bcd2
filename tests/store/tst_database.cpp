#include "store/Database.h"
#include "store/Profile.h"
#include "store/Settings.h"
#include "store/TextCodec.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::store;

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void scan_data();
    void scan();
    void fileReadInChunksEqualsWholeText_data();
    void fileReadInChunksEqualsWholeText();
    void missingFileGivesMarkerOnly();
    void parseRecord_data();
    void parseRecord();
    void lookups();
    void lookupsResolveSharedTitleToFirstRecord();
    void sortedListOrder();
    void bulkSortAgreesWithListLess();
    void entryKeys_data();
    void entryKeys();
    void storablePaths_data();
    void storablePaths();
    void windowsCatalogueLoadsAndKeepsEveryByte();
    void linuxEntryRoundTrip();
};

void TestDatabase::scan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");   // without "(壁紙なし)"
    QTest::addColumn<QStringList>("records");

    QTest::newRow("no database section") << "[System]\r\nWidth=1\r\n" << QStringList{} << QStringList{};
    QTest::newRow("header in capitals")
        << "[BITMAPDB]\r\nc:\\a.bmp=A,x,1\r\n" << QStringList{"A"} << QStringList{"c:\\a.bmp,A,x,1"};
    QTest::newRow("header with a trailing blank is a plain line")
        << "[BitMapDB] \r\nc:\\a.bmp=A,x,1\r\n" << QStringList{} << QStringList{};
    QTest::newRow("System after the database ends it")
        << "[BitMapDB]\na=A,x,1\n[system]\nb=B,y,2\n" << QStringList{"A"} << QStringList{"a,A,x,1"};
    QTest::newRow("System before the database is passed over")
        << "[System]\nz=Z,q,1\n[BitMapDB]\na=A,x,1\n[Other]\nb=B,y,2\n"
        << QStringList{"A", "B"} << QStringList{"a,A,x,1", "b,B,y,2"};
    QTest::newRow("no comma is skipped, one comma loads")
        << "[BitMapDB]\nc:\\a.bmp=タイトル\nc:\\b.bmp=タイトル,説明\n"
        << QStringList{"タイトル"} << QStringList{"c:\\b.bmp,タイトル,説明"};
    QTest::newRow("no equals is skipped")
        << "[BitMapDB]\nc:\\a.bmp,A,x,1\n" << QStringList{} << QStringList{};
    QTest::newRow("title split at the first equals")
        << "[BitMapDB]\nc:\\a.bmp=A=B,x,1\n" << QStringList{"A=B"} << QStringList{"c:\\a.bmp,A=B,x,1"};
    QTest::newRow("nothing trimmed")
        << "[BitMapDB]\n a = T , c ,1\n" << QStringList{" T "} << QStringList{" a , T , c ,1"};
    QTest::newRow("duplicates all loaded, sorted")
        << "[BitMapDB]\r\nb=Same,,1\r\na=Same,,2\r\n"
        << QStringList{"Same", "Same"} << QStringList{"a,Same,,2", "b,Same,,1"};
    QTest::newRow("CR and LF line ends mixed")
        << "[BitMapDB]\ra=A,x,1\nb=B,y,2\r\n\r\nc=C,z,0" << QStringList{"A", "B", "C"}
        << QStringList{"a,A,x,1", "b,B,y,2", "c,C,z,0"};
    QTest::newRow("semicolon lines are entries")
        << "[BitMapDB]\n;a=A,x,1\n" << QStringList{"A"} << QStringList{";a,A,x,1"};
}

void TestDatabase::scan()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, records);
    const Database db = LoadDatabaseFromText(text);
    SortedList expected;  // the order itself is checked in sortedListOrder()
    expected.addMany(QStringList{kNoWallpaperTitle} + titles);
    QCOMPARE(db.titles.items(), expected.items());
    QCOMPARE(db.records.items(), records);
}

void TestDatabase::missingFileGivesMarkerOnly()
{
    QTemporaryDir dir;
    const Database db = LoadDatabase(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(db.titles.items(), QStringList{kNoWallpaperTitle});
    QCOMPARE(db.records.count(), 0);
}

void TestDatabase::parseRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("realPath");

    QTest::newRow("program's own record") << "c:\\windows\\umi.bmp,海,夏の写真,2" << "c:\\windows\\umi.bmp" << "海" << "夏の写真" << 2 << "c:\\windows\\umi.bmp";
    QTest::newRow("two commas: position 0") << "a,T,C" << "a" << "T" << "C" << 0 << "a";
    QTest::newRow("one comma: no comment") << "a,T" << "a" << "T" << "" << 0 << "a";
    QTest::newRow("only the first digit counts") << "a,T,C,12" << "a" << "T" << "C" << 1 << "a";
    QTest::newRow("blank before the digit") << "a,T,C, 2" << "a" << "T" << "C" << 0 << "a";
    QTest::newRow("no character after the third comma") << "a,T,C," << "a" << "T" << "C" << 0 << "a";
    QTest::newRow("real path after the fourth comma") << "/home/u/a.bmp,T,C,1,/home/U/A.bmp" << "/home/u/a.bmp" << "T" << "C" << 1 << "/home/U/A.bmp";
    QTest::newRow("real path holding commas") << "/p/a%2cb.bmp,T,,2,/p/A,b.bmp" << "/p/a%2cb.bmp" << "T" << "" << 2 << "/p/A,b.bmp";
    QTest::newRow("escaped key without real path") << "/p/a%2cb%3dc%25.bmp,T,,2" << "/p/a%2cb%3dc%25.bmp" << "T" << "" << 2 << "/p/a,b=c%.bmp";
}

void TestDatabase::parseRecord()
{
    QFETCH(QString, record);
    const RecordFields f = ParseRecord(record);
    QTEST(f.file, "file");
    QTEST(f.title, "title");
    QTEST(f.comment, "comment");
    QTEST(f.position, "position");
    QTEST(f.realPath, "realPath");
}

void TestDatabase::lookups()
{
    const Database db = LoadDatabaseFromText(QStringLiteral(
        "[BitMapDB]\nc:\\a.bmp=海,夏,2\n/home/u/b.bmp=Sea,,1,/home/U/B.bmp\n"));

    QCOMPARE(GetTitleByFile(db.records, "c:\\a.bmp"), QString("海"));
    QCOMPARE(GetTitleByFile(db.records, "c:\\none.bmp"), kNotRegistered);
    QCOMPARE(GetTitleByFile(db.records, "c:\\a"), kNotRegistered);  // a prefix is not the file
    QCOMPARE(GetFileByTitle(db.records, "Sea"), QString("/home/u/b.bmp"));
    QCOMPARE(GetFileByTitle(db.records, "sea"), QString());  // titles keep their case
    QCOMPARE(GetFileByTitle(db.records, kNoWallpaperTitle), QString());

    QString title = "keep", comment = "keep";
    int position = 7;
    FindRecordByFile(db.records, "c:\\a.bmp", title, comment, position);
    QCOMPARE(title, QString("海"));
    QCOMPARE(comment, QString("夏"));
    QCOMPARE(position, 2);

    title = "keep", comment = "keep", position = 7;
    FindRecordByFile(db.records, "c:\\none.bmp", title, comment, position);
    QCOMPARE(title, kNotRegistered);
    QCOMPARE(comment, QString("keep"));
    QCOMPARE(position, 7);

    QString file, realPath;
    comment = "keep", position = 7;
    FindRecordByTitle(db.records, file, "Sea", comment, position, realPath);
    QCOMPARE(file, QString("/home/u/b.bmp"));
    QCOMPARE(comment, QString());
    QCOMPARE(position, 1);
    QCOMPARE(realPath, QString("/home/U/B.bmp"));

    file = "x", comment = "keep", position = 7;
    FindRecordByTitle(db.records, file, "Nothing", comment, position);
    QCOMPARE(file, kNotRegistered);
    QCOMPARE(comment, QString("keep"));
    QCOMPARE(position, 7);

    SortedList records = db.records;
    RemoveRecordByTitle(records, "Nothing");
    QCOMPARE(records.count(), 2);
    RemoveRecordByTitle(records, "海");
    QCOMPARE(records.items(), QStringList{"/home/u/b.bmp,Sea,,1,/home/U/B.bmp"});
}

void TestDatabase::lookupsResolveSharedTitleToFirstRecord()
{
    Database db = LoadDatabaseFromText(QStringLiteral("[BitMapDB]\nc:\\z.bmp=T,late,1\nc:\\b.bmp=T,early,2\n"));
    QCOMPARE(GetFileByTitle(db.records, "T"), QString("c:\\b.bmp"));
    QString file, comment;
    int position = 0;
    FindRecordByTitle(db.records, file, "T", comment, position);
    QCOMPARE(comment, QString("early"));
    RemoveRecordByTitle(db.records, "T");
    QCOMPARE(db.records.items(), QStringList{"c:\\z.bmp,T,late,1"});
    QCOMPARE(db.titles.items(), (QStringList{kNoWallpaperTitle, "T", "T"}));
}

void TestDatabase::sortedListOrder()
{
    SortedList list;
    list.addMany({"beta", "Alpha", "alpha", "(壁紙なし)", "Gamma"});
    QCOMPARE(list.items(), (QStringList{"(壁紙なし)", "Alpha", "alpha", "beta", "Gamma"}));
    QCOMPARE(list.add("ALPHA"), 1);  // case-insensitively equal, sorts before by code
    QCOMPARE(list.add("delta"), 5);
    list.addMany({"alpha", "zeta"});
    QCOMPARE(list.items(), (QStringList{"(壁紙なし)", "ALPHA", "Alpha", "alpha", "alpha", "beta", "delta", "Gamma", "zeta"}));
    QCOMPARE(list.indexOf("alpha"), 3);
    QCOMPARE(list.indexOf("Beta"), -1);
    QVERIFY(ListLess("a", "B") && !ListLess("B", "a"));
    QVERIFY(!ListLess("a", "a"));
}

void TestDatabase::bulkSortAgreesWithListLess()
{
    // Letters whose case folding is not plain ASCII: German, Greek, the
    // title-case digraphs, full-width forms, dotted and dotless i, the Kelvin
    // sign and a letter beyond the BMP (Deseret).
    const QStringList alphabet{"a", "A", "z", "_", " ", "ä", "Ä", "ß", "ẞ", "σ", "Σ", "ς", "Ǆ", "ǅ", "ǆ",
                               "ａ", "Ａ", "İ", "ı", "i", "\u212A", "k", "海", "\U00010400", "\U00010428", ","};
    QRandomGenerator random(7);
    QStringList texts;
    for (int n = 0; n < 3000; ++n) {
        QString t;
        const int len = random.bounded(6);
        for (int i = 0; i < len; ++i)
            t += alphabet.at(random.bounded(int(alphabet.size())));
        texts << t;
    }
    SortedList bulk;
    bulk.addMany(texts);
    QVERIFY(std::is_sorted(bulk.items().cbegin(), bulk.items().cend(), ListLess));
    SortedList oneByOne;
    for (const QString &t : texts)
        oneByOne.add(t);
    QCOMPARE(bulk.items(), oneByOne.items());
}

void TestDatabase::entryKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");  // for title T, comment C, position 1

    QTest::newRow("lower-case path needs no real path") << "/home/u/sea.bmp" << "/home/u/sea.bmp" << "/home/u/sea.bmp" << "T,C,1";
    QTest::newRow("capitals kept in the real path") << "/home/U/Sea.BMP" << "/home/u/sea.bmp" << "/home/u/sea.bmp" << "T,C,1,/home/U/Sea.BMP";
    QTest::newRow("comma, equals and percent escaped") << "/p/a,b=c%d.bmp" << "/p/a%2cb%3dc%25d.bmp" << "/p/a,b=c%d.bmp" << "T,C,1,/p/a,b=c%d.bmp";
    QTest::newRow("an escape-like name stays itself") << "/p/%2c.bmp" << "/p/%252c.bmp" << "/p/%2c.bmp" << "T,C,1,/p/%2c.bmp";
}

void TestDatabase::entryKeys()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(QString, value);
    QCOMPARE(MakeEntryKey(path), key);
    QCOMPARE(KeyToDisplayPath(key), shown);
    QCOMPARE(MakeEntryValue(key, "T", "C", 1, path), value);
    QCOMPARE(RealPathFromValue(key, value), path);
    const RecordFields f = ParseRecord(MakeRecordText(key, "T", "C", 1, path));
    QCOMPARE(f.file, key);
    QCOMPARE(f.title, QString("T"));
    QCOMPARE(f.position, 1);
    QCOMPARE(f.realPath, path);
}

void TestDatabase::storablePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("storable");
    QTest::newRow("ordinary") << "/home/u/海 の 写真.bmp" << true;
    QTest::newRow("comma and equals") << "/a,b=c.bmp" << true;
    QTest::newRow("line feed") << "/a\nb.bmp" << false;
    QTest::newRow("carriage return") << "/a\rb.bmp" << false;
    QTest::newRow("tab") << "/a\tb.bmp" << false;
    QTest::newRow("next line") << QString("/a") + QChar(0x85) + "b" << false;
    QTest::newRow("line separator") << QString("/a") + QChar(0x2028) + "b" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDatabase::storablePaths()
{
    QFETCH(QString, path);
    QTEST(IsStorablePath(path), "storable");
}

void TestDatabase::windowsCatalogueLoadsAndKeepsEveryByte()
{
    // A catalogue as the program wrote it on Windows: code page 932, CR LF,
    // lower-cased paths. 海=8A 43, 夏=89 C4, の=82 CC, 写=8E CA, 真=90 5E,
    // ソ=83 5C (its second byte is a backslash).
    const QByteArray old =
        "[System]\r\nWidth=6000\r\nOptionSave=Yes\r\n"
        "[BitMapDB]\r\n"
        "c:\\windows\\umi.bmp=\x8A\x43,\x89\xC4\x82\xCC\x8E\xCA\x90\x5E,2\r\n"
        "c:\\\x83\x5C\\a.bmp=\x83\x5C,,1\r\n";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }

    Database db = LoadDatabase(file);
    QCOMPARE(db.titles.items(), (QStringList{kNoWallpaperTitle, "ソ", "海"}));
    QCOMPARE(db.records.items(), (QStringList{"c:\\windows\\umi.bmp,海,夏の写真,2", "c:\\ソ\\a.bmp,ソ,,1"}));
    QCOMPARE(GetTitleByFile(db.records, "c:\\windows\\umi.bmp"), QString("海"));

    // Register a file as the entry dialog does.
    const QString key = MakeEntryKey("/home/u/yama.bmp");
    const WriteResult r = WritePrivateProfileString(kDatabaseSection, key,
                                                    MakeEntryValue(key, "山", "", 0, "/home/u/yama.bmp"), file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old + "/home/u/yama.bmp=\x8E\x52,,0\r\n");  // 山 = 8E 52

    db = LoadDatabase(file);
    QCOMPARE(db.records.count(), 3);
    QCOMPARE(GetFileByTitle(db.records, "山"), QString("/home/u/yama.bmp"));
    QCOMPARE(GetPrivateProfileInt("system", "width", 0, file), 6000);
}

void TestDatabase::linuxEntryRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    const QString real = QStringLiteral("/home/U/Fotos/a,b=c.BMP");
    const QString key = MakeEntryKey(real);
    QVERIFY(WritePrivateProfileString(kDatabaseSection, key, MakeEntryValue(key, "T", "C", 2, real), file));
    const Database db = LoadDatabase(file);
    QString f, comment, realPath;
    int position = 0;
    FindRecordByTitle(db.records, f, "T", comment, position, realPath);
    QCOMPARE(f, key);
    QCOMPARE(realPath, real);
    QCOMPARE(position, 2);
    QCOMPARE(RealPathFromValue(key, GetPrivateProfileString(kDatabaseSection, key, "", 254, file)), real);
    QVERIFY(DelProfileEntry(kDatabaseSection, key, file));
    QCOMPARE(LoadDatabase(file).records.count(), 0);
}

// The file is read a megabyte at a time; whatever the line ends, encoding and
// chunk boundaries, the result must be what the whole text gives.
void TestDatabase::fileReadInChunksEqualsWholeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    auto many = [](const QByteArray &eol, const QByteArray &title) {
        QByteArray b = "[System]" + eol + "Width=4500" + eol + "[BitMapDB]" + eol;
        for (int i = 0; b.size() < 3 * (1 << 20); ++i)
            b += "/p/" + QByteArray::number(i) + ".bmp=" + title + QByteArray::number(i) + ",c,1" + eol;
        return b;
    };
    QTest::newRow("LF, UTF-8, across chunks") << many("\n", "\xE6\xB5\xB7");
    QTest::newRow("CR LF") << many("\r\n", "t");
    QTest::newRow("CR only") << many("\r", "t");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + many("\n", "t");
    // Valid UTF-8 for megabytes, then a code page 932 line: the whole file is
    // code page 932, including the lines already seen.
    QByteArray late = many("\r\n", "\xE6\xB5\xB7");
    late += "/p/sjis.bmp=\x83\x5C,\x83\x5D,2\r\n";
    QTest::newRow("code page 932 found late") << late;
    // The scan stops at [System], but the encoding is the whole file's.
    QTest::newRow("code page 932 after the scan stopped")
        << QByteArray("[BitMapDB]\n/a.bmp=\xE6\xB5\xB7,,1\n[System]\n") + many("\n", "t")
            + "FontName=\x82\x6C\x82\x72\n";
    QTest::newRow("System after the database ends the scan")
        << QByteArray("[BitMapDB]\n/a.bmp=A,,1\n[System]\n/b.bmp=B,,1\n");
    QTest::newRow("no line end at the end") << QByteArray("[BitMapDB]\r\n/a.bmp=A,x,2");
}

void TestDatabase::fileReadInChunksEqualsWholeText()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const QString text = DecodeSettingsBytes(bytes);
    const Database fromFile = LoadDatabase(path);
    const Database fromText = LoadDatabaseFromText(text);
    QVERIFY(fromFile.records.count() > 0);
    QCOMPARE(fromFile.records.items(), fromText.records.items());
    QCOMPARE(fromFile.titles.items(), fromText.titles.items());
    const StoredSettings a = LoadSettings(path, 100000, 100000);
    const StoredSettings b = LoadSettingsFromText(text, 100000, 100000);
    QCOMPARE(a.widthTwips, b.widthTwips);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
