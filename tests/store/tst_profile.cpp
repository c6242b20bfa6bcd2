// The profile functions' reading and writing rules, over a file's bytes.
#include "store/Profile.h"

#include <QtTest>

using namespace zentora::store;

namespace {

// Byte strings with embedded code page 932 text, spelled out so the test does
// not depend on a codec to build its fixtures.
const QByteArray kSo("\x83\x5C", 2); // ソ: second byte is "\"
const QByteArray kZo("\x83\x5D", 2); // ゾ: second byte is "]"
const QByteArray kBar("\x81\x5B", 2); // ー: second byte is "["
const QByteArray kA("\x83\x41", 2); // ア

QByteArray Cp932(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &p : parts)
        out += p;
    return out;
}

// A key read as the program reads its keys: the section's values, then the
// key among them.
std::optional<QString> lookUp(const TextFile &file, const QString &section, const QString &key)
{
    return findProfileValue(profileSectionValues(file, section), key);
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // The settings loader reads a whole section in one pass; it must answer
    // every key exactly as the keyed lookup does.
    void sectionInOnePass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("first of equal keys") << QStringLiteral("[System]\nWidth=1\nwidth=2\n");
        QTest::newRow("section twice")
            << QStringLiteral("[System]\nA=1\n[BitMapDB]\nB=x\n[ system ]\nB=2\nA=3\n");
        QTest::newRow("keys elsewhere only") << QStringLiteral("[Other]\nWidth=5\n[SYSTEM]\n");
        QTest::newRow("blanks, quotes, no equals")
            << QStringLiteral("  [System]  \r\n  A  =  \" v \"  \r\nB\r\n=e\r\n");
        QTest::newRow("header without bracket") << QStringLiteral("[System\nA=1\n[System]\nA=2\n");
    }
    void sectionInOnePass()
    {
        QFETCH(QString, text);
        const TextFile file(text.toUtf8());
        const QList<ProfileValue> all = profileSectionValues(file, QStringLiteral("System"));
        for (const QString &key :
             {QStringLiteral("Width"), QStringLiteral("A"), QStringLiteral("b"), QString()}) {
            std::optional<QString> fromPass;
            for (const ProfileValue &e : all)
                if (!fromPass && profileNamesEqual(e.name, key))
                    fromPass = e.value;
            QCOMPARE(fromPass, lookUp(file, QStringLiteral("System"), key));
        }
    }

    // A section's keys as the loader keeps them: the first line of a name
    // wins, and only ASCII letters fold.
    void sectionValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first of equal keys")
            << QStringLiteral("[System]\nWidth=1\nwidth=2\nWIDTH=3\n") << QStringList{"Width=1"};
        QTest::newRow("other letters keep their case")
            << QStringLiteral("[System]\n\u00c4=1\n\u00e4=2\n\uff37=3\n\uff57=4\n")
            << QStringList{"\u00c4=1", "\u00e4=2", "\uff37=3", "\uff57=4"};
        QTest::newRow("first section only")
            << QStringLiteral("[System]\nA=1\n[BitMapDB]\nB=x\n[ system ]\nB=2\n")
            << QStringList{"A=1"};
    }
    void sectionValues()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const ProfileValue &v :
             profileSectionValues(TextFile(text.toUtf8()), QStringLiteral("System")))
            got << v.name + u'=' + v.value;
        QCOMPARE(got, expected);
    }

    void readText_data();
    void readText();
    void readInt_data();
    void readInt();
    void write_data();
    void write();
    void writesIntoEmptyFileInOrder();
    void asksBeforeTextCodePageCannotHold_data();
    void asksBeforeTextCodePageCannotHold();
    void otherLinesKeepTheirBytes();
    void splicesOfALargeFile_data();
    void splicesOfALargeFile();
    void refusesTextThatWouldTearTheLine_data();
    void refusesTextThatWouldTearTheLine();
};

void TestProfile::readText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<none>": no value
    QTest::newRow("blanks around names and value") << QByteArray("[ s ]\r\n  k  =  v  \r\n") << "s"
                                                   << "k"
                                                   << "v";
    QTest::newRow("CR line ends") << QByteArray("[s]\rk=v\r") << "s"
                                  << "k"
                                  << "v";
    QTest::newRow("LF line ends, no final end") << QByteArray("[s]\nk=v") << "s"
                                                << "k"
                                                << "v";
    QTest::newRow("first duplicate wins") << QByteArray("[s]\r\nk=1\r\nk=2\r\n") << "s"
                                          << "k"
                                          << "1";
    QTest::newRow("missing section") << QByteArray("[t]\r\nk=1\r\n") << "s"
                                     << "k"
                                     << "<none>";
    QTest::newRow("ASCII case ignored") << QByteArray("[SyStem]\nWIDTH=5\n") << "system"
                                        << "width"
                                        << "5";
    QTest::newRow("blanks around arguments ignored") << QByteArray("[s]\nk=1\n") << " s "
                                                     << "\tk "
                                                     << "1";
    QTest::newRow("outer double quotes removed") << QByteArray("[s]\nk=\" x \"\n") << "s"
                                                 << "k"
                                                 << " x ";
    QTest::newRow("one pair of quotes only") << QByteArray("[s]\nk=\"\"x\"\"\n") << "s"
                                             << "k"
                                             << "\"x\"";
    QTest::newRow("single quotes removed") << QByteArray("[s]\nk='x'\n") << "s"
                                           << "k"
                                           << "x";
    QTest::newRow("unmatched quotes kept") << QByteArray("[s]\nk=\"x'\n") << "s"
                                           << "k"
                                           << "\"x'";
    QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"\n") << "s"
                                     << "k"
                                     << "\"";
    QTest::newRow("semicolon is text") << QByteArray("[s]\nk=v ; x\n") << "s"
                                       << "k"
                                       << "v ; x";
    QTest::newRow("commented key still found") << QByteArray("[s]\n;k=1\n") << "s"
                                               << ";k"
                                               << "1";
    QTest::newRow("split at first equals") << QByteArray("[s]\nk=a=b\n") << "s"
                                           << "k"
                                           << "a=b";
    QTest::newRow("empty key name") << QByteArray("[s]\n=v\n") << "s"
                                    << ""
                                    << "v";
    QTest::newRow("empty value is not missing") << QByteArray("[s]\nk=\n") << "s"
                                                << "k"
                                                << "";
    QTest::newRow("line without equals has no value") << QByteArray("[s]\nk\n") << "s"
                                                      << "k"
                                                      << "<none>";
    QTest::newRow("name ends at last bracket") << QByteArray("[a]b]\nk=1\n") << "a]b"
                                               << "k"
                                               << "1";
    QTest::newRow("text after bracket ignored") << QByteArray("[s] old\nk=1\n") << "s"
                                                << "k"
                                                << "1";
    QTest::newRow("keys before any section belong to none") << QByteArray("k=1\n[s]\n") << "s"
                                                            << "k"
                                                            << "<none>";
    QTest::newRow("next header ends the section") << QByteArray("[s]\n[t]\nk=1\n") << "s"
                                                  << "k"
                                                  << "<none>";
    // The profile functions read the first section of a name only.
    QTest::newRow("later section of the same name is not read")
        << QByteArray("[s]\na=1\n[t]\n[S]\nk=2\n") << "s"
        << "k"
        << "<none>";
    QTest::newRow("ideographic space is not blank")
        << QByteArray("[s]\nk=\xE3\x80\x80v\xE3\x80\x80\n") << "s"
        << "k" << QString::fromUtf8("\xE3\x80\x80v\xE3\x80\x80");
    QTest::newRow("UTF-8 mark before the first header")
        << QByteArray("\xEF\xBB\xBF[s]\nk=v\n") << "s"
        << "k"
        << "v";
    QTest::newRow("UTF-8 text") << QByteArray("[s]\n\xE6\xB5\xB7=\xE5\xA4\x8F\n") << "s"
                                << QString::fromUtf8("海") << QString::fromUtf8("夏");
    QTest::newRow("cp932: backslash as second byte")
        << Cp932({"[s]\r\nk=c:\\", kSo, "\\a.bmp\r\n"}) << "s"
        << "k" << QString::fromUtf8("c:\\ソ\\a.bmp");
    QTest::newRow("cp932: bracket as second byte in header")
        << Cp932({"[", kZo, "]\r\nk=1\r\n"}) << QString::fromUtf8("ゾ") << "k"
        << "1";
    QTest::newRow("cp932: bracket byte after the header")
        << Cp932({"[", kA, "]", kZo, "\r\nk=1\r\n"}) << QString::fromUtf8("ア") << "k"
        << "1";
    QTest::newRow("cp932: open bracket as second byte in key")
        << Cp932({"[s]\r\n", kBar, "=", kSo, "\r\n"}) << "s" << QString::fromUtf8("ー")
        << QString::fromUtf8("ソ");
    QTest::newRow("cp932: similar names are different")
        << Cp932({"[", kA, "]\r\nx=1\r\n"}) << QString::fromUtf8("ヂ") << "x"
        << "<none>";
}

void TestProfile::readText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(lookUp(TextFile(file), section, key).value_or(QStringLiteral("<none>")), expected);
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
    const TextFile file("[s]\r\nk=" + value + "\r\n");
    QCOMPARE(parseProfileInt(lookUp(file, "s", "k").value_or(QString())), expected);
}

void TestProfile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace in place, everything else kept")
        << QByteArray("; note\r\n\r\n[System]\r\n  Width  =  10  \r\n\r\n[Other]\r\nx = 1\r\n")
        << "System"
        << "Width"
        << "20" << QByteArray("; note\r\n\r\n[System]\r\n  Width  =20\r\n\r\n[Other]\r\nx = 1\r\n");
    QTest::newRow("names matched in any case, file spelling kept")
        << QByteArray("[SYSTEM]\r\nwidth=1\r\n") << "System"
        << "Width"
        << "2" << QByteArray("[SYSTEM]\r\nwidth=2\r\n");
    QTest::newRow("first duplicate replaced") << QByteArray("[s]\r\nk=1\r\nk=2\r\n") << "s"
                                              << "k"
                                              << "3" << QByteArray("[s]\r\nk=3\r\nk=2\r\n");
    QTest::newRow("added after the section's last filled line")
        << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n") << "a"
        << "z"
        << "3" << QByteArray("[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
    QTest::newRow("added to an empty section") << QByteArray("[a]\n\n[b]\n") << "a"
                                               << "k"
                                               << "v" << QByteArray("[a]\nk=v\n\n[b]\n");
    QTest::newRow("added to a last line without line end") << QByteArray("[a]\nx=1") << "a"
                                                           << "k"
                                                           << "v" << QByteArray("[a]\nx=1\nk=v\n");
    QTest::newRow("new section at the end") << QByteArray("[a]\r\nx=1\r\n") << "b"
                                            << "k"
                                            << "v" << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
    QTest::newRow("new section after a line without end")
        << QByteArray("[a]\r\nx=1") << "b"
        << "k"
        << "v" << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
    QTest::newRow("CR line ends kept") << QByteArray("[a]\rx=1\r") << "a"
                                       << "y"
                                       << "2" << QByteArray("[a]\rx=1\ry=2\r");
    QTest::newRow("lines before the first section kept")
        << QByteArray("stray\r\n\r\n[s]\r\n") << "s"
        << "k"
        << "v" << QByteArray("stray\r\n\r\n[s]\r\nk=v\r\n");
    QTest::newRow("new file, empty value") << QByteArray() << "s"
                                           << "k"
                                           << "" << QByteArray("[s]\nk=\n");
    QTest::newRow("empty file") << QByteArray("") << "s"
                                << "k"
                                << "v" << QByteArray("[s]\nk=v\n");
    QTest::newRow("UTF-16 file stays UTF-16")
        << QByteArray("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0", 22) << "s"
        << "j" << QString::fromUtf8("海")
        << QByteArray("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0j\0=\0\x77\x6D\r\0\n\0", 32);
    QTest::newRow("UTF-8 mark kept")
        << QByteArray("\xEF\xBB\xBF[s]\nk=1\n") << "s"
        << "k" << QString::fromUtf8("海") << QByteArray("\xEF\xBB\xBF[s]\nk=\xE6\xB5\xB7\n");
    QTest::newRow("cp932 file stays cp932")
        << Cp932({"[s]\r\nk=", kSo, "\r\n"}) << "s"
        << "j" << QString::fromUtf8("ゾー")
        << Cp932({"[s]\r\nk=", kSo, "\r\nj=", kZo, kBar, "\r\n"});
    QTest::newRow("cp932 value replaced, key bytes kept")
        << Cp932({"[s]\r\n", kSo, " =x\r\n"}) << "s" << QString::fromUtf8("ソ")
        << QString::fromUtf8("ア") << Cp932({"[s]\r\n", kSo, " =", kA, "\r\n"});
}

namespace {

QByteArray Applied(const QByteArray &before, const ProfileEdit &edit)
{
    return applySplices(before, edit.splices);
}

} // namespace

void TestProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const TextFile file(before);
    const ProfileEdit edit = profileSetValues(file, section, {{key, value}});
    QVERIFY(!edit.needsUtf8);
    QTEST(Applied(before, edit), "after");
}

void TestProfile::writesIntoEmptyFileInOrder()
{
    QByteArray bytes;
    for (const auto &[section, key, value] :
         {std::tuple{"App1", "key1", "a"}, std::tuple{"App1", "key2", "b"},
          std::tuple{"App1", "key3", "c"}, std::tuple{"App2", "key4", "d"}})
        bytes = Applied(bytes, profileSetValues(TextFile(bytes), section, {{key, value}}));
    QCOMPARE(bytes, QByteArray("[App1]\nkey1=a\nkey2=b\nkey3=c\n[App2]\nkey4=d\n"));
    QCOMPARE(lookUp(TextFile(bytes), "app2", "KEY4"), std::optional<QString>("d"));

    // Several keys in one edit land in the same order.
    bytes = Applied(
        "[s]\r\nb=1",
        profileSetValues(TextFile("[s]\r\nb=1"), "s", {{"a", "x"}, {"b", "2"}, {"c", "y"}}));
    QCOMPARE(bytes, QByteArray("[s]\r\nb=2\r\na=x\r\nc=y\r\n"));
}

void TestProfile::asksBeforeTextCodePageCannotHold_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("Hangul has no code") << QString::fromUtf8("한");
    QTest::newRow("euro sign has no code") << QString::fromUtf8("€");
    // These have only look-alikes in code page 932: "\" and "～".
    QTest::newRow("yen sign") << QString::fromUtf8("¥100");
    QTest::newRow("wave dash") << QString::fromUtf8("〜");
}

void TestProfile::asksBeforeTextCodePageCannotHold()
{
    QFETCH(QString, value);
    const QByteArray before = Cp932({"[s]\r\nk=", kSo, "\r\n"});
    const TextFile file(before);
    QVERIFY(profileSetValues(file, "s", {{"j", value}}).needsUtf8);
    QVERIFY(profileSetValues(file, "s", {{"k", value}}).needsUtf8);
    // Once the user agreed and the file is UTF-8, the line is written as
    // UTF-8. The mark says so, where CR LF would say the file is from Windows.
    const TextFile converted(file.convertedToUtf8());
    QCOMPARE(converted.bytes(), QByteArray("\xEF\xBB\xBF[s]\r\nk=\xE3\x82\xBD\r\n"));
    const ProfileEdit edit = profileSetValues(converted, "s", {{"j", value}}, true);
    QVERIFY(!edit.needsUtf8);
    QCOMPARE(Applied(converted.bytes(), edit),
             QByteArray("\xEF\xBB\xBF[s]\r\nk=\xE3\x82\xBD\r\nj=") + value.toUtf8() + "\r\n");
}

void TestProfile::otherLinesKeepTheirBytes()
{
    // C3 A9 is "ﾃｩ" in code page 932 and "é" in UTF-8; ソ (83 5C) makes the
    // file code page 932. No change of another line may touch either.
    const QByteArray before = Cp932({"[s]\r\na=\xC3\xA9\r\nk=", kSo, "\r\n"});
    const TextFile file(before);
    QCOMPARE(lookUp(file, "s", "a"), std::optional<QString>("ﾃｩ"));
    QCOMPARE(Applied(before, profileSetValues(file, "s", {{"k", "x"}})),
             QByteArray("[s]\r\na=\xC3\xA9\r\nk=x\r\n"));
    // A UTF-8 line of a code page 932 file that changes is written whole in
    // code page 932, so that it still reads as one line.
    const QByteArray mixed = Cp932({"[s]\r\n\xE6\xB5\xB7=1\r\nk=", kSo, "\r\n"});
    QCOMPARE(Applied(mixed,
                     profileSetValues(TextFile(mixed), QString::fromUtf8("s"),
                                      {{QString::fromUtf8("海"), "2"}})),
             Cp932({"[s]\r\n\x8A\x43=2\r\nk=", kSo, "\r\n"}));
}

void TestProfile::refusesTextThatWouldTearTheLine_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << "s"
                                 << "k"
                                 << "a\nb";
    QTest::newRow("CR in value") << "s"
                                 << "k"
                                 << "a\r[x]";
    QTest::newRow("line break in key") << "s"
                                       << "k\n[t]"
                                       << "v";
    QTest::newRow("line break in section") << "s]\n[t"
                                           << "k"
                                           << "v";
    QTest::newRow("equals in key") << "s"
                                   << "a=b"
                                   << "v";
    QTest::newRow("key that reads as a header") << "s"
                                                << "[t]"
                                                << "v";
}

void TestProfile::refusesTextThatWouldTearTheLine()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QVERIFY(!checkStorable(section, key, value).isEmpty());
    QVERIFY(checkStorable("System", "FontName", "IPA Gothic").isEmpty());
}

// A large file's splices are copied by several threads, each over its own
// part of the result: runs that cross a part's bound, and splices at one,
// must come out as one run of copies would make them.
void TestProfile::splicesOfALargeFile_data()
{
    QTest::addColumn<QList<qsizetype>>("at"); // from, to, new length: three a splice
    const qsizetype part = (qsizetype(40) << 20) / 5; // as the parts of 40 MB fall
    QTest::newRow("none") << QList<qsizetype>{};
    QTest::newRow("one line grown in the middle")
        << QList<qsizetype>{part * 2 + 5, part * 2 + 9, 300};
    QTest::newRow("across a bound, shrunk") << QList<qsizetype>{part - 10, part + 10, 1};
    QTest::newRow("at the start and the end")
        << QList<qsizetype>{0, 0, 7, (qsizetype(40) << 20) - 3, qsizetype(40) << 20, 0};
    QTest::newRow("several, one a removal")
        << QList<qsizetype>{100, 200, 0, part * 3 - 1, part * 3 + 1, 5000, part * 4, part * 4, 2};
}

void TestProfile::splicesOfALargeFile()
{
    QFETCH(QList<qsizetype>, at);
    QByteArray old(qsizetype(40) << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < old.size(); ++i)
        old[i] = char('a' + i % 26);
    std::vector<Splice> splices;
    for (qsizetype i = 0; i + 2 < at.size(); i += 3)
        splices.push_back(Splice{at[i], at[i + 1], QByteArray(at[i + 2], char('0' + i % 10))});
    // The same made from the last splice back, one at a time.
    QByteArray expected = old;
    for (auto it = splices.rbegin(); it != splices.rend(); ++it)
        expected.replace(it->from, it->to - it->from, it->bytes);
    std::reverse(splices.begin(), splices.end()); // they come in any order
    const QByteArray made = applySplices(old, splices);
    QCOMPARE(made.size(), expected.size());
    QVERIFY(made == expected);
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
