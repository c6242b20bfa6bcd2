#pragma once

#include <QString>
#include <QStringView>

namespace zentora::store {

// A title as typing finds it: letter case, full- and half-width forms and
// hiragana against katakana all folded together, so that "ｶﾜ", "かわ" and
// "カワ" all find "カワセミ".
QString foldForSearch(QStringView text);

// The base letter of a title's first character, folded the same way and with
// its voicing marks dropped: a cheap first test before folding whole titles.
char16_t searchBaseOf(QStringView text);

// `title` starts with what was typed (given already folded).
bool titleStartsWith(QStringView title, const QString &foldedTyped, char16_t typedBase);

} // namespace zentora::store
