// The catalogue against a plain model of its file: long random sequences of
// registrations, edits, deletions, relinks, [System] writes, reloads and
// edits by another program, with writes failing at random, starting from
// the kinds of file users really have. After every step the file on disk,
// the catalogue's list and an observer's copy of the list must all say what
// the model says; a step that fails must change nothing anywhere. After the
// sequences: single cases that they found, and the list's order held against
// its definition on a large catalogue.
//
// ZENTORA_MODEL_STEPS sets the length of each sequence (longer runs by hand),
// ZENTORA_MODEL_SEED the first seed; a failure prints the seed and the step.
#include "store/Catalogue.h"
#include "store/EntryLine.h"
#include "store/LineEvidence.h"
#include "store/Profile.h"
#include "store/SafeFile.h"
#include "store/Settings.h"
#include "store/TextCodec.h"

#include "FileModel.h"
#include "MixedTitles.h"
#include "WholeFileReads.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <optional>

using namespace zentora::store;
using namespace zentora::storetest;

namespace {

// ------------------------------------------------------------------ the model

// The file and what a reader makes of it: tests/support/store/FileModel.h.

// How a new or changed line is written: in the file's own encoding, or as
// UTF-8 in a file converted on the user's word. In a file of code page 932
// lines the line must read back as what was written.
struct Writer {
    Form form;
    bool forceUtf8;
    bool marked = false; // a UTF-8 file with its mark

    LineCodec codec() const
    {
        if (forceUtf8)
            return LineCodec::Utf8;
        return form == Form::Utf16 ? LineCodec::Utf16
            : form == Form::Utf8   ? LineCodec::Utf8
                                   : LineCodec::Cp932;
    }
    bool readsBack(const QByteArray &bytes, QStringView text) const
    {
        // Nor may a line make an unmarked UTF-8 file look like code page 932.
        if (form == Form::Utf8 && !forceUtf8)
            return marked || !looksLikeCodePage932(bytes.constData(), bytes.size());
        return form != Form::Legacy
            || decodeBytes(bytes, decideLegacyLine(bytes.constData(), bytes.size())) == text;
    }
    std::optional<QByteArray> newLine(QStringView text) const
    {
        std::optional<QByteArray> bytes = encodeLine(text, codec());
        if (bytes && !readsBack(*bytes, text))
            return std::nullopt;
        return bytes;
    }
    // Everything after the line's first "=" replaced by `value`: the key's
    // bytes stay when the line is in the writer's encoding already;
    // otherwise the whole line is written anew in it.
    std::optional<QByteArray> withValue(const ModelLine &line, int unitSize,
                                        QStringView value) const
    {
        const LineCodec current = readCodec(form, line.body);
        qsizetype eq = 0;
        while (!(line.body[eq] == '=' && (unitSize == 1 || line.body[eq + 1] == 0)))
            eq += unitSize;
        const QByteArray keyBytes = line.body.left(eq + unitSize);
        const QString keyText = decodeBytes(keyBytes, current);
        if (current == codec()) {
            const std::optional<QByteArray> v = encodeLine(value, codec());
            if (!v || !readsBack(keyBytes + *v, keyText + value.toString()))
                return std::nullopt;
            return keyBytes + *v;
        }
        return newLine(QString(keyText + value.toString()));
    }
};

// The whole file as UTF-8, losing nothing: every line that decodes becomes
// its text in UTF-8; a line that does not keeps its bytes, and the file then
// stays one read line by line, so a converted line that would read as
// something else there keeps its bytes too.
ModelFile ConvertedToUtf8(const ModelFile &f)
{
    const Reading r(f);
    const auto convert = [&](bool mustReadBack) {
        ModelFile out;
        out.exists = f.exists;
        if (f.mark == utf8MarkBytes())
            out.mark = f.mark;
        for (qsizetype i = 0; i < f.lines.size(); ++i) {
            const ModelLine &l = f.lines[i];
            const LineCodec codec = readCodec(r.form, l.body);
            const bool decodes = codec == LineCodec::Utf16
                || (codec == LineCodec::Utf8 ? isValidUtf8(l.body)
                                             : isValidCp932(l.body.constData(), l.body.size()));
            QByteArray body = l.body;
            if (decodes) {
                const QByteArray utf8 = r.texts[i].toUtf8();
                if (!mustReadBack
                    || decodeBytes(utf8, decideLegacyLine(utf8.constData(), utf8.size()))
                        == r.texts[i])
                    body = utf8;
            }
            const QByteArray eol
                = codec == LineCodec::Utf16 ? decodeBytes(l.eol, codec).toUtf8() : l.eol;
            out.lines.append({body, eol});
        }
        return out;
    };
    // Valid UTF-8 throughout gets the mark, which CR LF line ends would
    // otherwise contradict.
    ModelFile out = convert(false);
    if (isValidUtf8(out.bytes())) {
        out.mark = utf8MarkBytes();
        return out;
    }
    return convert(true);
}

// ------------------------------------------------------------- the steps

enum class Fault { None, NoSpace, ReadOnly, RenameRefused, ReadFails };

struct Step {
    enum Kind { Add, Replace, Remove, Relink, System, Reload, External } kind = Add;
    QString path; // Add
    EntryDraft draft; // Add, Replace
    int index = 0; // Replace, Remove
    QList<std::pair<int, QString>> relinks; // Relink
    QList<ProfileValue> values; // System
    Conversion conversion = Conversion::Refuse;
    Fault fault = Fault::None;
    // External: another program inserts `externalLine` before line
    // `externalAt`, or deletes that line when `externalLine` is empty.
    qsizetype externalAt = 0;
    QString externalLine;

    QString describe() const
    {
        static const char *const kFaults[]
            = {"", " [no space]", " [read-only]", " [rename refused]", " [read fails]"};
        const QString faultMark = QString::fromLatin1(kFaults[int(fault)]);
        const QString conv
            = conversion == Conversion::ToUtf8 ? QStringLiteral(" (to UTF-8)") : QString();
        const auto draftText = [&] {
            return QStringLiteral("\"%1\", \"%2\", %3")
                .arg(draft.title, draft.comment)
                .arg(digitOf(draft.placement));
        };
        switch (kind) {
        case Add:
            return QStringLiteral("add %1 %2").arg(path, draftText()) + conv + faultMark;
        case Replace:
            return QStringLiteral("replace #%1 by %2").arg(index).arg(draftText()) + conv
                + faultMark;
        case Remove:
            return QStringLiteral("remove #%1").arg(index) + faultMark;
        case Relink: {
            QStringList parts;
            for (const auto &[i, p] : relinks)
                parts << QStringLiteral("#%1 -> %2").arg(i).arg(p);
            return QStringLiteral("relink ") + parts.join(u", ") + conv + faultMark;
        }
        case System: {
            QStringList parts;
            for (const ProfileValue &v : values)
                parts << v.name + u'=' + v.value;
            return QStringLiteral("write [System] ") + parts.join(u", ") + conv + faultMark;
        }
        case Reload:
            return QStringLiteral("reload");
        case External:
            return externalLine.isEmpty()
                ? QStringLiteral("another program deletes line %1").arg(externalAt)
                : QStringLiteral("another program inserts \"%1\" at line %2")
                      .arg(externalLine)
                      .arg(externalAt);
        }
        return QString();
    }
};

// What the step should do: its result, the file afterwards, and whether
// the catalogue then shows the file as it is on disk.
struct Expected {
    ChangeResult::Status status = ChangeResult::Done;
    ModelFile disk;
    bool showsDisk = false;
    QString problem; // the model's own check of "as asked" failed
};

// Why the store must refuse a draft or a path: a line break tears the line,
// a "," in the title or the comment makes it read back as another entry.
bool Storable(const EntryDraft &d)
{
    const auto clean = [](const QString &s) {
        return !s.contains(u',') && !s.contains(u'\n') && !s.contains(u'\r');
    };
    return clean(d.title) && clean(d.comment);
}

// The entry listed at `index` in `shown`, found in `disk` the way the
// catalogue finds it after another program's change: the same line bytes,
// the same how-many-th of identical entry lines.
std::optional<qsizetype> Relocate(const ModelFile &shown, const Reading &shownReading,
                                  const ModelFile &disk, const Reading &diskReading, int index)
{
    const qsizetype line = shownReading.lineOfListed(index);
    const QByteArray &body = shown.lines[line].body;
    int nth = 0;
    for (const Item &it : shownReading.items) {
        if (it.line == line)
            break;
        if (shown.lines[it.line].body == body)
            ++nth;
    }
    for (const Item &it : diskReading.items)
        if (disk.lines[it.line].body == body && nth-- == 0)
            return it.line;
    return std::nullopt;
}

// The entry at `line` of `f` is what was asked for.
QString CheckAsAsked(const ModelFile &before, const ModelFile &f, qsizetype line,
                     const Entry &asked)
{
    const Reading r(f);
    const auto it = std::find_if(r.items.cbegin(), r.items.cend(),
                                 [&](const Item &i) { return i.line == line; });
    if (it == r.items.cend())
        return QStringLiteral("the written line is no entry: %1").arg(r.texts.value(line));
    if (it->entry == asked)
        return QString();
    // The one known exception: the last line that was not UTF-8 went, the
    // file is UTF-8 throughout now and its lines read as UTF-8.
    if (before.form() == Form::Legacy && r.form == Form::Utf8) {
        const QByteArray &body = f.lines[line].body;
        const std::optional<Entry> legacy
            = parseEntryLine(decodeBytes(body, decideLegacyLine(body.constData(), body.size())));
        if (legacy && *legacy == asked)
            return QString();
    }
    return QStringLiteral("the written entry reads %1, asked was %2")
        .arg(show(it->entry), show(asked));
}

// An entry change planned over `base` as the catalogue makes it: the file
// afterwards, or nullopt when the text needs UTF-8 (`needsUtf8`).
struct Planned {
    std::optional<ModelFile> after;
    QString problem;
};

Planned PlanEntryChange(const ModelFile &base, const Step &step, const QList<qsizetype> &lines,
                        bool forceUtf8)
{
    const Reading r(base);
    const Writer w{r.form, forceUtf8, base.mark == utf8MarkBytes()};
    ModelFile f = base;
    Planned p;
    switch (step.kind) {
    case Step::Add: {
        const QString key = makeEntryKey(step.path);
        const std::optional<QByteArray> line
            = w.newLine(key + u'='
                        + makeEntryValue(key, step.draft.title, step.draft.comment,
                                         digitOf(step.draft.placement), step.path));
        if (!line)
            return p;
        const QByteArray eol = base.lineEnd();
        qsizetype at;
        if (const std::optional<qsizetype> after = r.insertAfter()) {
            if (f.lines[*after].eol.isEmpty())
                f.lines[*after].eol = eol;
            at = *after + 1;
        } else {
            if (!f.lines.isEmpty() && f.lines.back().eol.isEmpty())
                f.lines.back().eol = eol;
            f.lines.append({*w.newLine(u"[BitMapDB]"), eol});
            at = f.lines.size();
        }
        f.lines.insert(at, {*line, eol});
        f.exists = true;
        Entry asked{key, step.draft.title, step.draft.comment, digitOf(step.draft.placement),
                    step.path};
        p.problem = CheckAsAsked(base, f, at, asked);
        break;
    }
    case Step::Replace: {
        const qsizetype l = lines.front();
        const Entry old = *parseEntryLine(r.texts[l]);
        const QString value = makeEntryValue(old.key, step.draft.title, step.draft.comment,
                                             digitOf(step.draft.placement), old.path);
        const std::optional<QByteArray> body = w.withValue(base.lines[l], base.unitSize(), value);
        if (!body)
            return p;
        f.lines[l].body = *body;
        Entry asked{old.key, step.draft.title, step.draft.comment, digitOf(step.draft.placement),
                    old.path};
        p.problem = CheckAsAsked(base, f, l, asked);
        break;
    }
    case Step::Remove:
        f.lines.removeAt(lines.front());
        break;
    case Step::Relink: {
        QList<std::pair<qsizetype, Entry>> asked;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const qsizetype l = lines[k];
            const QString &path = step.relinks[k].second;
            const Entry old = *parseEntryLine(r.texts[l]);
            const QString key = makeEntryKey(path);
            const std::optional<QByteArray> body = w.newLine(
                key + u'=' + makeEntryValue(key, old.title, old.comment, old.position, path));
            if (!body)
                return p;
            f.lines[l].body = *body;
            asked.append({l, Entry{key, old.title, old.comment, old.position, path}});
        }
        for (const auto &[l, e] : asked)
            if (p.problem.isEmpty())
                p.problem = CheckAsAsked(base, f, l, e);
        break;
    }
    default:
        break;
    }
    p.after = f;
    return p;
}

// [System] set as the profile functions set it: a key's value replaced in
// the first line that has it, a missing key added after the first [System]
// section's last filled line, a missing section added at the end.
std::optional<ModelFile> planSystem(const ModelFile &base, const QList<ProfileValue> &values,
                                    bool forceUtf8)
{
    const Reading r(base);
    const Writer w{r.form, forceUtf8, base.mark == utf8MarkBytes()};
    struct Key {
        qsizetype line;
        QString name;
    };
    QList<Key> keys;
    qsizetype insertAfter = -1;
    bool inSection = false;
    enum { Before, InFirst, After } first = Before;
    for (qsizetype i = 0; i < r.texts.size(); ++i) {
        const QString &t = r.texts[i];
        if (isHeaderText(t)) {
            inSection = profileNamesEqual(headerName(t), kSystemSection);
            if (first == InFirst)
                first = After;
            if (inSection && first == Before) {
                first = InFirst;
                insertAfter = i;
            }
            continue;
        }
        // Only the first section of the name is read, and so written.
        if (!inSection || first != InFirst || isBlankText(t))
            continue;
        insertAfter = i;
        const qsizetype eq = t.indexOf(u'=');
        if (eq >= 0)
            keys.append({i, trimProfileBlanks(QStringView(t).first(eq)).toString()});
    }
    ModelFile f = base;
    QList<ModelLine> added;
    const QByteArray eol = base.lineEnd();
    for (const ProfileValue &v : values) {
        const auto hit = std::find_if(keys.cbegin(), keys.cend(), [&](const Key &k) {
            return profileNamesEqual(k.name, trimProfileBlanks(v.name));
        });
        if (hit != keys.cend()) {
            const std::optional<QByteArray> body
                = w.withValue(base.lines[hit->line], base.unitSize(), v.value);
            if (!body)
                return std::nullopt;
            f.lines[hit->line].body = *body;
            continue;
        }
        const std::optional<QByteArray> line = w.newLine(QString(v.name + u'=' + v.value));
        if (!line)
            return std::nullopt;
        added.append({*line, eol});
    }
    if (added.isEmpty())
        return f;
    qsizetype at;
    if (insertAfter >= 0) {
        if (f.lines[insertAfter].eol.isEmpty())
            f.lines[insertAfter].eol = eol;
        at = insertAfter + 1;
    } else {
        const std::optional<QByteArray> header = w.newLine(QString(u'[' + kSystemSection + u']'));
        if (!header)
            return std::nullopt;
        if (!f.lines.isEmpty() && f.lines.back().eol.isEmpty())
            f.lines.back().eol = eol;
        f.lines.append({*header, eol});
        at = f.lines.size();
    }
    for (qsizetype k = 0; k < added.size(); ++k)
        f.lines.insert(at + k, added[k]);
    f.exists = true;
    return f;
}

// The model's answer to a change step, given what the catalogue shows and
// what is on disk.
Expected Expect(const ModelFile &shown, const ModelFile &disk, const Step &step)
{
    Expected e;
    e.disk = disk;
    const auto failed = [&](ChangeResult::Status status = ChangeResult::Failed) {
        e.status = status;
        return e;
    };
    // Settings are written only where they differ from the file as shown,
    // and not at all when none does.
    Step changed = step;
    if (step.kind == Step::System) {
        const QList<ProfileValue> held
            = profileSectionValues(TextFile(shown.bytes()), kSystemSection);
        changed.values.clear();
        for (const ProfileValue &v : step.values) {
            const auto it = std::find_if(held.cbegin(), held.cend(), [&](const ProfileValue &h) {
                return profileNamesEqual(h.name, trimProfileBlanks(v.name));
            });
            if (it == held.cend() || it->value != v.value)
                changed.values.append(v);
        }
        if (changed.values.isEmpty())
            return e;
    }
    if (step.kind == Step::Add && (!Storable(step.draft) || !isStorablePath(step.path)))
        return failed();
    if (step.kind == Step::Replace && !Storable(step.draft))
        return failed();
    if (step.kind == Step::Relink
        && std::any_of(step.relinks.cbegin(), step.relinks.cend(),
                       [](const auto &r) { return !isStorablePath(r.second); }))
        return failed();
    if (step.kind == Step::Relink && step.relinks.isEmpty())
        return e;
    if (step.fault == Fault::ReadFails)
        return failed();

    // The change is made over the file as it is on disk now.
    const Reading shownReading(shown);
    const Reading diskReading(disk);
    const bool external = shown.bytes() != disk.bytes();
    QList<int> targets;
    if (step.kind == Step::Replace || step.kind == Step::Remove)
        targets.append(step.index);
    for (const auto &[index, path] : step.relinks)
        targets.append(index);
    QList<qsizetype> lines;
    for (const int index : targets) {
        const std::optional<qsizetype> l = external
            ? Relocate(shown, shownReading, disk, diskReading, index)
            : std::optional<qsizetype>(shownReading.lineOfListed(index));
        if (!l) {
            // Gone or changed meanwhile: the list is read again; a deletion
            // of what is gone already is done.
            e.showsDisk = true;
            return failed(step.kind == Step::Remove ? ChangeResult::Done : ChangeResult::Failed);
        }
        lines.append(*l);
    }

    std::optional<ModelFile> after;
    QString problem;
    bool refused = false;
    const auto plan = [&](const ModelFile &base, bool force) {
        if (step.kind == Step::System) {
            refused = std::any_of(
                changed.values.cbegin(), changed.values.cend(), [](const ProfileValue &v) {
                    return !checkStorable(kSystemSection, v.name, v.value).isEmpty();
                });
            after = refused ? std::optional<ModelFile>(base)
                            : planSystem(base, changed.values, force);
            return;
        }
        const Planned p = PlanEntryChange(base, step, lines, force);
        after = p.after;
        problem = p.problem;
    };
    plan(disk, false);
    if (!after && Reading(disk).form == Form::Utf8)
        return failed(); // UTF-8 already: such text would read back otherwise
    if (!after) {
        if (step.conversion == Conversion::Refuse)
            return failed(ChangeResult::NeedsUtf8);
        plan(ConvertedToUtf8(disk), true);
        if (!after)
            return failed();
    }
    if (refused)
        return failed();
    if (step.fault != Fault::None)
        return failed();
    e.disk = *after;
    e.showsDisk = true;
    e.problem = problem;
    return e;
}

// ------------------------------------------------------ the catalogue's side

// Makes writes (or the read under the lock) fail when asked, the way the
// disk does: nothing is written.
class FlakyFiles final : public FileAccess {
public:
    void arm(Fault fault) { m_fault = fault; }
    ReadResult read(const QString &path) override
    {
        if (m_fault == Fault::ReadFails) {
            ReadResult r;
            r.exists = true;
            r.error = reasonText(EIO);
            return r;
        }
        return diskFiles().read(path);
    }
    WriteResult replace(const QString &path, const QByteArray &data) override
    {
        switch (m_fault) {
        case Fault::NoSpace:
            return writeFailure(reasonText(ENOSPC));
        case Fault::RenameRefused:
            return writeFailure(reasonText(EACCES));
        case Fault::ReadOnly: // the file's mode says so: the real writer must refuse
        case Fault::ReadFails:
        case Fault::None:
            break;
        }
        return diskFiles().replace(path, data);
    }

private:
    Fault m_fault = Fault::None;
};

// Keeps its own copy of the titles from the notifications alone, as an
// item model over the catalogue does, and notes every notification that
// does not fit the catalogue's state at that moment.
class RecordingObserver final : public CatalogueObserver {
public:
    void attach(Catalogue *catalogue)
    {
        m_catalogue = catalogue;
        titles = AllTitles(*catalogue);
        catalogue->setObserver(this);
    }
    static QStringList AllTitles(const Catalogue &c)
    {
        QStringList out;
        for (int i = 0; i < c.size(); ++i)
            out << c.title(i);
        return out;
    }

    QStringList titles;
    QStringList problems;
    int notifications = 0;

    void beginInsertEntry(int index, const QString &title) override
    {
        begin(Insert);
        expect(m_catalogue->size() == titles.size(), "insertion announced after the list grew");
        expect(index >= 0 && index <= titles.size(), "insertion outside the list");
        m_at = index;
        m_inserting = title;
    }
    void endInsertEntry() override
    {
        end(Insert);
        if (!expect(m_catalogue->size() == titles.size() + 1, "insertion did not add one entry"))
            return;
        expect(m_catalogue->title(m_at) == m_inserting, "insertion announced with another title");
        titles.insert(m_at, m_catalogue->title(m_at));
        matches("after an insertion");
    }
    void beginRemoveEntry(int index) override
    {
        begin(Remove);
        expect(m_catalogue->size() == titles.size(), "removal announced after the list shrank");
        if (expect(index >= 0 && index < titles.size(), "removal outside the list"))
            expect(m_catalogue->title(index) == titles[index],
                   "removal of another title than listed");
        m_at = index;
    }
    void endRemoveEntry() override
    {
        end(Remove);
        if (!expect(m_catalogue->size() == titles.size() - 1, "removal did not take one entry"))
            return;
        titles.removeAt(m_at);
        matches("after a removal");
    }
    void entryChanged(int index) override
    {
        ++notifications;
        expect(m_pending == None, "change inside another notification");
        if (!expect(index >= 0 && index < titles.size() && m_catalogue->size() == titles.size(),
                    "change outside the list"))
            return;
        titles[index] = m_catalogue->title(index);
        matches("after a change in place");
    }
    void beginResetEntries() override { begin(Reset); }
    void endResetEntries() override
    {
        end(Reset);
        titles = AllTitles(*m_catalogue);
    }

private:
    enum Pending { None, Insert, Remove, Reset };
    bool expect(bool ok, const char *what)
    {
        if (!ok)
            problems << QString::fromLatin1(what);
        return ok;
    }
    void begin(Pending p)
    {
        ++notifications;
        expect(m_pending == None, "notification begun inside another");
        m_pending = p;
    }
    void end(Pending p)
    {
        expect(m_pending == p, "notification ended that was not begun");
        m_pending = None;
    }
    void matches(const char *when) { expect(titles == AllTitles(*m_catalogue), when); }

    Catalogue *m_catalogue = nullptr;
    Pending m_pending = None;
    int m_at = 0;
    QString m_inserting;
};

QByteArray ReadDisk(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool WriteDisk(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Everything the catalogue, the observer and the disk show, against the
// model; empty when they agree.
QString Compare(const Catalogue &c, const RecordingObserver &observer, const ModelFile &shown,
                const ModelFile &disk, const QString &path)
{
    bool exists = false;
    const QByteArray onDisk = ReadDisk(path, &exists);
    if (exists != disk.exists)
        return exists ? QStringLiteral("the file exists") : QStringLiteral("the file is missing");
    if (onDisk != disk.bytes())
        return QStringLiteral("the file differs:\n  disk:  %1\n  model: %2")
            .arg(QString::fromLatin1(onDisk.toPercentEncoding(" =,[]/")),
                 QString::fromLatin1(disk.bytes().toPercentEncoding(" =,[]/")));

    const Reading r(shown);
    if (c.size() != r.listed.size())
        return QStringLiteral("the catalogue lists %1 entries, the model %2")
            .arg(c.size())
            .arg(r.listed.size());
    for (int i = 0; i < c.size(); ++i) {
        const Entry &want = r.listed[i].entry;
        if (c.title(i) != want.title)
            return QStringLiteral("title #%1 is \"%2\", the model's \"%3\"")
                .arg(i)
                .arg(c.title(i), want.title);
        if (c.entry(i) != want)
            return QStringLiteral("entry #%1 is %2, the model's %3")
                .arg(i)
                .arg(show(c.entry(i)), show(want));
    }
    // The lookups of the entry dialog and the command line.
    for (int i = 0; i < c.size(); ++i) {
        const Entry &want = r.listed[i].entry;
        const auto first = std::find_if(r.items.cbegin(), r.items.cend(),
                                        [&](const Item &it) { return it.entry.path == want.path; });
        const auto at = std::find_if(r.listed.cbegin(), r.listed.cend(),
                                     [&](const Item &it) { return it.line == first->line; });
        if (c.indexOfPath(want.path) != std::optional<int>(int(at - r.listed.cbegin())))
            return QStringLiteral("indexOfPath(%1) is not the first entry of that file")
                .arg(want.path);
        const auto titled = std::find_if(r.listed.cbegin(), r.listed.cend(), [&](const Item &it) {
            return it.entry.title == want.title;
        });
        if (c.indexOfTitle(want.title) != std::optional<int>(int(titled - r.listed.cbegin())))
            return QStringLiteral("indexOfTitle(%1) is not the first entry of that title")
                .arg(want.title);
        const QString other = r.listed[(i + 1) % c.size()].entry.title;
        const bool taken = other != want.title; // another entry has it, and it is not i's own
        if (c.titleTakenByOther(other, i) != taken)
            return QStringLiteral("titleTakenByOther(%1, #%2) is wrong").arg(other).arg(i);
        if (c.titleTakenByOther(want.title, i))
            return QStringLiteral("entry #%1 is in the way of its own title").arg(i);
    }
    if (c.indexOfPath(QStringLiteral("/nowhere/none.bmp")))
        return QStringLiteral("indexOfPath finds a file that is not there");

    const QList<ProfileValue> system
        = profileSectionValues(TextFile(shown.bytes()), kSystemSection);
    const QList<ProfileValue> held = c.systemValues();
    const bool sameSystem = std::equal(system.cbegin(), system.cend(), held.cbegin(), held.cend(),
                                       [](const ProfileValue &a, const ProfileValue &b) {
                                           return a.name == b.name && a.value == b.value;
                                       });
    if (!sameSystem)
        return QStringLiteral("the [System] values held differ from the file's");

    if (!observer.problems.isEmpty())
        return QStringLiteral("observer: ") + observer.problems.join(u"; ");
    if (observer.titles != RecordingObserver::AllTitles(c))
        return QStringLiteral("the observer's copy of the titles differs from the catalogue's");

    const QStringList left = QDir(QFileInfo(path).absolutePath())
                                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : left)
        if (name != QFileInfo(path).fileName() && !name.endsWith(u".lock"))
            return QStringLiteral("a file was left behind: ") + name;
    return QString();
}

// ------------------------------------------------------------ random steps

const QStringList &kTitles = sampleTitles();
const QStringList kComments = {
    QString(),
    QStringLiteral("夏の写真"),
    QStringLiteral("c"),
    QStringLiteral("naïve"),
    QStringLiteral("ﾒﾓ"),
    QStringLiteral("± 2°"),
    QStringLiteral("😀"),
};
const QStringList kPaths = {
    QStringLiteral("/p/a.bmp"),
    QStringLiteral("/p/A.bmp"),
    QStringLiteral("/p/sea.bmp"),
    QStringLiteral("/p/Sea.bmp"),
    QStringLiteral("/p/海.bmp"),
    QStringLiteral("/p/x,y.bmp"),
    QStringLiteral("/p/50%.bmp"),
    QStringLiteral("/p/a=b.bmp"),
    QStringLiteral("/home/u/ソフト/表.bmp"),
    QStringLiteral("/p/é.bmp"),
    QStringLiteral("/p/𝄞.bmp"),
    QStringLiteral("/p/ﾃｩ.bmp"),
};
// What the store must refuse, each for its own reason.
const QStringList kBadTexts = {
    QStringLiteral("two\nlines"),
    QStringLiteral("cr\rhere"),
    QStringLiteral("a,b"),
};
const QStringList kBadPaths = {
    QStringLiteral("/p/two\nlines.bmp"),
    QStringLiteral("/p/tab\t.bmp"),
    QString(),
};

class StepMaker {
public:
    explicit StepMaker(quint32 seed)
        : m_random(seed)
    {
    }

    Step next(const Catalogue &c, const ModelFile &disk)
    {
        Step s;
        const int size = c.size();
        int roll = bounded(100);
        if (size > 60)
            roll = roll < 50 ? 40 : roll; // keep the file small: more deletions
        if (size == 0 && roll >= 25 && roll < 58)
            roll = 0;
        if (roll < 25) {
            s.kind = Step::Add;
            s.path
                = bounded(3) == 0 ? QStringLiteral("/p/new%1.bmp").arg(m_serial++) : pick(kPaths);
            s.draft = draft();
            if (bounded(25) == 0)
                s.path = pick(kBadPaths);
        } else if (roll < 43) {
            s.kind = Step::Replace;
            s.index = bounded(size);
            s.draft = draft();
        } else if (roll < 58) {
            s.kind = Step::Remove;
            s.index = bounded(size);
        } else if (roll < 68) {
            s.kind = Step::Relink;
            const int n = size == 0 ? 0 : 1 + bounded(std::min(3, size));
            QList<int> used;
            while (used.size() < n) {
                const int i = bounded(size);
                if (!used.contains(i))
                    used.append(i);
            }
            for (const int i : used)
                s.relinks.append({i,
                                  bounded(25) == 0 ? pick(kBadPaths)
                                                   : QStringLiteral("/q/moved%1%2")
                                                         .arg(m_serial++)
                                                         .arg(pick(kPaths).mid(3))});
        } else if (roll < 78) {
            s.kind = Step::System;
            s.values = systemValues();
        } else if (roll < 86) {
            s.kind = Step::Reload;
        } else {
            s.kind = Step::External;
            if (!disk.exists || disk.lines.isEmpty() || bounded(2) == 0) {
                s.externalAt = disk.lines.isEmpty() ? 0 : bounded(int(disk.lines.size()) + 1);
                s.externalLine = QStringLiteral("/ext/%1.bmp=External %1,by hand,%2")
                                     .arg(m_serial++)
                                     .arg(bounded(3));
            } else {
                s.externalAt = bounded(int(disk.lines.size()));
            }
        }
        if (s.kind != Step::Reload && s.kind != Step::External) {
            // Seldom converted, so that code page 932 files stay such for long.
            s.conversion = bounded(50) == 0 ? Conversion::ToUtf8 : Conversion::Refuse;
            if (bounded(6) == 0)
                s.fault = Fault(1 + bounded(4));
        }
        return s;
    }

private:
    int bounded(int n) { return n <= 0 ? 0 : int(m_random.bounded(quint32(n))); }
    QString pick(const QStringList &from) { return from[bounded(int(from.size()))]; }
    EntryDraft draft()
    {
        EntryDraft d{pick(kTitles), pick(kComments), Placement(bounded(3))};
        if (bounded(30) == 0)
            (bounded(2) ? d.title : d.comment) = pick(kBadTexts);
        return d;
    }
    QList<ProfileValue> systemValues()
    {
        ListSettings list;
        list.widthTwips = 1000 + bounded(9000);
        list.fontName
            = bounded(2) ? QStringLiteral("ＭＳ ゴシック") : QStringLiteral("DejaVu Sans");
        list.fontSize = bounded(2) ? 9.75 : 12;
        QList<ProfileValue> values = settingsValues(list);
        if (bounded(3) == 0)
            values = {optionSaveValue(bool(bounded(2)))};
        if (bounded(4) == 0)
            values.append({QStringLiteral("Motto"), pick(kTitles) + u',' + pick(kComments)});
        if (bounded(20) == 0)
            values.append({QStringLiteral("Broken"), pick(kBadTexts).left(5)});
        return values;
    }

    QRandomGenerator m_random;
    int m_serial = 0;
};

// ------------------------------------------------------------- start files

QByteArray Lines(const QList<QByteArray> &lines, const QByteArray &eol, bool finalEol = true)
{
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (finalEol || i + 1 < lines.size())
            out += eol;
    }
    return out;
}

QByteArray Cp932(QStringView text)
{
    return *encodeCp932(text);
}

QByteArray Utf16(const QString &text)
{
    return utf16MarkBytes() + *encodeLine(text, LineCodec::Utf16);
}

struct StartFile {
    const char *name;
    QByteArray bytes;
    bool exists = true;
};

QList<StartFile> StartFiles()
{
    return {
        {"UTF-8 with LF, [System] first",
         "[System]\nWidth=6000\nHeight=3000\nFontName=IPAGothic\n\n[BitMapDB]\n"
         "/home/u/pictures/sea.bmp=海,夏の写真,2\n"
         "/home/u/pictures/sky.bmp=Sky,,1,/home/u/Pictures/Sky.bmp\n"
         "/home/u/pictures/x%2cy.bmp=Comma file,c,0,/home/u/pictures/x,y.bmp\n"
         "/p/noComma.bmp=skipped\n"},
        {"code page 932 with CRLF, [System] last",
         Lines({"[Memo]", Cp932(u"一行目=壁紙の一覧"), Cp932(u"二行目=ソフトの設定"), "[BitMapDB]",
                "c:\\windows\\umi.bmp=" + Cp932(u"海,夏の写真,2"),
                Cp932(u"c:\\ソフト\\表.bmp=表示,ソ,1"), "c:\\a.bmp=" + Cp932(u"ﾃｽﾄ,ﾊﾝｶｸ,0"),
                "c:\\b.bmp=" + Cp932(u"海,重複,1"), "", "[System]", "Width=6000",
                "FontName=" + Cp932(u"ＭＳ ゴシック")},
               "\r\n")},
        {"CR only",
         Lines({"[BitMapDB]", "/p/a.bmp=Alpha,c,1", "/p/b.bmp=Beta,,2", "[System]", "Width=1"},
               "\r")},
        {"no final line end",
         Lines({"[BitMapDB]", "/p/a.bmp=A,c,1", "/p/b.bmp=B,c,1"}, "\n", false)},
        {"header only, no final line end", QByteArray("[bitmapdb]")},
        {"[Other] after the catalogue",
         Lines({"[BitMapDB]", "/p/a.bmp=A,,1", "", "[Other]", "foo=bar", "/p/b.bmp=B,c,2",
                "[System]", "Width=1", "/p/c.bmp=C,not an entry,1"},
               "\n")},
        {"[System] before and after, duplicates",
         Lines({"[System]", "Width=1", "Width=2", "[BitMapDB]", "/p/a.bmp=Same,1,1",
                "/p/a.bmp=Same,2,2", "/p/b.bmp=Same,3,0", "/p/a.bmp=same,4,1,/p/A.bmp",
                "/p/a.bmp=Same,1,1", "[System]", "Height=5"},
               "\n")},
        {"UTF-8 mark",
         utf8MarkBytes()
             + Lines({"[BitMapDB]", "/p/é.bmp=Éclair,crème,1", "/p/e.bmp=eclair,,2"}, "\r\n")},
        {"UTF-16 with its mark",
         Utf16(QStringLiteral("[System]\r\nWidth=6000\r\n[BitMapDB]\r\n/p/sea.bmp=海,夏,2\r\n/p/"
                              "𝄞.bmp=音楽 𝄞,,1\r\n"))},
        {"code page 932 and UTF-8 lines mixed",
         Lines({"[Memo]", Cp932(u"説明=昔の設定"), "[BitMapDB]", "/p/umi.bmp=" + Cp932(u"海,,1"),
                "/p/cafe.bmp=Café,UTF-8 editor,2", "/p/pair.bmp=\xC3\xA9,looks like UTF-8,0",
                "/p/bad.bmp=\xFF\xFD,no code page,1", "/p/plus.bmp=A," + Cp932(u"±5°") + ",1"},
               "\r\n")},
        {"empty file", QByteArray()},
        {"no file", QByteArray(), false},
        {"header with a trailing blank",
         Lines({"[BitMapDB] ", "/p/lost.bmp=Lost,c,1", "[System]", "Width=1"}, "\n")},
        {"blank lines, odd headers",
         Lines({"; a comment", "", "[bitmapdb]", "", "/p/a.bmp=A,c,1", "   ", "  [BitMapDB]",
                "/p/b.bmp=B,after an indented header,1", "[ System ]", "FontName=Sans,Bold",
                "Width = 10"},
               "\n")},
    };
}

quint32 BaseSeed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("ZENTORA_MODEL_SEED").toUInt(&ok);
    return ok ? seed : 20240601u;
}

int StepsPerSequence()
{
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("ZENTORA_MODEL_STEPS", &ok);
    return ok && steps > 0 ? steps : 200;
}

} // namespace

class TestCatalogueModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomSequences_data();
    void randomSequences();
    void refusesWhatWouldNotReadBack_data();
    void refusesWhatWouldNotReadBack();
    void conversionReadsBackAsBefore_data();
    void conversionReadsBackAsBefore();
    void newEntriesGoWhereTheScanSeesThem_data();
    void newEntriesGoWhereTheScanSeesThem();
    void systemFollowsEntryLinesItHolds_data();
    void systemFollowsEntryLinesItHolds();
    void identicalTitlesStayInFileOrder_data();
    void identicalTitlesStayInFileOrder();
    void systemWritesTheScanReadsAsEntries_data();
    void systemWritesTheScanReadsAsEntries();
    void deletionTakesALineEndAddedLater_data();
    void deletionTakesALineEndAddedLater();
    void utf16FileEndingInHalfACharacter_data();
    void utf16FileEndingInHalfACharacter();
    void textBeginningWithAByteOrderMark();
    void listOrderOfALargeShuffledCatalogue_data();
    void listOrderOfALargeShuffledCatalogue();
};

void TestCatalogueModel::initTestCase()
{
    // Every failed write is logged; here they are failures on purpose.
    QLoggingCategory::setFilterRules(
        QStringLiteral("zentora.store.warning=false\nzentora.store.info=false"));
}

void TestCatalogueModel::randomSequences_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<quint32>("seed");
    const QList<StartFile> files = StartFiles();
    for (qsizetype i = 0; i < files.size(); ++i)
        QTest::newRow(files[i].name)
            << files[i].bytes << files[i].exists << quint32(BaseSeed() + i);
}

void TestCatalogueModel::randomSequences()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, exists);
    QFETCH(quint32, seed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ZENTORA.INI"));
    if (exists)
        QVERIFY(WriteDisk(path, start));

    FlakyFiles files;
    Catalogue::Opened opened = Catalogue::open(path, files);
    QVERIFY(opened.error.isEmpty());
    Catalogue catalogue = std::move(opened.catalogue);
    RecordingObserver observer;
    observer.attach(&catalogue);

    ModelFile disk = ModelFile::fromBytes(start, exists);
    QCOMPARE(disk.bytes(), start);
    ModelFile shown = disk;
    StepMaker maker(seed);
    QStringList history;
    const auto fail = [&](int step, const QString &what) {
        return QStringLiteral(
                   "seed %1 (again: ZENTORA_MODEL_SEED=%2), step %3: %4\nlast steps:\n  %5")
            .arg(seed)
            .arg(BaseSeed())
            .arg(step)
            .arg(what, history.mid(std::max<qsizetype>(0, history.size() - 8)).join(u"\n  "));
    };
    {
        const QString problem = Compare(catalogue, observer, shown, disk, path);
        QVERIFY2(problem.isEmpty(), qPrintable(fail(0, problem)));
    }

    const int steps = StepsPerSequence();
    for (int n = 1; n <= steps; ++n) {
        const Step step = maker.next(catalogue, disk);
        history << step.describe();
        observer.notifications = 0;

        if (step.kind == Step::Reload) {
            Catalogue::Opened again = Catalogue::open(path, files);
            QVERIFY2(again.error.isEmpty(), qPrintable(fail(n, again.error)));
            catalogue = std::move(again.catalogue);
            observer.attach(&catalogue);
            shown = disk;
        } else if (step.kind == Step::External) {
            if (step.externalLine.isEmpty()) {
                disk.lines.removeAt(step.externalAt);
            } else {
                const QByteArray eol = disk.lineEnd();
                const QByteArray body = *encodeLine(
                    step.externalLine, disk.utf16() ? LineCodec::Utf16 : LineCodec::Utf8);
                if (step.externalAt == disk.lines.size() && !disk.lines.isEmpty()
                    && disk.lines.back().eol.isEmpty())
                    disk.lines.back().eol = eol;
                disk.lines.insert(step.externalAt, {body, eol});
                disk.exists = true;
            }
            QVERIFY(WriteDisk(path, disk.bytes()));
        } else {
            const Expected want = Expect(shown, disk, step);
            QVERIFY2(want.problem.isEmpty(),
                     qPrintable(fail(n, QStringLiteral("the model: ") + want.problem)));
            const bool readOnly = step.fault == Fault::ReadOnly && QFile::exists(path);
            if (readOnly)
                QVERIFY(QFile::setPermissions(
                    path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            files.arm(readOnly || step.fault != Fault::ReadOnly ? step.fault : Fault::NoSpace);
            ChangeResult result;
            switch (step.kind) {
            case Step::Add:
                result = catalogue.add(step.path, step.draft, step.conversion);
                break;
            case Step::Replace:
                result = catalogue.replace(step.index, step.draft, step.conversion);
                break;
            case Step::Remove:
                result = catalogue.remove(step.index);
                break;
            case Step::Relink:
                result = catalogue.relink(step.relinks, step.conversion);
                break;
            case Step::System:
                result = catalogue.writeSystem(step.values, step.conversion);
                break;
            default:
                break;
            }
            files.arm(Fault::None);
            if (readOnly)
                QVERIFY(QFile::setPermissions(path,
                                              QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ReadGroup | QFile::ReadOther));

            if (result.status != want.status)
                QFAIL(qPrintable(fail(n,
                                      QStringLiteral("result %1 (%2), the model expects %3")
                                          .arg(int(result.status))
                                          .arg(result.reason)
                                          .arg(int(want.status)))));
            if (result.status == ChangeResult::Failed && result.reason.isEmpty())
                QFAIL(qPrintable(fail(n, QStringLiteral("a failure without a reason"))));
            if (!want.showsDisk && observer.notifications != 0)
                QFAIL(qPrintable(
                    fail(n, QStringLiteral("a step that changed nothing notified the observer"))));
            disk = want.disk;
            if (want.showsDisk)
                shown = disk;
        }
        const QString problem = Compare(catalogue, observer, shown, disk, path);
        QVERIFY2(problem.isEmpty(), qPrintable(fail(n, problem)));
    }
}

// A change is written only when its line reads back as what was asked.
void TestCatalogueModel::refusesWhatWouldNotReadBack_data()
{
    QTest::addColumn<int>("kind"); // 0 add, 1 replace, 2 relink
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("comment");

    QTest::newRow("add: line feed in the title") << 0 << "/p/n.bmp"
                                                 << "New\nLine"
                                                 << "c";
    QTest::newRow("add: carriage return in the comment") << 0 << "/p/n.bmp"
                                                         << "New"
                                                         << "c\rd";
    QTest::newRow("add: comma in the title") << 0 << "/p/n.bmp"
                                             << "A,B"
                                             << "c";
    QTest::newRow("add: comma in the comment") << 0 << "/p/n.bmp"
                                               << "New"
                                               << "x,2";
    QTest::newRow("add: line feed in the path") << 0 << "/p/n\n.bmp"
                                                << "New"
                                                << "c";
    QTest::newRow("add: empty path") << 0 << ""
                                     << "New"
                                     << "c";
    QTest::newRow("replace: line feed in the title") << 1 << ""
                                                     << "Old\n/p/x.bmp=X"
                                                     << "c";
    QTest::newRow("replace: comma in the comment") << 1 << ""
                                                   << "Old"
                                                   << "a,b";
    QTest::newRow("relink: line feed in the path") << 2 << "/p/new\n[System]"
                                                   << ""
                                                   << "";
}

void TestCatalogueModel::refusesWhatWouldNotReadBack()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, comment);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    const QByteArray before = "[BitMapDB]\n/p/old.bmp=Old,c,1\n";
    QVERIFY(WriteDisk(file, before));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    RecordingObserver observer;
    observer.attach(&c);

    const EntryDraft draft{title, comment, Placement::Centred};
    ChangeResult result;
    if (kind == 0)
        result = c.add(path, draft);
    else if (kind == 1)
        result = c.replace(0, draft);
    else
        result = c.relink({{0, path}});

    QCOMPARE(result.status, ChangeResult::Failed);
    QVERIFY(!result.reason.isEmpty());
    bool exists = false;
    QCOMPARE(ReadDisk(file, &exists), before);
    QCOMPARE(c.size(), 1);
    QCOMPARE(c.title(0), QStringLiteral("Old"));
    QCOMPARE(observer.notifications, 0);
}

// Converting a code page 932 file to UTF-8 loses nothing, even when a line
// that is neither keeps the file one that is read line by line.
void TestCatalogueModel::conversionReadsBackAsBefore_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("written");

    // "±5°" as UTF-8 is bytes that pass for half-width katakana there: that
    // line keeps its code page 932 bytes.
    QTest::newRow("a converted line that would read as katakana")
        << QStringLiteral("音楽 𝄞") << true;
    // "é" alone as UTF-8 would itself read as katakana in a file from
    // Windows: nothing is written. Inside a Latin word it reads as UTF-8.
    QTest::newRow("a new line that would read as katakana") << QStringLiteral("é") << false;
    QTest::newRow("an accented letter in a word") << QStringLiteral("Café") << true;
}

void TestCatalogueModel::conversionReadsBackAsBefore()
{
    QFETCH(QString, title);
    QFETCH(bool, written);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    const QByteArray before = "[BitMapDB]\r\n/p/umi.bmp=" + Cp932(u"海,夏,2") + "\r\n/p/plus.bmp=A,"
        + Cp932(u"±5°") + ",1\r\n/p/bad.bmp=\xFF\xFD,c,1\r\n";
    QVERIFY(WriteDisk(file, before));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    QCOMPARE(c.size(), 3);

    const EntryDraft draft{title, QStringLiteral("new"), Placement::Tiled};
    QCOMPARE(c.add(QStringLiteral("/p/new.bmp"), draft).status, ChangeResult::NeedsUtf8);
    const ChangeResult result = c.add(QStringLiteral("/p/new.bmp"), draft, Conversion::ToUtf8);
    bool exists = false;
    const QByteArray after = ReadDisk(file, &exists);
    if (!written) {
        QCOMPARE(result.status, ChangeResult::Failed);
        QCOMPARE(after, before);
        QCOMPARE(c.size(), 3);
        return;
    }
    QCOMPARE(result.status, ChangeResult::Done);
    QVERIFY(after.contains("/p/bad.bmp=\xFF\xFD,c,1\r\n")); // undecodable: kept as it was
    QVERIFY(after.contains("/p/umi.bmp=" + QStringLiteral("海,夏,2").toUtf8() + "\r\n"));
    const Catalogue reread = Catalogue::open(file).catalogue;
    QStringList seen;
    for (int i = 0; i < reread.size(); ++i)
        seen << reread.title(i) + u',' + reread.entry(i).comment;
    QVERIFY2(seen.contains(QStringLiteral("A,±5°")), qPrintable(seen.join(u" | ")));
    QVERIFY2(seen.contains(QStringLiteral("海,夏")), qPrintable(seen.join(u" | ")));
    QVERIFY2(seen.contains(title + QStringLiteral(",new")), qPrintable(seen.join(u" | ")));
    QCOMPARE(c.size(), reread.size());
    for (int i = 0; i < c.size(); ++i)
        QCOMPARE(c.title(i), reread.title(i));
}

// A new entry goes after the catalogue's last line, before the next section,
// whatever the changes before it did to the end of the file.
void TestCatalogueModel::newEntriesGoWhereTheScanSeesThem_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("writeSystemFirst");
    QTest::addColumn<QString>("removeFirst"); // a title; empty: nothing
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("[System] added after a last line without a line end")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1") << true << QString()
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n/p/n.bmp=N,c,1\n[System]\nWidth=1\n");
    QTest::newRow("[System] added after a lone header without a line end")
        << QByteArray("[bitmapdb]") << true << QString()
        << QByteArray("[bitmapdb]\n/p/n.bmp=N,c,1\n[System]\nWidth=1\n");
    QTest::newRow("[System] added after a last line with a line end")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,c,1\r\n") << true << QString()
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,c,1\r\n/p/n.bmp=N,c,1\r\n[System]\r\nWidth=1\r\n");
    QTest::newRow("last line without a line end deleted")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n/p/b.bmp=B,c,1") << false << QStringLiteral("B")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n/p/n.bmp=N,c,1\n");
    QTest::newRow("last line before [System] deleted")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n[System]\nWidth=1\n") << false
        << QStringLiteral("A") << QByteArray("[BitMapDB]\n/p/n.bmp=N,c,1\n[System]\nWidth=1\n");
    QTest::newRow("last line after a blank line deleted")
        << QByteArray("[bitmapdb]\n\n/p/a.bmp=A,c,1\n") << false << QStringLiteral("A")
        << QByteArray("[bitmapdb]\n/p/n.bmp=N,c,1\n\n");
    QTest::newRow("last line after blank lines deleted, CRLF")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,c,1\r\n\r\n  \r\n/p/b.bmp=B,c,1\r\n[System]\r\n")
        << false << QStringLiteral("B")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,c,1\r\n/p/n.bmp=N,c,1\r\n\r\n  \r\n[System]\r\n");
    const QByteArray utf16Mark(kUtf16Mark, kUtf16MarkSize);
    QTest::newRow("last line after a blank line deleted, UTF-16")
        << utf16Mark + *encodeLine(u"[BitMapDB]\r\n\r\n/p/a.bmp=A,c,1\r\n", LineCodec::Utf16)
        << false << QStringLiteral("A")
        << utf16Mark + *encodeLine(u"[BitMapDB]\r\n/p/n.bmp=N,c,1\r\n\r\n", LineCodec::Utf16);
}

void TestCatalogueModel::newEntriesGoWhereTheScanSeesThem()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, writeSystemFirst);
    QFETCH(QString, removeFirst);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QVERIFY(WriteDisk(file, start));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    if (writeSystemFirst)
        QVERIFY(c.writeSystem({{QStringLiteral("Width"), QStringLiteral("1")}}));
    if (!removeFirst.isEmpty())
        QVERIFY(c.remove(*c.indexOfTitle(removeFirst)));
    QVERIFY(c.add(QStringLiteral("/p/n.bmp"),
                  {QStringLiteral("N"), QStringLiteral("c"), Placement::Centred}));

    bool exists = false;
    QCOMPARE(ReadDisk(file, &exists), expected);
    const Catalogue reread = Catalogue::open(file).catalogue;
    QCOMPARE(RecordingObserver::AllTitles(reread), RecordingObserver::AllTitles(c));
}

// "[ System ]" does not end the scan, so its lines with a "," are entries
// too: changing one of them changes the [System] values held.
void TestCatalogueModel::systemFollowsEntryLinesItHolds_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("title"); // the entry changed
    QTest::addColumn<bool>("remove"); // else replaced

    // Headers as the profile functions take them end the catalogue: the
    // lines after them are settings, never entries, and stay so.
    const QByteArray blanks
        = "[BitMapDB]\n/p/a.bmp=A,,1\n[ System ]\nFontName=Sans,Bold\nWidth=1\n";
    QTest::newRow("the entry before [ System ] removed") << blanks << QStringLiteral("A") << true;
    QTest::newRow("the entry before [ System ] replaced") << blanks << QStringLiteral("A") << false;
    QTest::newRow("the entry before a header with text after it removed")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n[System]=odd,line,1\nWidth=1\n")
        << QStringLiteral("A") << true;
    QTest::newRow("an entry whose key starts with [ removed")
        << QByteArray("[BitMapDB]\n[x=odd,line,1\n[System]\nWidth=1\n") << QStringLiteral("odd")
        << true;
}

void TestCatalogueModel::systemFollowsEntryLinesItHolds()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, title);
    QFETCH(bool, remove);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QVERIFY(WriteDisk(file, start));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    const std::optional<int> at = c.indexOfTitle(title);
    QVERIFY(at);
    if (remove)
        QVERIFY(c.remove(*at));
    else
        QVERIFY(
            c.replace(*at, {QStringLiteral("Serif"), QStringLiteral("Light"), Placement::Tiled}));

    bool exists = false;
    const QList<ProfileValue> onDisk
        = profileSectionValues(TextFile(ReadDisk(file, &exists)), kSystemSection);
    const QList<ProfileValue> held = c.systemValues();
    QCOMPARE(held.size(), onDisk.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        QCOMPARE(held[i].name, onDisk[i].name);
        QCOMPARE(held[i].value, onDisk[i].value);
    }
}

// Identical titles are listed in file order, after a change as after a load,
// so that a restart shows the list as it was.
void TestCatalogueModel::identicalTitlesStayInFileOrder_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("edit"); // the title of the entry given "Same"; empty: add one

    QTest::newRow("an entry edited to a title a later line has")
        << QByteArray("[BitMapDB]\n/p/a.bmp=Same,1,1\n/p/b.bmp=Other,2,1\n/p/c.bmp=Same,3,1\n")
        << QStringLiteral("Other");
    QTest::newRow("an entry edited to a title an earlier line has")
        << QByteArray("[BitMapDB]\n/p/a.bmp=Other,1,1\n/p/b.bmp=Same,2,1\n")
        << QStringLiteral("Other");
    QTest::newRow("an entry added before an [Other] section's entry of that title")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,1,1\n[Other]\n/p/c.bmp=Same,3,1\n") << QString();
}

void TestCatalogueModel::identicalTitlesStayInFileOrder()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, edit);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QVERIFY(WriteDisk(file, start));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    RecordingObserver observer;
    observer.attach(&c);
    const EntryDraft same{QStringLiteral("Same"), QStringLiteral("x"), Placement::Tiled};
    if (edit.isEmpty())
        QVERIFY(c.add(QStringLiteral("/p/n.bmp"), same));
    else
        QVERIFY(c.replace(*c.indexOfTitle(edit), same));

    const Catalogue reread = Catalogue::open(file).catalogue;
    QCOMPARE(c.size(), reread.size());
    for (int i = 0; i < c.size(); ++i)
        QCOMPARE(c.entry(i).key, reread.entry(i).key);
    QCOMPARE(observer.titles, RecordingObserver::AllTitles(reread));
    QVERIFY2(observer.problems.isEmpty(), qPrintable(observer.problems.join(u"; ")));
}

// A [System] line with "=" and a later "," is an entry where the scan reads
// it, after "[ System ]" for one: writing it adds the entry to the list.
void TestCatalogueModel::systemWritesTheScanReadsAsEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("a key added") << QStringLiteral("FontName") << QStringLiteral("Sans,Bold");
    QTest::newRow("a key's value replaced") << QStringLiteral("Width") << QStringLiteral("1,2");
}

void TestCatalogueModel::systemWritesTheScanReadsAsEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, value);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    // Under [Other] the scan still reads entries; [System] ends it however
    // its header is written.
    QVERIFY(WriteDisk(file, "[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\nWidth=1\n[ System ]\nWidth=1\n"));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    RecordingObserver observer;
    observer.attach(&c);
    QVERIFY(c.writeSystem({{name, value}}));

    const Catalogue reread = Catalogue::open(file).catalogue;
    QCOMPARE(reread.size(), 1);
    QCOMPARE(RecordingObserver::AllTitles(c), RecordingObserver::AllTitles(reread));
    QCOMPARE(observer.titles, RecordingObserver::AllTitles(reread));
}

// Deleting an entry takes its whole line, line end included, also when the
// line end came later: given to a last line by what was added after it.
void TestCatalogueModel::deletionTakesALineEndAddedLater_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("addFirst"); // else [System] written first
    QTest::addColumn<QString>("title"); // of the entry then deleted
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("after [System] added behind it")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n/p/b.bmp=B,c,1") << false << QStringLiteral("B")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,c,1\n[System]\nWidth=1\n");
    QTest::newRow("after an entry added behind it")
        << QByteArray("[BitMapDB]\r\n/p/a.bmp=A,c,1") << true << QStringLiteral("A")
        << QByteArray("[BitMapDB]\r\n/p/n.bmp=N,c,1\r\n");
    QTest::newRow("after [System] added behind an entry under [Other]")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\n/p/s.bmp=Sans,Bold,1") << false
        << QStringLiteral("Sans")
        << QByteArray("[BitMapDB]\n/p/a.bmp=A,,1\n[Other]\n[System]\nWidth=1\n");
}

void TestCatalogueModel::deletionTakesALineEndAddedLater()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, addFirst);
    QFETCH(QString, title);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QVERIFY(WriteDisk(file, start));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    if (addFirst)
        QVERIFY(c.add(QStringLiteral("/p/n.bmp"),
                      {QStringLiteral("N"), QStringLiteral("c"), Placement::Centred}));
    else
        QVERIFY(c.writeSystem({{QStringLiteral("Width"), QStringLiteral("1")}}));
    QVERIFY(c.remove(*c.indexOfTitle(title)));

    bool exists = false;
    QCOMPARE(ReadDisk(file, &exists), expected);
}

// A UTF-16 file that ends in half a character takes no text at its end,
// where it would be read one byte off; changes inside it still work.
void TestCatalogueModel::utf16FileEndingInHalfACharacter_data()
{
    QTest::addColumn<int>("change"); // 0 add, 1 [System], 2 delete the last line, 3 edit it
    QTest::addColumn<bool>("done");

    QTest::newRow("an entry added at its end") << 0 << false;
    QTest::newRow("[System] added at its end") << 1 << false;
    QTest::newRow("its last line deleted") << 2 << true;
    QTest::newRow("its last line edited") << 3 << true;
}

void TestCatalogueModel::utf16FileEndingInHalfACharacter()
{
    QFETCH(int, change);
    QFETCH(bool, done);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    const QByteArray before = QByteArray(kUtf16Mark, kUtf16MarkSize)
        + *encodeLine(u"[BitMapDB]\r\n/p/a.bmp=A,c,1\r\n/p/b.bmp=B,c,1", LineCodec::Utf16) + "x";
    QVERIFY(WriteDisk(file, before));
    Catalogue::Opened opened = Catalogue::open(file);
    Catalogue &c = opened.catalogue;
    QCOMPARE(c.size(), 2);

    ChangeResult result;
    switch (change) {
    case 0:
        result = c.add(QStringLiteral("/p/n.bmp"),
                       {QStringLiteral("N"), QString(), Placement::Centred});
        break;
    case 1:
        result = c.writeSystem({{QStringLiteral("Width"), QStringLiteral("1")}});
        break;
    case 2:
        result = c.remove(*c.indexOfTitle(QStringLiteral("B")));
        break;
    default:
        result = c.replace(*c.indexOfTitle(QStringLiteral("B")),
                           {QStringLiteral("B2"), QString(), Placement::Tiled});
        break;
    }
    bool exists = false;
    const QByteArray after = ReadDisk(file, &exists);
    if (!done) {
        QCOMPARE(result.status, ChangeResult::Failed);
        QVERIFY(!result.reason.isEmpty());
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(result.status, ChangeResult::Done);
    QVERIFY(
        after.startsWith(before.left(before.indexOf(*encodeLine(u"/p/b.bmp", LineCodec::Utf16)))));
    const Catalogue reread = Catalogue::open(file).catalogue;
    QCOMPARE(RecordingObserver::AllTitles(c), RecordingObserver::AllTitles(reread));
}

// A title or key may begin with U+FEFF (pasted text): it is the same text
// in the list, in the entry and in the lookups.
void TestCatalogueModel::textBeginningWithAByteOrderMark()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QVERIFY(WriteDisk(file,
                      "[BitMapDB]\n/p/a.bmp=\xEF\xBB\xBF"
                      "b,c,1\n\xEF\xBB\xBF/p/x.bmp=a,c,1\n/p/c.bmp=c,,2\n"));
    const Catalogue c = Catalogue::open(file).catalogue;
    QCOMPARE(c.size(), 3);
    const QString marked = QStringLiteral("\uFEFFb");
    QCOMPARE(RecordingObserver::AllTitles(c),
             QStringList({QStringLiteral("a"), QStringLiteral("c"), marked}));
    for (int i = 0; i < c.size(); ++i) {
        QCOMPARE(c.entry(i).title, c.title(i));
        QCOMPARE(c.indexOfPath(c.entry(i).path), std::optional<int>(i));
        QCOMPARE(c.indexOfTitle(c.title(i)), std::optional<int>(i));
    }
    QCOMPARE(c.entry(0).key, QStringLiteral("\uFEFF/p/x.bmp"));
}

// The list's order, held against its definition on a catalogue too large
// to check by eye: the decoded titles stably sorted by listLess, so that
// identical titles stay in file order.
void TestCatalogueModel::listOrderOfALargeShuffledCatalogue_data()
{
    QTest::addColumn<int>("form"); // 0 UTF-8, 1 UTF-16, 2 code page 932 with UTF-8 lines
    QTest::newRow("UTF-8") << 0;
    QTest::newRow("UTF-16") << 1;
    QTest::newRow("code page 932 and UTF-8 lines") << 2;
}

void TestCatalogueModel::listOrderOfALargeShuffledCatalogue()
{
    QFETCH(int, form);

    QRandomGenerator random(form + 7);
    const int entries = 100000;
    QByteArray bytes = form == 1 ? utf16MarkBytes() : QByteArray();
    const auto line = [&](const QString &text) {
        if (form == 1)
            return *encodeLine(text + u'\n', LineCodec::Utf16);
        if (form == 2) {
            if (const std::optional<QByteArray> cp = encodeCp932(text); cp && !isValidUtf8(*cp))
                return *cp + "\r\n";
        }
        return text.toUtf8() + (form == 2 ? "\r\n" : "\n");
    };
    bytes += line(QStringLiteral("[BitMapDB]"));
    for (int i = 0; i < entries; ++i) {
        bytes += line(QStringLiteral("/p/%1.bmp=%2,,1").arg(i).arg(mixedTitle(random)));
    }
    if (form == 2)
        bytes += "/p/bad.bmp=\xFF,c,1\r\n"; // a file of code page 932 lines for certain

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    QVERIFY(WriteDisk(file, bytes));
    const Catalogue c = Catalogue::open(file).catalogue;

    // The titles as the whole file decodes, split by the lines' own rule.
    struct Want {
        QString title;
        QString key;
    };
    QList<Want> want;
    const QStringList texts
        = decodeSettingsBytes(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n")));
    for (const QString &t : texts) {
        const qsizetype eq = t.indexOf(u'=');
        const qsizetype comma = t.indexOf(u',', eq + 1);
        if (eq > 0 && comma > eq)
            want.append({t.mid(eq + 1, comma - eq - 1), t.left(eq)});
    }
    QCOMPARE(want.size(), qsizetype(entries + (form == 2 ? 1 : 0)));
    std::stable_sort(want.begin(), want.end(),
                     [](const Want &a, const Want &b) { return listLess(a.title, b.title); });

    QCOMPARE(c.size(), int(want.size()));
    for (int i = 0; i < c.size(); ++i) {
        if (c.title(i) != want[i].title || c.entry(i).key != want[i].key)
            QFAIL(qPrintable(QStringLiteral("#%1 is \"%2\" (%3), sorted: \"%4\" (%5)")
                                 .arg(i)
                                 .arg(c.title(i), c.entry(i).key, want[i].title, want[i].key)));
    }
}

QTEST_GUILESS_MAIN(TestCatalogueModel)
#include "tst_catalogue_model.moc"
