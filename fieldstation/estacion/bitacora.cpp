#include "fieldstation/estacion/bitacora.h"

namespace fieldstation {

// The traffic is debug: off unless asked for.
Q_LOGGING_CATEGORY(lcSerie, "fieldstation.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRed, "fieldstation.net", QtInfoMsg)

} // namespace fieldstation
