#pragma once

// Finding things in a settings file's bytes without decoding them: the lines
// that can be headers, and a key's bytes with ASCII letters in either case.
// What the command line's keyed read is built on (KeyedEntry.h).

#include "store/Profile.h"
#include "store/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#ifdef __x86_64__
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentora::store::keyscan {

inline bool isBlank(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

inline bool hasHighByte(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

inline uchar folded(uchar c)
{
    return c >= 'A' && c <= 'Z' ? uchar(c + 32) : c;
}

// The bytes of one line: [start, end), without the line end.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

class Scanner {
public:
    Scanner(const char *data, qsizetype size, qsizetype bodyStart)
        : m_d(data)
        , m_n(size)
        , m_body(bodyStart)
    {
    }

    // Where the line holding byte `at` begins.
    qsizetype lineStart(qsizetype at) const
    {
        while (at > m_body && m_d[at - 1] != '\n' && m_d[at - 1] != '\r')
            --at;
        return at;
    }
    // Where the line holding byte `at` ends (its line end's first byte).
    qsizetype lineEnd(qsizetype at) const
    {
        while (at < m_n && m_d[at] != '\n' && m_d[at] != '\r')
            ++at;
        return at;
    }

    // The next line from `from` on that starts, after blanks, with "[":
    // the only lines that can be headers. Found with memchr, so a long
    // section costs only its "[" bytes.
    std::optional<Span> nextBracketLine(qsizetype from, qsizetype limit) const
    {
        while (from < limit) {
            const void *hit = std::memchr(m_d + from, '[', size_t(limit - from));
            if (!hit)
                return std::nullopt;
            const qsizetype at = static_cast<const char *>(hit) - m_d;
            qsizetype b = at;
            while (b > m_body && m_d[b - 1] != '\n' && m_d[b - 1] != '\r'
                   && isBlank(uchar(m_d[b - 1])))
                --b;
            if (b == m_body || m_d[b - 1] == '\n' || m_d[b - 1] == '\r')
                return Span{b, lineEnd(at)};
            from = at + 1;
        }
        return std::nullopt;
    }

    // A header line's name as the profile functions take it; nullopt when
    // the line is no header.
    std::optional<QString> headerName(const Span &line) const
    {
        const char *p = m_d + line.start;
        const qsizetype size = line.end - line.start;
        const QString text
            = decodeLine(p, size, isValidUtf8(p, size) ? LineCodec::Utf8 : LineCodec::Cp932);
        const ProfileLine parsed = parseProfileLine(text);
        if (parsed.kind != ProfileLine::Header)
            return std::nullopt;
        return parsed.name.toString();
    }

    // Where the body of the first section named `name` starts: after its
    // header line.
    std::optional<qsizetype> sectionStart(const QString &name) const
    {
        qsizetype from = m_body;
        while (std::optional<Span> line = nextBracketLine(from, m_n)) {
            from = line->end;
            const std::optional<QString> header = headerName(*line);
            if (header && profileNamesEqual(*header, name))
                return line->end;
        }
        return std::nullopt;
    }

    // Where the first header in [from, limit) starts; `limit` when none.
    qsizetype nextHeader(qsizetype from, qsizetype limit) const
    {
        while (std::optional<Span> line = nextBracketLine(from, limit)) {
            if (headerName(*line))
                return line->start;
            from = line->end;
        }
        return limit;
    }

    const char *data() const { return m_d; }

private:
    const char *m_d;
    qsizetype m_n;
    qsizetype m_body;
};

// Occurrences of a needle with ASCII letters matched in either case, within
// [from, to). Thirty-two places (sixteen without AVX2) are tried at once for two of the needle's bytes,
// folded; only where both agree is the whole needle compared. The two are
// the ends of the file's own name: the folders before it are most often
// every key's, and bytes from them would agree at every line.
class FoldedSearch {
public:
    explicit FoldedSearch(QByteArray needle)
        : m_needle(std::move(needle))
    {
        for (char &c : m_needle)
            c = char(folded(uchar(c)));
        const qsizetype n = m_needle.size();
        qsizetype end = n >= 8 && m_needle.endsWith(".bmp") ? n - 4 : n;
        const qsizetype slash
            = std::max(m_needle.lastIndexOf('/', end - 1), m_needle.lastIndexOf('\\', end - 1));
        qsizetype begin = slash + 1;
        if (end - begin < 2) {
            begin = 0;
            end = n;
        }
        m_first = begin;
        m_last = std::max<qsizetype>(begin, end - 1);
    }

    std::optional<qsizetype> find(const char *d, qsizetype from, qsizetype to) const
    {
        const qsizetype whole = m_needle.size();
        if (whole == 0)
            return std::nullopt;
        qsizetype i = from;
#ifdef __x86_64__
        static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
        if (avx2) {
            if (const std::optional<qsizetype> hit = findWide(d, i, to))
                return hit;
        } else
#endif
#ifdef __SSE2__
        {
            const __m128i first = _mm_set1_epi8(m_needle[m_first]);
            const __m128i last = _mm_set1_epi8(m_needle[m_last]);
            const __m128i firstCase = _mm_set1_epi8(caseBit(m_first));
            const __m128i lastCase = _mm_set1_epi8(caseBit(m_last));
            for (; i + whole + 15 <= to; i += 16) {
                const __m128i a = _mm_or_si128(load16(d + i + m_first), firstCase);
                const __m128i b = _mm_or_si128(load16(d + i + m_last), lastCase);
                int mask = _mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last)));
                while (mask != 0) {
                    const int bit = __builtin_ctz(unsigned(mask));
                    if (matchesAt(d + i + bit))
                        return i + bit;
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; i + whole <= to; ++i)
            if (matchesAt(d + i))
                return i;
        return std::nullopt;
    }

private:
    // A probe byte ORed with 0x20 equals the needle's (folded) byte exactly
    // when it is that letter in either case; other bytes are compared as
    // they are.
    char caseBit(qsizetype at) const
    {
        const uchar c = uchar(m_needle[at]);
        return c >= 'a' && c <= 'z' ? char(0x20) : char(0);
    }
#ifdef __SSE2__
    static __m128i load16(const char *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
#endif
#ifdef __x86_64__
    // Thirty-two places at a time; `i` is left where the narrow loops go on.
    __attribute__((target("avx2"))) std::optional<qsizetype> findWide(const char *d, qsizetype &i,
                                                                      qsizetype to) const
    {
        const qsizetype whole = m_needle.size();
        const __m256i first = _mm256_set1_epi8(m_needle[m_first]);
        const __m256i last = _mm256_set1_epi8(m_needle[m_last]);
        const __m256i firstCase = _mm256_set1_epi8(caseBit(m_first));
        const __m256i lastCase = _mm256_set1_epi8(caseBit(m_last));
        for (; i + whole + 31 <= to; i += 32) {
            const __m256i a = _mm256_or_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i + m_first)), firstCase);
            const __m256i b = _mm256_or_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i + m_last)), lastCase);
            unsigned mask = unsigned(_mm256_movemask_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
            while (mask != 0) {
                const int bit = __builtin_ctz(mask);
                if (matchesAt(d + i + bit))
                    return i + bit;
                mask &= mask - 1;
            }
        }
        return std::nullopt;
    }
#endif
    bool matchesAt(const char *p) const
    {
        for (qsizetype k = 0; k < m_needle.size(); ++k)
            if (folded(uchar(p[k])) != uchar(m_needle[k]))
                return false;
        return true;
    }

    QByteArray m_needle;
    qsizetype m_first = 0;
    qsizetype m_last = 0;
};

} // namespace zentora::store::keyscan
