// The store's figures, printed as one table: for catalogues of 0 to 1,000,000
// entries, in UTF-8 with LF and, at the two largest sizes, in code page 932
// with CRLF and with CR alone (the load must be linear in every line-end
// form), the load to a ready catalogue and the process's peak memory, one
// registration, one edit and one deletion (each a real write with fsync),
// and the lookups that opening the entry dialog makes. Every row is measured
// in fresh processes, so that the figures of one size do not mix with
// another's; the median of ROUNDS is shown.
//
// Then the order check: a shuffled catalogue of 100,000 mixed titles must be
// listed as a stable sort of its decoded titles by listLess.
//
//   bench_store [ROUNDS]          (default 3)
//   bench_store --measure FILE    (one process's figures, as key=value)
#include "store/Catalogue.h"
#include "store/EntryLine.h"
#include "store/TextCodec.h"

#include "MixedTitles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentora::store;
using zentora::storetest::mixedTitle;

namespace {

double Ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The process's peak resident memory so far, KiB.
qint64 PeakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

enum class Form { Utf8Lf, Cp932CrLf, Cr };

const char *FormName(Form f)
{
    switch (f) {
    case Form::Utf8Lf:
        return "UTF-8, LF";
    case Form::Cp932CrLf:
        return "code page 932, CRLF";
    case Form::Cr:
        return "UTF-8, CR only";
    }
    return "";
}

QString EntryPath(int i)
{
    // One file in ten has capitals, so its line carries the real path too.
    return (i % 10 ? QStringLiteral("/home/user/pictures/set%1/photo_%2.bmp")
                   : QStringLiteral("/home/user/Pictures/Set%1/Photo_%2.BMP"))
        .arg(i % 97)
        .arg(i, 7, 10, QLatin1Char('0'));
}

// A catalogue as the program writes it, in the given form; titles in an
// order unrelated to the lines'.
QByteArray MakeCatalogue(int entries, Form form)
{
    const QByteArray eol = form == Form::Utf8Lf ? "\n" : form == Form::Cr ? "\r" : "\r\n";
    const auto encode = [form](const QString &text) {
        return form == Form::Cp932CrLf ? *encodeCp932(text) : text.toUtf8();
    };
    QByteArray out
        = "[System]" + eol + "Width=6000" + eol + "Height=3000" + eol + eol + "[BitMapDB]" + eol;
    out.reserve(qsizetype(entries) * 100 + 64);
    for (int i = 0; i < entries; ++i) {
        const QString real = EntryPath(i);
        const QString key = makeEntryKey(real);
        const QString title
            = QStringLiteral("壁紙 %1 海と空")
                  .arg(int((qint64(i) * 7919) % qMax(entries, 1)), 7, 10, QLatin1Char('0'));
        out += encode(key + u'='
                      + makeEntryValue(key, title, QStringLiteral("夏の写真"), i % 3, real))
            + eol;
    }
    return out;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One process's figures for the catalogue in `file`.
int Measure(const QString &file)
{
    const qint64 before = PeakKib();
    QElapsedTimer t;
    t.start();
    Catalogue::Opened opened = Catalogue::open(file);
    const double loadMs = Ms(t);
    const qint64 afterLoad = PeakKib();
    if (!opened.error.isEmpty())
        return 1;
    Catalogue &c = opened.catalogue;
    const int n = c.size();

    // Opening the entry dialog for an entry: its record by file, then
    // whether its title is another's, then its fields.
    const auto dialog = [&c](const QString &path) {
        QElapsedTimer d;
        d.start();
        const std::optional<int> at = c.indexOfPath(path);
        const Entry e = at ? c.entry(*at) : Entry{};
        (void)c.titleTakenByOther(e.title, at);
        return double(d.nsecsElapsed()) / 1e3;
    };
    const QString middle = EntryPath(n / 2);
    const double firstUs = n ? dialog(middle) : 0;
    double againUs = 0;
    if (n) {
        constexpr int kRepeats = 200;
        QRandomGenerator random(7);
        for (int k = 0; k < kRepeats; ++k)
            againUs += dialog(EntryPath(int(random.bounded(quint32(n)))));
        againUs /= kRepeats;
    }

    const QString added = QStringLiteral("/home/user/Pictures/New One.bmp");
    t.restart();
    const bool addOk = bool(
        c.add(added, {QStringLiteral("新しい壁紙"), QStringLiteral("追加"), Placement::Centred}));
    const double addMs = Ms(t);
    const double afterChangeUs = dialog(n ? middle : added);

    const int edited = *c.indexOfPath(n ? middle : added);
    t.restart();
    const bool editOk = bool(c.replace(
        edited, {QStringLiteral("書き換えた壁紙"), QStringLiteral("編集"), Placement::Tiled}));
    const double editMs = Ms(t);

    const int removed = *c.indexOfPath(added);
    t.restart();
    const bool removeOk = bool(c.remove(removed));
    const double removeMs = Ms(t);
    const qint64 atEnd = PeakKib();

    std::printf("entries=%d load_ms=%.2f peak0_kib=%lld peak_load_kib=%lld peak_end_kib=%lld "
                "add_ms=%.2f edit_ms=%.2f "
                "remove_ms=%.2f dialog_first_us=%.1f dialog_again_us=%.2f "
                "dialog_after_change_us=%.1f ok=%d\n",
                n, loadMs, before, afterLoad, atEnd, addMs, editMs, removeMs, firstUs, againUs,
                afterChangeUs, int(addOk && editOk && removeOk && c.size() == n));
    return 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Row {
    Form form;
    int entries;
};

// The list order of a shuffled catalogue of mixed titles against a stable
// sort of its decoded titles: Japanese, half- and full-width, letter case,
// accents, digits and characters beyond the BMP, many titles repeated.
bool OrderHolds(const QString &folder, int entries, QString *detail)
{
    QRandomGenerator random(20240601);
    struct Line {
        QString title;
        QString key;
    };
    std::vector<Line> lines;
    lines.reserve(size_t(entries));
    for (int i = 0; i < entries; ++i) {
        lines.push_back({mixedTitle(random), QStringLiteral("/p/%1.bmp").arg(i)});
    }
    std::shuffle(lines.begin(), lines.end(), random);
    QByteArray bytes = "[BitMapDB]\n";
    for (const Line &l : lines)
        bytes += (l.key + u'=' + l.title + QStringLiteral(",,1\n")).toUtf8();
    const QString file = folder + QStringLiteral("/order.ini");
    if (!WriteFile(file, bytes))
        return false;

    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return listLess(a.title, b.title); });
    const Catalogue c = Catalogue::open(file).catalogue;
    if (c.size() != int(lines.size())) {
        *detail = QStringLiteral("%1 entries listed of %2").arg(c.size()).arg(lines.size());
        return false;
    }
    for (int i = 0; i < c.size(); ++i) {
        if (c.title(i) != lines[size_t(i)].title || c.entry(i).key != lines[size_t(i)].key) {
            *detail = QStringLiteral("#%1 is \"%2\" (%3), the sort says \"%4\" (%5)")
                          .arg(i)
                          .arg(c.title(i), c.entry(i).key, lines[size_t(i)].title,
                               lines[size_t(i)].key);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--measure")
        return Measure(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const std::vector<Row> rows = {
        {Form::Utf8Lf, 0},       {Form::Utf8Lf, 1000},      {Form::Utf8Lf, 100000},
        {Form::Utf8Lf, 1000000}, {Form::Cp932CrLf, 100000}, {Form::Cp932CrLf, 1000000},
        {Form::Cr, 100000},      {Form::Cr, 1000000},
    };
    std::printf(
        "Store: medians of %d fresh processes per row; changes are real writes with fsync.\n",
        rounds);
    std::printf(
        "peak = the process's VmHWM after the load, and after the three changes; dialog = "
        "indexOfPath, "
        "entry(), titleTakenByOther: first after the load / again / first after a change.\n\n");
    std::printf("%-20s %9s %6s %9s %14s %8s %8s %8s %22s\n", "file", "entries", "MB", "load ms",
                "peak MiB", "add ms", "edit ms", "del ms", "dialog us");
    bool ok = true;
    double bareMib = 0;
    for (const Row &row : rows) {
        const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
        const QByteArray bytes = MakeCatalogue(row.entries, row.form);
        if (!WriteFile(file, bytes))
            return 1;
        QHash<QString, std::vector<double>> figures;
        for (int r = 0; r < rounds; ++r) {
            // A round edits an entry: every round starts from the same file.
            if (!WriteFile(file, bytes))
                return 1;
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--measure"), file});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::printf("%-20s %9d  measuring failed\n", FormName(row.form), row.entries);
                return 1;
            }
            for (const QByteArray &pair : child.readAllStandardOutput().trimmed().split(' ')) {
                const qsizetype eq = pair.indexOf('=');
                figures[QString::fromLatin1(pair.left(eq))].push_back(pair.mid(eq + 1).toDouble());
            }
        }
        const auto m
            = [&](const char *key) { return Median(figures.value(QString::fromLatin1(key))); };
        ok = ok && m("ok") == 1 && int(m("entries")) == row.entries;
        if (row.entries == 0)
            bareMib = m("peak0_kib") / 1024;
        const QString dialog = row.entries == 0
            ? QStringLiteral("- / - / %1").arg(m("dialog_after_change_us"), 0, 'f', 1)
            : QStringLiteral("%1 / %2 / %3")
                  .arg(m("dialog_first_us"), 0, 'f', 0)
                  .arg(m("dialog_again_us"), 0, 'f', 1)
                  .arg(m("dialog_after_change_us"), 0, 'f', 0);
        const QString peak = QStringLiteral("%1 / %2")
                                 .arg(m("peak_load_kib") / 1024, 0, 'f', 1)
                                 .arg(m("peak_end_kib") / 1024, 0, 'f', 1);
        std::printf("%-20s %9d %6.1f %9.1f %14s %8.1f %8.1f %8.1f %22s%s\n", FormName(row.form),
                    row.entries, double(bytes.size()) / 1e6, m("load_ms"), qPrintable(peak),
                    m("add_ms"), m("edit_ms"), m("remove_ms"), qPrintable(dialog),
                    m("ok") == 1 ? "" : "  FAILED");
        std::fflush(stdout);
    }
    std::printf("\nThe same process before the load: %.1f MiB.\n", bareMib);

    QString detail;
    const bool order = OrderHolds(dir.path(), 100000, &detail);
    std::printf("Order check, 100,000 shuffled mixed titles: the list %s a stable sort of the "
                "decoded titles by listLess%s%s\n",
                order ? "is" : "is NOT", detail.isEmpty() ? "." : ": ", qPrintable(detail));
    return ok && order ? 0 : 1;
}
