// A plain model of the settings file, written apart from the store's own
// reader so that the model-based test and the fuzzers can hold the store
// against it: the file as a byte-order mark and lines of bytes, and what a
// reader makes of it (each line's text, the entries the scan loads, the list
// they make). Qt Core only: the fuzzers link it without Qt Test.
#pragma once

#include "store/EntryLine.h"
#include "store/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zentora::storetest {

enum class Form { Utf8, Legacy, Utf16 };

struct ModelLine {
    QByteArray body; // without the line end
    QByteArray eol; // empty for a last line without one
    bool operator==(const ModelLine &) const = default;
};

[[nodiscard]] const QByteArray &utf16MarkBytes();
[[nodiscard]] const QByteArray &utf8MarkBytes();

// The settings file as a byte-order mark and a list of lines, each kept as
// its bytes.
struct ModelFile {
    bool exists = true;
    QByteArray mark;
    QList<ModelLine> lines;

    [[nodiscard]] bool utf16() const { return mark == utf16MarkBytes(); }
    [[nodiscard]] int unitSize() const { return utf16() ? 2 : 1; }
    [[nodiscard]] QByteArray bytes() const;
    [[nodiscard]] static ModelFile fromBytes(const QByteArray &bytes, bool exists = true);
    [[nodiscard]] Form form() const;
    // Where each line's first byte is in bytes().
    [[nodiscard]] QList<qsizetype> lineStarts() const;
    // What new lines end with: the first line end of the file, else LF.
    [[nodiscard]] QByteArray lineEnd() const;
};

// How a line of a file of `form` is decoded.
[[nodiscard]] zentora::store::LineCodec readCodec(Form form, const QByteArray &body);
[[nodiscard]] QString decodeBytes(const QByteArray &bytes, zentora::store::LineCodec codec);
[[nodiscard]] QString asciiLower(QString s);
[[nodiscard]] bool isBlankText(QStringView t);
// A header to the profile functions: "[" first, a "]" later on the line.
[[nodiscard]] bool isHeaderText(QStringView t);
[[nodiscard]] QString headerName(QStringView t);
// A header of [BitMapDB], letter case and blanks aside.
[[nodiscard]] bool isDatabaseHeader(QStringView t);
// Titles that have tripped list orders and readers: kana of both widths,
// letter case, digits, a character outside the BMP, blanks, "=", none.
[[nodiscard]] const QStringList &sampleTitles();
// An entry for a failure message.
[[nodiscard]] QString show(const zentora::store::Entry &e);

struct Item {
    qsizetype line = 0;
    zentora::store::Entry entry;
};

// What a reader makes of a file: every line decoded, the entries the scan
// loads, and the list they make.
struct Reading {
    Form form = Form::Utf8;
    QStringList texts;
    QList<Item> items; // file order
    QList<Item> listed; // list order

    explicit Reading(const ModelFile &f);

    [[nodiscard]] zentora::store::LineCodec codecOf(const QByteArray &body) const
    {
        return readCodec(form, body);
    }
    [[nodiscard]] QString decode(const QByteArray &body) const
    {
        return decodeBytes(body, codecOf(body));
    }
    [[nodiscard]] bool hasDatabaseHeader() const;
    // The line after which a new entry goes: the last filled line of the
    // block that the first header of [BitMapDB] opens; nullopt without one.
    [[nodiscard]] std::optional<qsizetype> insertAfter() const;
    // The file-order position of the entry listed at `index`.
    [[nodiscard]] qsizetype lineOfListed(int index) const { return listed[index].line; }
};

} // namespace zentora::storetest
