#pragma once
#include <csetjmp>

// The window toolkit's X connection. Xlib ends the process when that
// connection breaks (the X server stops, or a client kills the window);
// watched, a break only marks the connection lost, so the window loop can
// end and the show call return to its host.
namespace korv::gui::xconn {

// Starts watching the X display of the toolkit (GLFW), once it is open.
void watch_toolkit();
// Stops watching and gives the host its own handler back.
void unwatch();
// True once the watched connection broke; stays true until the next watch.
bool lost();
// Where the handler jumps when Xlib cannot be told to go on (libX11 before
// 1.7 exits once the handler returns); nullptr: nowhere. After such a jump
// Xlib may still hold its display lock, so neither X nor the toolkit may be
// called again in this process.
void jump_to(std::jmp_buf* target);

}  // namespace korv::gui::xconn
