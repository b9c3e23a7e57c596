#pragma once

#include <xcb/xcb.h>

// The toolkit's own connection to the X server; none on another platform, and none on the
// offscreen one, which answers as X11 too.
xcb_connection_t* ToolkitXcbConnection();

// The atom of that name, made when missing; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);
