#include "basestation/records/core/bitacora.h"

namespace basestation {

// Debug messages (which path a connection takes) only when asked for.
Q_LOGGING_CATEGORY(lcRegistros, "basestation.store", QtInfoMsg)

} // namespace basestation
