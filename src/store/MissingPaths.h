#pragma once

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QStringView>

namespace zentora::store {

// The paths of files that are not there. Kept as 64-bit hashes of the paths:
// a catalogue of 100,000 entries brought over from Windows may miss every
// file, and the paths' strings would then take 18 MB, the hashes 0.8 MB. Two
// paths of one catalogue sharing a hash are as good as impossible.
class MissingPaths final {
public:
    MissingPaths() = default;
    // Any order; duplicates count once.
    [[nodiscard]] static MissingPaths fromHashes(QList<quint64> hashes);
    [[nodiscard]] static MissingPaths of(const QStringList &paths);
    [[nodiscard]] static quint64 hashOf(QStringView path);

    [[nodiscard]] bool contains(QStringView path) const;
    // The same without `path`: a file that has just been read is there.
    [[nodiscard]] MissingPaths without(QStringView path) const;
    [[nodiscard]] bool isEmpty() const { return m_hashes.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_hashes.size(); }
    friend bool operator==(const MissingPaths &, const MissingPaths &) = default;

private:
    QList<quint64> m_hashes; // sorted, each once
};

} // namespace zentora::store

Q_DECLARE_METATYPE(zentora::store::MissingPaths)
