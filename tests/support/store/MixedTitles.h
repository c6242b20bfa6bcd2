// Titles for order checks on catalogues too large to check by eye, made of
// the pieces that have tripped list orders: Japanese of both widths, letter
// case, accents, digits, characters beyond the BMP, blanks. Shared by the
// model-based test and the store's benchmark, which check the same order.
#pragma once

#include <QRandomGenerator>
#include <QString>

namespace zentora::storetest {

// One to three pieces, drawn from `random`; short enough that many titles
// of a large catalogue repeat.
[[nodiscard]] QString mixedTitle(QRandomGenerator &random);

} // namespace zentora::storetest
