#pragma once
// Python handler runs: callbacks for browser events and timer ticks. No
// Python runs under the state lock: the handler and its values are copied
// under it, Python is called holding only the interpreter lock, and the lock
// is taken again to store and publish.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "webapp/lifecycle.hpp"
#include "webapp/registry.hpp"

namespace korv::webapp {

// Caller holds the interpreter lock. When the handler raised, `raised`
// (when given) receives the exception's "Type: message"; when it returned
// something that is no page, `returned` receives what it was.
std::optional<AppUpdateMessage> run_callback(const std::string& output, PyObject* handler, PyObject* args,
                                             std::string* raised = nullptr, std::string* returned = nullptr);

// Takes the interpreter lock and the state lock itself.
std::vector<AppUpdateMessage> on_event(AppShared& app, std::uint64_t session, const std::string& id,
                                       const std::string& value);
// Draws, from the registered input values, every output that a callback
// names and that has no HTML yet, so a page shows it before any input moves.
// Takes both locks itself.
void draw_initial(AppShared& app);

// The frame that carries an event's update to its session: a whole document
// in its frame region, as a page shows it. Short of memory for it, the note
// that names what failed goes in its place (the page's memory freed first);
// throws only when not even that fits.
std::string session_frame(AppUpdateMessage& u);

// One timer tick; takes both locks itself.
void tick_once(AppShared& app, std::size_t position);

}  // namespace korv::webapp
