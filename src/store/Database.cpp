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

// The text with each character replaced by its simple case folding, the form
// in which QString::compare(..., Qt::CaseInsensitive) compares it; sorting by
// folded copies made once is much faster than folding at every comparison.
QString FoldedForOrder(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            d[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            d[i] = QChar::highSurrogate(f);
            d[i + 1] = QChar::lowSurrogate(f);
            ++i;
        } else {
            const char32_t f = QChar::toCaseFolded(char32_t(c));
            d[i] = f <= 0xFFFF ? char16_t(f) : c;
        }
    }
    return out;
}

void SortByListOrder(QStringList &texts)
{
    struct Keyed {
        QString folded;
        QString text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(texts.size());
    for (QString &t : texts) {
        QString folded = FoldedForOrder(t);
        keyed.push_back({std::move(folded), std::move(t)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int c = QString::compare(a.folded, b.folded, Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
        return QString::compare(a.text, b.text, Qt::CaseSensitive) < 0;
    });
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i] = std::move(keyed[size_t(i)].text);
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
} // namespace

Database LoadDatabaseFromText(const QString &text)
{
    QStringList titles{kNoWallpaperTitle};
    QStringList records;
    bool inDatabase = false;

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

        if (line.isEmpty())
            continue;
        if (AsciiEqualsNoCase(line, QLatin1StringView("[bitmapdb]"))) {
            inDatabase = true;
            continue;
        }
        if (AsciiEqualsNoCase(line, QLatin1StringView("[system]"))) {
            if (inDatabase)
                break;
            continue;
        }
        if (!inDatabase)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const qsizetype comma = line.indexOf(u',', eq + 1);
        if (comma < 0)
            continue;
        titles.append(line.sliced(eq + 1, comma - eq - 1).toString());
        QString record;
        record.reserve(line.size());
        record.append(line.first(eq));
        record.append(u',');
        record.append(line.sliced(eq + 1));
        records.append(std::move(record));
    }

    Database db;
    // The two lists sort independently; a large catalogue loads in about
    // half the time with the titles sorted on a second thread.
    if (records.size() >= kParallelSortThreshold) {
        std::thread titleSorter([&] { db.titles.addMany(std::move(titles)); });
        db.records.addMany(std::move(records));
        titleSorter.join();
    } else {
        db.titles.addMany(std::move(titles));
        db.records.addMany(std::move(records));
    }
    return db;
}

Database LoadDatabase(const QString &settingsFile)
{
    const ReadResult r = ReadWholeFile(settingsFile);
    if (!r.ok)
        return LoadDatabaseFromText(QString());
    return LoadDatabaseFromText(DecodeSettingsBytes(r.data));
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
