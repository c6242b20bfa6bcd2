#include "desktop/FontStyleNames.h"

#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace zentora::desktop {

namespace {

enum class Part { Width, Weight, Slant };

struct Word {
    const char *name; // lower case, the parts of a compound joined
    Part part;
    const char *japanese; // UTF-8; empty: the usual one, not named
};

// The styles' usual words; the weights as Qt's Japanese translation names
// the weights it makes up names for.
constexpr std::array kWords{
    Word{"regular", Part::Weight, ""},        Word{"normal", Part::Weight, ""},
    Word{"book", Part::Weight, ""},           Word{"roman", Part::Weight, ""},
    Word{"plain", Part::Weight, ""},          Word{"thin", Part::Weight, "超極細"},
    Word{"hairline", Part::Weight, "超極細"}, Word{"extralight", Part::Weight, "極細"},
    Word{"ultralight", Part::Weight, "極細"}, Word{"light", Part::Weight, "細字"},
    Word{"medium", Part::Weight, "中字"},     Word{"semibold", Part::Weight, "中太"},
    Word{"demibold", Part::Weight, "中太"},   Word{"demi", Part::Weight, "中太"},
    Word{"bold", Part::Weight, "太字"},       Word{"extrabold", Part::Weight, "極太"},
    Word{"ultrabold", Part::Weight, "極太"},  Word{"black", Part::Weight, "超極太"},
    Word{"heavy", Part::Weight, "超極太"},    Word{"italic", Part::Slant, "斜体"},
    Word{"oblique", Part::Slant, "斜体"},     Word{"condensed", Part::Width, "長体"},
    Word{"expanded", Part::Width, "平体"},
};

std::optional<Word> wordNamed(const QString &name)
{
    for (const Word &w : kWords) {
        if (name == QLatin1String(w.name))
            return w;
    }
    return std::nullopt;
}

// "ExtraLight", "Extra Light", "extra-light" and "BoldItalic" alike: the
// words, lower case, a prefix such as "extra" joined to its weight.
QStringList wordsOf(const QString &style)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < style.size(); ++i) {
        const QChar c = style.at(i);
        const bool split = c == u' ' || c == u'-' || c == u'_';
        const bool newWord = c.isUpper() && i > 0 && style.at(i - 1).isLower();
        if ((split || newWord) && !word.isEmpty())
            words << std::exchange(word, QString());
        if (!split)
            word += c.toLower();
    }
    if (!word.isEmpty())
        words << word;
    for (qsizetype i = words.size() - 1; i > 0; --i) {
        if (wordNamed(words.at(i - 1) + words.at(i))) {
            words[i - 1] += words.at(i);
            words.removeAt(i);
        }
    }
    return words;
}

} // namespace

QString japaneseStyleName(const QString &style)
{
    std::array<std::optional<QString>, 3> parts; // width, weight, slant
    const QStringList words = wordsOf(style);
    if (words.isEmpty())
        return style;
    for (const QString &name : words) {
        const std::optional<Word> word = wordNamed(name);
        auto &part = parts.at(size_t(word ? word->part : Part::Width));
        // An unknown word, or a second width, weight or slant: not ours to name.
        if (!word || part)
            return style;
        part = QString::fromUtf8(word->japanese);
    }
    QStringList japanese;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->isEmpty())
            japanese << *part;
    }
    return japanese.isEmpty() ? QStringLiteral("標準") : japanese.join(u' ');
}

} // namespace zentora::desktop
