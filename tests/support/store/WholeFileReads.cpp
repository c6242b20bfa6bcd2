#include "WholeFileReads.h"

#include "store/TextFile.h"

namespace zentora::storetest {

using namespace zentora::store;

QString decodeSettingsBytes(const QByteArray &data)
{
    const TextFile file(data);
    QString out;
    out.reserve(data.size());
    file.forEachLine([&](const LineSpan &line) {
        out += file.text(line);
        if (line.eolSize > 0)
            out += file.text(line.start + line.size, line.eolSize,
                             file.encoding() == FileEncoding::Utf16 ? LineCodec::Utf16
                                                                    : LineCodec::Utf8);
        return true;
    });
    return out;
}

KeyedEntry readKeyedEntry(QByteArrayView file, const QString &path)
{
    KeyedEntryReader reader(path);
    reader.feed(file);
    return reader.finish();
}

} // namespace zentora::storetest
