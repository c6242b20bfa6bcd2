#include "ui/TitleList.h"

#include "store/SearchFold.h"

#include <QStringList>

#include <algorithm>

namespace zentora::ui {

namespace {

const QString kMissingText = QStringLiteral("ファイルが見つかりません");
const QString kCurrentText = QStringLiteral("現在の壁紙");

} // namespace

TitleListModel::TitleListModel(store::Catalogue &catalogue, QObject *parent)
    : QAbstractListModel(parent)
    , m_catalogue(catalogue)
    , m_noWallpaperRow(catalogue.lowerBound(store::kNoWallpaperTitle))
{
    m_catalogue.setObserver(this);
}

TitleListModel::~TitleListModel()
{
    m_catalogue.whenOrdered(nullptr);
    m_catalogue.setObserver(nullptr);
}

int TitleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_catalogue.size() + 1;
}

std::optional<int> TitleListModel::entryAt(int row) const
{
    if (row < 0 || row > m_catalogue.size() || isNoWallpaper(row))
        return std::nullopt;
    return row < m_noWallpaperRow ? row : row - 1;
}

int TitleListModel::rowOf(int index) const
{
    return index < m_noWallpaperRow ? index : index + 1;
}

QString TitleListModel::titleAt(int row) const
{
    const std::optional<int> entry = entryAt(row);
    return entry ? m_catalogue.title(*entry) : store::kNoWallpaperTitle;
}

bool TitleListModel::isRowKnown(int row) const
{
    const std::optional<int> entry = entryAt(row);
    return !entry || m_catalogue.knowsPosition(*entry);
}

QVariant TitleListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return titleAt(row);
    case MissingFileRole:
        return isMissing(row);
    case CurrentWallpaperRole:
        return isCurrent(row);
    case Qt::AccessibleDescriptionRole: {
        QStringList marks;
        if (isCurrent(row))
            marks << kCurrentText;
        if (isMissing(row))
            marks << kMissingText;
        if (marks.isEmpty())
            return {};
        return marks.join(QStringLiteral("、"));
    }
    case Qt::ToolTipRole:
        // Why the title is grey, and which file was looked for.
        if (isMissing(row))
            return QStringLiteral("<p style=\"white-space:pre\">") + kMissingText
                + QStringLiteral("<br>") + m_catalogue.entry(*entryAt(row)).path.toHtmlEscaped()
                + QStringLiteral("</p>");
        return {};
    default:
        return {};
    }
}

bool TitleListModel::isMissing(int row) const
{
    const std::optional<int> entry = entryAt(row);
    return entry && m_missing && m_missing->contains(m_catalogue.entry(*entry).path);
}

bool TitleListModel::isCurrent(int row) const
{
    if (!m_current)
        return false;
    const std::optional<int> entry = entryAt(row);
    if (!entry)
        return isNoWallpaper(row) && m_current->isEmpty();
    return !m_current->isEmpty() && m_catalogue.entry(*entry).path == *m_current;
}

void TitleListModel::marksChanged(const QList<int> &roles)
{
    // Every row: which ones carry a mark is known only by looking at each,
    // and the view asks for the rows it shows.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), roles);
}

void TitleListModel::setMissingFiles(const store::MissingPaths &missing)
{
    if (m_missing == missing)
        return;
    m_missing = missing;
    marksChanged({MissingFileRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole});
}

void TitleListModel::fileFound(const QString &path)
{
    if (m_missing && m_missing->contains(path))
        setMissingFiles(m_missing->without(path));
}

void TitleListModel::setCurrentWallpaper(const std::optional<QString> &path)
{
    if (m_current == path)
        return;
    m_current = path;
    marksChanged({CurrentWallpaperRole, Qt::DecorationRole, Qt::AccessibleDescriptionRole});
}

bool TitleListModel::isSearchPrepared() const
{
    return !m_searchStarts.empty() && m_searchStarts.size() == size_t(rowCount());
}

void TitleListModel::prepareSearch()
{
    if (isSearchPrepared() || m_fold)
        return;
    if (!m_catalogue.isOrdered()) {
        // Folded in the list's order once it is made: a title beyond the
        // first rows would wait for it on this thread.
        m_catalogue.whenOrdered([this] {
            QMetaObject::invokeMethod(this, &TitleListModel::prepareSearch, Qt::QueuedConnection);
        });
        return;
    }
    m_fold
        = std::make_unique<SearchStartsFold>([this](int row) { return titleAt(row); }, rowCount());
    // Taken after the slice that ended it; not a fold that took the place of
    // a dropped one, which would then be finished at once.
    const quint64 fold = ++m_folds;
    connect(
        m_fold.get(), &SearchStartsFold::done, this,
        [this, fold] {
            if (fold == m_folds)
                takeFold();
        },
        Qt::QueuedConnection);
}

void TitleListModel::takeFold() const
{
    if (!m_fold)
        return;
    std::vector<SearchStart> starts = m_fold->take();
    m_fold.reset();
    if (starts.size() == size_t(rowCount()))
        m_searchStarts = std::move(starts);
}

void TitleListModel::keepSearchStarts() const
{
    if (!isSearchPrepared())
        takeFold();
    if (isSearchPrepared())
        return;
    const int rows = rowCount();
    m_searchStarts.resize(size_t(rows));
    for (int row = 0; row < rows; ++row)
        m_searchStarts[size_t(row)] = searchStartOf(titleAt(row));
}

void TitleListModel::dropFold()
{
    if (m_fold) {
        m_fold.reset();
        m_refold = true;
    }
}

void TitleListModel::refoldIfDropped()
{
    if (m_refold) {
        m_refold = false;
        prepareSearch();
    }
}

std::optional<int> TitleListModel::findTitle(int from, const QString &typed) const
{
    const int rows = rowCount();
    const QString folded = store::foldForSearch(typed);
    if (rows == 0 || folded.isEmpty())
        return std::nullopt;
    keepSearchStarts();
    const char16_t base = store::searchBaseOf(typed);
    const qsizetype known = std::min(folded.size(), kSearchUnits);
    const auto *want = reinterpret_cast<const char16_t *>(folded.utf16());
    const int start = ((from % rows) + rows) % rows;
    for (int k = 0; k < rows; ++k) {
        const int row = (start + k) % rows;
        const auto &have = m_searchStarts[size_t(row)];
        if (!std::equal(want, want + known, have.cbegin()))
            continue;
        if (folded.size() <= kSearchUnits || store::titleStartsWith(titleAt(row), folded, base))
            return row;
    }
    return std::nullopt;
}

void TitleListModel::beginInsertEntry(int index, const QString &title)
{
    dropFold();
    // An entry goes before "(壁紙なし)" only when its title sorts before it.
    m_changeBeforeIt = index < m_noWallpaperRow
        || (index == m_noWallpaperRow && store::listLess(title, store::kNoWallpaperTitle));
    const int row = m_changeBeforeIt ? index : index + 1;
    // The kept starts follow a row in or out: folding them all again would
    // hold up the next key at a large catalogue.
    m_changingRow = isSearchPrepared() ? row : -1;
    if (m_changingRow >= 0)
        m_changingStart = searchStartOf(title);
    beginInsertRows({}, row, row);
}

void TitleListModel::endInsertEntry()
{
    if (m_changeBeforeIt)
        ++m_noWallpaperRow;
    if (m_changingRow >= 0)
        m_searchStarts.insert(m_searchStarts.begin() + m_changingRow, m_changingStart);
    else
        m_searchStarts.clear();
    endInsertRows();
    refoldIfDropped();
    emit entriesChanged();
}

void TitleListModel::beginRemoveEntry(int index)
{
    dropFold();
    m_changeBeforeIt = index < m_noWallpaperRow;
    const int row = rowOf(index);
    m_changingRow = isSearchPrepared() ? row : -1;
    beginRemoveRows({}, row, row);
}

void TitleListModel::endRemoveEntry()
{
    if (m_changeBeforeIt)
        --m_noWallpaperRow;
    if (m_changingRow >= 0)
        m_searchStarts.erase(m_searchStarts.begin() + m_changingRow);
    else
        m_searchStarts.clear();
    endRemoveRows();
    refoldIfDropped();
    emit entriesChanged();
}

void TitleListModel::entryChanged(int index)
{
    const int row = rowOf(index);
    if (m_fold) {
        dropFold();
        refoldIfDropped();
    }
    if (isSearchPrepared())
        m_searchStarts[size_t(row)] = searchStartOf(titleAt(row));
    emit dataChanged(this->index(row), this->index(row));
    emit entriesChanged();
}

void TitleListModel::beginResetEntries()
{
    dropFold();
    beginResetModel();
}

void TitleListModel::endResetEntries()
{
    m_noWallpaperRow = m_catalogue.lowerBound(store::kNoWallpaperTitle);
    m_searchStarts.clear();
    endResetModel();
    refoldIfDropped();
    emit entriesChanged();
}

} // namespace zentora::ui
