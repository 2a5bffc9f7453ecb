// Keeps a subsystem target valid while its folder is still empty.
