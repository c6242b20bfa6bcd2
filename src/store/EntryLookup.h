#pragma once

#include "store/EntryLine.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentora::store {

// The entry of `path` in a settings file's bytes, as the catalogue would find
// it (the same scan of the lines, the first entry in the file winning),
// without building the catalogue or decoding the file: only the lines that
// hold the path's bytes are decoded, each in the encoding it is read in.
// What the command line needs, for a catalogue of any size.
[[nodiscard]] std::optional<Entry> lookUpEntry(const QByteArray &bytes, const QString &path);

} // namespace zentora::store
