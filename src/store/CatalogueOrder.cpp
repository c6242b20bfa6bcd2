// The list's order while it is being made: what the first rows answer,
// and waiting for the rest where they cannot.
#include "store/Catalogue.h"

#include "store/CatalogueIndex.h"

namespace zentora::store {

using Index = Catalogue::Index;

bool Catalogue::isOrdered() const
{
    return !m_index->inProgress || m_index->inProgress->isMade();
}

bool Catalogue::knowsPosition(int index) const
{
    return size_t(index) < m_index->order.size() || isOrdered();
}

void Catalogue::whenOrdered(std::function<void()> ready) const
{
    if (m_index->inProgress)
        m_index->inProgress->whenMade(std::move(ready));
    else if (ready)
        ready();
}

const Index &Catalogue::ordered() const
{
    if (m_index->inProgress) {
        m_index->order = m_index->inProgress->take();
        m_index->inProgress.reset();
    }
    return *m_index;
}

const Index &Catalogue::orderedTo(int listPosition) const
{
    return size_t(listPosition) < m_index->order.size() ? *m_index : ordered();
}

int Catalogue::lowerBound(const QString &title) const
{
    // Found among the first rows, it is where it is in the whole list.
    const int at = m_index->lowerBound(title);
    if (size_t(at) < m_index->order.size() || !m_index->inProgress)
        return at;
    return ordered().lowerBound(title);
}

} // namespace zentora::store
