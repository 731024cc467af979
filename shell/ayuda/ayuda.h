#pragma once
// The help, information, credits and About windows of both programs.

namespace shell {

// What differs between the two programs' help windows.
struct ConfigAyuda {
    bool imagenTierra = false;     // frmAcercade shows the Earth at its top left
    bool iconoInformacion = false; // frmInformacion has an icon of its own
    int anchoVreg = 6810;          // client width of frmVreg, in twips
};

// Registers the chooser, the six topic windows, frmInformacion, frmIntegrantes
// and frmAcercade with the single-instance windows.
void registrarAyuda(const ConfigAyuda& config);

} // namespace shell
