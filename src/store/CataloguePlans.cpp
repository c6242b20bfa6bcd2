#include "store/CataloguePlans.h"

#include "store/EntryLine.h"
#include "store/Profile.h"
#include "store/Settings.h"

#include <QtEndian>

#include <algorithm>

namespace zentora::store {

using Index = Catalogue::Index;
using Operation = Catalogue::Operation;

namespace {

QString entryLineText(const QString &key, const QString &path, const EntryDraft &d)
{
    return key + u'=' + makeEntryValue(key, d.title, d.comment, digitOf(d.placement), path);
}

// A UTF-16 file that ends in half a character: text added after that byte
// would be read one byte off, as other characters.
bool endsInHalfAUnit(const TextFile &file, qsizetype at)
{
    return file.unitSize() == 2 && at == file.bytes().size() && (at - file.bodyStart()) % 2 != 0;
}

const QString kHalfAUnit
    = QStringLiteral("設定ファイルが UTF-16 の文字の途中で終わっているため、書き込めません。");

// The end of the last line before `at` (a line start) that is not blank:
// where the profile functions, and so a new load, put a new line.
qsizetype afterLastFilledLine(const TextFile &file, qsizetype at)
{
    const int u = file.unitSize();
    const char *d = file.bytes().constData();
    const auto unitAt = [&](qsizetype i) -> char16_t {
        return u == 1 ? char16_t(uchar(d[i])) : qFromLittleEndian<quint16>(d + i);
    };
    const auto isEol = [](char16_t c) { return c == u'\n' || c == u'\r'; };
    while (at > file.bodyStart() && isEol(unitAt(at - u))) {
        qsizetype start = at - u;
        if (unitAt(start) == u'\n' && start > file.bodyStart() && unitAt(start - u) == u'\r')
            start -= u;
        bool blank = true;
        while (start > file.bodyStart() && !isEol(unitAt(start - u))) {
            start -= u;
            blank = blank && isProfileBlank(unitAt(start));
        }
        if (!blank)
            break;
        at = start;
    }
    return at;
}

Plan planAdd(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    const TextFile &f = base.file;
    const QString key = makeEntryKey(op.path);
    const std::optional<QByteArray> line
        = encodeNewLine(f, entryLineText(key, op.path, op.draft), forceUtf8);
    const QByteArray eol = f.lineEnd();
    QByteArray prefix;
    qsizetype at = base.insertAt;
    if (at < 0) {
        const std::optional<QByteArray> header
            = encodeNewLine(f, QString(u'[' + kDatabaseSection + u']'), forceUtf8);
        if (!header) {
            plan.needsUtf8 = true;
            return plan;
        }
        at = f.bytes().size();
        prefix = (base.lastLineLacksEol ? eol : QByteArray()) + *header + eol;
    } else if (base.insertNeedsEol) {
        prefix = eol;
    }
    if (!line) {
        plan.needsUtf8 = true;
        return plan;
    }
    if (endsInHalfAUnit(f, at)) {
        plan.refused = kHalfAUnit;
        return plan;
    }
    const QByteArray inserted = prefix + *line + eol;
    plan.bytes = applySplices(f.bytes(), {Splice{at, at, inserted}});
    if (forceUtf8)
        return plan; // the whole file changed: it is scanned anew

    plan.index = copyIndex(base, plan.bytes, true);
    Index &ix = *plan.index;
    if (!prefix.isEmpty())
        giveLineEnd(ix.records, at, eol.size());
    shiftRecords(ix.records, at, inserted.size());
    const LineSpan span{at + prefix.size(), line->size(), eol.size()};
    const std::optional<Record> record = entryRecord(ix.file, span);
    if (!record) {
        plan.index.reset();
        return plan;
    }
    const auto pos = std::lower_bound(ix.records.begin(), ix.records.end(), record->start,
                                      [](const Record &r, quint32 s) { return r.start < s; });
    const quint32 k = quint32(pos - ix.records.begin());
    ix.records.insert(pos, *record);
    ix.paths.inserted(k, ix.file, ix.records);
    for (quint32 &o : ix.order)
        if (o >= k)
            ++o;
    const int listPos = ix.listPositionOf(k);
    ix.order.insert(ix.order.begin() + listPos, k);
    ix.insertAt = span.end();
    ix.insertNeedsEol = false;
    if (at == f.bytes().size())
        ix.lastLineLacksEol = false;
    plan.insertedAt = listPos;
    return plan;
}

// An entry line that the profile functions read as a [System] key or as a
// header, as a hand-made file can hold one after "[ System ]" (which does
// not end the scan): changing it changes [System].
bool touchesSystem(const Index &base, const Record &r)
{
    const QString key = base.file.text(r.start, r.equals, r.codec());
    const QStringView name = trimProfileBlanks(key);
    if (name.startsWith(u'['))
        return true;
    return std::any_of(base.system.cbegin(), base.system.cend(),
                       [&](const ProfileValue &v) { return profileNamesEqual(v.name, name); });
}

Plan planRemove(const Index &base, const Operation &op)
{
    Plan plan;
    const Record r = base.records[op.record];
    plan.bytes = applySplices(base.file.bytes(), {Splice{r.start, r.end(), {}}});
    plan.index = copyIndex(base, plan.bytes, false);
    if (!plan.index)
        return plan;
    Index &ix = *plan.index;
    plan.removedAt = base.positionOf(op.record);
    ix.records.erase(ix.records.begin() + op.record);
    ix.paths.clear(); // built again when next asked for
    ix.order.erase(ix.order.begin() + plan.removedAt);
    for (quint32 &o : ix.order)
        if (o > op.record)
            --o;
    shiftRecords(ix.records, r.start, -(r.end() - r.start));
    if (ix.insertAt >= r.end()) {
        ix.insertAt -= r.end() - r.start;
        // The line before the insertion point went: it is after the last
        // filled line before it now, which has a line end.
        if (ix.insertAt == r.start) {
            ix.insertAt = afterLastFilledLine(ix.file, r.start);
            ix.insertNeedsEol = false;
        }
    } else if (ix.insertAt > r.start) {
        ix.insertAt = r.start;
        ix.insertNeedsEol = false;
    }
    if (r.end() == base.file.bytes().size() && r.eolSize() == 0)
        ix.lastLineLacksEol = false;
    if (touchesSystem(base, r))
        ix.system = profileSectionValues(ix.file, kSystemSection);
    return plan;
}

Plan planReplace(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    const Record r = base.records[op.record];
    const Entry old = base.entryOf(r);
    const QString value = makeEntryValue(old.key, op.draft.title, op.draft.comment,
                                         digitOf(op.draft.placement), old.path);
    // A hand-made key that starts with "[" and a "]" in the new text would
    // make the line a header: the entry would be gone from the list.
    if (parseProfileLine(QString(old.key + u'=' + value)).kind == ProfileLine::Header) {
        plan.refused = QStringLiteral(
            "この項目の行が見出し ([…]) として読まれてしまうため、保存できません。");
        return plan;
    }
    const std::optional<Splice> splice
        = rewriteLineValue(base.file, r.span(), r.equals / base.file.unitSize(), value, forceUtf8);
    if (!splice) {
        plan.needsUtf8 = true;
        return plan;
    }
    plan.bytes = applySplices(base.file.bytes(), {*splice});
    plan.index = copyIndex(base, plan.bytes, false);
    if (!plan.index || forceUtf8) {
        plan.index.reset();
        return plan;
    }
    Index &ix = *plan.index;
    const qsizetype delta = splice->bytes.size() - (splice->to - splice->from);
    shiftRecords(ix.records, r.end(), delta);
    if (ix.insertAt >= r.end())
        ix.insertAt += delta;
    const LineSpan span{r.start, qsizetype(r.size()) + delta, r.eolSize()};
    const std::optional<Record> updated = entryRecord(ix.file, span);
    if (!updated) {
        plan.index.reset();
        return plan;
    }
    ix.records[op.record] = *updated;
    plan.removedAt = base.positionOf(op.record);
    ix.order.erase(ix.order.begin() + plan.removedAt);
    plan.insertedAt = ix.listPositionOf(op.record);
    ix.order.insert(ix.order.begin() + plan.insertedAt, op.record);
    if (touchesSystem(base, r))
        ix.system = profileSectionValues(ix.file, kSystemSection);
    return plan;
}

Plan planRelink(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    std::vector<Splice> splices;
    for (const auto &[record, path] : op.relinks) {
        const Record &r = base.records[record];
        const Entry old = base.entryOf(r);
        const QString key = makeEntryKey(path);
        const QString text
            = key + u'=' + makeEntryValue(key, old.title, old.comment, old.position, path);
        const std::optional<QByteArray> line = encodeNewLine(base.file, text, forceUtf8);
        if (!line) {
            plan.needsUtf8 = true;
            return plan;
        }
        splices.push_back(Splice{r.start, qsizetype(r.start) + r.size(), *line});
    }
    plan.bytes = applySplices(base.file.bytes(), std::move(splices));
    return plan;
}

// Whether a splice of [System] reaches into an entry line: a [System] line
// is an entry line too only in odd hand-made files.
bool touchesEntries(const Index &base, const std::vector<Splice> &splices)
{
    for (const Splice &s : splices) {
        // The records are in file order: only the last one starting before
        // the splice's end can reach into it.
        auto it = std::lower_bound(
            base.records.cbegin(), base.records.cend(), s.to,
            [](const Record &r, qsizetype at) { return qsizetype(r.start) < at; });
        if (it != base.records.cbegin() && s.from < std::prev(it)->end())
            return true;
    }
    return false;
}

// The records and the insertion point of `ix` (a copy of `base`) moved past
// the splices of [System].
void followSystemSplices(const Index &base, Index &ix, std::vector<Splice> sorted)
{
    std::sort(sorted.begin(), sorted.end(),
              [](const Splice &a, const Splice &b) { return a.from < b.from; });
    // From the last splice back, so that earlier offsets still hold.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        const qsizetype d = it->bytes.size() - (it->to - it->from);
        if (it->from == it->to && it->bytes.startsWith(base.file.lineEnd()))
            giveLineEnd(ix.records, it->from, base.file.lineEnd().size());
        shiftRecords(ix.records, it->to, d);
        if (it->from == it->to && it->from == base.insertAt) {
            // A section added at the end, right after the catalogue's last
            // line: new entries still go before it, after the line end it
            // gave that line when it had none.
            if (ix.insertNeedsEol) {
                ix.insertAt += base.file.lineEnd().size();
                ix.insertNeedsEol = false;
            }
        } else if (ix.insertAt >= it->to) {
            ix.insertAt += d;
        }
        // Text added at the very end always ends with a line end.
        if (it->from == base.file.bytes().size())
            ix.lastLineLacksEol = false;
    }
}

Plan planSystem(const Index &base, const Operation &op, bool forceUtf8)
{
    Plan plan;
    for (const ProfileValue &v : op.values) {
        const QString problem = checkStorable(kSystemSection, v.name, v.value);
        if (!problem.isEmpty()) {
            plan.refused = problem;
            return plan;
        }
    }
    ProfileEdit edit = profileSetValues(base.file, kSystemSection, op.values, forceUtf8);
    if (edit.needsUtf8) {
        plan.needsUtf8 = true;
        return plan;
    }
    for (const Splice &s : edit.splices) {
        if (endsInHalfAUnit(base.file, s.from)) {
            plan.refused = kHalfAUnit;
            return plan;
        }
    }
    const std::vector<Splice> splices = edit.splices;
    plan.bytes = applySplices(base.file.bytes(), std::move(edit.splices));
    // A value with a "," makes its line an entry where the scan reads it
    // (after "[ System ]", say): the new file is scanned again.
    const bool mayBeEntry
        = std::any_of(op.values.cbegin(), op.values.cend(),
                      [](const ProfileValue &v) { return v.value.contains(u','); });
    if (forceUtf8 || mayBeEntry || touchesEntries(base, splices))
        return plan;
    plan.index = copyIndex(base, plan.bytes, false);
    if (!plan.index)
        return plan;
    followSystemSplices(base, *plan.index, splices);
    plan.index->system = profileSectionValues(plan.index->file, kSystemSection);
    return plan;
}

} // namespace

Plan makePlan(const Index &base, const Operation &op, bool forceUtf8)
{
    switch (op.kind) {
    case Operation::Add:
        return planAdd(base, op, forceUtf8);
    case Operation::Replace:
        return planReplace(base, op, forceUtf8);
    case Operation::Remove:
        return planRemove(base, op);
    case Operation::Relink:
        return planRelink(base, op, forceUtf8);
    case Operation::System:
        return planSystem(base, op, forceUtf8);
    }
    return {};
}

QString draftProblem(const EntryDraft &draft)
{
    for (const QString *text : {&draft.title, &draft.comment}) {
        if (text->contains(u'\n') || text->contains(u'\r'))
            return QStringLiteral("改行を含む文字列は保存できません。");
        if (text->contains(u','))
            return QStringLiteral("タイトルとコメントに \",\" を含めることはできません。");
    }
    return QString();
}

QString pathProblem(const QString &path)
{
    return isStorablePath(path) ? QString() : QStringLiteral("このファイル名は保存できません。");
}

} // namespace zentora::store
