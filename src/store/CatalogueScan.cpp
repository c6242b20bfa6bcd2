#include "store/CatalogueScan.h"

#include "store/EntryScan.h"
#include "store/Parallel.h"
#include "store/Settings.h"

#include <algorithm>
#include <numeric>

namespace zentora::store {

namespace {

// Parts of at least this many bytes: below, threads cost more than they save.
constexpr size_t kLeastPartBytes = size_t(1) << 20;

// The end of the last line with more than blanks in it, header lines aside.
struct Filled {
    qsizetype end = -1;
    bool lacksEol = false;
};

// A header line met in a part, with what came before it in the part.
struct Header {
    LineSpan line;
    HeaderKind kind = HeaderKind::None;
    size_t recordsBefore = 0; // of the part's candidate records
    Filled filledBefore; // since the part's previous header or its start
};

// One part read with no idea of which section it lies in: every line that
// would be an entry inside [BitMapDB] is a candidate, the headers say later
// which candidates are.
struct Part {
    std::vector<Record> candidates;
    std::vector<Header> headers;
    Filled filledAfter; // after the part's last header
    bool hasLines = false;
    bool lastLacksEol = false;
};

size_t countLines(const char *from, const char *to, char eol)
{
    // A plain loop the compiler vectorises: a memchr a line costs more.
    size_t n = 0;
    for (const char *p = from; p < to; ++p)
        n += *p == eol;
    return n;
}

// `candidates` may come reserved: the first part's become the result.
Part scanPart(const TextFile &file, qsizetype from, qsizetype to, std::vector<Record> candidates)
{
    Part part;
    part.candidates = std::move(candidates);
    Filled filled;
    file.forEachLineIn(from, to, [&](const LineSpan &line) {
        part.hasLines = true;
        part.lastLacksEol = line.eolSize == 0;
        const qsizetype first = firstNonBlank(file, line);
        if (first == file.units(line))
            return true;
        if (file.unit(line, first) == u'[') {
            const HeaderKind kind = headerKind(file, line);
            if (kind != HeaderKind::None) {
                part.headers.push_back(Header{line, kind, part.candidates.size(), filled});
                filled = Filled{};
                return true;
            }
        }
        filled = Filled{line.end(), line.eolSize == 0};
        if (const std::optional<Record> r = entryRecord(file, line))
            part.candidates.push_back(*r);
        return true;
    });
    part.filledAfter = filled;
    return part;
}

// The parts put together in file order, as the scan of the whole file sees
// them: which section each stretch between headers lies in, and where the
// first [BitMapDB] block's last filled line is.
class Joiner final {
public:
    explicit Joiner(ScannedLines &out)
        : m_out(out)
    {
    }
    // The candidates [from, to) of a part, kept when they lie in the
    // section; those of the first part are `m_out.records` itself, moved
    // down in place.
    void stretch(const Part &part, size_t from, size_t to, const Filled &filled)
    {
        if (m_inDatabase && !m_ended) {
            std::vector<Record> &out = m_out.records;
            if (m_inPlace) {
                std::copy(out.cbegin() + qsizetype(from), out.cbegin() + qsizetype(to),
                          out.begin() + qsizetype(m_kept));
                m_kept += to - from;
            } else {
                out.insert(out.end(), part.candidates.cbegin() + qsizetype(from),
                           part.candidates.cbegin() + qsizetype(to));
            }
        }
        if (m_block == InBlock && filled.end >= 0) {
            m_out.insertAt = filled.end;
            m_out.insertNeedsEol = filled.lacksEol;
        }
    }
    // Past the first part: what it kept is all there is of it.
    void endInPlace()
    {
        if (m_inPlace)
            m_out.records.resize(m_kept);
        m_inPlace = false;
    }
    void header(const Header &h)
    {
        if (m_block == Before && h.kind == HeaderKind::Database) {
            m_block = InBlock;
            m_out.insertAt = h.line.end();
            m_out.insertNeedsEol = h.line.eolSize == 0;
        } else if (m_block == InBlock) {
            m_block = After;
        }
        if (!m_ended && h.kind == HeaderKind::System && m_inDatabase)
            m_ended = true;
        if (!m_ended && h.kind == HeaderKind::Database)
            m_inDatabase = true;
    }

private:
    ScannedLines &m_out;
    bool m_inPlace = true;
    size_t m_kept = 0;
    bool m_inDatabase = false;
    bool m_ended = false;
    enum { Before, InBlock, After } m_block = Before;
};

// The first [System] section's values, read from its own lines alone: the
// section reader of the whole file ignores every other line.
QList<ProfileValue> systemValues(const TextFile &file, const std::vector<Part> &parts)
{
    const Header *section = nullptr;
    qsizetype end = file.bytes().size();
    for (const Part &part : parts) {
        for (const Header &h : part.headers) {
            if (section) {
                end = h.line.start;
                break;
            }
            if (h.kind == HeaderKind::System)
                section = &h;
        }
        if (section && end < file.bytes().size())
            break;
    }
    if (!section)
        return {};
    ProfileSectionReader reader(kSystemSection);
    file.forEachLineIn(section->line.start, end, [&](const LineSpan &line) {
        reader.feed(file, line);
        return true;
    });
    return reader.values();
}

ScannedLines joinParts(const TextFile &file, std::vector<Part> &parts)
{
    ScannedLines out;
    out.system = systemValues(file, parts);
    // The first part's records, reserved for all, take the others': never
    // two copies of them all at once.
    out.records = std::move(parts.front().candidates);
    Joiner joiner(out);
    for (Part &part : parts) {
        const std::vector<Record> &candidates
            = &part == &parts.front() ? out.records : part.candidates;
        size_t from = 0;
        for (const Header &h : part.headers) {
            joiner.stretch(part, from, h.recordsBefore, h.filledBefore);
            joiner.header(h);
            from = h.recordsBefore;
        }
        joiner.stretch(part, from, candidates.size(), part.filledAfter);
        joiner.endInPlace();
        std::vector<Record>().swap(part.candidates);
        if (part.hasLines)
            out.lastLineLacksEol = part.lastLacksEol;
    }
    return out;
}

} // namespace

ScannedLines scanCatalogueOneThread(const TextFile &file)
{
    ScannedLines out;
    // As many records as lines at most: one allocation.
    const char *d = file.bytes().constData();
    size_t lines = countLines(d, d + file.bytes().size(), '\n');
    if (lines == 0)
        lines = countLines(d, d + file.bytes().size(), '\r');
    out.records.reserve(lines + 1);
    ProfileSectionReader system(kSystemSection);
    enum { Before, InBlock, After } block = Before;
    scanLines(
        file,
        [&](const LineSpan &line, bool databaseHeader) {
            out.lastLineLacksEol = line.eolSize == 0;
            system.feed(file, line);
            // New entries go after the last filled line of the block that
            // the first header opens, before the next header of any kind:
            // where both the scan and the profile functions see them.
            if (block == Before) {
                if (databaseHeader) {
                    block = InBlock;
                    out.insertAt = line.end();
                    out.insertNeedsEol = line.eolSize == 0;
                }
            } else if (block == InBlock) {
                const qsizetype first = firstNonBlank(file, line);
                if (first == file.units(line))
                    return true;
                if (file.unit(line, first) == u'['
                    && parseProfileLine(file.text(line)).kind == ProfileLine::Header) {
                    block = After;
                    return true;
                }
                out.insertAt = line.end();
                out.insertNeedsEol = line.eolSize == 0;
            }
            return true;
        },
        [&](const LineSpan &, const Record &r) {
            out.records.push_back(r);
            return true;
        });
    out.system = system.values();
    return out;
}

ScannedLines scanCatalogueInParts(const TextFile &file, const std::vector<qsizetype> &cuts)
{
    if (file.unitSize() != 1)
        return scanCatalogueOneThread(file);
    const qsizetype n = file.bytes().size();
    std::vector<qsizetype> bounds{file.bodyStart()};
    for (const qsizetype cut : cuts)
        bounds.push_back(std::max(bounds.back(), file.lineStartFrom(std::min(cut, n), n)));
    bounds.push_back(n);
    const char *d = file.bytes().constData();
    std::vector<size_t> lines(bounds.size() - 1);
    onThreads(lines.size(),
              [&](size_t p) { lines[p] = countLines(d + bounds[p], d + bounds[p + 1], '\n'); });
    // Reserved, not touched: the first part's thread faults its pages in.
    std::vector<Record> first;
    first.reserve(std::accumulate(lines.cbegin(), lines.cend(), size_t(1)));
    std::vector<Part> parts(lines.size());
    onThreads(parts.size(), [&](size_t p) {
        std::vector<Record> candidates;
        if (p == 0)
            candidates = std::move(first);
        else
            candidates.reserve(lines[p] + 1);
        parts[p] = scanPart(file, bounds[p], bounds[p + 1], std::move(candidates));
    });
    return joinParts(file, parts);
}

ScannedLines scanCatalogue(const TextFile &file)
{
    const size_t n = size_t(file.bytes().size());
    const size_t parts = file.unitSize() == 1 ? partsFor(n, kLeastPartBytes) : 1;
    if (parts == 1)
        return scanCatalogueOneThread(file);
    std::vector<qsizetype> cuts;
    for (size_t p = 1; p < parts; ++p)
        cuts.push_back(qsizetype(n * p / parts));
    return scanCatalogueInParts(file, cuts);
}

} // namespace zentora::store
