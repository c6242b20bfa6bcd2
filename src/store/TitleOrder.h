#pragma once

#include "store/Record.h"
#include "store/TextFile.h"

#include <vector>

namespace zentora::store {

// The records' numbers in the title list's order (listLess of their titles);
// equal titles keep the order of their lines. Titles are compared from the
// file's bytes, decoded only where a plain comparison of code units cannot
// tell, and a large catalogue is sorted in parts on several threads.
std::vector<quint32> titleOrder(const TextFile &file, const std::vector<Record> &records);

} // namespace zentora::store
