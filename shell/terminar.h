#pragma once
// The ways of ending that come from outside the windows: the close box of the
// last window, and SIGTERM, SIGINT and SIGHUP (the desktop logging out, the
// system stopping the program, Ctrl+C). Each ends the program through
// terminarPrograma, from the event loop (a signal handler only wakes it), so
// that what runs when the loop ends (QCoreApplication::aboutToQuit) runs for
// them too.

class QApplication;

namespace shell {

// Once, after the application exists.
void prepararTerminar(QApplication& app);

} // namespace shell
