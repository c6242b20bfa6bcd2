// Builds a catalogue of 100,000 entries in a temporary folder and prints how
// long the store takes to load it into both sorted lists, to look up the entry
// that sorts last, and to register and delete one entry (one file rewrite
// each). Run: bench_store [entries]
#include "store/Database.h"
#include "store/Profile.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace zentora::store;

namespace {

double Ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

QByteArray MakeCatalogue(int entries)
{
    QByteArray out = "[System]\nWidth=6000\nHeight=3000\n\n[BitMapDB]\n";
    out.reserve(qsizetype(entries) * 84 + 64);
    for (int i = 0; i < entries; ++i) {
        // One file in ten has capitals, so its line carries the real path too.
        const QString real = (i % 10 ? QStringLiteral("/home/user/pictures/set%1/photo_%2.bmp")
                                     : QStringLiteral("/home/user/Pictures/Set%1/Photo_%2.BMP"))
                                 .arg(i % 97)
                                 .arg(i, 6, 10, QLatin1Char('0'));
        const QString key = MakeEntryKey(real);
        const QString title = QStringLiteral("壁紙 %1 海と空").arg((i * 7919) % entries, 6, 10, QLatin1Char('0'));
        out += key.toUtf8() + '=' + MakeEntryValue(key, title, QStringLiteral("夏の写真"), i % 3, real).toUtf8() + '\n';
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(MakeCatalogue(entries));
    }
    std::printf("catalogue: %d entries, %.1f MB\n", entries, double(QFileInfo(file).size()) / 1e6);

    QElapsedTimer t;
    t.start();
    const StoredSettings settings = LoadSettings(file, 28800, 16200);
    std::printf("LoadSettings: %.1f ms (width %d)\n", Ms(t), settings.widthTwips);
    t.restart();
    Database db = LoadDatabase(file);
    std::printf("LoadDatabase (both lists sorted): %.1f ms\n", Ms(t));

    const RecordFields last = ParseRecord(db.records.at(db.records.count() - 1));
    t.restart();
    const QString title = GetTitleByFile(db.records, last.file);
    std::printf("GetTitleByFile, last record: %.2f ms\n", Ms(t));
    t.restart();
    QString foundFile, comment;
    int position = 0;
    FindRecordByTitle(db.records, foundFile, title, comment, position);
    std::printf("FindRecordByTitle, last record's title: %.2f ms\n", Ms(t));

    const QString real = QStringLiteral("/home/user/Pictures/New One.bmp");
    const QString key = MakeEntryKey(real);
    t.restart();
    WriteResult r = WritePrivateProfileString(kDatabaseSection, key,
                                              MakeEntryValue(key, QStringLiteral("新しい壁紙"), QString(), 1, real), file);
    std::printf("register (WritePrivateProfileString): %.1f ms%s\n", Ms(t), r ? "" : " FAILED");
    t.restart();
    db.titles.add(QStringLiteral("新しい壁紙"));
    db.records.add(MakeRecordText(key, QStringLiteral("新しい壁紙"), QString(), 1, real));
    std::printf("add to both lists: %.2f ms\n", Ms(t));
    t.restart();
    r = DelProfileEntry(kDatabaseSection, key, file);
    std::printf("delete (DelProfileEntry): %.1f ms%s\n", Ms(t), r ? "" : " FAILED");
    t.restart();
    const QString value = GetPrivateProfileString(kDatabaseSection, last.file, QString(), 254, file);
    std::printf("GetPrivateProfileString, last key: %.1f ms%s\n", Ms(t), value.isEmpty() ? " (not found)" : "");
    return 0;
}
