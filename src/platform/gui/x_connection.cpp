#include "platform/gui/x_connection.hpp"

#include <atomic>
#include <cstdlib>

#include "platform/diag.hpp"
#include "platform/lazy/lazy_libs.hpp"

// GLFW's own X display (glfw3native.h, whose headers need more of X).
extern "C" struct _XDisplay* glfwGetX11Display(void);

namespace korv::gui::xconn {
namespace {

// Xlib is reached through the toolkit's library, which loaded it, so this
// file needs no link of its own and does nothing without Xlib.
using IOHandler = int (*)(void*);
using ExitHandler = void (*)(void*, void*);
using SetIOHandler = IOHandler (*)(IOHandler);
using SetExitHandler = void (*)(void*, ExitHandler, void*);

std::atomic<bool> g_lost{false};
bool g_watching = false;
void* g_display = nullptr;
IOHandler g_previous = nullptr;
// Without an exit handler (libX11 before 1.7) Xlib exits once the handler
// returns, so the handler jumps back to the window loop instead.
bool g_must_jump = false;
std::jmp_buf* g_jump = nullptr;

template <class F>
F xlib(const char* name) {
  return reinterpret_cast<F>(lazy::symbol(lazy::Lib::Glfw, name));
}

void note_loss() {
  if (!g_lost.exchange(true))
    diag::write_line("korvanth: the connection to the X server was lost; the viewer window is closed\n");
}

int on_io_error(void* display) {
  // Another X connection of the host: its own handler, as before.
  if (display != g_display) return g_previous ? g_previous(display) : 0;
  note_loss();
  if (g_must_jump && g_jump) std::longjmp(*g_jump, 1);
  return 0;
}

// Returning marks the display dead for Xlib; its later calls fail quietly.
void on_exit(void*, void*) { note_loss(); }

}  // namespace

void watch_toolkit() {
  g_lost = false;
  void* display = glfwGetX11Display();
  if (!display || g_watching) return;
  const auto set_io = xlib<SetIOHandler>("XSetIOErrorHandler");
  if (!set_io) return;
  const auto set_exit = xlib<SetExitHandler>("XSetIOErrorExitHandler");
  // KORVANTH_X_NO_EXIT_HANDLER takes the path of an older libX11, for its test.
  g_must_jump = !set_exit || std::getenv("KORVANTH_X_NO_EXIT_HANDLER");
  if (!g_must_jump) set_exit(display, on_exit, nullptr);
  g_previous = set_io(on_io_error);
  g_display = display;
  g_watching = true;
}

void unwatch() {
  if (!g_watching) return;
  if (const auto set_io = xlib<SetIOHandler>("XSetIOErrorHandler")) set_io(g_previous);
  if (!g_must_jump && !g_lost) {
    // Between windows the display is the toolkit's again, with Xlib's own ending.
    const auto set_exit = xlib<SetExitHandler>("XSetIOErrorExitHandler");
    if (const auto standard = xlib<ExitHandler>("_XDefaultIOErrorExit")) set_exit(g_display, standard, nullptr);
  }
  g_previous = nullptr;
  g_display = nullptr;
  g_watching = false;
}

bool lost() { return g_lost.load(); }

void jump_to(std::jmp_buf* target) { g_jump = g_must_jump ? target : nullptr; }

}  // namespace korv::gui::xconn
