#pragma once
// The state of one App: pages, items, callbacks, timers and credentials under
// one lock with a poisoned mark, the update channel, the widget markup and the
// page writer.
#include <cstdint>
#include <exception>
#include <new>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/broadcast.hpp"
#include "webapp/messages.hpp"
#include "platform/python/py.hpp"
#include "platform/sync/sync.hpp"
#include "webapp/state_gate.hpp"

namespace korv::webapp {

enum class InputKind : std::uint8_t { number = 0, boolean = 1, text = 2 };

struct Page {
  std::string title;
  std::vector<std::string> items;
};

struct CallbackEntry {
  std::vector<std::string> inputs;
  std::string output;
  py::Ref handler;
};

struct Timer {
  std::string output;
  py::Ref handler;
  double seconds = 0;
};

// One update as its encoded text frame, shared by every session that sends
// it, with the element it is for: a session that lags sends only the newest
// of an element's updates.
struct EncodedUpdate {
  std::string id;
  std::string frame;
};
using UpdateFrame = std::shared_ptr<const EncodedUpdate>;
using UpdateChannel = net::Broadcast<UpdateFrame, 64>;

struct AppState {
  std::string title;
  std::string current_page = "/";
  std::vector<CallbackEntry> callbacks;
  std::vector<Timer> timers;
  std::optional<std::pair<std::string, std::string>> credentials;
  std::map<std::string, Page, std::less<>> pages;
  std::map<std::string, std::string, std::less<>> outputs;
  std::map<std::string, std::string, std::less<>> input_values;
  std::map<std::string, InputKind, std::less<>> input_kinds;
  std::map<std::uint64_t, std::map<std::string, std::string, std::less<>>> session_values;
  UpdateChannel* updates = nullptr;  // owned by the AppShared beside this state
  std::uint64_t next_session_id = 1;
};

// What an App object and every server task share. Python references inside
// the state are released with the interpreter lock held: the App object holds
// the last handle, or serve drops its handles after taking the lock back.
struct AppShared {
  explicit AppShared(std::string title);
  sync::PoisonMutex<AppState> state;
  UpdateChannel updates;
};

using AppHandle = std::shared_ptr<AppShared>;

// Runs body while its caller holds a guard of the state lock. Memory that
// runs out inside it is handed back, to be thrown once the guard has gone,
// not through it: the server's steps either make each change or leave it
// when an allocation fails, so running short fails that one step and does
// not poison the lock. Any other fault still poisons it.
template <class Body>
std::exception_ptr whole_on_oom(Body&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    return std::current_exception();
  }
  return nullptr;
}

// ---- widgets ---------------------------------------------------------------
// "&" -> "&amp;", '"' -> "&quot;", "<" -> "&lt;"; nothing else.
std::string escape_widget_text(std::string_view s);
std::string option_html(std::string_view selected, std::string_view option);
std::string decimal_text(double v);

std::string button_markup(std::string_view id, std::string_view label);
std::string slider_markup(std::string_view id, double min, double max, double step, double value);
std::string checkbox_markup(std::string_view id, std::string_view label, bool checked);
std::string dropdown_markup(std::string_view id, const std::vector<std::string>& options,
                            std::string_view selected);
std::string text_input_markup(std::string_view id, std::string_view value, std::string_view placeholder);

// Caller holds the state lock.
void register_input(AppState& st, const std::string& id, std::string markup, std::string value, InputKind kind);
void publish_output(AppState& st, const std::string& id, std::string html);

// ---- page ------------------------------------------------------------------
extern const std::string_view BOOT_SCRIPT;
// An output's HTML as its region shows it: a whole document (a chart's page)
// in a frame of its own, so its style rules and scripts stay with it; a
// fragment as it is. The page's frame loads the document from
// kFramePath + its id, the bytes the output holds; an update carries the
// document itself, which the page script loads into the region's frame.
bool is_whole_document(std::string_view html) noexcept;
void push_region_html(std::string& out, std::string_view id, std::string_view html);
inline constexpr std::string_view kFramePath = "/zk-frame?id=";
// What the region of an output whose callback failed shows to the session
// that asked, as text: "its <whose> <verb> <what>", what being the
// exception's "Type: message" of a raise, or what a callback returned in
// place of a page.
std::string failure_note(std::string_view what, std::string_view verb = "raised",
                         std::string_view whose = "callback");
// The note of an output whose update the server itself could not make for
// want of memory: "its update raised MemoryError: korvanth: update of output
// '<output>' failed (memory ran out)".
std::string shortage_note(std::string_view output);
// "MemoryError: korvanth: <subject> failed (memory ran out)", for a
// MemoryError that says nothing itself.
std::string named_memory_error(std::string_view subject);
// The document of the page at exactly `path`; none when absent or poisoned.
std::optional<std::string> page_html(AppShared& app, std::string_view path);
// For a target of kFramePath + an output's id (percent-encoded) whose
// output holds a whole document: answer(doc) with the document, under the
// state lock (so it is copied once, into the answer), and true; false for
// any other target or output, or a poisoned lock.
bool frame_html(AppShared& app, std::string_view target, void (*answer)(void*, std::string_view), void* self);



}  // namespace korv::webapp
