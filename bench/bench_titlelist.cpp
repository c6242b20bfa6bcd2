// The title list at 100,000 entries (or as many as asked for): how long
// typing takes to find a title (the first key into a list that is up, and
// the keys after), how long the worker takes to find which entries' files
// are missing (one stat per entry; none of these files is there, the worst
// case), and the longest the list holds up the event loop taking that
// result in. Runs on the offscreen platform; the last lines ("figure NAME
// MS") are for bench/run.sh.
//
//   bench_titlelist [entries] [rounds]

#include "store/Catalogue.h"
#include "store/EntryLine.h"
#include "store/FileSearch.h"
#include "ui/TitleList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentora;

namespace {

QByteArray makeCatalogue(int entries)
{
    QByteArray out = "[BitMapDB]\n";
    out.reserve(qsizetype(entries) * 90 + 16);
    for (int i = 0; i < entries; ++i) {
        const QString path = QStringLiteral("/home/user/pictures/set%1/photo_%2.bmp")
                                 .arg(i % 97)
                                 .arg(i, 6, 10, QLatin1Char('0'));
        // Titles that all start alike, in an order unlike the file's.
        const QString title
            = QStringLiteral("壁紙 %1 海と空").arg((i * 7919) % entries, 6, 10, QLatin1Char('0'));
        const QString key = store::makeEntryKey(path);
        out += key.toUtf8() + '='
            + store::makeEntryValue(key, title, QStringLiteral("夏の写真"), i % 3, path).toUtf8()
            + '\n';
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Lets the list do what it does once it is up: runs the event loop for a
// quarter of a second.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 250) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 9;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ZENTORA.INI"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(makeCatalogue(entries));
    }
    store::Catalogue catalogue = store::Catalogue::open(file).catalogue;
    // The first key of all, into a list that is up and has been painted, as
    // a user's first key comes (a model of its own each time; printed with
    // the rest below).
    QString firstKey;
    double firstKeyMs = 0;
    std::vector<double> asideTimes; // until the fold aside is through
    {
        std::vector<double> times;
        QString found;
        for (int r = 0; r < std::max(1, rounds / 3); ++r) {
            ui::TitleListModel fresh(catalogue);
            ui::TitleListView typedIn;
            typedIn.setModel(&fresh);
            typedIn.resize(400, 300);
            QElapsedTimer aside;
            aside.start();
            typedIn.show();
            while (!fresh.isSearchPrepared() && aside.elapsed() < 30000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            asideTimes.push_back(double(aside.nsecsElapsed()) / 1e6);
            settle();
            QElapsedTimer t;
            t.start();
            typedIn.keyboardSearch(QStringLiteral("壁紙 0999"));
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            found = typedIn.currentIndex().data().toString();
        }
        firstKeyMs = median(times);
        firstKey = QStringLiteral("| the first key of all: 壁紙 0999 | %1 | %2 |")
                       .arg(found)
                       .arg(firstKeyMs, 0, 'f', 2);
    }
    // The same key as soon as the list has been painted: it waits for the
    // rest of the fold.
    double earlyMs = 0;
    QString earlyFound;
    {
        ui::TitleListModel fresh(catalogue);
        ui::TitleListView typedIn;
        typedIn.setModel(&fresh);
        typedIn.resize(400, 300);
        typedIn.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        typedIn.keyboardSearch(QStringLiteral("壁紙 0999"));
        earlyMs = double(t.nsecsElapsed()) / 1e6;
        earlyFound = typedIn.currentIndex().data().toString();
    }
    ui::TitleListModel model(catalogue);
    QApplication::setKeyboardInputInterval(60 * 1000);
    std::printf("title list of %d entries; medians of %d rounds\n\n", catalogue.size(), rounds);

    // Each as an input method commits it, into a list not typed in yet.
    const struct {
        const char *what;
        const char *typed;
    } cases[] = {
        {"a title near the top", "壁紙 000100"},
        {"a title near the end", "壁紙 099990"},
        {"half-width katakana, no title (first letters differ)", "ｶﾜｾﾐ"},
        {"no title, every title's first letter matches (worst case)", "壁x"},
    };
    std::printf("| typed | found | ms |\n|---|---|---:|\n");
    std::printf("%s\n", qPrintable(firstKey));
    std::printf("| (the titles folded in slices between events once the list is up: through "
                "after %.0f ms) | | |\n",
                median(asideTimes));
    std::printf("| the first key right after the first paint, the fold not through | %s | %.2f |\n",
                qPrintable(earlyFound), earlyMs);
    for (const auto &c : cases) {
        std::vector<double> times;
        QString found;
        for (int r = 0; r < rounds; ++r) {
            ui::TitleListView typedIn;
            typedIn.setModel(&model);
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(c.typed));
            QElapsedTimer t;
            t.start();
            QApplication::sendEvent(&typedIn, &commit);
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            found = typedIn.currentIndex().data().toString();
        }
        std::printf("| %s: %s | %s | %.2f |\n", c.what, c.typed,
                    found.isEmpty() ? "(none)" : qPrintable(found), median(times));
    }

    // One key at a time, as typed on a keyboard: each key looks again.
    {
        std::vector<double> perKey;
        const QString typed = QStringLiteral("壁紙 0500");
        QString found;
        for (int r = 0; r < rounds; ++r) {
            ui::TitleListView keys; // a list that has not been typed in yet
            keys.setModel(&model);
            for (const QChar ch : typed) {
                QElapsedTimer t;
                t.start();
                keys.keyboardSearch(QString(ch));
                perKey.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            found = keys.currentIndex().data().toString();
        }
        std::printf("| key by key: %s (slowest key) | %s | %.2f |\n", qPrintable(typed),
                    qPrintable(found), *std::max_element(perKey.begin(), perKey.end()));
    }

    // After an edit of an entry, whose kept start is folded again alone.
    {
        std::vector<double> times;
        QString found;
        for (int r = 0; r < std::max(1, rounds / 3); ++r) {
            (void)catalogue.replace(
                0, {catalogue.title(0), QStringLiteral("x"), store::Placement::Tiled});
            ui::TitleListView typedIn;
            typedIn.setModel(&model);
            QElapsedTimer t;
            t.start();
            typedIn.keyboardSearch(QStringLiteral("壁紙 0999"));
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            found = typedIn.currentIndex().data().toString();
        }
        std::printf("| the first key after an edit of an entry: 壁紙 0999 | %s | %.2f |\n",
                    qPrintable(found), median(times));
    }

    // The missing-file check, as the worker runs it.
    std::vector<double> times;
    qsizetype missing = 0;
    const std::atomic_bool stop{false};
    for (int r = 0; r < std::max(1, rounds / 3); ++r) {
        QElapsedTimer t;
        t.start();
        const store::MissingPaths m = store::findMissing(catalogue.paths(), stop);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        missing = m.size();
    }
    std::printf("\nmissing-file check (worker thread): %lld of %d missing, %.1f ms\n",
                static_cast<long long>(missing), catalogue.size(), median(times));

    // Its result taken in by the list on the GUI thread, with the list up:
    // the longest the event loop is held, until the list has painted it.
    ui::TitleListView shown;
    shown.setModel(&model);
    shown.resize(400, 300);
    shown.show();
    settle();
    const store::MissingPaths all = store::findMissing(catalogue.paths(), stop);
    std::vector<double> takeIn;
    for (int r = 0; r < std::max(1, rounds / 3); ++r) {
        model.setMissingFiles({});
        settle();
        QElapsedTimer t;
        t.start();
        model.setMissingFiles(all);
        double longest = double(t.nsecsElapsed()) / 1e6;
        for (int i = 0; i < 20; ++i) {
            t.restart();
            QApplication::processEvents();
            longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
        }
        takeIn.push_back(longest);
    }
    std::printf("the list takes the result in and repaints: %.2f ms\n", median(takeIn));

    // For bench/run.sh.
    std::printf("\nfigure first-key %.2f\nfigure take-in %.2f\n", firstKeyMs, median(takeIn));
    return 0;
}
