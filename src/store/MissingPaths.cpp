/*
 * Reduces paths to a sorted list of distinct 64-bit hashes and answers membership by binary
 * search. Both factories end in fromHashes, which sets up the order that contains and without rely
 * on. Removing a path edits a copy, so the original set stays as it was.
 */
#include "store/MissingPaths.h"

#include <algorithm>

namespace zentora::store {

MissingPaths MissingPaths::fromHashes(QList<quint64> hashes)
{
    std::sort(hashes.begin(), hashes.end());
    // unique drops only equal neighbours, so the sort must come first: 7, 3, 7 becomes 3, 7.
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    MissingPaths missing;
    missing.m_hashes = std::move(hashes);
    return missing;
}

MissingPaths MissingPaths::of(const QStringList &paths)
{
    QList<quint64> hashes;
    hashes.reserve(paths.size());
    for (const QString &p : paths)
        hashes.append(hashOf(p));
    return fromHashes(std::move(hashes));
}

quint64 MissingPaths::hashOf(QStringView path)
{
    // FNV-1a over the UTF-16 units: 64 bits on every platform, where
    // qHash gives only 32 on some.
    quint64 h = 14695981039346656037ull;
    for (const QChar c : path) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

bool MissingPaths::contains(QStringView path) const
{
    return !m_hashes.isEmpty()
        && std::binary_search(m_hashes.cbegin(), m_hashes.cend(), hashOf(path));
}

MissingPaths MissingPaths::without(QStringView path) const
{
    // The list is shared until erase detaches it.
    MissingPaths rest = *this;
    const auto at = std::lower_bound(rest.m_hashes.cbegin(), rest.m_hashes.cend(), hashOf(path));
    if (at != rest.m_hashes.cend() && *at == hashOf(path))
        rest.m_hashes.erase(at);
    return rest;
}

} // namespace zentora::store
