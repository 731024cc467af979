#pragma once
// A station window's menu shortcuts (Ctrl+A, Ctrl+Z, ...) win over the text
// boxes' own uses of the same keys, as the menus promise.

class QWidget;

namespace shell {

// Installs the rule on every text box of the window, combo boxes' included;
// call it once the window's controls and menus exist.
void atajosDelMenu(QWidget* ventana);

} // namespace shell
