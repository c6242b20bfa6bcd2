// Reads of a whole settings file held in memory, which the program makes
// only in pieces or line by line: made of the store's own functions, so
// that a test using them runs the program's code.
#pragma once

#include "store/KeyedEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zentora::storetest {

// The whole file as text, without its byte-order mark, each line and line
// end as TextFile reads it.
[[nodiscard]] QString decodeSettingsBytes(const QByteArray &data);

// The entry the command line reads for `path`, from the whole file at once.
[[nodiscard]] store::KeyedEntry readKeyedEntry(QByteArrayView file, const QString &path);

} // namespace zentora::storetest
