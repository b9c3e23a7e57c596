#pragma once

// Makes the toolbar and the link labels known to screen readers by what they are (see
// TAccessibleToolbar, TAccessibleLink). Installed once at start-up, before any window is made.
void InstallAccessibleFactory();
