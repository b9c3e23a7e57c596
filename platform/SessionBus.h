#pragma once

#include <string>

// The session bus address the program is to use, given the environment's (empty when unset)
// and the runtime folder ($XDG_RUNTIME_DIR, empty when unset). Where the environment names no
// bus, the user's bus at <runtime>/bus when that socket is there; else an address that reaches
// nothing, so that D-Bus never launches a bus of its own for us (autolaunch through X11 starts
// a bus and its activated services that outlive the program and the X server).
std::string SessionBusAddress(const std::string& environment, const std::string& runtimeFolder);

// Sets DBUS_SESSION_BUS_ADDRESS for this process as SessionBusAddress says; before anything
// of Qt's connects to the bus.
void UseOnlyARunningSessionBus();
