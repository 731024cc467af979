#include "basestation/estacion/bitacora.h"

namespace basestation {

// The traffic is debug: off unless asked for.
Q_LOGGING_CATEGORY(lcSerie, "basestation.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRed, "basestation.net", QtInfoMsg)

} // namespace basestation
