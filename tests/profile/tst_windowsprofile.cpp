// The catalogue against the Windows profile functions (Wine's, in code page
// 932) over hand-picked old files and a seeded generator of odd ones: what the
// list shows, what [System] reads as, what `zentora FILE.bmp` takes, and what
// a registration, an edit, a deletion or a settings write leaves, as the
// Windows functions read it back.
//
// Every difference that remains is deliberate; the generator tags the lines
// it touches and `kDeviations` below says why each is kept.
#include "WineProfile.h"

#include "store/Catalogue.h"
#include "store/EntryLine.h"
#include "store/KeyedEntry.h"
#include "store/KeyedEntryFile.h"
#include "store/Profile.h"
#include "store/Settings.h"
#include "store/TextFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include "Cp932.h"

#include "WholeFileReads.h"

using namespace zentora::store;
using zentora::storetest::readKeyedEntry;
using zentora::test::Cp932;
using zentora::test::FromCp932;

namespace {

// The differences from the Windows functions that the program keeps, each
// with its reason; the test counts how often each one came up.
enum Deviation {
    ScanReadsOtherSections,
    ScanIgnoresSemicolon,
    ScanListsDuplicates,
    ScanNeedsComma,
    ScanKeepsNul,
    ScanKeepsBlanksAndQuotes,
    RealPathDecides,
    Utf8FileTakesUtf8,
    DeviationCount
};
const char *const kDeviations[DeviationCount] = {
    // The list's scan reads every line from the first [BitMapDB] header to
    // the next [System] header: the old program's own list showed entries
    // that a hand edit put under another section, and so does this one.
    "the list reads lines of other sections up to [System]",
    // The old program's scan gave ";" no meaning; the profile functions
    // skip such a line. Listing it loses nothing and hides nothing.
    "the list shows a line that starts with ';'",
    // Every line is an entry of its own, as the old list had it; the
    // profile functions see only the first of equal keys.
    "the list shows every line of equal keys",
    // A value without "," is no entry for the old scan (no title).
    "the list skips a key whose value has no ','",
    // A NUL ends a value for the profile functions; the list keeps the
    // line's text whole, so that nothing of it is lost on an edit.
    "the list keeps text after a NUL",
    // Blanks around the key and the title, and quotes, are part of the old
    // scan's fields; the profile functions trim them.
    "the list keeps blanks and quotes the profile functions strip",
    // On Linux two files may differ only in letter case: the fourth field
    // names the real file, and a keyed read takes the line of that file.
    "the keyed read takes the line whose real path is the file",
    // A file without a CR LF or any other sign of Windows may be one the
    // program made: new text goes in as UTF-8, which Windows misreads.
    "a file that shows no sign of Windows takes new text as UTF-8",
};

QString Fold(QStringView name)
{
    QString out = name.toString();
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Tab, LF, VT, FF, CR, space: what the profile functions trim.
QStringView Trim(QStringView s)
{
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (!s.isEmpty() && blank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

// A value as the profile functions hand it out: cut at a NUL, trimmed, one
// pair of outer quotes removed.
QString WindowsValue(QStringView raw)
{
    const qsizetype nul = raw.indexOf(QChar(0));
    QStringView v = Trim(nul >= 0 ? raw.first(nul) : raw);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

// Control characters shown as escapes, for messages.
QString Escaped(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x20
            ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
            : QString(c);
    return out;
}

QString Shown(const Entry &e)
{
    return Escaped(QStringLiteral("[%1|%2|%3|%4|%5]")
                       .arg(e.key, e.title, e.comment)
                       .arg(e.position)
                       .arg(e.path));
}

template <typename Map> QString Shown(const Map &map)
{
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString value;
        if constexpr (std::is_same_v<typename Map::mapped_type, QString>)
            value = it.value();
        else
            value = it.value().value_or(u"<none>"_qs);
        out << Escaped(it.key() + u'=' + value);
    }
    return u'{' + out.join(u", "_qs) + u'}';
}

enum class Codec { Cp932, Utf8Marked, Utf16 };

struct Line {
    QString text; // what the line says
    bool utf8 = false; // an editor's UTF-8 line in a code page 932 file
    bool inWindowsDb = false; // within the first section Windows takes for [BitMapDB]
    bool inScan = false; // within what the list's scan reads
    bool header = false;
};

struct Sample {
    QString name;
    QByteArray bytes;
    QList<Line> lines;
    Codec codec = Codec::Cp932;
};

// Builds a file line by line and tags each line with where the Windows
// functions and the list's scan see it (headers as Windows documents them:
// the first non-blank "[", the name up to the last "]", trimmed).
class FileBuilder {
public:
    FileBuilder(QString name, Codec codec, QList<QByteArray> eols)
        : m_eols(std::move(eols))
    {
        m_sample.name = std::move(name);
        m_sample.codec = codec;
        if (codec == Codec::Utf8Marked)
            m_sample.bytes = "\xEF\xBB\xBF";
        if (codec == Codec::Utf16)
            m_sample.bytes = "\xFF\xFE";
    }

    FileBuilder &line(const QString &text, bool utf8 = false)
    {
        Line l;
        l.text = text;
        l.utf8 = utf8;
        const QStringView t = Trim(text);
        if (t.startsWith(u'[') && t.lastIndexOf(u']') > 0) {
            l.header = true;
            const QString name = Fold(Trim(t.sliced(1, t.lastIndexOf(u']') - 1)));
            m_inWindowsDb = name == u"bitmapdb" && !m_seenDb;
            if (name == u"bitmapdb") {
                m_seenDb = true;
                m_inScan = m_inScan || !m_scanEnded;
            }
            if (name == u"system" && m_inScan) {
                m_inScan = false;
                m_scanEnded = true;
            }
        } else {
            l.inWindowsDb = m_inWindowsDb;
            l.inScan = m_inScan;
        }
        m_sample.lines.append(l);
        QByteArray bytes;
        switch (m_sample.codec) {
        case Codec::Cp932:
            bytes = utf8 ? text.toUtf8() : Cp932(text);
            break;
        case Codec::Utf8Marked:
            bytes = text.toUtf8();
            break;
        case Codec::Utf16:
            bytes = Utf16(text);
            break;
        }
        m_sample.bytes += bytes;
        const QByteArray eol = m_eols.at(m_next++ % m_eols.size());
        m_sample.bytes += m_sample.codec == Codec::Utf16 ? Utf16(QString::fromLatin1(eol)) : eol;
        return *this;
    }
    Sample take() { return std::move(m_sample); }

private:
    static QByteArray Utf16(const QString &text)
    {
        QByteArray out;
        for (const QChar c : text) {
            out += char(c.unicode() & 0xFF);
            out += char(c.unicode() >> 8);
        }
        return out;
    }

    Sample m_sample;
    QList<QByteArray> m_eols;
    int m_next = 0;
    bool m_inWindowsDb = false;
    bool m_seenDb = false;
    bool m_inScan = false;
    bool m_scanEnded = false;
};

const QList<QByteArray> kCrLf{"\r\n"};

QList<Sample> HandPicked()
{
    QList<Sample> out;
    const auto add = [&](FileBuilder b) { out.append(b.take()); };
    add(std::move(FileBuilder(u"old program's own file"_qs, Codec::Cp932, kCrLf)
                      .line(u"[System]"_qs)
                      .line(u"Width=6000"_qs)
                      .line(u"FontName=ＭＳ Ｐゴシック"_qs)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"c:\\windows\\umi.bmp=海,夏の写真,2"_qs)
                      .line(u"c:\\ソフト\\表.bmp=ソ能十予,表示,1"_qs)));
    // Half-width katakana whose bytes are also UTF-8 (two of them one
    // Latin, Armenian, Greek or Cyrillic letter), the only non-ASCII text.
    add(std::move(FileBuilder(u"half-width katakana only"_qs, Codec::Cp932, kCrLf)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"c:\\a.bmp=ﾄｷ,ﾕｷ,1"_qs)
                      .line(u"c:\\b.bmp=ﾏｲ,ﾐｶ,2"_qs)
                      .line(u"c:\\c.bmp=ﾃｨ,,0"_qs)
                      .line(u"c:\\d.bmp=ﾃｽﾄ写真,ｺﾒﾝﾄ,1"_qs)));
    add(std::move(FileBuilder(u"editor's UTF-8 line"_qs, Codec::Cp932, kCrLf)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"c:\\a.bmp=海,夏,1"_qs)
                      .line(u"/p/cafe.bmp=Café,é,2"_qs, true)
                      .line(u"c:\\b.bmp=ﾃｩ,ﾃｽﾄ,1"_qs)));
    add(std::move(FileBuilder(u"ASCII only, CRLF"_qs, Codec::Cp932, kCrLf)
                      .line(u"[System]"_qs)
                      .line(u"Width=5000"_qs)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"c:\\a.bmp=A,b,1"_qs)));
    add(std::move(FileBuilder(u"inexact headers"_qs, Codec::Cp932, {"\n", "\r\n", "\r"})
                      .line(u" [ BitMapDB ] "_qs)
                      .line(u"  c:\\a.bmp  =  Sea , c , 2  "_qs)
                      .line(u"\tC:\\B.BMP\t=\"B,c,1\""_qs)
                      .line(u"[ System ]x"_qs)
                      .line(u"Width= 12a"_qs)
                      .line(u"[system]"_qs)
                      .line(u"Width=99"_qs)
                      .line(u"Height=-3"_qs)));
    add(std::move(FileBuilder(u"sections after the catalogue"_qs, Codec::Cp932, kCrLf)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"/p/a.bmp=A,,1"_qs)
                      .line(u";/p/c.bmp=C,,1"_qs)
                      .line(u"#/p/h.bmp=H,,2"_qs)
                      .line(u"/p/A.BMP=dup,,2"_qs)
                      .line(u"/p/n.bmp=no comma"_qs)
                      .line(u"no equals, here"_qs)
                      .line(u"[Other]"_qs)
                      .line(u"/p/o.bmp=O,,2"_qs)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"/p/b.bmp=B,,1"_qs)
                      .line(u"[System]"_qs)
                      .line(u"/p/s.bmp=S,,1"_qs)));
    add(std::move(FileBuilder(u"digits and long titles"_qs, Codec::Cp932, kCrLf)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"/p/a.bmp=A,1"_qs)
                      .line(u"/p/b.bmp=2"_qs)
                      .line(u"/p/c.bmp=T,c,12"_qs)
                      .line(u"/p/d.bmp=T,c, 2"_qs)
                      .line(u"/p/e.bmp="_qs + QString(260, u'x') + u",c,1"_qs)
                      .line(u"/p/f.bmp="_qs + QString(130, u'海') + u",c,1"_qs)
                      .line(u"/p/g.bmp=T,c\u00002,1"_qs)
                      .line(u"/p/h.bmp=T,c,2  "_qs)));
    add(std::move(FileBuilder(u"UTF-16 with its mark"_qs, Codec::Utf16, kCrLf)
                      .line(u"[System]"_qs)
                      .line(u"Width=1"_qs)
                      .line(u"[BitMapDB]"_qs)
                      .line(u"/p/sea.bmp=海,,2"_qs)));
    add(std::move(FileBuilder(u"UTF-8 with its mark"_qs, Codec::Utf8Marked, {"\n"})
                      .line(u"[BitMapDB]"_qs)
                      .line(u"/p/sea.bmp=海,é,2"_qs)));
    return out;
}

// The seeded generator: each file a few sections of lines drawn from the
// kinds that old and hand-edited files hold.
class Generator {
public:
    explicit Generator(quint32 seed)
        : m_rng(seed)
    {
    }

    Sample next(int n)
    {
        const int kind = int(m_rng.bounded(10));
        const Codec codec = kind == 0 ? Codec::Utf16 : kind == 1 ? Codec::Utf8Marked : Codec::Cp932;
        m_asciiOnly = codec == Codec::Cp932 && m_rng.bounded(4) == 0;
        static const QList<QList<QByteArray>> eols{
            {"\r\n"}, {"\r\n"}, {"\n"}, {"\r"}, {"\r\n", "\n", "\r", "\r\n"}};
        FileBuilder b(QStringLiteral("generated %1").arg(n), codec,
                      eols.at(int(m_rng.bounded(int(eols.size())))));
        const int sections = 1 + int(m_rng.bounded(4));
        for (int s = 0; s < sections; ++s) {
            b.line(header());
            const int lines = int(m_rng.bounded(8));
            for (int i = 0; i < lines; ++i)
                addLine(b, codec);
        }
        return b.take();
    }

private:
    QString pick(const QStringList &from) { return from.at(int(m_rng.bounded(int(from.size())))); }

    QString header()
    {
        static const QStringList names{u"BitMapDB"_qs, u"bitmapdb"_qs, u"BITMAPDB"_qs, u"System"_qs,
                                       u"system"_qs,   u"Other"_qs,    u"BitMapDB2"_qs};
        static const QStringList forms{u"[%1]"_qs,   u"[ %1 ]"_qs, u" [%1]"_qs, u"[%1] "_qs,
                                       u"\t[%1]"_qs, u"[%1] x"_qs, u"[%1"_qs,   u"[%1]]"_qs};
        const int f = int(m_rng.bounded(100));
        const QString form = f < 60 ? forms[0] : forms.at(1 + int(m_rng.bounded(7)));
        return form.arg(pick(names));
    }

    QString text()
    {
        static const QStringList ascii{u"Sea"_qs, u"a b"_qs, u"X"_qs, u"long\tone"_qs, u"\"q\""_qs};
        static const QStringList japanese{
            u"海"_qs, u"夏の写真"_qs, u"ﾃｽﾄ写真"_qs, u"ﾄｷ"_qs,   u"ﾕｷ"_qs, u"ﾏｲ"_qs,
            u"ﾐｶ"_qs, u"ﾃｨ"_qs,       u"ソ能表"_qs,  u"ｶﾀｶﾅ"_qs, u"ｱ"_qs,  u"　全角"_qs};
        return m_asciiOnly || m_rng.bounded(3) == 0 ? pick(ascii) : pick(japanese);
    }

    QString key()
    {
        static const QStringList keys{u"/p/a.bmp"_qs, u"/p/b.bmp"_qs, u"c:\\windows\\umi.bmp"_qs,
                                      u"/p/ソ.bmp"_qs, u"/p/ｱ.bmp"_qs};
        QString k = pick(keys);
        if (m_asciiOnly)
            k = u"/p/x%1.bmp"_qs.arg(m_rng.bounded(4));
        if (m_rng.bounded(5) == 0)
            k = k.toUpper();
        if (m_rng.bounded(5) == 0)
            k = u"  "_qs + k + u"\t"_qs;
        return k;
    }

    void addLine(FileBuilder &b, Codec codec)
    {
        const int kind = int(m_rng.bounded(100));
        if (kind < 55) {
            QString value = text() + u',' + text() + u',' + QString::number(m_rng.bounded(4));
            if (m_rng.bounded(6) == 0)
                value = u" "_qs + value + u"  "_qs;
            if (m_rng.bounded(8) == 0)
                value = u'"' + value + u'"';
            b.line(key() + u'=' + value);
        } else if (kind < 62) {
            b.line(QString());
        } else if (kind < 67) {
            b.line(u";"_qs + key() + u"=C,c,1"_qs);
        } else if (kind < 72) {
            b.line(u"Width="_qs + pick({u"12"_qs, u"12a"_qs, u" -3"_qs, u"+4"_qs, u"x"_qs}));
        } else if (kind < 76) {
            b.line(u"no equals"_qs);
        } else if (kind < 80) {
            b.line(key() + u"=only title"_qs);
        } else if (kind < 83 && codec == Codec::Cp932 && !m_asciiOnly) {
            b.line(u"/p/cafe.bmp=Café,é,1"_qs, true);
        } else if (kind < 86) {
            b.line(key() + u"="_qs + QString(200 + int(m_rng.bounded(200)), u'w') + u",c,2"_qs);
        } else if (kind < 88) {
            b.line(key() + u"=T"_qs + QChar(0) + u",c,1"_qs);
        } else if (kind < 91) {
            b.line(key() + u"=T,c,1,"_qs + key().trimmed().toUpper());
        } else {
            b.line(u"FontName="_qs + text());
        }
    }

    QRandomGenerator m_rng;
    bool m_asciiOnly = false;
};

} // namespace

class TestWindowsProfile final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsAsWindows_data();
    void readsAsWindows();
    void writesReadBackUnderWindows_data();
    void writesReadBackUnderWindows();
    void cleanupTestCase();

private:
    WineProfile m_wine;
    QList<Sample> m_samples;
    int m_counts[DeviationCount] = {};
};

void TestWindowsProfile::initTestCase()
{
    const QString error = m_wine.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qInfo("Wine's prefix made in %lld ms", m_wine.bootMilliseconds());
    m_samples = HandPicked();
    const quint32 seed = qEnvironmentVariableIsSet("ZENTORA_PROFILE_SEED")
        ? quint32(qEnvironmentVariableIntValue("ZENTORA_PROFILE_SEED"))
        : 20260101u;
    qInfo("generator seed %u (ZENTORA_PROFILE_SEED sets another)", seed);
    Generator generator(seed);
    for (int i = 0; i < 150; ++i)
        m_samples.append(generator.next(i));
}

void TestWindowsProfile::cleanupTestCase()
{
    for (int d = 0; d < DeviationCount; ++d)
        qInfo("kept, %d times: %s", m_counts[d], kDeviations[d]);
}

void TestWindowsProfile::readsAsWindows_data()
{
    QTest::addColumn<int>("unused");
    QTest::newRow("all samples in one start of Wine") << 0;
}

void TestWindowsProfile::readsAsWindows()
{
    struct Asked {
        int db, system;
        QList<std::pair<QString, int>> probes; // path, request
        QList<std::pair<QString, int>> integers; // [System] key, request
    };
    QList<Asked> asked;
    for (int i = 0; i < m_samples.size(); ++i) {
        const QString path = m_wine.folder() + QStringLiteral("/read%1.ini").arg(i);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_samples[i].bytes);
        f.close();
        Asked a{m_wine.keys(path, kDatabaseSection), m_wine.keys(path, kSystemSection), {}, {}};
        QSet<QString> probed;
        for (const Line &l : std::as_const(m_samples[i].lines)) {
            const qsizetype eq = l.text.indexOf(u'=');
            const QString name
                = Trim(QStringView(l.text).first(std::max<qsizetype>(eq, 0))).toString();
            if (eq <= 0 || name.isEmpty() || name.startsWith(u';'))
                continue;
            // The file as the user names it, and in the lower case the old
            // program made of it.
            for (const QString &probe : {name, name.toLower()}) {
                if (probed.contains(probe))
                    continue;
                probed.insert(probe);
                a.probes.append({probe, m_wine.text(path, kDatabaseSection, probe, 254)});
            }
        }
        a.probes.append(
            {u"/p/none.bmp"_qs, m_wine.text(path, kDatabaseSection, u"/p/none.bmp"_qs, 254)});
        for (const QString &key : {u"Width"_qs, u"Height"_qs, u"FontName"_qs})
            a.integers.append({key, m_wine.integer(path, kSystemSection, key, -7)});
        asked.append(a);
    }
    QString error;
    const QList<WineReply> replies = m_wine.run(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QStringList problems;
    for (int i = 0; i < m_samples.size(); ++i) {
        const Sample &s = m_samples[i];
        const QString path = m_wine.folder() + QStringLiteral("/read%1.ini").arg(i);
        const QByteArray name = s.name.toUtf8();
        const Catalogue::Opened opened = Catalogue::open(path);
        QVERIFY2(opened.error.isEmpty(), name.constData());
        const Catalogue &c = opened.catalogue;

        // The list: the entries of the scan's lines, each read as it was written.
        QList<Entry> expected;
        for (const Line &l : s.lines) {
            if (!l.inScan)
                continue;
            if (const std::optional<Entry> e = parseEntryLine(l.text))
                expected.append(*e);
        }
        QList<Entry> listed;
        for (int k = 0; k < c.size(); ++k)
            listed.append(c.entry(k));
        const auto byFields = [](const Entry &a, const Entry &b) {
            return std::tie(a.key, a.title, a.comment, a.position, a.path)
                < std::tie(b.key, b.title, b.comment, b.position, b.path);
        };
        std::sort(expected.begin(), expected.end(), byFields);
        std::sort(listed.begin(), listed.end(), byFields);
        if (listed != expected) {
            QStringList shown;
            for (const Entry &e : listed)
                if (!expected.contains(e))
                    shown << u"listed "_qs + Shown(e);
            for (const Entry &e : expected)
                if (!listed.contains(e))
                    shown << u"not listed "_qs + Shown(e);
            problems << s.name + u": the list: "_qs + shown.join(u"; "_qs);
        }

        // Where the list and Windows part, the difference is a kept one.
        QMap<QString, QString> windows; // folded name: value
        QMap<QString, QString> lines;
        for (const Line &l : s.lines) {
            const qsizetype eq = l.text.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = Trim(QStringView(l.text).first(eq)).toString();
            const bool comment = key.startsWith(u';');
            // Wine trims the blanks inside quotes too; Windows keeps them
            // (so does the program, for [System]).
            const QString value = Trim(WindowsValue(QStringView(l.text).sliced(eq + 1))).toString();
            if (l.inScan) {
                const bool entry = parseEntryLine(l.text).has_value();
                m_counts[ScanReadsOtherSections] += entry && !l.inWindowsDb;
                m_counts[ScanIgnoresSemicolon] += entry && comment;
                m_counts[ScanListsDuplicates] += entry && lines.contains(Fold(key));
                m_counts[ScanNeedsComma] += !entry && !comment && l.inWindowsDb;
                m_counts[ScanKeepsNul] += l.text.contains(QChar(0));
                m_counts[ScanKeepsBlanksAndQuotes] += entry
                    && (key != QStringView(l.text).first(eq) || value != l.text.sliced(eq + 1));
            }
            if (!l.inWindowsDb || comment || key.isEmpty() || lines.contains(Fold(key)))
                continue;
            // Windows reads an editor's UTF-8 line as code page 932.
            lines.insert(
                Fold(key),
                l.utf8 ? Trim(WindowsValue(FromCp932(l.text.sliced(eq + 1).toUtf8()))).toString()
                       : value);
        }
        for (const auto &[key, value] : replies[asked[i].db].keys)
            if (!windows.contains(Fold(key)))
                windows.insert(Fold(key), Trim(WindowsValue(value.value_or(QString()))).toString());
        if (windows != lines)
            problems << s.name + u": Windows sees "_qs + Shown(windows) + u", the lines say "_qs
                    + Shown(lines);

        // [System]: every key once, the first winning, in the first section.
        // Wine's list of names leaves out lines that start with ";", which
        // a lookup by name still finds: no key the program reads starts so.
        QMap<QString, QString> system;
        for (const auto &[key, value] : replies[asked[i].system].keys)
            if (!system.contains(Fold(key)))
                system.insert(Fold(key), value.value_or(QString()));
        QMap<QString, QString> ours;
        for (const ProfileValue &v : c.systemValues())
            if (!v.name.startsWith(u';'))
                ours.insert(Fold(v.name), v.value);
        // The integer rule, where 16-bit Windows and Win32 agree: Win32 gives
        // the default for an empty value and reads "0x" as hexadecimal.
        for (const auto &[key, request] : asked[i].integers) {
            const QString value = ours.value(Fold(key), u"<none>"_qs);
            if (value == u"<none>" || Trim(value).isEmpty()
                || Trim(value).startsWith(u"0x", Qt::CaseInsensitive))
                continue;
            if (parseProfileInt(value) != replies[request].number)
                problems << s.name + u": "_qs + key + u" reads as "_qs
                        + QString::number(parseProfileInt(value)) + u", Windows "_qs
                        + QString::number(replies[request].number);
        }
        if (ours != system)
            problems << s.name + u": [System] reads "_qs + Shown(ours) + u", Windows "_qs
                    + Shown(system);

        // The command line's position: the digit after the second ",", else
        // after the last, else the first character, of the value as the
        // profile read gives it with a buffer of 254.
        for (const auto &[probe, request] : asked[i].probes) {
            // A line Windows would take whose real path (its fourth field,
            // else its key) is not the file named is another file's entry.
            const bool realPath = std::any_of(s.lines.cbegin(), s.lines.cend(), [&](const Line &l) {
                const qsizetype eq = l.text.indexOf(u'=');
                if (!l.inWindowsDb || eq < 0)
                    return false;
                const QString key = Trim(QStringView(l.text).first(eq)).toString();
                if (Fold(key) != Fold(probe))
                    return false;
                const QStringList fields
                    = WindowsValue(QStringView(l.text).sliced(eq + 1)).split(u',');
                const QString real = fields.size() >= 4 && !fields.mid(3).join(u',').isEmpty()
                    ? fields.mid(3).join(u',')
                    : key;
                return real != probe;
            });
            if (realPath) {
                ++m_counts[RealPathDecides];
                continue;
            }
            QString value = FromCp932(replies[request].bytes);
            while (value.endsWith(u' '))
                value.chop(1);
            int digit = 0;
            if (!value.isEmpty()) {
                const qsizetype c1 = value.indexOf(u',');
                const qsizetype c2 = c1 < 0 ? -1 : value.indexOf(u',', c1 + 1);
                const qsizetype at = c2 >= 0 ? c2 + 1 : c1 >= 0 ? c1 + 1 : 0;
                if (at < value.size() && value[at].isDigit() && value[at].unicode() < 0x80)
                    digit = value[at].unicode() - u'0';
            }
            const int taken = readKeyedEntry(s.bytes, probe).position;
            // The command line's own read, split in parts whose bounds cut lines.
            const int split = readKeyedEntryFile(path, probe, {5, 7}).entry.position;
            if (split != digit)
                problems << QStringLiteral("%1: zentora's read in parts %2 takes %3, Windows %4")
                                .arg(s.name, probe)
                                .arg(split)
                                .arg(digit);
            if (taken != digit)
                problems << QStringLiteral("%1: zentora %2 takes %3, Windows %4 (value %5)")
                                .arg(s.name, probe)
                                .arg(taken)
                                .arg(digit)
                                .arg(value);
        }
    }
    for (const QString &p : std::as_const(problems))
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(u"%1 differences (above)"_qs.arg(problems.size())));
}

void TestWindowsProfile::writesReadBackUnderWindows_data()
{
    QTest::addColumn<int>("unused");
    QTest::newRow("all samples in two starts of Wine") << 0;
}

void TestWindowsProfile::writesReadBackUnderWindows()
{
    QRandomGenerator rng(7);
    static const QStringList titles{u"新規"_qs, u"ﾃｽﾄ写真"_qs, u"ﾄｷ"_qs,  u"海"_qs,
                                    u"表示"_qs, u"Sea"_qs,     u"ｶﾀｶﾅ"_qs};
    struct Done {
        QString ours, theirs, op;
        QString skip; // a key of Windows' reading left out of the comparison
        std::optional<Entry> written; // what must read back in our file
    };
    QList<Done> done;
    QStringList problems;
    for (int i = 0; i < m_samples.size(); ++i) {
        const Sample &s = m_samples[i];
        const QString ours = m_wine.folder() + QStringLiteral("/ours%1.ini").arg(i);
        const QString theirs = m_wine.folder() + QStringLiteral("/theirs%1.ini").arg(i);
        for (const QString &p : {ours, theirs}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(s.bytes);
        }
        Catalogue c = Catalogue::open(ours).catalogue;
        const QString title = titles.at(int(rng.bounded(int(titles.size()))));
        const EntryDraft draft{title, u"ｺﾒﾝﾄ"_qs, Placement::Tiled};
        // An entry Windows and the list both see as one line of its own.
        std::optional<int> target;
        for (const Line &l : s.lines) {
            const std::optional<Entry> e = parseEntryLine(l.text);
            if (!e || !l.inWindowsDb || !l.inScan || l.utf8 || l.text.contains(QChar(0))
                || e->key.trimmed().startsWith(u';'))
                continue;
            int found = -1, count = 0;
            for (int k = 0; k < c.size(); ++k)
                if (c.entry(k) == *e && ++count)
                    found = k;
            bool first = true;
            for (const Line &o : s.lines) {
                if (&o == &l)
                    break;
                const qsizetype eq = o.text.indexOf(u'=');
                if (o.inWindowsDb && eq >= 0
                    && Fold(Trim(QStringView(o.text).first(eq))) == Fold(Trim(e->key)))
                    first = false;
            }
            if (count == 1 && first) {
                target = found;
                break;
            }
        }
        Done d{ours, theirs, {}, {}, {}};
        // The program's own kind of file: UTF-8 for new text.
        const bool utf8File = TextFile(s.bytes).encoding() == FileEncoding::Utf8
            && !s.bytes.startsWith("\xEF\xBB\xBF") && !s.bytes.startsWith("\xFF\xFE");
        const bool nonAscii = std::any_of(title.cbegin(), title.cend(),
                                          [](QChar ch) { return ch.unicode() >= 0x80; });
        const int op = int(rng.bounded(4));
        ChangeResult r;
        if (op == 0 || !target) {
            const QString path
                = rng.bounded(2) ? u"/p/New%1.bmp"_qs.arg(i) : u"/p/new%1.bmp"_qs.arg(i);
            r = c.add(path, draft);
            d.op = u"adding "_qs + title;
            const QString key = makeEntryKey(path);
            m_wine.set(theirs, kDatabaseSection, key,
                       makeEntryValue(key, draft.title, draft.comment, 2, path));
            d.written = Entry{key, draft.title, draft.comment, 2, path};
            d.skip = key;
        } else if (op == 1) {
            const Entry old = c.entry(*target);
            r = c.replace(*target, draft);
            d.op = u"editing "_qs + old.key;
            m_wine.set(theirs, kDatabaseSection, Trim(old.key).toString(),
                       makeEntryValue(old.key, draft.title, draft.comment, 2, old.path));
            d.written = Entry{old.key, draft.title, draft.comment, 2, old.path};
            d.skip = Trim(old.key).toString();
        } else if (op == 2) {
            m_wine.set(theirs, kDatabaseSection, Trim(c.entry(*target).key).toString(),
                       std::nullopt);
            d.op = u"removing "_qs + c.entry(*target).key;
            r = c.remove(*target);
        } else {
            const QList<ProfileValue> values{{u"Width"_qs, u"7000"_qs}, {u"FontName"_qs, title}};
            r = c.writeSystem(values);
            d.op = u"setting FontName "_qs + title;
            d.skip = u"FontName"_qs;
            for (const ProfileValue &v : values)
                m_wine.set(theirs, kSystemSection, v.name, v.value);
        }
        if (!utf8File || !nonAscii)
            d.skip.clear();
        else if (!d.skip.isEmpty())
            ++m_counts[Utf8FileTakesUtf8];
        if (r.status != ChangeResult::Done) {
            problems << s.name + u": not written: "_qs + r.reason;
            d.written.reset();
        }
        done.append(d);
    }
    QString error;
    QVERIFY2(!m_wine.run(&error).isEmpty(), qPrintable(error));

    QList<std::array<int, 4>> asked;
    for (const Done &d : done)
        asked.append({m_wine.keys(d.ours, kDatabaseSection),
                      m_wine.keys(d.theirs, kDatabaseSection), m_wine.keys(d.ours, kSystemSection),
                      m_wine.keys(d.theirs, kSystemSection)});
    const QList<WineReply> replies = m_wine.run(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto firstOfEach = [](const WineReply &r, const QString &skip) {
        QMap<QString, std::optional<QString>> out;
        for (const auto &[key, value] : r.keys)
            if (!out.contains(Fold(key)) && Fold(key) != Fold(skip))
                out.insert(Fold(key), value);
        return out;
    };
    for (int i = 0; i < done.size(); ++i) {
        const QByteArray name = m_samples[i].name.toUtf8();
        const QString what = m_samples[i].name + u" after "_qs + done[i].op + u": "_qs;
        for (int section : {0, 2})
            if (firstOfEach(replies[asked[i][section]], done[i].skip)
                != firstOfEach(replies[asked[i][section + 1]], done[i].skip))
                problems << what + u"Windows reads ours as "_qs
                        + Shown(firstOfEach(replies[asked[i][section]], done[i].skip))
                        + u", its own as "_qs
                        + Shown(firstOfEach(replies[asked[i][section + 1]], done[i].skip));
        if (!done[i].written)
            continue;
        // A value written reads back as written, in the list too.
        const Catalogue again = Catalogue::open(done[i].ours).catalogue;
        bool found = false;
        for (int k = 0; k < again.size() && !found; ++k)
            found = again.entry(k) == *done[i].written;
        if (!found)
            problems << what + u"the written entry does not read back: "_qs
                    + Shown(*done[i].written);
    }
    for (const QString &p : std::as_const(problems))
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(u"%1 differences (above)"_qs.arg(problems.size())));
}

QTEST_GUILESS_MAIN(TestWindowsProfile)
#include "tst_windowsprofile.moc"
