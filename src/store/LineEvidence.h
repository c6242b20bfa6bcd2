#pragma once

#include "store/TextCodec.h"

#include <QByteArrayView>

namespace zentora::store {

// Which encoding a line of an old settings file is in, when its bytes are
// valid in both UTF-8 and code page 932 (two half-width katakana are one
// two-byte UTF-8 character). Decided by which reading is plausible text:
// a Japanese UTF-8 reading, or accented Latin letters inside a Latin word,
// is an editor's UTF-8 line; a stray Cyrillic or Armenian letter, a rare Greek form, an
// IPA letter, a control character or a mix of scripts in one word is code
// page 932 read wrongly. What neither decides goes to code page 932: the
// line stands in a file that shows it came from Windows.
LineCodec decideLegacyLine(const char *data, qsizetype size);

// Whether a file that is valid UTF-8 from end to end still shows it came
// from Windows and is to be read, and written, as code page 932: a CR LF
// line end, or a line whose UTF-8 reading is no plausible text.
bool showsWindowsOrigin(QByteArrayView file, qsizetype bodyStart);
// The same for the bytes [from, to) of it (a line reaching beyond them is
// read whole).
bool showsWindowsOrigin(QByteArrayView file, qsizetype bodyStart, qsizetype from, qsizetype to);

// A file without a mark that is read as UTF-8: valid UTF-8 that does not
// show it came from Windows. A large one is checked in parts on several
// threads.
bool isPlainUtf8File(QByteArrayView file);

// Whether a UTF-8 line would make a UTF-8 file look as if it came from
// Windows (see showsWindowsOrigin): such a line would not read back.
bool looksLikeCodePage932(const char *data, qsizetype size);

} // namespace zentora::store
