#include "store/Profile.h"
#include "store/ProfileDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace zentora::store;

namespace {

// Byte strings with embedded code page 932 text, spelled out so the test does
// not depend on a codec to build its fixtures.
const QByteArray kSo("\x83\x5C", 2);   // ソ: second byte is "\"
const QByteArray kZo("\x83\x5D", 2);   // ゾ: second byte is "]"
const QByteArray kBar("\x81\x5B", 2);  // ー: second byte is "["
const QByteArray kA("\x83\x41", 2);    // ア

QByteArray Cp932(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &p : parts)
        out += p;
    return out;
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_file;

    void put(const QByteArray &bytes)
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray get() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    // The settings loader reads a whole section in one pass; it must answer
    // every key exactly as the keyed lookup does.
    void sectionInOnePass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("first of equal keys") << QStringLiteral("[System]\nWidth=1\nwidth=2\n");
        QTest::newRow("section twice") << QStringLiteral("[System]\nA=1\n[BitMapDB]\nB=x\n[ system ]\nB=2\nA=3\n");
        QTest::newRow("keys elsewhere only") << QStringLiteral("[Other]\nWidth=5\n[SYSTEM]\n");
        QTest::newRow("blanks, quotes, no equals") << QStringLiteral("  [System]  \r\n  A  =  \" v \"  \r\nB\r\n=e\r\n");
        QTest::newRow("header without bracket") << QStringLiteral("[System\nA=1\n[System]\nA=2\n");
    }
    void sectionInOnePass()
    {
        QFETCH(QString, text);
        const QList<ProfileEntry> all = ProfileSectionValues(text, u"System");
        for (const QString &key : {QStringLiteral("Width"), QStringLiteral("A"), QStringLiteral("b"),
                                  QString()}) {
            std::optional<QString> fromPass;
            for (const ProfileEntry &e : all)
                if (!fromPass && ProfileNamesEqual(e.name, key))
                    fromPass = e.value;
            QCOMPARE(fromPass, LookUpProfileValue(text, u"System", key));
        }
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("ZENTORA.INI"));
        QFile::remove(m_file);
    }

    void readText_data();
    void readText();
    void readMissingFile();
    void readInt_data();
    void readInt();
    void write_data();
    void write();
    void writesIntoEmptyFileInOrder();
    void createsFileAndFolder();
    void switchesToUtf8WhenCodePageCannotHoldValue_data();
    void switchesToUtf8WhenCodePageCannotHoldValue();
    void codePageFileNeverTurnsIntoUtf8ByAccident();
    void refusesTextThatWouldTearTheLine_data();
    void refusesTextThatWouldTearTheLine();
    void failedWriteSaysWhyAndKeepsFile();
    void keepsPermissionsAndLinks();
    void leavesNoTemporaryFiles();
};

void TestProfile::readText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("def");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");

    const QString d = QStringLiteral("def");
    QTest::newRow("blanks around names and value") << QByteArray("[ s ]\r\n  k  =  v  \r\n") << "s" << "k" << d << 254 << "v";
    QTest::newRow("cut to size minus one") << QByteArray("[s]\r\nk=abcdef\r\n") << "s" << "k" << d << 4 << "abc";
    QTest::newRow("CR line ends") << QByteArray("[s]\rk=v\r") << "s" << "k" << d << 254 << "v";
    QTest::newRow("LF line ends, no final end") << QByteArray("[s]\nk=v") << "s" << "k" << d << 254 << "v";
    QTest::newRow("first duplicate wins") << QByteArray("[s]\r\nk=1\r\nk=2\r\n") << "s" << "k" << d << 254 << "1";
    QTest::newRow("missing key: default without trailing blanks") << QByteArray("[s]\r\nj=1\r\n") << "s" << "k" << " def  " << 254 << " def";
    QTest::newRow("missing section") << QByteArray("[t]\r\nk=1\r\n") << "s" << "k" << d << 254 << "def";
    QTest::newRow("default cut to size too") << QByteArray("") << "s" << "k" << "abcdef" << 3 << "ab";
    QTest::newRow("ASCII case ignored") << QByteArray("[SyStem]\nWIDTH=5\n") << "system" << "width" << d << 254 << "5";
    QTest::newRow("blanks around arguments ignored") << QByteArray("[s]\nk=1\n") << " s " << "\tk " << d << 254 << "1";
    QTest::newRow("outer double quotes removed") << QByteArray("[s]\nk=\" x \"\n") << "s" << "k" << d << 254 << " x ";
    QTest::newRow("one pair of quotes only") << QByteArray("[s]\nk=\"\"x\"\"\n") << "s" << "k" << d << 254 << "\"x\"";
    QTest::newRow("single quotes removed") << QByteArray("[s]\nk='x'\n") << "s" << "k" << d << 254 << "x";
    QTest::newRow("unmatched quotes kept") << QByteArray("[s]\nk=\"x'\n") << "s" << "k" << d << 254 << "\"x'";
    QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"\n") << "s" << "k" << d << 254 << "\"";
    QTest::newRow("semicolon is text") << QByteArray("[s]\nk=v ; x\n") << "s" << "k" << d << 254 << "v ; x";
    QTest::newRow("commented key still found") << QByteArray("[s]\n;k=1\n") << "s" << ";k" << d << 254 << "1";
    QTest::newRow("split at first equals") << QByteArray("[s]\nk=a=b\n") << "s" << "k" << d << 254 << "a=b";
    QTest::newRow("empty key name") << QByteArray("[s]\n=v\n") << "s" << "" << d << 254 << "v";
    QTest::newRow("empty value is not missing") << QByteArray("[s]\nk=\n") << "s" << "k" << d << 254 << "";
    QTest::newRow("line without equals has no value") << QByteArray("[s]\nk\n") << "s" << "k" << d << 254 << "def";
    QTest::newRow("name ends at last bracket") << QByteArray("[a]b]\nk=1\n") << "a]b" << "k" << d << 254 << "1";
    QTest::newRow("text after bracket ignored") << QByteArray("[s] old\nk=1\n") << "s" << "k" << d << 254 << "1";
    QTest::newRow("keys before any section belong to none") << QByteArray("k=1\n[s]\n") << "s" << "k" << d << 254 << "def";
    QTest::newRow("next header ends the section") << QByteArray("[s]\n[t]\nk=1\n") << "s" << "k" << d << 254 << "def";
    QTest::newRow("later section of the same name") << QByteArray("[s]\na=1\n[t]\n[S]\nk=2\n") << "s" << "k" << d << 254 << "2";
    QTest::newRow("ideographic space is not blank") << QByteArray("[s]\nk=\xE3\x80\x80v\xE3\x80\x80\n") << "s" << "k" << d << 254 << QString::fromUtf8("\xE3\x80\x80v\xE3\x80\x80");
    QTest::newRow("UTF-8 mark before the first header") << QByteArray("\xEF\xBB\xBF[s]\nk=v\n") << "s" << "k" << d << 254 << "v";
    QTest::newRow("UTF-8 text") << QByteArray("[s]\n\xE6\xB5\xB7=\xE5\xA4\x8F\n") << "s" << QString::fromUtf8("海") << d << 254 << QString::fromUtf8("夏");
    QTest::newRow("cp932: backslash as second byte")
        << Cp932({"[s]\r\nk=c:\\", kSo, "\\a.bmp\r\n"}) << "s" << "k" << d << 254 << QString::fromUtf8("c:\\ソ\\a.bmp");
    QTest::newRow("cp932: bracket as second byte in header")
        << Cp932({"[", kZo, "]\r\nk=1\r\n"}) << QString::fromUtf8("ゾ") << "k" << d << 254 << "1";
    QTest::newRow("cp932: bracket byte after the header")
        << Cp932({"[", kA, "]", kZo, "\r\nk=1\r\n"}) << QString::fromUtf8("ア") << "k" << d << 254 << "1";
    QTest::newRow("cp932: open bracket as second byte in key")
        << Cp932({"[s]\r\n", kBar, "=", kSo, "\r\n"}) << "s" << QString::fromUtf8("ー") << d << 254 << QString::fromUtf8("ソ");
    QTest::newRow("cp932: similar names are different")
        << Cp932({"[", kA, "]\r\nx=1\r\n"}) << QString::fromUtf8("ヂ") << "x" << d << 254 << "def";
    QTest::newRow("cp932: cut counts characters")
        << Cp932({"[s]\r\nk=", kSo, kSo, kSo, "\r\n"}) << "s" << "k" << d << 3 << QString::fromUtf8("ソソ");
}

void TestProfile::readText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, def);
    QFETCH(int, size);
    QFETCH(QString, expected);
    put(file);
    QCOMPARE(GetPrivateProfileString(section, key, def, size, m_file), expected);
}

void TestProfile::readMissingFile()
{
    QCOMPARE(GetPrivateProfileString("s", "k", "Yes  ", 254, m_file), QString("Yes"));
    QCOMPARE(GetPrivateProfileInt("s", "k", 6000, m_file), 6000);
    // The path as the program keeps it, with a NUL at its end.
    put("[s]\nk=7\n");
    QCOMPARE(GetPrivateProfileInt("s", "k", 0, m_file + QChar(0)), 7);
}

void TestProfile::readInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("-1") << QByteArray("-1") << -1;
    QTest::newRow("+1") << QByteArray("+1") << 1;
    QTest::newRow("stops at letter") << QByteArray("42A9") << 42;
    QTest::newRow("letter first") << QByteArray("B4") << 0;
    QTest::newRow("fraction cut") << QByteArray("9.75") << 9;
    QTest::newRow("32-bit wrap") << QByteArray("4294967297") << 1;
    QTest::newRow("leading blanks") << QByteArray("   7") << 7;
    QTest::newRow("quoted") << QByteArray("\"12\"") << 12;
    QTest::newRow("sign alone") << QByteArray("-") << 0;
    QTest::newRow("empty value") << QByteArray("") << 0;
}

void TestProfile::readInt()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    put("[s]\r\nk=" + value + "\r\n");
    QCOMPARE(GetPrivateProfileInt("s", "k", -5, m_file), expected);
    QCOMPARE(GetPrivateProfileInt("s", "missing", -5, m_file), -5);
}

void TestProfile::write_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace in place, everything else kept")
        << QByteArray("; note\r\n\r\n[System]\r\n  Width  =  10  \r\n\r\n[Other]\r\nx = 1\r\n") << false
        << "System" << "Width" << "20"
        << QByteArray("; note\r\n\r\n[System]\r\n  Width  =20\r\n\r\n[Other]\r\nx = 1\r\n");
    QTest::newRow("names matched in any case, file spelling kept")
        << QByteArray("[SYSTEM]\r\nwidth=1\r\n") << false << "System" << "Width" << "2"
        << QByteArray("[SYSTEM]\r\nwidth=2\r\n");
    QTest::newRow("first duplicate replaced")
        << QByteArray("[s]\r\nk=1\r\nk=2\r\n") << false << "s" << "k" << "3"
        << QByteArray("[s]\r\nk=3\r\nk=2\r\n");
    QTest::newRow("added after the section's last filled line")
        << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n") << false << "a" << "z" << "3"
        << QByteArray("[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
    QTest::newRow("added to an empty section")
        << QByteArray("[a]\n\n[b]\n") << false << "a" << "k" << "v"
        << QByteArray("[a]\nk=v\n\n[b]\n");
    QTest::newRow("added to a last line without line end")
        << QByteArray("[a]\nx=1") << false << "a" << "k" << "v"
        << QByteArray("[a]\nx=1\nk=v\n");
    QTest::newRow("new section at the end")
        << QByteArray("[a]\r\nx=1\r\n") << false << "b" << "k" << "v"
        << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
    QTest::newRow("new section after a line without end")
        << QByteArray("[a]\r\nx=1") << false << "b" << "k" << "v"
        << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
    QTest::newRow("CR line ends kept")
        << QByteArray("[a]\rx=1\r") << false << "a" << "y" << "2"
        << QByteArray("[a]\rx=1\ry=2\r");
    QTest::newRow("lines before the first section kept")
        << QByteArray("stray\r\n\r\n[s]\r\n") << false << "s" << "k" << "v"
        << QByteArray("stray\r\n\r\n[s]\r\nk=v\r\n");
    QTest::newRow("missing file created, empty value")
        << QByteArray() << false << "s" << "k" << ""
        << QByteArray("[s]\nk=\n");
    QTest::newRow("empty file")
        << QByteArray("") << false << "s" << "k" << "v"
        << QByteArray("[s]\nk=v\n");
    QTest::newRow("UTF-8 mark kept")
        << QByteArray("\xEF\xBB\xBF[s]\nk=1\n") << false << "s" << "k" << QString::fromUtf8("海")
        << QByteArray("\xEF\xBB\xBF[s]\nk=\xE6\xB5\xB7\n");
    QTest::newRow("cp932 file stays cp932")
        << Cp932({"[s]\r\nk=", kSo, "\r\n"}) << false << "s" << "j" << QString::fromUtf8("ゾー")
        << Cp932({"[s]\r\nk=", kSo, "\r\nj=", kZo, kBar, "\r\n"});
    QTest::newRow("cp932 value replaced, key bytes kept")
        << Cp932({"[s]\r\n", kSo, " =x\r\n"}) << false << "s" << QString::fromUtf8("ソ") << QString::fromUtf8("ア")
        << Cp932({"[s]\r\n", kSo, " =", kA, "\r\n"});
    QTest::newRow("delete removes the whole line")
        << QByteArray("[App3]\r\nkey5=x\r\n") << true << "App3" << "key5" << ""
        << QByteArray("[App3]\r\n");
    QTest::newRow("delete keeps neighbours")
        << QByteArray("[a]\r\n; c\r\nk=1\r\n\r\nj=2\r\n") << true << "a" << "k" << ""
        << QByteArray("[a]\r\n; c\r\n\r\nj=2\r\n");
    QTest::newRow("delete first duplicate only")
        << QByteArray("[a]\nk=1\nk=2\n") << true << "a" << "K" << ""
        << QByteArray("[a]\nk=2\n");
    QTest::newRow("delete of a missing key changes nothing")
        << QByteArray("[a]\r\nj=1") << true << "a" << "k" << ""
        << QByteArray("[a]\r\nj=1");
    QTest::newRow("delete in a missing file creates none")
        << QByteArray() << true << "a" << "k" << ""
        << QByteArray("<missing>");
}

void TestProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, remove);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        put(before);
    const WriteResult r = remove ? DelProfileEntry(section, key, m_file)
                                 : WritePrivateProfileString(section, key, value, m_file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(get(), after);
}

void TestProfile::writesIntoEmptyFileInOrder()
{
    put("");
    QVERIFY(WritePrivateProfileString("App1", "key1", "a", m_file));
    QVERIFY(WritePrivateProfileString("App1", "key2", "b", m_file));
    QVERIFY(WritePrivateProfileString("App1", "key3", "c", m_file));
    QVERIFY(WritePrivateProfileString("App2", "key4", "d", m_file));
    QCOMPARE(get(), QByteArray("[App1]\nkey1=a\nkey2=b\nkey3=c\n[App2]\nkey4=d\n"));
    QCOMPARE(GetPrivateProfileString("app2", "KEY4", "", 254, m_file), QString("d"));
}

void TestProfile::createsFileAndFolder()
{
    m_file = m_dir.filePath(QStringLiteral("new/deeper/ZENTORA.INI"));
    const WriteResult r = WritePrivateProfileString("System", "OptionSave", "No", m_file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(get(), QByteArray("[System]\nOptionSave=No\n"));
}

void TestProfile::switchesToUtf8WhenCodePageCannotHoldValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("Hangul has no code") << QString::fromUtf8("한");
    QTest::newRow("euro sign has no code") << QString::fromUtf8("€");
    // These have only look-alikes in code page 932: "\" and "～".
    QTest::newRow("yen sign") << QString::fromUtf8("¥100");
    QTest::newRow("wave dash") << QString::fromUtf8("〜");
}

void TestProfile::switchesToUtf8WhenCodePageCannotHoldValue()
{
    QFETCH(QString, value);
    put(Cp932({"[s]\r\nk=", kSo, "\r\n"}));
    QVERIFY(WritePrivateProfileString("s", "j", value, m_file));
    QCOMPARE(get(), QByteArray("[s]\r\nk=\xE3\x82\xBD\r\nj=") + value.toUtf8() + "\r\n");
    QCOMPARE(GetPrivateProfileString("s", "k", "", 254, m_file), QString::fromUtf8("ソ"));
    QCOMPARE(GetPrivateProfileString("s", "j", "", 254, m_file), value);
}

void TestProfile::codePageFileNeverTurnsIntoUtf8ByAccident()
{
    // C3 A9 is "ﾃｩ" in code page 932 but "é" in UTF-8. Only ソ (83 5C) tells
    // that this file is code page 932; replacing it must not change how the
    // other line reads.
    put(Cp932({"[s]\r\na=\xC3\xA9\r\nk=", kSo, "\r\n"}));
    const QString before = GetPrivateProfileString("s", "a", "", 254, m_file);
    QCOMPARE(before, QString::fromUtf8("ﾃｩ"));
    QVERIFY(WritePrivateProfileString("s", "k", "x", m_file));
    QCOMPARE(GetPrivateProfileString("s", "a", "", 254, m_file), before);
    QVERIFY(DelProfileEntry("s", "k", m_file));
    QCOMPARE(GetPrivateProfileString("s", "a", "", 254, m_file), before);
}

void TestProfile::refusesTextThatWouldTearTheLine_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << "s" << "k" << "a\nb";
    QTest::newRow("CR in value") << "s" << "k" << "a\r[x]";
    QTest::newRow("line break in key") << "s" << "k\n[t]" << "v";
    QTest::newRow("line break in section") << "s]\n[t" << "k" << "v";
    QTest::newRow("equals in key") << "s" << "a=b" << "v";
    QTest::newRow("key that reads as a header") << "s" << "[t]" << "v";
}

void TestProfile::refusesTextThatWouldTearTheLine()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    put("[s]\nk=1\n");
    const WriteResult r = WritePrivateProfileString(section, key, value, m_file);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(get(), QByteArray("[s]\nk=1\n"));
}

void TestProfile::failedWriteSaysWhyAndKeepsFile()
{
    // A folder where the file should be: it cannot be read, so it must not be
    // replaced either.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("ZENTORA.INI")));
    WriteResult r = WritePrivateProfileString("s", "k", "v", m_file);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(QFileInfo(m_file).isDir());
    QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("ZENTORA.INI")));

    // A plain file where the folder should be.
    put("x");
    r = WritePrivateProfileString("s", "k", "v", m_file + QStringLiteral("/sub/ZENTORA.INI"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Not a directory"));
    QCOMPARE(get(), QByteArray("x"));
}

void TestProfile::keepsPermissionsAndLinks()
{
    put("[s]\nk=1\n");
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0640) == 0);
    const QString link = m_dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(m_file, link));

    QVERIFY(WritePrivateProfileString("s", "k", "2", link));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(get(), QByteArray("[s]\nk=2\n"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(m_file).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
}

void TestProfile::leavesNoTemporaryFiles()
{
    QTemporaryDir own;
    m_file = own.filePath(QStringLiteral("ZENTORA.INI"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(WritePrivateProfileString("s", QString::number(i), "v", m_file));
    QVERIFY(DelProfileEntry("s", "0", m_file));
    const QStringList names = QDir(own.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(names, QStringList{QStringLiteral("ZENTORA.INI")});
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
