#pragma once
// Extended configurations of station ports: which protocols carry one, and
// what the configuration read of the parameters takes from here.

#include <QtGlobal>

namespace extconf {

// True for the protocol ids whose ports keep an extended configuration.
bool HasExtConfig(quint16 protocolId);

// Installs this subsystem's side of params::ExtConfigView; once at start-up.
void InstallExtConfigView();

}  // namespace extconf
