/*
 * Makes the states of the catalogue and answers where titles and records stand in them. A state is
 * either built from bytes, by a scan followed by sorting the titles, or copied from an earlier one
 * over changed bytes, after which the plans adjust the copy with the helpers at the end. Rows are
 * record numbers in title order, while records stay sorted by their start in the file; the binary
 * searches here rely on both.
 */
#include "store/CatalogueIndex.h"

#include "store/CatalogueScan.h"
#include "store/Profile.h"
#include "store/Settings.h"
#include "store/TitleOrder.h"

#include <algorithm>
#include <cstring>

namespace zentora::store {

using Index = Catalogue::Index;

namespace {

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
    // The equal titles form one run, itself in ascending record number, so a second search by
    // number finds the place: with records 2, 5 and 9 in the run, record 7 goes before 9.
    const QString title = titleOf(records[r]);
    const auto first = order.cbegin() + lowerBound(title);
    const auto last = order.cbegin() + upperBound(title);
    return int(std::lower_bound(first, last, r) - order.cbegin());
}

int Index::positionOf(quint32 record) const
{
    // The order is by title, not by number, hence the linear search; a record not listed gives the
    // size of the order.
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
        // The count drops only on a matching line: for the third of identical lines `nth` starts
        // at 2, so two matches are passed over and the next is returned.
        if (QByteArrayView(file.bytes().constData() + o.start, o.size()) == bytes && nth-- == 0)
            return i;
    }
    return std::nullopt;
}

std::unique_ptr<Catalogue::Index> buildIndex(TextFile file, bool firstRowsFirst)
{
    auto index = std::make_unique<Catalogue::Index>();
    index->file = std::move(file);
    ScannedLines scanned = scanCatalogue(index->file);
    index->records = std::move(scanned.records);
    index->insertAt = scanned.insertAt;
    index->insertNeedsEol = scanned.insertNeedsEol;
    index->lastLineLacksEol = scanned.lastLineLacksEol;
    index->system = std::move(scanned.system);
    if (firstRowsFirst && index->records.size() >= kOrderInStepsFrom) {
        // Refers to the file and records inside the heap-allocated index, whose address stays the
        // same when the pointer is returned.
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
    // `inProgress` is not copied, so `base` needs its whole order by now: nothing would complete a
    // partial one.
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
    // With `from` 100 and `delta` -20, starts 40, 100 and 130 become 40, 80 and 110.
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
    // No record starts before `at`, so stepping back would leave the vector.
    if (it == records.begin())
        return;
    --it;
    if (it->eolSize() == 0 && it->end() == at)
        it->setEolSize(eolSize);
}

} // namespace zentora::store
