#include "store/SearchFold.h"

namespace zentora::store {

namespace {

char16_t hiraganaToKatakana(char16_t c)
{
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
        return char16_t(c + 0x60);
    return c;
}

} // namespace

QString foldForSearch(QStringView text)
{
    // Compatibility composition turns half-width katakana (with their voicing
    // marks) and full-width letters into the common forms.
    QString out = text.toString().normalized(QString::NormalizationForm_KC);
    for (QChar &c : out)
        c = QChar(hiraganaToKatakana(c.unicode()));
    return out.toCaseFolded();
}

char16_t searchBaseOf(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // One character is enough; a half-width voicing mark after it only adds
    // to the same base.
    const qsizetype n = text[0].isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QString decomposed = text.first(n).toString().normalized(QString::NormalizationForm_KD);
    if (decomposed.isEmpty())
        return 0;
    return QChar::toCaseFolded(hiraganaToKatakana(decomposed[0].unicode()));
}

bool titleStartsWith(QStringView title, const QString &foldedTyped, char16_t typedBase)
{
    if (foldedTyped.isEmpty())
        return true;
    if (searchBaseOf(title) != typedBase)
        return false;
    return foldForSearch(title).startsWith(foldedTyped);
}

} // namespace zentora::store
