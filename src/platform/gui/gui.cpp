/*
 * Runs one GLFW window whose frames are drawn by Dear ImGui through OpenGL, and wraps the widget
 * and drawing calls made inside those frames. run_window builds the window, the ImGui context and
 * the fonts, then calls the frame callback in a loop; the callback uses the facades and an
 * ImGuiPainter, which append to ImGui's draw lists. Fonts, text log, queued clicks, trace and
 * per-frame textures are file-wide state shared between the loop and those calls. Facades need a
 * current ImGui context, and load_fonts has to run before the texts rely on its fonts.
 */
#include "platform/gui/gui.hpp"

// Has to be defined before GL/gl.h is included, or the header leaves out the extension prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <deque>
#include <filesystem>
#include <thread>

#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "platform/gui/symbol_glyphs.hpp"
#include "platform/lazy/lazy_libs.hpp"
#include "platform/gui/x_connection.hpp"

namespace korv::gui {
namespace {

// Set during static initialisation, so it holds the id of whichever thread loads the library.
const std::thread::id g_loader_thread = std::this_thread::get_id();
// True once glfwInit has succeeded; it goes back to false after glfwTerminate, so that the next
// window initialises GLFW again.
thread_local bool t_glfw_ready = false;
// Set when the X connection broke where Xlib could not be told to go on: the
// toolkit cannot be called again in this process.
bool g_toolkit_dead = false;
bool g_have_gl = false;  // textures only with a live context
// Textures made by ImGuiPainter::image in the current frame. The draw lists refer to them by id,
// so they may be deleted only after the frame has been rendered.
std::vector<GLuint> g_frame_textures;
// Not owned: the vector must outlive its use here, until set_text_log is given another pointer or
// null. Null turns logging off.
std::vector<std::string>* g_log = nullptr;
// Clicks wait here until a button, selectable or checkbox with exactly that label is drawn.
std::deque<std::string> g_clicks;
// The font atlas owns both fonts; these are plain pointers into it. g_mono equals g_prop when the
// monospace file could not be loaded.
ImFont* g_prop = nullptr;
ImFont* g_mono = nullptr;

// KORVANTH_GUI_TRACE names a file that lists, after every frame, each
// widget's screen rectangle and text: the window tests click by it.
struct Trace {
  std::string path;
  // Lines gathered since the last trace_flush.
  std::string frame;
};
Trace* trace() {
  // The environment is read once, on the first call; a later change has no effect. An unset or
  // empty variable gives null, which turns the trace functions into no-ops.
  static Trace* t = [] {
    const char* p = std::getenv("KORVANTH_GUI_TRACE");
    return p && *p ? new Trace{p, {}} : nullptr;
  }();
  return t;
}
// Records the rectangle of the last ImGui item, so it must be called straight after the widget it
// describes. A line reads "10 20 110 39", a tab, then the text: left, top, right, bottom in whole
// pixels.
void trace_item(std::string_view s) {
  Trace* t = trace();
  if (!t || !ImGui::GetCurrentContext()) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.0f %.0f %.0f %.0f\t", a.x, a.y, b.x, b.y);
  t->frame.append(buf).append(s).push_back('\n');
}
void trace_rect(std::string_view s, float x0, float y0, float x1, float y1) {
  Trace* t = trace();
  if (!t) return;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.0f %.0f %.0f %.0f\t", x0, y0, x1, y1);
  t->frame.append(buf).append(s).push_back('\n');
}
void trace_flush() {
  Trace* t = trace();
  if (!t) return;
  // The frame is written under a temporary name and then renamed over the target, so a reader
  // polling the file does not meet a half-written list. The file holds just the latest frame, and
  // a frame whose file cannot be opened is dropped.
  const std::string tmp = t->path + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fwrite(t->frame.data(), 1, t->frame.size(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), t->path.c_str());
  }
  t->frame.clear();
}

// Consumes one queued click at most. A label queued twice therefore clicks on two successive
// draws, and of two widgets with the same label the first one drawn takes the click.
bool take_click(std::string_view label) {
  auto it = std::find(g_clicks.begin(), g_clicks.end(), label);
  if (it == g_clicks.end()) return false;
  g_clicks.erase(it);
  return true;
}

// A label as ImGui takes it: zero-terminated, pictographs as the fonts hold them.
std::string z(std::string_view s) { return symbols::has_pictographs(s) ? symbols::text(s) : std::string(s); }

// A text as ImGui draws it, with a copy only when it has pictographs. ImGui
// takes a NULL end for "up to the terminating zero", so an empty view without
// data (a label past the end of the labels) reaches it as "".
class Drawn {
 public:
  // Keeps a view, not a copy, when there are no pictographs, so the caller's text must outlive
  // this object.
  explicit Drawn(std::string_view s) : v_(s) {
    if (symbols::has_pictographs(s)) {
      buf_ = symbols::text(s);
      v_ = buf_;
    }
  }
  // v_ may point into buf_; a copied object would keep a view into the other object's buffer.
  Drawn(const Drawn&) = delete;
  Drawn& operator=(const Drawn&) = delete;
  const char* begin() const { return v_.data() ? v_.data() : ""; }
  const char* end() const { return begin() + v_.size(); }

 private:
  std::string buf_;
  std::string_view v_;
};

// The symbols the viewer's texts carry inside the 16-bit range; the
// pictographs above it come from symbol_glyphs.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x2100, 0x21FF, 0x2200, 0x22FF,
                           0x2500, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};

// Throws instead of returning null, so the exception unwinds through ImGui's code into the
// handlers in run_window. Blocks from here must go back through toolkit_free.
void* toolkit_alloc(std::size_t n, void*) {
  if (void* p = alloc::allocate(n)) return p;
  throw alloc::OutOfMemory();
}
void toolkit_free(void* p, void*) { alloc::release(p); }

}  // namespace

bool on_loader_thread() { return std::this_thread::get_id() == g_loader_thread; }

bool window_thread_or_say() {
  if (on_loader_thread()) return true;
  // Once per thread: a thread that asks in a loop would fill the terminal.
  thread_local bool said = false;
  if (said) return false;
  said = true;
  diag::write_line("korvanth: the viewer window opens only on the thread that imported korvanth, not on "
                   "another thread; show the chart from that thread\n");
  return false;
}

void set_text_log(std::vector<std::string>* log) { g_log = log; }
void log_text(std::string_view s) {
  if (g_log) g_log->emplace_back(s);
}
void queue_click(std::string label) { g_clicks.push_back(std::move(label)); }
std::string glyph_text(std::string_view s) { return z(s); }
void trace_window(std::string_view title) {
  const ImVec2 p = ImGui::GetWindowPos(), sz = ImGui::GetWindowSize();
  trace_rect(title, p.x, p.y, p.x + sz.x, p.y + sz.y);
}

// The order matters. symbols::add merges into the font added last, so each call directly follows
// its own font. Build then gives the reserved pictograph rectangles their places in the atlas, and
// only after that can rasterise write pixels into them. All of it has to precede the renderer's
// first frame, which uploads the atlas as a texture.
void load_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // Clear destroys the fonts these may point to, so they are reset before anything below can
  // throw.
  g_prop = g_mono = nullptr;
  g_prop = symbols::add_font_file(io.Fonts, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 15.0f, nullptr, kRanges);
  if (!g_prop) g_prop = io.Fonts->AddFontDefault();
  symbols::add(g_prop, 15.0f, kRanges);
  g_mono = symbols::add_font_file(io.Fonts, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 14.0f, nullptr,
                                  kRanges);
  // On fallback to g_prop no symbols are added, since that font already received them.
  if (g_mono) symbols::add(g_mono, 14.0f, kRanges);
  else g_mono = g_prop;
  io.Fonts->Build();
  symbols::rasterise();
}
ImFont* proportional_font() { return g_prop; }
ImFont* mono_font() { return g_mono; }

// Setup stages come first, each with its own failure result, then the frame loop, then teardown in
// reverse order. Once ImGui's allocators are swapped, failures no longer return directly but set
// result and fall through to the shared teardown; the one exception is the jump out of Xlib.
OpenResult run_window(const WindowOptions& opt, const std::function<void()>& frame) {
  if (!window_thread_or_say()) return OpenResult::OtherThread;
  if (g_toolkit_dead) {
    diag::write_line("korvanth: the viewer lost its display earlier in this process; no window opens again "
                     "until a new process starts\n");
    return OpenResult::NoDisplay;
  }
  if (!t_glfw_ready) {
    std::string why;
    // The libraries are opened before the first GLFW or OpenGL call, and only when this thread has
    // not yet initialised GLFW.
    if (!lazy::open(lazy::Lib::Glfw, &why) || !lazy::open(lazy::Lib::OpenGL, &why)) {
      diag::write_line("korvanth: the viewer window needs its toolkit: " + why + "\n");
      return OpenResult::NoDisplay;
    }
    if (!glfwInit()) {
      const char* d = std::getenv("DISPLAY");
      diag::write_line(std::string("korvanth: the viewer window needs a display, and ") +
                       (d && *d ? "the display '" + std::string(d) + "' cannot be opened"
                                : std::string("DISPLAY is not set")) +
                       "; set DISPLAY to a running X server (for instance one from xvfb-run), or save the "
                       "chart's page instead\n");
      return OpenResult::NoDisplay;
    }
    t_glfw_ready = true;  // kept for later windows on this thread
  }
  // Window hints persist between windows, so without this reset a GLFW_VISIBLE hint set for one
  // window would also hide the next.
  glfwDefaultWindowHints();
  // Shown only once the chart is known to fit beside the graphics stack.
  if (opt.fits) glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* win = glfwCreateWindow(opt.width, opt.height, opt.title.c_str(), nullptr, nullptr);
  if (!win) {
    diag::write_line("korvanth: the display refused the viewer window (no OpenGL context it could give); "
                     "LIBGL_ALWAYS_SOFTWARE=1 gives Mesa's software one\n");
    return OpenResult::NoWindow;
  }
  // From here on, each way out of this function calls xconn::unwatch.
  xconn::watch_toolkit();
  if (opt.icon && opt.icon->width > 0) {
    // GLFW reads the pixels during the call and keeps its own copy; the cast is needed only
    // because GLFWimage declares a non-const pointer. rgba must hold width * height * 4 bytes.
    GLFWimage img{opt.icon->width, opt.icon->height, const_cast<unsigned char*>(opt.icon->rgba.data())};
    glfwSetWindowIcon(win, 1, &img);
  }
  glfwMakeContextCurrent(win);
  // Swapping does not wait for the screen's refresh; the pace comes from the timeout of the event
  // wait in the loop.
  glfwSwapInterval(0);
  // The toolkit's memory is the library's: an allocation it cannot get
  // throws, and the window closes with a line instead of the toolkit
  // writing through a null pointer.
  ImGuiMemAllocFunc host_alloc = nullptr;
  ImGuiMemFreeFunc host_free = nullptr;
  void* host_data = nullptr;
  // The previous allocators are saved here and put back on both paths out of the code below.
  ImGui::GetAllocatorFunctions(&host_alloc, &host_free, &host_data);
  ImGui::SetAllocatorFunctions(&toolkit_alloc, &toolkit_free);
  // Closed doubles as "nothing has gone wrong so far": the fits check and the loop run only while
  // result still has this value.
  OpenResult result = OpenResult::Closed;
  ImGuiContext* ctx = nullptr;
  bool platform_up = false, renderer_up = false;
  try {
    IMGUI_CHECKVERSION();
    ctx = ImGui::CreateContext();
    // Stops ImGui from reading and writing its settings file in the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    load_fonts();
    platform_up = ImGui_ImplGlfw_InitForOpenGL(win, true);
    // The renderer is started only on a working platform backend, so renderer_up implies
    // platform_up.
    renderer_up = platform_up && ImGui_ImplOpenGL3_Init("#version 130");
    if (!renderer_up) result = OpenResult::NoWindow;
  } catch (const std::bad_alloc&) {
    result = OpenResult::OutOfMemory;
  }
  // fits is not asked when setup has already failed. On a refusal the window, created hidden, is
  // torn down without having been shown.
  if (result == OpenResult::Closed && opt.fits) {
    if (opt.fits()) glfwShowWindow(win);
    else result = OpenResult::Refused;
  }
  g_have_gl = true;
  std::jmp_buf lost_jump;
  // After a jump, only locals unchanged since setjmp have dependable values. This branch reads ctx
  // and the host_ pointers, which are set earlier; result and frames change in the loop and must
  // not be read here.
  if (setjmp(lost_jump) != 0) {
    // Jumped out of Xlib: leave the window and the toolkit as they are.
    xconn::jump_to(nullptr);
    xconn::unwatch();
    g_have_gl = false;
    // The ids are only forgotten: deleting the textures would need the OpenGL context on the
    // broken connection.
    g_frame_textures.clear();
    ImGui::DestroyContext(ctx);
    ImGui::SetAllocatorFunctions(host_alloc, host_free, host_data);
    g_toolkit_dead = true;
    return OpenResult::Lost;
  }
  xconn::jump_to(&lost_jump);
  int frames = 0;
  // With frame_limit 3, the test passes for frames 0, 1 and 2, so three frames are drawn and the
  // result stays Closed.
  while (result == OpenResult::Closed && !glfwWindowShouldClose(win) && !xconn::lost() &&
         (opt.frame_limit == 0 || frames < opt.frame_limit)) {
    // Benchmarks pass 0 and do not wait. Otherwise the wait ends at the first event or after 16
    // ms, so an idle window still redraws about 60 times a second.
    glfwWaitEventsTimeout(opt.frame_limit ? 0.0 : 0.016);
    if (xconn::lost()) break;
    const auto t0 = std::chrono::steady_clock::now();
    ++frames;
    try {
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      ImGui::NewFrame();
      frame();
      ImGui::Render();
      int w = 0, h = 0;
      glfwGetFramebufferSize(win, &w, &h);
      glViewport(0, 0, w, h);
      glClearColor(opt.clear[0], opt.clear[1], opt.clear[2], opt.clear[3]);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    } catch (const std::bad_alloc&) {
      // Windows begun in this frame are ended, so the toolkit closes cleanly.
      ImGui::ErrorCheckEndFrameRecover(nullptr);
      ImGui::EndFrame();
      result = OpenResult::OutOfMemory;
      break;
    }
    glfwSwapBuffers(win);
    // Waits until the OpenGL work is complete, so that busy_seconds counts the drawing itself and
    // not just the queuing of commands.
    if (opt.frame_limit) glFinish();
    trace_flush();
    if (opt.busy_seconds)
      *opt.busy_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // RenderDrawData has used the ids by now, and the next frame creates its own textures.
    if (!g_frame_textures.empty()) {
      glDeleteTextures(static_cast<GLsizei>(g_frame_textures.size()), g_frame_textures.data());
      g_frame_textures.clear();
    }
  }
  if (result == OpenResult::OutOfMemory)
    diag::write_line("korvanth viewer: memory ran out while the window was drawn; it is closed (show fewer values: "
                     "sample or aggregate them first)\n");
  // lost_jump lives in this stack frame, so the pointer to it must be gone before the function
  // returns.
  xconn::jump_to(nullptr);
  g_have_gl = false;
  // Catches the textures of a frame that ended in an exception and so skipped the deletion in the
  // loop. The OpenGL context is still current here.
  if (!g_frame_textures.empty()) {
    glDeleteTextures(static_cast<GLsizei>(g_frame_textures.size()), g_frame_textures.data());
    g_frame_textures.clear();
  }
  // The backends need both the ImGui context and the window's OpenGL context, so they go first.
  // The host allocators return only after DestroyContext, because the context's blocks came from
  // toolkit_alloc, and the window goes last.
  if (renderer_up) ImGui_ImplOpenGL3_Shutdown();
  if (platform_up) ImGui_ImplGlfw_Shutdown();
  if (ctx) ImGui::DestroyContext(ctx);
  ImGui::SetAllocatorFunctions(host_alloc, host_free, host_data);
  glfwDestroyWindow(win);
  if (xconn::lost()) {
    // The toolkit's display is dead: a later window opens a fresh one.
    glfwTerminate();
    t_glfw_ready = false;
    xconn::unwatch();
    return OpenResult::Lost;
  }
  // No event loop runs after this return, so events still pending are handled here.
  glfwPollEvents();
  xconn::unwatch();
  return result;
}

// ---------------------------------------------------------------- facades

void heading(std::string_view s) {
  log_text(s);
  // Falls back to ImGui's current font when load_fonts has not set one.
  ImGui::PushFont(g_prop ? g_prop : ImGui::GetFont());
  ImGui::SetWindowFontScale(1.25f);
  const Drawn d(s);
  ImGui::TextUnformatted(d.begin(), d.end());
  // Log and trace receive the caller's text, not the translated form that is drawn, so both can be
  // searched for the original label.
  trace_item(s);
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
}

void centred_heading(std::string_view s) {
  const Drawn d(s);
  // The factor must match the font scale in heading, as the text is measured here at normal size.
  // With 500 available and a text measuring 200, w is 250 and the cursor moves right by 125. A
  // heading wider than the space starts at the left edge.
  const float w = ImGui::CalcTextSize(d.begin(), d.end()).x * 1.25f;
  const float avail = ImGui::GetContentRegionAvail().x;
  if (avail > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) * 0.5f);
  heading(s);
}

void label(std::string_view s) {
  log_text(s);
  const Drawn d(s);
  ImGui::TextUnformatted(d.begin(), d.end());
  trace_item(s);
}

void mono_label(std::string_view s) {
  log_text(s);
  ImGui::PushFont(g_mono ? g_mono : ImGui::GetFont());
  const Drawn d(s);
  ImGui::TextUnformatted(d.begin(), d.end());
  ImGui::PopFont();
}

bool button(std::string_view s) {
  log_text(s);
  const bool c = ImGui::Button(z(s).c_str());
  trace_item(s);
  // take_click stands first so that a queued click is consumed even when the mouse clicked in the
  // same frame; the other order would leave it for a later draw.
  return take_click(s) || c;
}

bool selectable(std::string_view s, bool selected) {
  log_text(s);
  const bool c = ImGui::Selectable(z(s).c_str(), selected, 0, ImVec2(0, 0));
  trace_item(s);
  return take_click(s) || c;
}

bool checkbox(std::string_view s, bool& v) {
  log_text(s);
  bool c = ImGui::Checkbox(z(s).c_str(), &v);
  trace_item(s);
  // ImGui has already flipped v for a real click; a queued click has to flip it here. Either one
  // reports a change.
  if (take_click(s)) {
    v = !v;
    c = true;
  }
  return c;
}

bool slider_double(std::string_view s, double& v, double lo, double hi) {
  log_text(s);
  // ImGui also rounds a dragged value to the display format, so v moves in steps of 0.1.
  return ImGui::SliderScalar(z(s).c_str(), ImGuiDataType_Double, &v, &lo, &hi, "%.1f");
}

bool input_text(std::string_view id, std::string& text) {
  // This is the std::string overload from imgui_stdlib, which resizes text as the user types.
  const bool c = ImGui::InputText(z(id).c_str(), &text);
  trace_item(id);
  return c;
}

void separator() { ImGui::Separator(); }
void row_separator() {
  ImGui::SameLine(0.0f, 6.0f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y), ImVec2(p.x, p.y + h), ImGui::GetColorU32(ImGuiCol_Separator));
  // Drawing into the draw list does not move the layout cursor; the dummy item reserves the line's
  // space so that a following same_line continues after it.
  ImGui::Dummy(ImVec2(1.0f, h));
}
void same_line() { ImGui::SameLine(); }

void wrap_before(std::string_view s, bool first) {
  if (first) return;
  const ImGuiStyle& st = ImGui::GetStyle();
  const Drawn d(s);
  // Assumes the next item is framed like a button: text width plus padding on both sides.
  const float w = ImGui::CalcTextSize(d.begin(), d.end()).x + st.FramePadding.x * 2;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  ImGui::SameLine();
  // SameLine is tried first and NewLine undoes it when the item would cross the right edge. With
  // the cursor at 740, a width of 80 and the edge at 800, 820 exceeds 800 and the item wraps.
  if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
}

PainterResponse allocate_painter(std::string_view id, float w, float h) {
  PainterResponse r;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // ImGui does not accept an item of zero size, hence the minimum of 1; the rectangle returned
  // keeps the size asked for.
  ImGui::InvisibleButton(z(id).c_str(), ImVec2(std::max(w, 1.0f), std::max(h, 1.0f)));
  trace_item(id);
  r.rect = {p.x, p.y, p.x + w, p.y + h};
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const bool active = ImGui::IsItemActive();
  // A click is reported on release, over the item, and only if the pointer stayed within the drag
  // threshold for the whole press. Moving away and back still counts as a drag.
  r.clicked = ImGui::IsItemDeactivated() && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left) && r.hovered;
  // A drag starts once the pointer moves past the threshold while pressed.
  ImGuiStorage* st = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetItemID();
  // The drag flag is kept between frames in the window's storage under the item's id. Passing the
  // threshold gives was false and now true, so drag_started is set once; while the button is held
  // the flag stays true; on release active is false, so drag_stopped is set once and the flag is
  // cleared.
  const bool was = st->GetBool(key, false);
  const bool now = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  r.drag_started = now && !was;
  r.drag_stopped = was && !active;
  st->SetBool(key, now || (was && active));
  const ImVec2 m = ImGui::GetIO().MousePos;
  // The position is also given on the frame a drag stops, even when the pointer was released
  // outside the area.
  if ((active || r.hovered || r.drag_stopped) && ImGui::IsMousePosValid(&m)) r.interact_pos = gfx::Point2f{m.x, m.y};
  // A drag begins where the button went down, not where it passed the
  // threshold, so neither a rubber band nor an orbit loses those pixels.
  if (r.drag_started) {
    const ImVec2 c = ImGui::GetIO().MouseClickedPos[0];
    r.interact_pos = gfx::Point2f{c.x, c.y};
  }
  return r;
}

std::optional<gfx::Point2f> pointer_hover_pos() {
  const ImVec2 m = ImGui::GetIO().MousePos;
  if (!ImGui::IsMousePosValid(&m)) return std::nullopt;
  return gfx::Point2f{m.x, m.y};
}

float scroll_delta_y() { return ImGui::GetIO().MouseWheel; }

// ---------------------------------------------------------------- painter

void ImGuiPainter::fill_rect(float x0, float y0, float x1, float y1, std::uint32_t c) {
  // The corners are sorted, so callers may pass them in either order. Colours pass through
  // unchanged, as gfx::rgba packs red in the lowest byte like ImGui's default layout.
  dl_->AddRectFilled(ImVec2(std::min(x0, x1), std::min(y0, y1)), ImVec2(std::max(x0, x1), std::max(y0, y1)), c);
}
void ImGuiPainter::fill_circle(float cx, float cy, float r, std::uint32_t c) {
  // Zero segments lets ImGui choose the number from the radius.
  dl_->AddCircleFilled(ImVec2(cx, cy), r, c, 0);
}
void ImGuiPainter::line(float x0, float y0, float x1, float y1, float w, std::uint32_t c) {
  dl_->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), c, w);
}
void ImGuiPainter::stroke_circle(float cx, float cy, float r, float w, std::uint32_t c) {
  dl_->AddCircle(ImVec2(cx, cy), r, c, 0, w);
}
void ImGuiPainter::stroke_rect(float x0, float y0, float x1, float y1, float w, std::uint32_t c) {
  dl_->AddRect(ImVec2(std::min(x0, x1), std::min(y0, y1)), ImVec2(std::max(x0, x1), std::max(y0, y1)), c, 0.0f, 0, w);
}
void ImGuiPainter::closed_path(std::span<const gfx::PainterPoint> pts, std::uint32_t fill, float ow,
                               std::uint32_t outline) {
  if (pts.size() < 3) return;
  // Reused between calls, so that drawing shapes in each frame does not allocate a new buffer each
  // time.
  static thread_local std::vector<ImVec2> buf;
  buf.clear();
  for (const auto& p : pts) buf.emplace_back(p.x, p.y);
  // Country rings are not convex; fill by a fan is close enough for hover
  // shading and costs nothing per frame.
  dl_->AddConvexPolyFilled(buf.data(), static_cast<int>(buf.size()), fill);
  if (ow > 0) dl_->AddPolyline(buf.data(), static_cast<int>(buf.size()), outline, ImDrawFlags_Closed, ow);
}

void ImGuiPainter::put_text(ImFont* font, float x, float y, gfx::TextAnchor a, float size, std::uint32_t c,
                            std::string_view s) {
  if (!font) font = ImGui::GetFont();
  const Drawn d(s);
  const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, d.begin(), d.end());
  // px and py begin at the anchor and become the text's top-left corner. A 40 by 14 text with
  // Centre at (100, 50) is placed at (80, 43).
  float px = x, py = y;
  switch (a) {
    case gfx::TextAnchor::TopCentre: px -= sz.x / 2; break;
    case gfx::TextAnchor::RightCentre: px -= sz.x, py -= sz.y / 2; break;
    case gfx::TextAnchor::Centre: px -= sz.x / 2, py -= sz.y / 2; break;
    case gfx::TextAnchor::BottomCentre: px -= sz.x / 2, py -= sz.y; break;
    case gfx::TextAnchor::LeftCentre: py -= sz.y / 2; break;
    case gfx::TextAnchor::LeftTop: break;
  }
  // A text that would print over the last one on the same line cannot be
  // read; dropping it keeps thousands of category labels from flooding the
  // vertex buffer (most of a frame's cost under software OpenGL).
  if (has_last_ && py == last_y_ && px < last_x1_ && px + sz.x > last_x0_) return;
  // Only drawn texts update the remembered span; a dropped one is neither logged nor traced. If
  // the last text covers 100 to 140, one starting at 135 on the same y is dropped, and one
  // starting at 140 is drawn.
  has_last_ = true;
  last_x0_ = px, last_x1_ = px + sz.x, last_y_ = py;
  log_text(s);
  dl_->AddText(font, size, ImVec2(px, py), c, d.begin(), d.end());
  trace_rect(s, px, py, px + sz.x, py + sz.y);
}

void ImGuiPainter::text(float x, float y, gfx::TextAnchor a, float size, std::uint32_t c, std::string_view s) {
  put_text(g_prop, x, y, a, size, c, s);
}
void ImGuiPainter::mono_text(float x, float y, gfx::TextAnchor a, float size, std::uint32_t c, std::string_view s) {
  put_text(g_mono, x, y, a, size, c, s);
}

void ImGuiPainter::image(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h, float x0, float y0, float x1,
                         float y1) {
  // Logged before the context check, so that a headless run still records that an image was asked
  // for.
  log_text("[image]");
  if (!g_have_gl || w == 0 || h == 0) return;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // The texture has no mipmaps, and OpenGL's default minifying filter needs them; without this
  // setting the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows are read as tightly packed, w * 4 bytes each; a row length left over in the OpenGL state
  // would skew the picture.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // OpenGL copies the pixels during this call, so rgba need not live until the frame is rendered.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba);
  g_frame_textures.push_back(tex);
  dl_->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), ImVec2(x0, y0), ImVec2(x1, y1));
}

// The draw list belongs to the current ImGui window, so take a new painter in each frame. A new
// painter also starts with no remembered text span.
ImGuiPainter window_painter() { return ImGuiPainter(ImGui::GetWindowDrawList()); }

}  // namespace korv::gui
