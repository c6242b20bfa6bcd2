#include "store/Database.h"

#include <thread>

#include "store/SafeFile.h"
#include "store/TextCodec.h"

#include <algorithm>

namespace zentora::store {

namespace {

bool AsciiEqualsNoCase(QStringView line, QLatin1StringView lowerWord)
{
    if (line.size() != lowerWord.size())
        return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char16_t c = line[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(uchar(lowerWord[i].toLatin1())))
            return false;
    }
    return true;
}

// The title field: between the first and the second comma, or everything
// after the first; empty (and `ok` false) when there is no comma.
QStringView TitleField(QStringView record, bool &ok)
{
    const qsizetype c1 = record.indexOf(u',');
    ok = c1 >= 0;
    if (!ok)
        return {};
    const qsizetype c2 = record.indexOf(u',', c1 + 1);
    return c2 < 0 ? record.sliced(c1 + 1) : record.sliced(c1 + 1, c2 - c1 - 1);
}

QStringView FileField(QStringView record)
{
    const qsizetype c1 = record.indexOf(u',');
    return c1 < 0 ? record : record.first(c1);
}

bool FileFieldIs(const QString &record, const QString &file)
{
    return record.size() > file.size() && record[file.size()] == u','
        && QStringView(record).first(file.size()) == file && !file.contains(u',');
}

} // namespace

bool ListLess(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

int SortedList::add(const QString &text)
{
    const auto pos = std::upper_bound(m_items.begin(), m_items.end(), text, ListLess);
    const int index = int(pos - m_items.begin());
    m_items.insert(index, text);
    return index;
}

namespace {

// The folded code unit at `i` (and how many units it spans): each character
// replaced by its simple case folding, the form in which
// QString::compare(..., Qt::CaseInsensitive) compares it.
inline int FoldedAt(QStringView t, qsizetype i, char16_t out[2])
{
    const char16_t c = t[i].unicode();
    if (c < 0x80) {
        out[0] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode())) {
        const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, t[i + 1].unicode()));
        out[0] = QChar::highSurrogate(f);
        out[1] = QChar::lowSurrogate(f);
        return 2;
    }
    const char32_t f = QChar::toCaseFolded(char32_t(c));
    out[0] = f <= 0xFFFF ? char16_t(f) : c;
    return 1;
}

// ListLess without its cost: folds as it goes, so sorting a large list needs
// no folded copy of every line (that copy once doubled the memory of a
// 100,000-entry catalogue's load).
bool FastListLess(const QString &a, const QString &b)
{
    // Folding keeps every character's length, so both sides advance together.
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    // Equal units fold equally: skip the common start (paths share long
    // ones) before folding, but never into the middle of a surrogate pair.
    qsizetype i = 0;
    while (i < n && pa[i] == pb[i])
        ++i;
    if (i > 0 && i < n && pa[i - 1].isHighSurrogate())
        --i;
    while (i < n) {
        const char16_t ca = pa[i].unicode();
        const char16_t cb = pb[i].unicode();
        if (ca < 0x80 && cb < 0x80) {
            const char16_t fa = (ca >= u'A' && ca <= u'Z') ? char16_t(ca + 32) : ca;
            const char16_t fb = (cb >= u'A' && cb <= u'Z') ? char16_t(cb + 32) : cb;
            if (fa != fb)
                return fa < fb;
            ++i;
            continue;
        }
        char16_t ua[2];
        char16_t ub[2];
        const int la = FoldedAt(a, i, ua);
        const int lb = FoldedAt(b, i, ub);
        // A surrogate pair against a single unit: rare enough for the exact,
        // slower comparison.
        if (la != lb)
            return ListLess(a, b);
        for (int k = 0; k < la; ++k)
            if (ua[k] != ub[k])
                return ua[k] < ub[k];
        i += la;
    }
    if (a.size() != b.size())
        return a.size() < b.size();   // one is a prefix of the other, once folded
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void SortByListOrder(QStringList &texts)
{
    std::sort(texts.begin(), texts.end(), FastListLess);
}

} // namespace

void SortedList::addMany(QStringList texts)
{
    SortByListOrder(texts);
    if (m_items.isEmpty()) {
        m_items = std::move(texts);
        return;
    }
    QStringList merged;
    merged.reserve(m_items.size() + texts.size());
    // Lines already in the list come before equal new ones, as with add().
    std::merge(m_items.cbegin(), m_items.cend(), texts.cbegin(), texts.cend(),
               std::back_inserter(merged), ListLess);
    m_items = std::move(merged);
}

int SortedList::indexOf(const QString &text) const
{
    // ListLess is a total order in which only identical texts are equivalent.
    const auto pos = std::lower_bound(m_items.cbegin(), m_items.cend(), text, ListLess);
    if (pos == m_items.cend() || *pos != text)
        return -1;
    return int(pos - m_items.cbegin());
}

QString MakeEntryKey(const QString &path)
{
    QString key;
    const QString lower = path.toLower();
    key.reserve(lower.size() + 8);
    for (const QChar c : lower) {
        if (c == u'%')
            key += QLatin1StringView("%25");
        else if (c == u',')
            key += QLatin1StringView("%2c");
        else if (c == u'=')
            key += QLatin1StringView("%3d");
        else
            key += c;
    }
    return key;
}

QString KeyToDisplayPath(const QString &key)
{
    if (!key.contains(u'%'))
        return key;
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key[i] == u'%' && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2).toLower();
            const QChar decoded = code == u"25" ? QChar(u'%')
                : code == u"2c"                 ? QChar(u',')
                : code == u"3d"                 ? QChar(u'=')
                                                : QChar();
            if (!decoded.isNull()) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

bool IsStorablePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
}

QString MakeEntryValue(const QString &key, const QString &title, const QString &comment,
                       int position, const QString &realPath)
{
    QString value = title + u',' + comment + u',' + QString::number(position);
    const QString keyPath = KeyToDisplayPath(key);
    // An escaped key opens nothing on the old platform, so the real name is
    // always written beside it.
    if (!realPath.isEmpty() && (realPath != keyPath || keyPath != key))
        value += u',' + realPath;
    return value;
}

QString MakeRecordText(const QString &key, const QString &title, const QString &comment,
                       int position, const QString &realPath)
{
    return key + u',' + MakeEntryValue(key, title, comment, position, realPath);
}

RecordFields ParseRecord(const QString &record)
{
    RecordFields f;
    const qsizetype c1 = record.indexOf(u',');
    if (c1 < 0) {
        f.file = record;
        f.realPath = KeyToDisplayPath(f.file);
        return f;
    }
    f.file = record.left(c1);
    const qsizetype c2 = record.indexOf(u',', c1 + 1);
    f.title = c2 < 0 ? record.mid(c1 + 1) : record.mid(c1 + 1, c2 - c1 - 1);
    if (c2 >= 0) {
        const qsizetype c3 = record.indexOf(u',', c2 + 1);
        f.comment = c3 < 0 ? record.mid(c2 + 1) : record.mid(c2 + 1, c3 - c2 - 1);
        if (c3 >= 0) {
            if (c3 + 1 < record.size()) {
                const char16_t d = record[c3 + 1].unicode();
                if (d >= u'0' && d <= u'9')
                    f.position = d - u'0';
            }
            const qsizetype c4 = record.indexOf(u',', c3 + 1);
            if (c4 >= 0 && c4 + 1 < record.size())
                f.realPath = record.mid(c4 + 1);
        }
    }
    if (f.realPath.isEmpty())
        f.realPath = KeyToDisplayPath(f.file);
    return f;
}

QString RealPathFromValue(const QString &key, const QString &value)
{
    return ParseRecord(key + u',' + value).realPath;
}

namespace {

constexpr qsizetype kParallelSortThreshold = 20000;

// The scan of [BitMapDB], fed one line at a time.
class DatabaseScan {
public:
    void reset()
    {
        m_titles = QStringList{kNoWallpaperTitle};
        m_records.clear();
        m_inDatabase = false;
    }

    // False once the section has ended.
    bool feed(QStringView line)
    {
        if (line.isEmpty())
            return true;
        if (AsciiEqualsNoCase(line, QLatin1StringView("[bitmapdb]"))) {
            m_inDatabase = true;
            return true;
        }
        if (AsciiEqualsNoCase(line, QLatin1StringView("[system]")))
            return !m_inDatabase;
        if (!m_inDatabase)
            return true;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return true;
        const qsizetype comma = line.indexOf(u',', eq + 1);
        if (comma < 0)
            return true;
        m_titles.append(line.sliced(eq + 1, comma - eq - 1).toString());
        QString record;
        record.reserve(line.size());
        record.append(line.first(eq));
        record.append(u',');
        record.append(line.sliced(eq + 1));
        m_records.append(std::move(record));
        return true;
    }

    Database finish()
    {
        Database db;
        // The two lists sort independently; a large catalogue loads in
        // about half the time with the titles sorted on a second thread.
        if (m_records.size() >= kParallelSortThreshold) {
            std::thread titleSorter([&] { db.titles.addMany(std::move(m_titles)); });
            db.records.addMany(std::move(m_records));
            titleSorter.join();
        } else {
            db.titles.addMany(std::move(m_titles));
            db.records.addMany(std::move(m_records));
        }
        return db;
    }

private:
    QStringList m_titles{kNoWallpaperTitle};
    QStringList m_records;
    bool m_inDatabase = false;
};

} // namespace

Database LoadDatabaseFromText(const QString &text)
{
    DatabaseScan scan;
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = all.sliced(start, end - start);
        // The line end is CR LF, LF or CR.
        start = end;
        if (end < n)
            start = (all[end] == u'\r' && end + 1 < n && all[end + 1] == u'\n') ? end + 2 : end + 1;
        if (!scan.feed(line))
            break;
    }
    return scan.finish();
}

Database LoadDatabase(const QString &settingsFile)
{
    // Read a chunk at a time: a large catalogue is never held whole, as bytes
    // or as text, next to the lists made from it.
    // A read error ends the scan and keeps what was read.
    DatabaseScan scan;
    ForEachSettingsLine(UpToNul(settingsFile), [&] { scan.reset(); },
                        [&](QStringView line) { return scan.feed(line); });
    return scan.finish();
}

QString GetTitleByFile(const SortedList &records, const QString &file)
{
    for (const QString &record : records.items()) {
        if (FileFieldIs(record, file)) {
            bool ok = false;
            return TitleField(record, ok).toString();
        }
    }
    return kNotRegistered;
}

QString GetFileByTitle(const SortedList &records, const QString &title)
{
    for (const QString &record : records.items()) {
        bool ok = false;
        if (TitleField(record, ok) == title && ok)
            return FileField(record).toString();
    }
    return QString();
}

void FindRecordByFile(const SortedList &records, const QString &file, QString &title,
                      QString &comment, int &position)
{
    for (const QString &record : records.items()) {
        if (FileFieldIs(record, file)) {
            const RecordFields f = ParseRecord(record);
            title = f.title;
            comment = f.comment;
            position = f.position;
            return;
        }
    }
    title = kNotRegistered;
}

void FindRecordByTitle(const SortedList &records, QString &file, const QString &title,
                       QString &comment, int &position, QString &realPath)
{
    for (const QString &record : records.items()) {
        bool ok = false;
        if (TitleField(record, ok) == title && ok) {
            const RecordFields f = ParseRecord(record);
            file = f.file;
            comment = f.comment;
            position = f.position;
            realPath = f.realPath;
            return;
        }
    }
    file = kNotRegistered;
}

void FindRecordByTitle(const SortedList &records, QString &file, const QString &title,
                       QString &comment, int &position)
{
    QString realPath;
    FindRecordByTitle(records, file, title, comment, position, realPath);
}

void RemoveRecordByTitle(SortedList &records, const QString &title)
{
    for (int i = 0; i < records.count(); ++i) {
        bool ok = false;
        if (TitleField(records.at(i), ok) == title && ok) {
            records.removeAt(i);
            return;
        }
    }
}

} // namespace zentora::store
