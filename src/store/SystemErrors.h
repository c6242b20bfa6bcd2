#pragma once

#include <QString>

namespace zentora::store {

// The reason for a system error number, in the user's words.
QString reasonText(int errorNumber);

} // namespace zentora::store
