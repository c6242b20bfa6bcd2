#include "store/KeyedEntry.h"

#include "store/KeyLines.h"
#include "store/LinesInParts.h"

#include "store/EntryLine.h"
#include "store/TextCodec.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace zentora::store {

namespace {

using namespace keyscan;
using namespace keylines;

struct Found {
    enum Outcome { Here, SectionEnded, NotInBlock };
    Outcome outcome = NotInBlock;
    QByteArrayView value; // as the profile read gives it, uncut
};

// The first line of the section from `sectionStart` on whose key is the
// needle in one of its forms and whose real path, when it names one, is
// `path`; or whether the section ends in these bytes.
Found findKeyLine(const Scanner &scan, qsizetype sectionStart, qsizetype fileEnd,
                  const std::vector<Needle> &needles, const QString &path)
{
    struct Cursor {
        FoldedSearch search;
        const Needle *needle;
        std::optional<qsizetype> next;
    };
    std::vector<Cursor> cursors;
    for (const Needle &n : needles) {
        Cursor c{FoldedSearch(n.bytes), &n, std::nullopt};
        c.next = c.search.find(scan.data(), sectionStart, fileEnd);
        cursors.push_back(std::move(c));
    }
    // The section's end is looked for only as far as the hits go.
    qsizetype checkedTo = sectionStart;
    for (;;) {
        Cursor *first = nullptr;
        for (Cursor &c : cursors)
            if (c.next && (!first || *c.next < *first->next))
                first = &c;
        if (!first) {
            return scan.nextHeader(checkedTo, fileEnd) < fileEnd ? Found{Found::SectionEnded, {}}
                                                                 : Found{Found::NotInBlock, {}};
        }
        const qsizetype hit = *first->next;
        first->next = first->search.find(scan.data(), hit + 1, fileEnd);
        const qsizetype start = scan.lineStart(hit);
        if (start > checkedTo) {
            if (scan.nextHeader(checkedTo, start) < start)
                return Found{Found::SectionEnded, {}};
            checkedTo = start;
        }
        if (const std::optional<QByteArrayView> value
            = entryValueAt(scan, hit, *first->needle, path))
            return Found{Found::Here, *value};
    }
}

// UTF-16 (with either mark) as UTF-8, for the byte scan.
QByteArray fromUtf16(QByteArrayView file, bool bigEndian)
{
    QString text(file.size() / 2 - 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char *p = file.data() + 2 + 2 * i;
        text[i] = QChar(bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p));
    }
    return text.toUtf8();
}

// The first `limit` bytes of a value as the code page 932 functions hand
// them out, for a value read from a UTF-16 file.
QByteArray asCodePage932(QByteArrayView utf8)
{
    QByteArray out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        const std::optional<QByteArray> bytes = encodeCp932(QStringView(&c, 1));
        out += bytes ? *bytes : QByteArray("?");
        if (out.size() >= kValueBytes)
            break;
    }
    out.truncate(std::min(out.size(), kValueBytes));
    return out;
}

} // namespace

int positionOfValue(QByteArrayView value)
{
    if (value.isEmpty())
        return 0;
    const qsizetype c1 = value.indexOf(',');
    const qsizetype c2 = c1 < 0 ? -1 : value.indexOf(',', c1 + 1);
    const qsizetype at = c2 >= 0 ? c2 + 1 : c1 >= 0 ? c1 + 1 : 0;
    if (at >= value.size() || value[at] < '0' || value[at] > '9')
        return 0;
    return value[at] - '0';
}

KeyedEntryReader::KeyedEntryReader(const QString &path)
    : m_path(path)
{
}

KeyedEntryReader::~KeyedEntryReader() = default;

bool KeyedEntryReader::feed(QByteArrayView bytes)
{
    if (m_state == State::Done)
        return false;
    if (m_state == State::Start) {
        // The first bytes tell the encoding: a mark needs its bytes together.
        m_pending.append(bytes);
        if (m_pending.size() < kUtf8MarkSize && !bytes.isEmpty())
            return true;
        if (m_pending.startsWith(QByteArrayView(kUtf16Mark, kUtf16MarkSize))
            || m_pending.startsWith(QByteArrayView("\xFE\xFF", 2))) {
            m_state = State::Utf16; // rare: held whole, and read as UTF-8
            return true;
        }
        m_bodyStart
            = m_pending.startsWith(QByteArrayView(kUtf8Mark, kUtf8MarkSize)) ? kUtf8MarkSize : 0;
        m_needles = needlesFor(m_path, m_bodyStart == 0);
        m_state = State::Before;
        const QByteArray first = std::exchange(m_pending, {});
        return feedLines(first);
    }
    if (m_state == State::Utf16) {
        m_pending.append(bytes);
        return true;
    }
    return feedLines(bytes);
}

bool KeyedEntryReader::feedLines(QByteArrayView bytes)
{
    // Whole lines only: the line cut at the end waits for its rest.
    if (!m_pending.isEmpty()) {
        const qsizetype eol = lineEndFrom(bytes, 0);
        if (eol < 0) {
            m_pending.append(bytes);
            return true;
        }
        m_pending.append(bytes.first(eol + 1));
        bytes = bytes.sliced(eol + 1);
        const QByteArray line = std::exchange(m_pending, {});
        if (!scanBlock(line))
            return false;
    }
    const qsizetype last = lastLineEnd(bytes);
    if (last < 0) {
        m_pending.append(bytes);
        return true;
    }
    m_pending.append(bytes.sliced(last + 1));
    return scanBlock(bytes.first(last + 1));
}

bool KeyedEntryReader::scanBlock(QByteArrayView block)
{
    const Scanner scan(block.data(), block.size(), m_bodyStart);
    qsizetype from = m_bodyStart;
    m_bodyStart = 0;
    if (m_state == State::Before) {
        const std::optional<qsizetype> start = scan.sectionStart(kDatabaseSection);
        if (!start)
            return true;
        from = *start;
        m_state = State::Inside;
    }
    const Found found = findKeyLine(scan, from, block.size(), m_needles, m_path);
    if (found.outcome == Found::NotInBlock)
        return true;
    m_state = State::Done;
    if (found.outcome == Found::Here)
        m_entry = entryOfValue(found.value.first(std::min(found.value.size(), kValueBytes)));
    return false;
}

KeyedEntry KeyedEntryReader::finish()
{
    if (m_state == State::Utf16) {
        const QByteArray utf8 = fromUtf16(m_pending, m_pending.startsWith("\xFE\xFF"));
        const Scanner scan(utf8.constData(), utf8.size(), 0);
        const std::optional<qsizetype> start = scan.sectionStart(kDatabaseSection);
        m_state = State::Done;
        m_needles = needlesFor(m_path, false);
        if (!start)
            return {};
        const Found found = findKeyLine(scan, *start, utf8.size(), m_needles, m_path);
        // The profile read hands out code page 932 bytes.
        if (found.outcome == Found::Here)
            m_entry = entryOfValue(asCodePage932(found.value));
        return m_entry;
    }
    if (m_state != State::Done) {
        const QByteArray rest = std::exchange(m_pending, {});
        if (m_state == State::Start) {
            m_state = State::Before;
            m_needles = needlesFor(m_path, true);
        }
        scanBlock(rest);
        m_state = State::Done;
    }
    return m_entry;
}

} // namespace zentora::store
