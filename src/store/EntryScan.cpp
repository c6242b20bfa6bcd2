/*
 * Tells scanLines which header a line is, using the profile functions' own parser and name
 * comparison so that both agree on where sections start.
 */
#include "store/EntryScan.h"

#include "store/Settings.h"

namespace zentora::store {

HeaderKind headerKind(const TextFile &file, const LineSpan &line)
{
    const QString text = file.text(line);
    const ProfileLine p = parseProfileLine(text);
    if (p.kind != ProfileLine::Header)
        return HeaderKind::None;
    if (profileNamesEqual(p.name, kDatabaseSection))
        return HeaderKind::Database;
    if (profileNamesEqual(p.name, kSystemSection))
        return HeaderKind::System;
    // Not None: scanLines would try such a line as an entry.
    return HeaderKind::Other;
}

} // namespace zentora::store
