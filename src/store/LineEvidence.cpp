#include "store/LineEvidence.h"

#include "store/Parallel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zentora::store {

namespace {

enum class Script : quint8 {
    Other, // ASCII that is no letter
    AsciiLetter,
    Symbol, // Latin-1 signs, punctuation, arrows: neutral
    Latin, // accented Latin letters
    Japanese,
    Cyrillic,
    Armenian,
    Hebrew,
    Arabic,
    Bad, // controls, IPA, combining marks, rare scripts: no title is made of them
};

Script scriptOf(char32_t c)
{
    if (c < 0x80) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return letter ? Script::AsciiLetter : Script::Other;
    }
    if (c < 0xA0)
        return Script::Bad;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7)
        return Script::Symbol;
    if (c < 0x250)
        return Script::Latin;
    if (c < 0x370)
        return Script::Bad;
    // Greek letters stand alone as signs (α, μ, Ω); the rest of the block
    // (archaic letters, variant forms) does not.
    if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x3B1 && c <= 0x3C9))
        return Script::Symbol;
    if (c < 0x400)
        return Script::Bad;
    if (c < 0x530)
        return Script::Cyrillic;
    if (c < 0x590)
        return Script::Armenian;
    if (c < 0x600)
        return Script::Hebrew;
    if (c < 0x700)
        return Script::Arabic;
    if ((c >= 0x2000 && c < 0x2070) || (c >= 0x20A0 && c < 0x20D0) || (c >= 0x2100 && c < 0x2200)
        || (c >= 0x2460 && c < 0x2700))
        return Script::Symbol;
    if (c >= 0x10000)
        return Script::Symbol; // emoji and signs; code page 932 has no such bytes but gaiji
    if ((c >= 0x3000 && c < 0x3100) || (c >= 0x3400 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00)
        || (c >= 0xFF00 && c < 0xFFF0))
        return Script::Japanese;
    return Script::Bad;
}

bool isOtherScript(Script s)
{
    return s == Script::Cyrillic || s == Script::Armenian || s == Script::Hebrew
        || s == Script::Arabic;
}

enum class Reading { Implausible, Japanese, LatinWord, Undecided };

// The code points of valid UTF-8 (the caller has checked it).
std::vector<char32_t> codePoints(const char *data, qsizetype size)
{
    std::vector<char32_t> out;
    const auto *p = reinterpret_cast<const uchar *>(data);
    const uchar *end = p + size;
    while (p < end) {
        const uchar b = *p;
        int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
        for (int i = 1; i <= more && p + i < end; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        out.push_back(c);
        p += more + 1;
    }
    return out;
}

// What the UTF-8 reading of a line looks like as text.
Reading utf8Reading(const char *data, qsizetype size)
{
    const std::vector<char32_t> cps = codePoints(data, size);
    std::vector<Script> scripts;
    scripts.reserve(cps.size());
    for (const char32_t c : cps)
        scripts.push_back(scriptOf(c));
    bool japanese = false;
    bool latinWord = false;
    for (size_t i = 0; i < scripts.size(); ++i) {
        const Script s = scripts[i];
        const Script before = i > 0 ? scripts[i - 1] : Script::Other;
        const Script after = i + 1 < scripts.size() ? scripts[i + 1] : Script::Other;
        if (s == Script::Bad)
            return Reading::Implausible;
        if (s == Script::Japanese)
            japanese = true;
        if (s == Script::Latin) {
            if (isOtherScript(before) || isOtherScript(after))
                return Reading::Implausible; // one word of two scripts
            latinWord = latinWord || before == Script::AsciiLetter || after == Script::AsciiLetter;
        }
        // A letter of another script stands among letters of its own.
        if (isOtherScript(s) && before != s && after != s)
            return Reading::Implausible;
    }
    if (japanese)
        return Reading::Japanese;
    return latinWord ? Reading::LatinWord : Reading::Undecided;
}

// Code page 932 read as text no one types: the user-defined rows, or a
// small half-width katakana, sound mark or long-vowel mark that follows no
// half-width katakana (as after a kanji, which two UTF-8 bytes make).
bool cp932Implausible(const char *data, qsizetype size)
{
    bool afterKana = false;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        if (b >= 0xF0 && b <= 0xF9)
            return true;
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            ++i; // its trail byte
            afterKana = false;
            continue;
        }
        const bool small = (b >= 0xA7 && b <= 0xB0) || b == 0xDE || b == 0xDF;
        if (small && !afterKana)
            return true;
        afterKana = b >= 0xA6 && b <= 0xDF;
    }
    return false;
}

bool hasHighByte(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (uchar(data[i]) >= 0x80)
            return true;
    return false;
}

} // namespace

LineCodec decideLegacyLine(const char *data, qsizetype size)
{
    if (!hasHighByte(data, size))
        return LineCodec::Utf8; // ASCII reads alike in both
    if (!isValidUtf8(data, size))
        return LineCodec::Cp932;
    if (!isValidCp932(data, size))
        return LineCodec::Utf8;
    const Reading reading = utf8Reading(data, size);
    if (reading == Reading::Implausible)
        return LineCodec::Cp932;
    if (cp932Implausible(data, size))
        return LineCodec::Utf8;
    if (reading == Reading::Japanese || reading == Reading::LatinWord)
        return LineCodec::Utf8;
    return LineCodec::Cp932;
}

bool looksLikeCodePage932(const char *data, qsizetype size)
{
    return hasHighByte(data, size) && isValidUtf8(data, size)
        && utf8Reading(data, size) == Reading::Implausible && isValidCp932(data, size)
        && !cp932Implausible(data, size);
}

namespace {

// The first byte from `i` on that can open a two-byte UTF-8 character
// (0xC2 to 0xDF), or `n`. Eight bytes a step: a large catalogue of kana and
// kanji has none, and a byte at a time took longer than reading the file.
qsizetype nextTwoByteLead(const char *d, qsizetype i, qsizetype n)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, d + i, sizeof w);
            // A zero byte where the top three bits are 110 (0xC0 to 0xDF).
            const quint64 z = (w & (ones * 0xE0)) ^ (ones * 0xC0);
            if (((z - ones) & ~z & highs) == 0) {
                i += 8;
                continue;
            }
        }
        for (const qsizetype stop = std::min(n, i + 8); i < stop; ++i) {
            const uchar b = uchar(d[i]);
            if (b >= 0xC2 && b <= 0xDF)
                return i;
        }
    }
    return n;
}

} // namespace

bool showsWindowsOrigin(QByteArrayView file, qsizetype bodyStart)
{
    return showsWindowsOrigin(file, bodyStart, bodyStart, file.size());
}

bool showsWindowsOrigin(QByteArrayView file, qsizetype bodyStart, qsizetype from, qsizetype to)
{
    const char *d = file.data();
    const qsizetype n = file.size();
    // CR LF line ends, the first or any later one (a file edited elsewhere
    // since keeps some).
    for (qsizetype at = from; at < to;) {
        const void *cr = std::memchr(d + at, '\r', size_t(to - at));
        if (!cr)
            break;
        at = static_cast<const char *>(cr) - d;
        if (at + 1 < n && d[at + 1] == '\n')
            return true;
        ++at;
    }
    // Only a two-byte character that is no accented Latin letter or sign
    // can make a line implausible as UTF-8 and be two half-width katakana:
    // the lines holding one are the only ones looked at closely.
    for (qsizetype i = from; (i = nextTwoByteLead(d, i, to)) < to; ++i) {
        const uchar b = uchar(d[i]);
        if (i + 1 >= n)
            continue;
        const char32_t c = (char32_t(b & 0x1F) << 6) | (uchar(d[i + 1]) & 0x3F);
        const Script s = scriptOf(c);
        if (s == Script::Latin || s == Script::Symbol) {
            ++i;
            continue;
        }
        qsizetype start = i;
        while (start > bodyStart && d[start - 1] != '\n' && d[start - 1] != '\r')
            --start;
        qsizetype end = i;
        while (end < n && d[end] != '\n' && d[end] != '\r')
            ++end;
        if (looksLikeCodePage932(d + start, end - start))
            return true;
        i = end;
    }
    return false;
}

bool isPlainUtf8File(QByteArrayView file)
{
    const char *d = file.data();
    const qsizetype n = file.size();
    // Parts begin where a character does, so that each is checked alone.
    const size_t parts = partsFor(size_t(n), size_t(1) << 20);
    std::vector<qsizetype> bounds{0};
    for (size_t p = 1; p < parts; ++p) {
        qsizetype at = std::max(bounds.back(), qsizetype(size_t(n) * p / parts));
        while (at < n && (uchar(d[at]) & 0xC0) == 0x80)
            ++at;
        bounds.push_back(at);
    }
    bounds.push_back(n);
    std::vector<char> plain(parts, 0);
    onThreads(parts, [&](size_t p) {
        const qsizetype from = bounds[p], to = bounds[p + 1];
        plain[p] = isValidUtf8(d + from, to - from) && !showsWindowsOrigin(file, 0, from, to);
    });
    return std::all_of(plain.cbegin(), plain.cend(), [](char ok) { return ok != 0; });
}

} // namespace zentora::store
