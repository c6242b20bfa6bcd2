// libFuzzer target for the catalogue's changes: arbitrary bytes as a settings
// file, then one registration, edit, deletion or relink that the input's last
// bytes choose. What must hold: a fresh scan of the new file sees exactly one
// entry added, removed or changed, and as asked; every byte outside that
// entry's line is as it was (a file converted to UTF-8 on the way must read
// as before, line by line); the catalogue lists what a fresh load of the new
// file lists; a change that is refused or needs UTF-8 writes nothing.
// Built and run by scripts/fuzz.sh; ZENTORA_FUZZ_TRACE=1 with an input shows
// the change and the file before and after it.
#include "store/Catalogue.h"
#include "store/EntryLine.h"
#include "store/LineEvidence.h"
#include "store/Profile.h"
#include "store/SafeFile.h"
#include "store/Settings.h"
#include "store/TextCodec.h"

#include "FileModel.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

using namespace zentora::store;
using namespace zentora;
using storetest::Form;
using storetest::Item;
using storetest::ModelFile;

namespace {

[[noreturn]] void Broken(const char *what, const QString &detail = QString())
{
    // Control characters, NUL among them, shown as escapes.
    QString shown;
    for (const QChar c : detail)
        shown += (c.unicode() < 0x20 && c != u'\n') || c == u'\x7f'
            ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
            : QString(c);
    std::fprintf(stderr, "property broken: %s\n%s\n", what, qPrintable(shown));
    std::abort();
}

void Require(bool ok, const char *what, const QString &detail = QString())
{
    if (!ok)
        Broken(what, detail);
}

// The disk, kept in memory: the catalogue reads and replaces its file here.
class MemoryFiles final : public FileAccess {
public:
    explicit MemoryFiles(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    const QByteArray &bytes() const { return m_bytes; }
    ReadResult read(const QString &) override
    {
        ReadResult r;
        r.exists = true;
        r.ok = true;
        r.data = m_bytes;
        return r;
    }
    WriteResult replace(const QString &, const QByteArray &data) override
    {
        m_bytes = data;
        return {};
    }

private:
    QByteArray m_bytes;
};

// Where the catalogue takes its lock; the file itself is never on disk.
const QString &FilePath()
{
    static const QString path = [] {
        QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/zentora-consistency-XXXXXX";
        return QString::fromLocal8Bit(mkdtemp(tmpl.data())) + QStringLiteral("/ZENTORA.INI");
    }();
    return path;
}

// The file as this target reads it, with the model of tests/support/store
// written apart from the store's own reader: its lines as bytes, where each
// starts, their text, and the entries the scan loads.
struct Reading : ModelFile, storetest::Reading {
    using storetest::Reading::form;
    QByteArray bytes;
    QList<qsizetype> starts; // each line's first byte

    explicit Reading(const QByteArray &file)
        : ModelFile(ModelFile::fromBytes(file))
        , storetest::Reading(static_cast<const ModelFile &>(*this))
        , bytes(file)
        , starts(lineStarts())
    {
    }
};

QStringList ListedKeys(const Catalogue &c)
{
    QStringList out;
    for (int i = 0; i < c.size(); ++i) {
        const Entry e = c.entry(i);
        out << c.title(i) + u'|' + storetest::show(e);
    }
    return out;
}

QStringList ListedKeys(const Reading &r)
{
    QStringList out;
    for (const Item &it : r.listed)
        out << it.entry.title + u'|' + storetest::show(it.entry);
    return out;
}

// The catalogue as loaded lists what the reference scan lists, in its order.
void RequireSameList(const Catalogue &c, const Reading &r, const char *what)
{
    const QStringList got = ListedKeys(c);
    const QStringList want = ListedKeys(r);
    Require(got == want, what,
            got.join(u"\n") + QStringLiteral("\n-- reference --\n") + want.join(u"\n"));
}

// The text pieces changes are made of: the titles the model-based test
// uses, ones the catalogue must refuse or keep apart, and ones cut from the
// input itself.
const QStringList kTexts = storetest::sampleTitles()
    + QStringList{QStringLiteral(" x "), QStringLiteral("[BitMapDB]"), QStringLiteral("a,b"),
                  QStringLiteral("two\nlines")};

// Which text a change uses: one of kTexts, or a piece of one of the file's
// own lines.
struct TextChoice {
    uint8_t which = 0;
    uint16_t line = 0;
    uint8_t from = 0;
    uint8_t length = 0;

    static TextChoice consume(FuzzedDataProvider &in)
    {
        TextChoice c;
        c.which = in.ConsumeIntegral<uint8_t>();
        c.line = in.ConsumeIntegral<uint16_t>();
        c.from = in.ConsumeIntegral<uint8_t>();
        c.length = in.ConsumeIntegral<uint8_t>();
        return c;
    }
    QString text(const Reading &r) const
    {
        if (which % 4 != 0 || r.texts.isEmpty())
            return kTexts[which % kTexts.size()];
        QString t = r.texts[line % r.texts.size()];
        t = t.mid(from % (t.size() + 1), length % 25);
        // A piece cut inside a surrogate pair is no text a user can type.
        t.removeIf([](QChar ch) { return ch.isSurrogate(); });
        return t;
    }
};

bool DraftStorable(const EntryDraft &d)
{
    for (const QString *t : {&d.title, &d.comment})
        if (t->contains(u',') || t->contains(u'\n') || t->contains(u'\r'))
            return false;
    return true;
}

// An entry read from `body` as it reads in a file of code page 932 lines.
std::optional<Entry> LegacyEntry(const QByteArray &body)
{
    return parseEntryLine(storetest::decodeBytes(body, storetest::readCodec(Form::Legacy, body)));
}

// `body` as an entry line of the file `r` reads it.
std::optional<Entry> EntryOf(const Reading &r, const QByteArray &body)
{
    return parseEntryLine(r.decode(body));
}

// The written line `body` reads as `asked` in the new file. When the change
// took the last line that was not UTF-8 away, the file reads as UTF-8 from
// then on: the line must then be right as it reads in a code page 932 file.
void RequireAsAsked(const Reading &base, const Reading &after, const QByteArray &body,
                    const Entry &asked)
{
    const std::optional<Entry> got = EntryOf(after, body);
    Require(got.has_value(), "the written line is an entry", after.decode(body));
    if (*got == asked)
        return;
    const bool flipped = base.form == Form::Legacy && after.form == Form::Utf8;
    const std::optional<Entry> legacy = LegacyEntry(body);
    Require(flipped && legacy && *legacy == asked, "the entry reads as asked",
            storetest::show(*got) + QStringLiteral(" asked ") + storetest::show(asked));
}

// The entries a fresh scan of the new file loads are those of the old file,
// in file order, with `removed` (an index into base.items) taken out and the
// entry whose line starts at byte `added` (-1: none) put in. Another entry
// may read differently only when the file became UTF-8 throughout: then it
// reads as before in a code page 932 file.
void RequireOneEntryChanged(const Reading &base, const Reading &after, qsizetype removed,
                            qsizetype added)
{
    QList<Entry> want;
    for (qsizetype k = 0; k < base.items.size(); ++k)
        if (k != removed)
            want.append(base.items[k].entry);
    QList<Item> got = after.items;
    if (added >= 0) {
        const qsizetype line = after.starts.indexOf(added);
        const auto it
            = std::find_if(got.begin(), got.end(), [&](const Item &i) { return i.line == line; });
        Require(it != got.end(), "the new entry is loaded", after.texts.value(line));
        got.erase(it);
    }
    Require(got.size() == want.size(), "one entry changed, the others kept",
            QStringLiteral("%1 entries, %2 expected").arg(got.size()).arg(want.size()));
    const bool flipped = base.form == Form::Legacy && after.form == Form::Utf8;
    for (qsizetype k = 0; k < want.size(); ++k) {
        if (got[k].entry == want[k])
            continue;
        const std::optional<Entry> legacy = LegacyEntry(after.lines[got[k].line].body);
        Require(flipped && legacy && *legacy == want[k], "another entry reads as before",
                storetest::show(want[k]) + QStringLiteral(" now ") + storetest::show(got[k].entry));
    }
}

bool HasLineBreak(const Reading &r, const QByteArray &bytes)
{
    for (qsizetype i = 0; i + r.unitSize() <= bytes.size(); i += r.unitSize()) {
        const bool high = r.unitSize() == 2 && bytes[i + 1] != 0;
        if (!high && (bytes[i] == '\n' || bytes[i] == '\r'))
            return true;
    }
    return false;
}

// The file converted to UTF-8 loses nothing: the same lines with the same
// line ends, each reading as before, each either its old bytes or its text
// in UTF-8.
void RequireLosslessConversion(const Reading &before, const Reading &converted)
{
    Require(
        converted.lines.size() == before.lines.size(), "a conversion keeps the lines",
        QStringLiteral("%1 lines, then %2").arg(before.lines.size()).arg(converted.lines.size()));
    for (qsizetype k = 0; k < before.lines.size(); ++k) {
        const storetest::ModelLine &was = before.lines[k];
        const storetest::ModelLine &now = converted.lines[k];
        Require(was.eol == now.eol, "a conversion keeps the line ends");
        Require(before.texts[k] == converted.texts[k], "a converted line reads as before",
                before.texts[k] + QStringLiteral(" -> ") + converted.texts[k]);
        Require(now.body == was.body || now.body == before.texts[k].toUtf8(),
                "a line converts to its text in UTF-8");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every refused change is logged; here they are refused by the thousand.
    QLoggingCategory::setFilterRules(
        QStringLiteral("zentora.store.warning=false\nzentora.store.info=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The change is chosen by the end of the input; the rest is the file.
    const int kind = in.ConsumeIntegralInRange<int>(0, 3); // add, replace, remove, relink
    const auto pick = in.ConsumeIntegral<uint16_t>();
    const bool convert = in.ConsumeBool();
    const int placement = in.ConsumeIntegralInRange<int>(0, 2);
    const TextChoice titleChoice = TextChoice::consume(in);
    const TextChoice commentChoice = TextChoice::consume(in);
    const TextChoice pathChoice = TextChoice::consume(in);
    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    const QByteArray old(reinterpret_cast<const char *>(file.data()), qsizetype(file.size()));
    const Reading before(old);

    MemoryFiles files(old);
    Catalogue::Opened opened = Catalogue::open(FilePath(), files);
    // UTF-16 big-endian is refused with a reason, and nothing is changed.
    if (old.startsWith("\xFE\xFF")) {
        Require(!opened.error.isEmpty(), "big-endian UTF-16 is refused");
        return 0;
    }
    Require(opened.error.isEmpty(), "an in-memory file opens");
    Catalogue &c = opened.catalogue;
    RequireSameList(c, before, "the load lists what the scan reads");

    const int n = c.size();
    if (kind != 0 && n == 0)
        return 0;
    const int index = n == 0 ? 0 : pick % n;
    const EntryDraft draft{titleChoice.text(before), commentChoice.text(before),
                           Placement(placement)};
    QString path = pathChoice.text(before);
    if (!path.startsWith(u'/'))
        path.prepend(u"/f/");

    const auto run = [&](Conversion conversion) -> ChangeResult {
        switch (kind) {
        case 0:
            return c.add(path, draft, conversion);
        case 1:
            return c.replace(index, draft, conversion);
        case 2:
            return c.remove(index);
        default:
            return c.relink({{index, path}}, conversion);
        }
    };
    const QStringList listedBefore = ListedKeys(c);
    ChangeResult result = run(Conversion::Refuse);
    bool converted = false;
    if (result.status == ChangeResult::NeedsUtf8) {
        Require(before.form == Form::Legacy, "only a code page 932 file asks for UTF-8");
        Require(files.bytes() == old && ListedKeys(c) == listedBefore,
                "asking for UTF-8 changes nothing");
        if (!convert)
            return 0;
        result = run(Conversion::ToUtf8);
        converted = true;
    }
    if (qEnvironmentVariableIsSet("ZENTORA_FUZZ_TRACE")) {
        std::fprintf(
            stderr, "change %d at #%d: \"%s\", \"%s\", %d, %s: %d %s\nbefore: %s\nafter:  %s\n",
            kind, index, qPrintable(draft.title), qPrintable(draft.comment), placement,
            qPrintable(path), int(result.status), qPrintable(result.reason),
            old.toPercentEncoding().constData(), files.bytes().toPercentEncoding().constData());
    }
    bool storable = true; // the store must refuse anything else
    if (kind == 0 || kind == 1)
        storable = DraftStorable(draft);
    if (kind == 0 || kind == 3)
        storable = storable && isStorablePath(path);
    // Nothing is added after half a character at the end of a UTF-16 file.
    const bool mayEndInHalfAUnit
        = kind == 0 && before.form == Form::Utf16 && (old.size() - before.mark.size()) % 2 != 0;
    // The line the change writes: in an unmarked UTF-8 file it is refused
    // when it would read as code page 932 (and make the file read so).
    const auto newLine = [&]() -> QByteArray {
        const Entry old = kind == 0 ? Entry{} : before.listed[index].entry;
        const QString key = kind == 1 ? old.key : makeEntryKey(path);
        const QString value = kind == 3
            ? makeEntryValue(key, old.title, old.comment, old.position, path)
            : makeEntryValue(key, draft.title, draft.comment, placement,
                             kind == 1 ? old.path : path);
        return QString(key + u'=' + value).toUtf8();
    };
    const bool wouldReadAsCp932 = before.form == Form::Utf8 && before.mark.isEmpty() && kind != 2
        && looksLikeCodePage932(newLine().constData(), newLine().size());
    // Nor may an edit make its line a header (a key of "[" and a "]" after).
    const bool becomesHeader = kind == 1 && storetest::isHeaderText(QString::fromUtf8(newLine()));
    if (result.status != ChangeResult::Done) {
        Require(result.status == ChangeResult::Failed,
                "a change is done, refused, or asks for UTF-8 once");
        Require(files.bytes() == old && ListedKeys(c) == listedBefore,
                "a refused change changes nothing");
        Require(!storable || converted || mayEndInHalfAUnit || wouldReadAsCp932 || becomesHeader,
                "only what cannot be stored, or read back after converting, is refused",
                result.reason);
        return 0;
    }
    Require(storable, "what cannot be stored is refused");

    const Reading after(files.bytes());
    // A conversion to UTF-8 marks the file so, where it was unmarked.
    Require(after.mark == before.mark
                || (converted && before.mark.isEmpty()
                    && after.mark == QByteArrayView(kUtf8Mark, kUtf8MarkSize)),
            "the byte-order mark stays");

    // The catalogue lists what a fresh load lists, [System] included.
    MemoryFiles again(files.bytes());
    const Catalogue fresh = Catalogue::open(FilePath(), again).catalogue;
    RequireSameList(fresh, after, "the new file loads as the scan reads it");
    Require(ListedKeys(c) == ListedKeys(fresh), "the catalogue lists what a fresh load lists",
            ListedKeys(c).join(u"\n") + QStringLiteral("\n-- fresh --\n")
                + ListedKeys(fresh).join(u"\n"));
    const QList<ProfileValue> held = c.systemValues();
    const QList<ProfileValue> read = fresh.systemValues();
    Require(std::equal(held.cbegin(), held.cend(), read.cbegin(), read.cend(),
                       [](const ProfileValue &a, const ProfileValue &b) {
                           return a.name == b.name && a.value == b.value;
                       }),
            "the [System] values held are the file's");

    // The change is held against the old file, or against the old file as
    // converted to UTF-8 when it was, which must itself lose nothing.
    const Reading base(converted ? TextFile(old).convertedToUtf8() : old);
    if (converted)
        RequireLosslessConversion(before, base);
    const QByteArray &was = base.bytes;
    const QByteArray &now = after.bytes;
    const qsizetype targetLine = kind == 0 ? -1 : before.listed[index].line;
    const qsizetype targetItem = kind == 0
        ? -1
        : qsizetype(std::find_if(before.items.cbegin(), before.items.cend(),
                                 [&](const Item &i) { return i.line == targetLine; })
                    - before.items.cbegin());
    const Entry target = kind == 0 ? Entry{} : before.listed[index].entry;
    switch (kind) {
    case 0: {
        // One block inserted at the start of a line (or at the end): an
        // entry line, after a new header when there was none, after a line
        // end given to a last line that had none.
        const qsizetype grown = now.size() - was.size();
        Require(grown > 0, "an addition adds bytes");
        qsizetype prefix = 0;
        while (prefix < was.size() && was[prefix] == now[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < was.size() && was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix])
            ++suffix;
        Require(prefix + suffix >= was.size(), "an addition keeps every old byte, in order");
        // Where the block went in, and the new line in it: a place at the
        // start of a line (or at the end) where the block has that shape.
        // Equal bytes around it can leave more than one place to try.
        const QByteArray eol = base.lineEnd();
        const auto placedLine
            = [&](qsizetype at) -> std::optional<std::pair<qsizetype, QByteArray>> {
            if (at != was.size() && !base.starts.contains(at))
                return std::nullopt;
            QByteArray inserted = now.mid(at, grown);
            if (at == was.size() && !base.lines.isEmpty() && base.lines.back().eol.isEmpty()) {
                if (!inserted.startsWith(eol))
                    return std::nullopt;
                inserted = inserted.mid(eol.size());
            }
            if (!base.hasDatabaseHeader()) {
                const QByteArray header
                    = *encodeLine(u"[BitMapDB]",
                                  base.form == Form::Utf16 ? LineCodec::Utf16 : LineCodec::Utf8)
                    + eol;
                if (at != was.size() || !inserted.startsWith(header))
                    return std::nullopt;
                inserted = inserted.mid(header.size());
            }
            if (!inserted.endsWith(eol) || HasLineBreak(base, inserted.chopped(eol.size())))
                return std::nullopt;
            return std::make_pair(at + grown - inserted.size(), inserted.chopped(eol.size()));
        };
        std::optional<std::pair<qsizetype, QByteArray>> line;
        for (qsizetype at = std::min(prefix, was.size()); at >= was.size() - suffix && !line; --at)
            line = placedLine(at);
        Require(line.has_value(),
                "an addition inserts one entry line at the start of a line, after a new header "
                "only when there was none, after a line end given to a last line without one");
        const QByteArray &body = line->second;
        const Entry asked{makeEntryKey(path), draft.title, draft.comment, placement, path};
        RequireAsAsked(base, after, body, asked);
        RequireOneEntryChanged(base, after, -1, line->first);
        break;
    }
    case 2: {
        const qsizetype from = base.starts[targetLine];
        const qsizetype to
            = from + base.lines[targetLine].body.size() + base.lines[targetLine].eol.size();
        Require(now == was.left(from) + was.mid(to),
                "a deletion takes its line, line end included, and nothing else");
        RequireOneEntryChanged(base, after, targetItem, -1);
        break;
    }
    default: {
        // The line's text replaced, its line end and every other byte kept.
        const qsizetype from = base.starts[targetLine];
        const qsizetype rest = was.size() - (from + base.lines[targetLine].body.size());
        Require(now.size() >= from + rest && now.left(from) == was.left(from)
                    && now.right(rest) == was.right(rest),
                "an edit changes its line's text and nothing else");
        const QByteArray body = now.mid(from, now.size() - from - rest);
        Require(!HasLineBreak(base, body), "an edited entry is one line");
        const Entry asked = kind == 1
            ? Entry{target.key, draft.title, draft.comment, placement, target.path}
            : Entry{makeEntryKey(path), target.title, target.comment, target.position, path};
        RequireAsAsked(base, after, body, asked);
        RequireOneEntryChanged(base, after, targetItem, from);
        break;
    }
    }
    return 0;
}
