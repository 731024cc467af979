#pragma once
// The base station's logging categories for its two ways in; the shell's serial
// line and status list log in the one their window hands them.

#include <QLoggingCategory>

namespace basestation {

Q_DECLARE_LOGGING_CATEGORY(lcSerie) // basestation.serial
Q_DECLARE_LOGGING_CATEGORY(lcRed)   // basestation.net

} // namespace basestation
