#include "store/KeyedEntryFile.h"

#include "store/EntryLine.h"
#include "store/FileSystem.h"
#include "store/KeyLines.h"
#include "store/LinesInParts.h"
#include "store/Parallel.h"
#include "store/Profile.h"
#include "store/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace zentora::store {

namespace {

using namespace keyscan;
using namespace keylines;

// A part's own size below which splitting costs more than it saves.
constexpr size_t kLeastPart = size_t(1) << 20;

// What one part found, in file order: whether each header line it holds
// names the database, and the first entry line between two of its headers
// (region i lies after its i-th header).
struct PartFinds {
    std::vector<bool> headers;
    struct Match {
        size_t region;
        QByteArray value; // cut as the profile read cuts it
    };
    std::vector<Match> matches;
};

// A header line from `from` on in whole lines; its name in `name`.
std::optional<Span> nextHeaderLine(const Scanner &scan, qsizetype from, qsizetype to, QString &name)
{
    while (std::optional<Span> line = scan.nextBracketLine(from, to)) {
        if (std::optional<QString> header = scan.headerName(*line)) {
            name = std::move(*header);
            return line;
        }
        from = line->end;
    }
    return std::nullopt;
}

void scanLines(PartFinds &finds, const EntryLineSearch &search, QByteArrayView lines)
{
    const Scanner scan(lines.data(), lines.size(), 0);
    qsizetype from = 0;
    for (;;) {
        QString name;
        const std::optional<Span> header = nextHeaderLine(scan, from, lines.size(), name);
        const qsizetype regionEnd = header ? header->start : lines.size();
        // Only the first entry line of a region can count.
        const size_t region = finds.headers.size();
        if (finds.matches.empty() || finds.matches.back().region != region) {
            if (const std::optional<EntryLineSearch::Hit> hit = search.first(scan, from, regionEnd))
                finds.matches.push_back(
                    {region,
                     hit->value.first(std::min(hit->value.size(), kValueBytes)).toByteArray()});
        }
        if (!header)
            return;
        finds.headers.push_back(profileNamesEqual(name, kDatabaseSection));
        from = header->end;
    }
}

// The parts' finds put together: the first entry line after the first
// database header, before the header after it.
KeyedEntry joined(const std::vector<PartFinds> &parts)
{
    std::optional<size_t> database; // the region after the first database header
    size_t before = 0; // headers in the parts before this one
    for (const PartFinds &part : parts) {
        for (size_t i = 0; i < part.headers.size() && !database; ++i)
            if (part.headers[i])
                database = before + i + 1;
        if (database) {
            for (const PartFinds::Match &m : part.matches)
                if (before + m.region == *database)
                    return entryOfValue(m.value);
            if (before + part.headers.size() > *database)
                return {}; // the section ended without the line
        }
        before += part.headers.size();
    }
    return {};
}

// The read of a file that is not split: UTF-16, read whole.
KeyedRead readWhole(const QString &settingsFile, const QString &path)
{
    KeyedEntryReader reader(path);
    KeyedRead out;
    out.file = readSettingsFileInPieces(settingsFile,
                                        [&](QByteArrayView piece) { return reader.feed(piece); });
    out.entry = reader.finish();
    return out;
}

} // namespace

KeyedRead readKeyedEntryFile(const QString &settingsFile, const QString &path,
                             const KeyedReadPlan &plan)
{
    KeyedRead out;
    qsizetype size = 0;
    const Descriptor fd(openSettingsFileForReading(settingsFile, out.file, size));
    if (fd.get() < 0)
        return out;
    char head[kUtf8MarkSize] = {};
    const ssize_t got = ::pread(fd.get(), head, sizeof head, 0);
    const QByteArrayView first(head, std::max<ssize_t>(got, 0));
    if (first.startsWith(QByteArrayView(kUtf16Mark, kUtf16MarkSize))
        || first.startsWith(QByteArrayView("\xFE\xFF", 2)))
        return readWhole(settingsFile, path);
    const qsizetype body
        = first.startsWith(QByteArrayView(kUtf8Mark, kUtf8MarkSize)) ? kUtf8MarkSize : 0;
    const EntryLineSearch search(path, needlesFor(path, body == 0));
    const size_t parts = plan.parts > 0 ? plan.parts : partsFor(size_t(size), kLeastPart);
    std::vector<PartFinds> finds(parts);
    out.file.error = readLinesInParts(fd.get(), body, parts, plan.chunk,
                                      [&](size_t part, qsizetype, QByteArrayView lines) {
                                          scanLines(finds[part], search, lines);
                                      });
    out.file.ok = out.file.error.isEmpty();
    if (out.file.ok)
        out.entry = joined(finds);
    return out;
}

} // namespace zentora::store
