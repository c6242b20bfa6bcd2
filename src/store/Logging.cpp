/*
 * Defines the lcStore category, whose output logging rules select as "zentora.store".
 */
#include "store/Logging.h"

namespace zentora::store {

Q_LOGGING_CATEGORY(lcStore, "zentora.store")

} // namespace zentora::store
