// libFuzzer target for the store: arbitrary bytes as a settings file, through
// decoding, parsing, lookups, an in-memory change and the database scan, and
// now and then a real write to a temporary copy. Built by scripts/fuzz.sh.
#include "store/Database.h"
#include "store/Profile.h"
#include "store/ProfileDocument.h"
#include "store/SafeFile.h"
#include "store/Settings.h"
#include "store/TextCodec.h"
#include "store/TextFit.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace zentora::store;

namespace {

void Require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

QString ExpectedRead(const QString &value)
{
    QStringView v = TrimProfileBlanks(value);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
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

    // Parsing keeps every byte.
    ProfileDocument doc = ProfileDocument::fromBytes(bytes);
    Require(doc.toBytes() == bytes, "fromBytes/toBytes round trip");

    // Names and a value taken from the input's own lines.
    const QString text = DecodeSettingsBytes(bytes);
    const QStringList lines = text.split(QChar(u'\n'));
    const auto pick = [&](int i, const QString &fallback) {
        return i < lines.size() ? QString(lines.at(i)).remove(u'\r') : fallback;
    };
    QString section = pick(0, QStringLiteral("System"));
    if (section.startsWith(u'[') && section.endsWith(u']'))
        section = section.mid(1, section.size() - 2);
    const QString key = pick(1, QStringLiteral("Width"));
    const QString value = pick(2, QStringLiteral("v"));
    // The read path and the document agree.
    Require(doc.value(section, key) == LookUpProfileValue(text, section, key), "lookups agree");
    Require(doc.value(QStringLiteral("System"), QStringLiteral("Width"))
                == LookUpProfileValue(text, u"System", u"Width"),
            "lookups agree on System/Width");

    if (ProfileDocument::checkStorable(section, key, value).isEmpty()) {
        ProfileDocument changed = doc;
        changed.setValue(section, key, value);
        const ProfileDocument reread = ProfileDocument::fromBytes(changed.toBytes());
        Require(reread.value(section, key) == ExpectedRead(value), "written value reads back");
        ProfileDocument removed = reread;
        const bool wasThere = removed.removeKey(section, key);
        Require(wasThere, "written key can be removed");
        Require(ProfileDocument::fromBytes(removed.toBytes()).toBytes() == removed.toBytes(),
                "round trip after removal");
    }

    // The database scan and every lookup over what it found.
    const Database db = LoadDatabaseFromText(text);
    Require(db.titles.count() == db.records.count() + 1, "one title per record");
    for (int i = 0; i < db.records.count() && i < 50; ++i) {
        const RecordFields f = ParseRecord(db.records.at(i));
        Require(GetTitleByFile(db.records, f.file) != kNotRegistered || f.file.contains(u','),
                "record found by its file");
        QString file, comment;
        int position = 0;
        FindRecordByTitle(db.records, file, f.title, comment, position);
        Require(file != kNotRegistered, "record found by its title");
        Require(position >= 0 && position <= 9, "position is one digit");
    }
    (void)GetFileByTitle(db.records, text.left(20));
    (void)ParseLeadingNumber(text);
    (void)ParseProfileInt(text);
    (void)MakeEntryKey(text.left(200));
    (void)KeyToDisplayPath(text.left(200));

    const auto metric = [](const QString &t) { return QSize(int(t.size()) * 7, 13); };
    (void)FitPathToWidth(text.left(300), 1000, true, metric);
    (void)SizePopupToText(text.left(300), metric);

    // Now and then the real thing, on a copy: write, read back, delete.
    if (size > 0 && size < 4096 && (data[0] & 0x0F) == 0) {
        const QString file = TempFolder() + QStringLiteral("/ZENTORA.INI");
        QFile::remove(file);
        {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
        if (WritePrivateProfileString(QStringLiteral("BitMapDB"), QStringLiteral("/tmp/a.bmp"),
                                      QStringLiteral("T,C,1"), file)) {
            Require(GetPrivateProfileString(QStringLiteral("BitMapDB"), QStringLiteral("/tmp/a.bmp"),
                                            QString(), 254, file) == QStringLiteral("T,C,1"),
                    "file write reads back");
            Require(bool(DelProfileEntry(QStringLiteral("BitMapDB"), QStringLiteral("/tmp/a.bmp"), file)),
                    "file delete");
        }
        (void)LoadSettings(file, 28800, 16200);
        (void)LoadDatabase(file);
    }
    return 0;
}
