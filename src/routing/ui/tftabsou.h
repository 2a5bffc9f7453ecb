#pragma once
// Start-up step of the relay table window.

namespace routing {

// The window's creation step: the silent update check once a day (or when
// "Verif_par.ini" asks for it).
void TabSouFormCreate();

}  // namespace routing
