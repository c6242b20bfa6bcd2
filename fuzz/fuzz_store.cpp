// libFuzzer target for the store: arbitrary bytes as a settings file, through
// decoding, the profile rules, an edit of a key and the catalogue's scan and
// lookups, and now and then a real write to a temporary copy. Built by
// scripts/fuzz.sh.
#include "store/Catalogue.h"
#include "store/CatalogueScan.h"
#include "store/EntryScan.h"
#include "store/KeyedEntry.h"
#include "store/KeyedEntryFile.h"
#include "store/Profile.h"
#include "store/Settings.h"
#include "store/TextCodec.h"
#include "store/TextFit.h"

#include "WholeFileReads.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

using namespace zentora::store;
using zentora::storetest::decodeSettingsBytes;
using zentora::storetest::readKeyedEntry;

namespace {

// A key read as the program reads its keys.
std::optional<QString> lookUp(const TextFile &file, const QString &section, const QString &key)
{
    return findProfileValue(profileSectionValues(file, section), key);
}

void Require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// What the profile functions give back for a written value, from their
// documented rules rather than the store's reader: the text before a NUL,
// without the blanks at either end (tab, LF, VT, FF, CR, space and ^Z, no
// other), and without one pair of like quotes around what is left.
QString ExpectedRead(const QString &value)
{
    static constexpr std::u16string_view blanks = u" \t\n\v\f\r\x1A";
    std::u16string_view v(QStringView(value).utf16(), size_t(value.size()));
    v = v.substr(0, v.find(u'\0'));
    const size_t first = v.find_first_not_of(blanks);
    if (first == std::u16string_view::npos)
        return QString();
    v = v.substr(first, v.find_last_not_of(blanks) + 1 - first);
    const bool quoted = v.size() >= 2 && v.find_first_of(u"\"'") == 0 && v.back() == v.front();
    if (quoted)
        v = v.substr(1, v.size() - 2);
    return QStringView(v.data(), qsizetype(v.size())).toString();
}

QString TempFolder()
{
    static const QString folder = [] {
        QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/zentora-fuzz-XXXXXX";
        return QString::fromLocal8Bit(mkdtemp(tmpl.data()));
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextFile file(bytes);

    // Names and a value taken from the input's own lines.
    const QString text = decodeSettingsBytes(bytes);
    const QStringList lines = text.split(QChar(u'\n'));
    const auto pick = [&](int i, const QString &fallback) {
        return i < lines.size() ? QString(lines.at(i)).remove(u'\r') : fallback;
    };
    QString section = pick(0, QStringLiteral("System"));
    if (section.startsWith(u'[') && section.endsWith(u']'))
        section = section.mid(1, section.size() - 2);
    const QString key = pick(1, QStringLiteral("Width"));
    const QString value = pick(2, QStringLiteral("v"));
    const std::optional<QString> before = lookUp(file, section, key);

    // A UTF-16 file that ends in half a character takes no text at its end:
    // the catalogue refuses to write there, and so the check leaves it out.
    const bool halfAUnit
        = file.encoding() == FileEncoding::Utf16 && (bytes.size() - file.bodyStart()) % 2 != 0;
    if (!halfAUnit && checkStorable(section, key, value).isEmpty()) {
        const ProfileEdit edit = profileSetValues(file, section, {{key, value}});
        if (!edit.needsUtf8) {
            const QByteArray changed = applySplices(bytes, edit.splices);
            const TextFile reread(changed);
            Require(lookUp(reread, section, key) == ExpectedRead(value),
                    "written value reads back");
            Require(lookUp(reread, QStringLiteral("zentora-other"), QStringLiteral("k"))
                        == lookUp(file, QStringLiteral("zentora-other"), QStringLiteral("k")),
                    "other sections untouched");
        }
    }
    (void)before;

    // The catalogue's scan and every lookup over what it found; a scan in
    // parts, borders where the input's first bytes say, finds the same.
    {
        const ScannedLines whole = scanCatalogueOneThread(file);
        const qsizetype n = bytes.size();
        const qsizetype a = size > 1 ? qsizetype(data[0]) * n / 256 : 0;
        const qsizetype b = size > 2 ? qsizetype(data[1]) * n / 256 : n;
        const ScannedLines parts = scanCatalogueInParts(file, {std::min(a, b), std::max(a, b)});
        Require(parts.records.size() == whole.records.size(), "parts: as many records");
        for (size_t i = 0; i < whole.records.size(); ++i) {
            const Record &x = whole.records[i];
            const Record &y = parts.records[i];
            Require(x.start == y.start && x.size() == y.size() && x.eolSize() == y.eolSize()
                        && x.equals == y.equals && x.comma == y.comma && x.codec() == y.codec(),
                    "parts: the same records");
        }
        Require(parts.insertAt == whole.insertAt && parts.insertNeedsEol == whole.insertNeedsEol
                    && parts.lastLineLacksEol == whole.lastLineLacksEol,
                "parts: the same place for new entries");
        Require(parts.system.size() == whole.system.size(), "parts: as many system values");
        for (qsizetype i = 0; i < whole.system.size(); ++i)
            Require(parts.system[i].name == whole.system[i].name
                        && parts.system[i].value == whole.system[i].value,
                    "parts: the same system values");
    }
    Require(decodeSettingsBytes(file.convertedToUtf8()) == text || bytes.startsWith("\xFF\xFE"),
            "conversion keeps the text");
    (void)parseLeadingNumber(text);
    (void)parseProfileInt(text);
    (void)makeEntryKey(text.left(200));
    (void)keyToDisplayPath(text.left(200));

    const auto metric = [](const QString &t) { return QSize(int(t.size()) * 7, 13); };
    (void)fitPathToWidth(text.left(300), 1000, true, metric);
    (void)sizePopupToText(text.left(300), metric);

    // Now and then the real thing, on a copy: open, look up, write, read back.
    if (size > 0 && size < 4096 && (data[0] & 0x0F) == 0) {
        const QString path = TempFolder() + QStringLiteral("/ZENTORA.INI");
        QFile::remove(path);
        {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
        Catalogue::Opened opened = Catalogue::open(path);
        Catalogue &c = opened.catalogue;
        for (int i = 0; i < c.size() && i < 50; ++i) {
            const Entry e = c.entry(i);
            Require(c.title(i) == e.title, "title as the entry has it");
            Require(c.indexOfTitle(e.title).has_value(), "entry found by its title");
            Require(c.indexOfPath(e.path).has_value(), "entry found by its path");
            // The command line's read, fed in pieces, answers as over the whole.
            const KeyedEntry whole = readKeyedEntry(bytes, e.path);
            KeyedEntryReader reader(e.path);
            for (qsizetype at = 0; at < bytes.size(); at += 7)
                if (!reader.feed(QByteArrayView(bytes).sliced(
                        at, std::min<qsizetype>(7, bytes.size() - at))))
                    break;
            const KeyedEntry fed = reader.finish();
            Require(fed.registered == whole.registered && fed.position == whole.position,
                    "the keyed read in pieces");
            // And from the file by several threads, a part's bound anywhere.
            for (const size_t parts : {size_t(3), size_t(bytes.size() / 2 + 1)}) {
                const KeyedEntry split = readKeyedEntryFile(path, e.path, {parts, 5}).entry;
                Require(split.registered == whole.registered && split.position == whole.position,
                        "the keyed read in parts");
            }
            Require(e.position >= 0 && e.position <= 9, "position is one digit");
        }
        (void)readStoredSettings(c.systemValues(), 28800, 16200);
        const int had = c.size();
        if (c.add(QStringLiteral("/tmp/zentora fuzz/a.bmp"),
                  {QStringLiteral("T"), QStringLiteral("C"), Placement::Centred})) {
            Require(c.size() == had + 1, "one entry more");
            Catalogue::Opened again = Catalogue::open(path);
            Require(again.catalogue.size() == had + 1, "the new entry reads back");
            const std::optional<int> at
                = again.catalogue.indexOfPath(QStringLiteral("/tmp/zentora fuzz/a.bmp"));
            Require(at.has_value(), "found by its path after reading back");
            Require(bool(again.catalogue.remove(*at)), "removed again");
            Require(Catalogue::open(path).catalogue.size() == had, "as many as before");
        }
    }
    return 0;
}
