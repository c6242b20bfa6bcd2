#pragma once

#include "store/KeyedEntry.h"
#include "store/SettingsRead.h"

#include <QString>

#include <cstddef>

namespace zentora::store {

// How a settings file is split for the keyed read; the default by its size
// and the machine's cores. Tests ask for many parts and small reads.
struct KeyedReadPlan {
    size_t parts = 0; // 0: by the file's size
    qsizetype chunk = qsizetype(64) << 10; // bytes a read, within a core's cache
};

struct KeyedRead {
    KeyedEntry entry;
    ReadResult file; // whether the file is there and was read; never its data
};

// The entry of `path` in the settings file, as KeyedEntryReader reads it
// (the first line of the first [BitMapDB] section whose key is the file's),
// found by several threads at once, each searching its own part of the file
// for header lines and the key's lines; the first of those in the section,
// in file order, is the entry. A UTF-16 file is read whole, by the reader.
KeyedRead readKeyedEntryFile(const QString &settingsFile, const QString &path,
                             const KeyedReadPlan &plan = {});

} // namespace zentora::store
