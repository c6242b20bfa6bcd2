#pragma once

// The pictures' corpus, written at test time by tests/wallpaper/picture_corpus.py
// with Pillow: every kind of file a user may hold, each with the pixels an
// independent decoder makes of it or the refusal it must meet.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace test {

struct CorpusCase {
    QString name;
    QString path;
    QString result; // "Ok" or the refusal's kind, as LoadResult names it
    QString words; // for a refusal: what its reason holds
    QImage expected; // for "Ok"
    int tolerance = 0; // per channel
};

// A binary PPM as Pillow writes it ("P6", width, height, 255, the bytes),
// read here so that no image reader of the program's own is the reference.
inline QImage readPpm(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    QList<QByteArray> fields;
    qsizetype at = 0;
    while (fields.size() < 4 && at < data.size()) {
        while (at < data.size() && std::isspace(uchar(data[at])))
            ++at;
        const qsizetype start = at;
        while (at < data.size() && !std::isspace(uchar(data[at])))
            ++at;
        fields << data.mid(start, at - start);
    }
    ++at; // the one blank after the largest value
    if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255")
        return {};
    const int w = fields[1].toInt(), h = fields[2].toInt();
    if (data.size() - at < qsizetype(w) * h * 3)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x, p += 3)
            row[x] = qRgb(p[0], p[1], p[2]);
    }
    return image;
}

// Writes the corpus into `folder`; empty with `error` set when it cannot.
inline QList<CorpusCase> writeCorpus(const QString &folder, QString *error)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZENTORA_PICTURE_CORPUS), folder});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QStringLiteral("the corpus was not written: ") + python.errorString() + ' '
            + QString::fromLocal8Bit(python.readAllStandardError());
        python.kill();
        python.waitForFinished();
        return {};
    }
    QFile manifest(QDir(folder).filePath(QStringLiteral("manifest.tsv")));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("no manifest");
        return {};
    }
    QList<CorpusCase> cases;
    for (const QByteArray &line : manifest.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (f.size() != 5)
            continue;
        CorpusCase c{f[0], QDir(folder).filePath(f[1]), f[2], QString(), QImage(), f[4].toInt()};
        if (c.result == QLatin1String("Ok"))
            c.expected = readPpm(QDir(folder).filePath(f[3]));
        else
            c.words = f[3];
        if (c.result == QLatin1String("Ok") && c.expected.isNull()) {
            *error = QStringLiteral("no reference for ") + c.name;
            return {};
        }
        cases << c;
    }
    return cases;
}

// Where `got` differs from `expected` by more than `tolerance` in a channel;
// empty when it does not.
inline QString mismatch(const QImage &got, const QImage &expected, int tolerance)
{
    if (got.size() != expected.size())
        return QStringLiteral("%1×%2, not %3×%4")
            .arg(got.width())
            .arg(got.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e))});
            if (d > tolerance)
                return QStringLiteral("pixel (%1, %2) is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(a & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(e & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

} // namespace test
