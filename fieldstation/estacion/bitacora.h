#pragma once
// The field station's logging categories for its two ways out; the shell's
// serial line and status list log in the one their window hands them.

#include <QLoggingCategory>

namespace fieldstation {

Q_DECLARE_LOGGING_CATEGORY(lcSerie) // fieldstation.serial
Q_DECLARE_LOGGING_CATEGORY(lcRed)   // fieldstation.net

} // namespace fieldstation
