#include "ui/TitleSearch.h"

#include "store/SearchFold.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace zentora::ui {

namespace {

// Short enough that a key or a paint waiting behind a slice is not held up
// for a frame.
constexpr qint64 kSliceNs = 4'000'000;

} // namespace

SearchStart searchStartOf(const QString &title)
{
    SearchStart start{};
    const QString folded = store::foldForSearch(title);
    std::copy_n(reinterpret_cast<const char16_t *>(folded.utf16()),
                std::min(folded.size(), kSearchUnits), start.begin());
    return start;
}

SearchStartsFold::SearchStartsFold(std::function<QString(int row)> titleAt, int rows)
    : m_titleAt(std::move(titleAt))
    , m_starts(size_t(std::max(rows, 0)))
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SearchStartsFold::foldSlice);
    m_timer.start();
}

void SearchStartsFold::foldSlice()
{
    QElapsedTimer slice;
    slice.start();
    const int rows = int(m_starts.size());
    while (m_next < rows) {
        m_starts[size_t(m_next)] = searchStartOf(m_titleAt(m_next));
        ++m_next;
        if (m_next % 256 == 0 && slice.nsecsElapsed() > kSliceNs)
            return;
    }
    m_timer.stop();
    emit done();
}

std::vector<SearchStart> SearchStartsFold::take()
{
    m_timer.stop();
    for (const int rows = int(m_starts.size()); m_next < rows; ++m_next)
        m_starts[size_t(m_next)] = searchStartOf(m_titleAt(m_next));
    return std::exchange(m_starts, {});
}

} // namespace zentora::ui
