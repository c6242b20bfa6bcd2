/*
 * Declares the lcStore category so that several sources can log under it.
 */
#pragma once

#include <QLoggingCategory>

namespace zentora::store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace zentora::store
