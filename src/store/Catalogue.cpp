#include "store/Catalogue.h"

#include "store/CatalogueIndex.h"
#include "store/CataloguePlans.h"
#include "store/FileLock.h"
#include "store/Logging.h"
#include "store/SafeFile.h"

#include <algorithm>

namespace zentora::store {

namespace {

using Index = Catalogue::Index;
using Operation = Catalogue::Operation;

ChangeResult failed(QString reason)
{
    qCWarning(lcStore) << "settings file not written:" << reason;
    return ChangeResult{ChangeResult::Failed, std::move(reason)};
}

// The state a change is made over: the file as it is on disk now.
struct Base {
    std::unique_ptr<Index> reread; // null: the file is as we hold it
    QString error; // it could not be read again
    bool lost = false; // an entry of the operation is no longer in it
};

// Another program may have changed the file since it was read: the change is
// made over what is on disk now, its records found again there. The usual
// case, the file as we hold it, is told without a second copy of it.
Base currentBase(FileAccess &files, const QString &path, const Index &held, Operation &op)
{
    Base base;
    if (files.holds(path, held.file.bytes()) == true)
        return base;
    ReadResult current = files.read(path);
    if (current.exists && !current.ok) {
        base.error = current.error;
        return base;
    }
    qCInfo(lcStore) << "settings file changed by another program; read again:" << path;
    base.reread = buildIndex(std::move(current.data));
    const auto relocated = [&](quint32 &record) {
        const std::optional<quint32> r = base.reread->relocate(held, record);
        base.lost = base.lost || !r;
        if (r)
            record = *r;
    };
    if (op.kind == Operation::Replace || op.kind == Operation::Remove)
        relocated(op.record);
    for (auto &[record, newPath] : op.relinks)
        relocated(record);
    return base;
}

// The plan of `op`, over the file converted to UTF-8 when it needs that
// and the user allowed it.
struct Planned {
    Plan plan;
    std::unique_ptr<Index> converted; // the base of a converted plan
    std::optional<ChangeResult> refused; // nothing to write
};

Planned planChange(const Index &base, const Operation &op, Conversion conversion)
{
    Planned p;
    p.plan = makePlan(base, op, false);
    if (p.plan.needsUtf8 && base.file.encoding() == FileEncoding::Utf8) {
        // UTF-8 already, and the text would read back as code page 932.
        p.refused
            = failed(QStringLiteral("この文字列は古い設定ファイルの半角カナと同じバイトになり、"
                                    "読み直すと別の文字になるため保存できません。"));
        return p;
    }
    if (p.plan.needsUtf8) {
        if (conversion == Conversion::Refuse) {
            p.refused = ChangeResult{ChangeResult::NeedsUtf8, {}};
            return p;
        }
        // The same lines in the same order, as UTF-8: record numbers still hold.
        p.converted = buildIndex(TextFile(base.file.convertedToUtf8()));
        p.plan = makePlan(*p.converted, op, true);
    }
    if (!p.plan.refused.isEmpty())
        p.refused = failed(p.plan.refused);
    else if (p.plan.needsUtf8)
        p.refused
            = failed(QStringLiteral("設定ファイルの文字コードに変換できない文字があります。"));
    return p;
}

} // namespace

Catalogue::Catalogue()
    : m_files(&diskFiles())
    , m_index(buildIndex(QByteArray()))
{
}

Catalogue::Catalogue(QString path, FileAccess &files, std::unique_ptr<Index> index,
                     QString readError)
    : m_path(std::move(path))
    , m_files(&files)
    , m_index(std::move(index))
    , m_readError(std::move(readError))
{
}

Catalogue::~Catalogue() = default;
Catalogue::Catalogue(Catalogue &&) noexcept = default;
Catalogue &Catalogue::operator=(Catalogue &&) noexcept = default;

Catalogue::Opened Catalogue::open(const QString &path, FileAccess &files)
{
    ReadResult r = files.read(path);
    if (r.ok && r.data.startsWith(QByteArrayView("\xFE\xFF", 2))) {
        // Windows reads UTF-16 only little-endian; such a file is shown as
        // refused, never as an empty list that the first change would fill.
        r.ok = false;
        r.error = QStringLiteral("UTF-16 (ビッグエンディアン) の設定ファイルには対応していません。"
                                 "UTF-8 か UTF-16 (リトルエンディアン) で保存し直してください。");
    }
    if (r.exists && !r.ok) {
        qCWarning(lcStore) << "settings file not read:" << path << r.error;
        return Opened{Catalogue(path, files, buildIndex(QByteArray()), r.error), r.error};
    }
    return Opened{Catalogue(path, files, buildIndex(std::move(r.data), true), QString()),
                  QString()};
}

const QString &Catalogue::path() const
{
    return m_path;
}

void Catalogue::setObserver(CatalogueObserver *observer)
{
    m_observer = observer;
}

QList<ProfileValue> Catalogue::systemValues() const
{
    return m_index->system;
}

int Catalogue::size() const
{
    // Every record is in the list; while a change is told, the order alone
    // says how many are in it.
    return int(m_index->inProgress ? m_index->records.size() : m_index->order.size());
}

QString Catalogue::title(int index) const
{
    const Index &ix = orderedTo(index);
    return ix.titleOf(ix.records[ix.order[size_t(index)]]);
}

Entry Catalogue::entry(int index) const
{
    const Index &ix = orderedTo(index);
    return ix.entryOf(ix.records[ix.order[size_t(index)]]);
}

std::optional<int> Catalogue::indexOfPath(const QString &path) const
{
    const std::optional<quint32> r = m_index->recordOfPath(path);
    if (!r)
        return std::nullopt;
    return ordered().positionOf(*r);
}

std::optional<int> Catalogue::indexOfTitle(const QString &title) const
{
    const int at = lowerBound(title);
    if (at < size() && this->title(at) == title)
        return at;
    return std::nullopt;
}

bool Catalogue::titleTakenByOther(const QString &title, std::optional<int> self) const
{
    // Once `self` has another title, every entry of this one is another's.
    if (self && this->title(*self) == title)
        return false;
    return indexOfTitle(title).has_value();
}

ChangeResult Catalogue::add(const QString &path, const EntryDraft &draft, Conversion conversion)
{
    if (const QString problem = pathProblem(path); !problem.isEmpty())
        return failed(problem);
    if (const QString problem = draftProblem(draft); !problem.isEmpty())
        return failed(problem);
    Operation op;
    op.kind = Operation::Add;
    op.path = path;
    op.draft = draft;
    return commit(op, conversion);
}

ChangeResult Catalogue::replace(int index, const EntryDraft &draft, Conversion conversion)
{
    if (const QString problem = draftProblem(draft); !problem.isEmpty())
        return failed(problem);
    Operation op;
    op.kind = Operation::Replace;
    op.record = ordered().order[size_t(index)];
    op.draft = draft;
    return commit(op, conversion);
}

ChangeResult Catalogue::remove(int index)
{
    Operation op;
    op.kind = Operation::Remove;
    op.record = ordered().order[size_t(index)];
    return commit(op, Conversion::Refuse);
}

ChangeResult Catalogue::relink(const QList<std::pair<int, QString>> &newPaths,
                               Conversion conversion)
{
    Operation op;
    op.kind = Operation::Relink;
    for (const auto &[index, path] : newPaths) {
        if (const QString problem = pathProblem(path); !problem.isEmpty())
            return failed(problem);
        op.relinks.append({ordered().order[size_t(index)], path});
    }
    if (op.relinks.isEmpty())
        return {};
    return commit(op, conversion);
}

ChangeResult Catalogue::writeSystem(const QList<ProfileValue> &values, Conversion conversion)
{
    // Only what differs from the file is written; nothing at all when
    // nothing does (every exit saves the settings, most change nothing).
    Operation op;
    op.kind = Operation::System;
    for (const ProfileValue &v : values) {
        const auto held = std::find_if(
            m_index->system.cbegin(), m_index->system.cend(), [&](const ProfileValue &h) {
                return profileNamesEqual(h.name, trimProfileBlanks(v.name));
            });
        if (held == m_index->system.cend() || held->value != v.value)
            op.values.append(v);
    }
    if (op.values.isEmpty())
        return {};
    return commit(op, conversion);
}

ChangeResult Catalogue::commit(const Operation &given, Conversion conversion)
{
    if (m_path.isEmpty())
        return failed(reasonText(ENOENT));
    if (!m_readError.isEmpty()) {
        // Never replace a file that could not be read: its lines would be lost.
        return failed(m_readError);
    }
    (void)ordered(); // a change is planned over the whole list
    FileLock::Attempt lock = FileLock::acquire(m_path);
    if (!lock.lock)
        return failed(lock.reason);
    removeStaleTemporaries(m_path);

    Operation op = given;
    Base base = currentBase(*m_files, m_path, *m_index, op);
    if (!base.error.isEmpty())
        return failed(base.error);
    if (base.lost) {
        // The entry is no longer what the list shows: show the file as it is.
        adopt(std::move(base.reread));
        if (given.kind == Operation::Remove)
            return {}; // it is gone already
        return failed(QStringLiteral("この項目は別のプログラムによって変更されていたため、保存"
                                     "できませんでした。一覧を読み直しました。"));
    }
    const bool external = base.reread != nullptr;
    Planned planned = planChange(external ? *base.reread : *m_index, op, conversion);
    if (planned.refused)
        return *planned.refused;
    Plan &plan = planned.plan;

    const WriteResult written = m_files->replace(m_path, plan.bytes);
    if (!written)
        return failed(written.error);

    if (external || planned.converted || !plan.index)
        adopt(plan.index ? std::move(plan.index) : buildIndex(std::move(plan.bytes)));
    else
        announce(std::move(plan.index), plan.removedAt, plan.insertedAt);
    return {};
}

// Our own change over our own state: the list is told exactly what moved.
void Catalogue::announce(std::unique_ptr<Index> next, int removedAt, int insertedAt)
{
    if (removedAt >= 0 && insertedAt >= 0 && removedAt == insertedAt) {
        m_index = std::move(next);
        if (m_observer)
            m_observer->entryChanged(insertedAt);
        return;
    }
    if (removedAt >= 0) {
        if (m_observer)
            m_observer->beginRemoveEntry(removedAt);
        // Out of the list first, then in at its new place.
        std::vector<quint32> finalOrder;
        if (insertedAt >= 0) {
            finalOrder = next->order;
            next->order.erase(next->order.begin() + insertedAt);
        }
        m_index = std::move(next);
        if (m_observer)
            m_observer->endRemoveEntry();
        if (insertedAt < 0)
            return;
        if (m_observer)
            m_observer->beginInsertEntry(
                insertedAt, m_index->titleOf(m_index->records[finalOrder[size_t(insertedAt)]]));
        m_index->order = std::move(finalOrder);
        if (m_observer)
            m_observer->endInsertEntry();
        return;
    }
    if (insertedAt >= 0) {
        if (m_observer)
            m_observer->beginInsertEntry(insertedAt, next->titleAt(insertedAt));
        m_index = std::move(next);
        if (m_observer)
            m_observer->endInsertEntry();
        return;
    }
    m_index = std::move(next); // the list did not change ([System])
}

PathSnapshot Catalogue::paths() const
{
    PathSnapshot snapshot;
    snapshot.m_index = m_index;
    return snapshot;
}

int PathSnapshot::size() const
{
    return m_index ? int(m_index->records.size()) : 0;
}

QString PathSnapshot::path(int i) const
{
    return m_index->entryOf(m_index->records[size_t(i)]).path;
}

void Catalogue::adopt(std::unique_ptr<Index> index)
{
    if (m_observer)
        m_observer->beginResetEntries();
    m_index = std::move(index);
    if (m_observer)
        m_observer->endResetEntries();
}

} // namespace zentora::store
