#include "store/CatalogueIndex.h"

#include "store/EntryScan.h"
#include "store/Profile.h"
#include "store/Settings.h"
#include "store/TitleOrder.h"

#include <algorithm>
#include <cstring>

namespace zentora::store {

using Index = Catalogue::Index;

namespace {

// memchr runs several times faster than QByteArray::count over a large file.
qsizetype countByte(const QByteArray &bytes, char c)
{
    qsizetype n = 0;
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    while (const void *hit = std::memchr(p, c, size_t(end - p))) {
        ++n;
        p = static_cast<const char *>(hit) + 1;
    }
    return n;
}

// More than a window shows at first, even maximised on a tall screen.
constexpr size_t kFirstRows = 1000;

} // namespace

int Index::lowerBound(const QString &title) const
{
    const auto it = std::lower_bound(
        order.cbegin(), order.cend(), title,
        [this](quint32 r, const QString &t) { return listLess(titleOf(records[r]), t); });
    return int(it - order.cbegin());
}

int Index::upperBound(const QString &title) const
{
    const auto it = std::upper_bound(
        order.cbegin(), order.cend(), title,
        [this](const QString &t, quint32 r) { return listLess(t, titleOf(records[r])); });
    return int(it - order.cbegin());
}

int Index::listPositionOf(quint32 r) const
{
    const QString title = titleOf(records[r]);
    const auto first = order.cbegin() + lowerBound(title);
    const auto last = order.cbegin() + upperBound(title);
    return int(std::lower_bound(first, last, r) - order.cbegin());
}

int Index::positionOf(quint32 record) const
{
    return int(std::find(order.cbegin(), order.cend(), record) - order.cbegin());
}

std::optional<quint32> Index::relocate(const Index &other, quint32 r) const
{
    const Record &was = other.records[r];
    const QByteArrayView bytes(other.file.bytes().constData() + was.start, was.size());
    int nth = 0;
    for (quint32 i = 0; i < r; ++i) {
        const Record &o = other.records[i];
        if (QByteArrayView(other.file.bytes().constData() + o.start, o.size()) == bytes)
            ++nth;
    }
    for (quint32 i = 0; i < records.size(); ++i) {
        const Record &o = records[i];
        if (QByteArrayView(file.bytes().constData() + o.start, o.size()) == bytes && nth-- == 0)
            return i;
    }
    return std::nullopt;
}

std::unique_ptr<Catalogue::Index> buildIndex(TextFile file, bool firstRowsFirst)
{
    auto index = std::make_unique<Catalogue::Index>();
    index->file = std::move(file);
    const TextFile &f = index->file;
    // As many records as lines at most: one allocation, and never two
    // copies of the records at the load's peak.
    const QByteArray &bytes = f.bytes();
    qsizetype lines = countByte(bytes, '\n');
    if (lines == 0)
        lines = countByte(bytes, '\r');
    index->records.reserve(size_t(lines + 1));

    ProfileSectionReader system(kSystemSection);
    enum { Before, InBlock, After } block = Before;
    scanLines(
        f,
        [&](const LineSpan &line, bool databaseHeader) {
            index->lastLineLacksEol = line.eolSize == 0;
            system.feed(f, line);
            // New entries go after the last filled line of the block that
            // the first header opens, before the next header of any kind:
            // where both the scan and the profile functions see them.
            if (block == Before) {
                if (databaseHeader) {
                    block = InBlock;
                    index->insertAt = line.end();
                    index->insertNeedsEol = line.eolSize == 0;
                }
            } else if (block == InBlock) {
                const qsizetype first = firstNonBlank(f, line);
                if (first == f.units(line))
                    return true;
                if (f.unit(line, first) == u'['
                    && parseProfileLine(f.text(line)).kind == ProfileLine::Header) {
                    block = After;
                    return true;
                }
                index->insertAt = line.end();
                index->insertNeedsEol = line.eolSize == 0;
            }
            return true;
        },
        [&](const LineSpan &, const Record &r) {
            index->records.push_back(r);
            return true;
        });
    index->system = system.values();
    if (firstRowsFirst && index->records.size() >= kOrderInStepsFrom) {
        index->inProgress
            = std::make_unique<OrderInProgress>(index->file, index->records, kFirstRows);
        index->order = index->inProgress->firstRows();
    } else {
        index->order = titleOrder(index->file, index->records);
    }
    return index;
}

std::unique_ptr<Catalogue::Index> buildIndex(QByteArray bytes, bool firstRowsFirst)
{
    return buildIndex(TextFile(std::move(bytes)), firstRowsFirst);
}

std::unique_ptr<Index> copyIndex(const Index &base, QByteArray bytes, bool keepEncoding)
{
    if (!keepEncoding && base.file.encoding() == FileEncoding::Legacy && isValidUtf8(bytes))
        return nullptr;
    auto index = std::make_unique<Index>();
    index->file = keepEncoding || base.file.encoding() != FileEncoding::Legacy
        ? TextFile(std::move(bytes), base.file.encoding(), base.file.bodyStart())
        : TextFile(std::move(bytes));
    index->records = base.records;
    index->order = base.order;
    index->insertAt = base.insertAt;
    index->insertNeedsEol = base.insertNeedsEol;
    index->lastLineLacksEol = base.lastLineLacksEol;
    index->system = base.system;
    // Records keep their numbers and paths until a plan says otherwise.
    index->paths = base.paths;
    return index;
}

void shiftRecords(std::vector<Record> &records, qsizetype from, qsizetype delta)
{
    auto it
        = std::lower_bound(records.begin(), records.end(), from,
                           [](const Record &r, qsizetype at) { return qsizetype(r.start) < at; });
    for (; it != records.end(); ++it)
        it->start = quint32(qsizetype(it->start) + delta);
}

void giveLineEnd(std::vector<Record> &records, qsizetype at, qsizetype eolSize)
{
    auto it = std::lower_bound(records.begin(), records.end(), at,
                               [](const Record &r, qsizetype a) { return qsizetype(r.start) < a; });
    if (it == records.begin())
        return;
    --it;
    if (it->eolSize() == 0 && it->end() == at)
        it->setEolSize(eolSize);
}

} // namespace zentora::store
