// App state, widget markup and page assembly.
#include "webapp/registry.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/alloc/shortage.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/html/frame_fit.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "webapp/ws.hpp"

namespace korv::webapp {

AppShared::AppShared(std::string title) {
  auto g = state.lock_ignoring_poison();
  g->title = title;
  g->pages.emplace("/", Page{std::move(title), {}});
  g->updates = &updates;
}

std::string escape_widget_text(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

// Ids also stand inside single-quoted script strings of event attributes:
// escape for the script first (so an apostrophe or backslash cannot end the
// string), then for the attribute.
std::string script_arg_id(std::string_view id) {
  std::string js;
  js.reserve(id.size() + 8);
  for (char c : id) {
    switch (c) {
      case '\'': js += "\\'"; break;
      case '\\': js += "\\\\"; break;
      case '\n': js += "\\n"; break;
      case '\r': js += "\\r"; break;
      default: js.push_back(c);
    }
  }
  return escape_widget_text(js);
}

}  // namespace

std::string option_html(std::string_view selected, std::string_view option) {
  std::string e = escape_widget_text(option);
  std::string out;
  out.reserve(2 * e.size() + 40);
  out += "<option value=\"";
  out += e;
  out += '"';
  if (option == selected) out += " selected";
  out += '>';
  out += e;
  out += "</option>";
  return out;
}

std::string decimal_text(double v) { return text::shortest(v); }

std::string button_markup(std::string_view id, std::string_view label) {
  return "<button id=\"" + escape_widget_text(id) + "\" onclick=\"zkSendEvent('" + script_arg_id(id) +
         "', 'click')\">" + escape_widget_text(label) + "</button>";
}

std::string slider_markup(std::string_view id, double min, double max, double step, double value) {
  return "<input type=\"range\" id=\"" + escape_widget_text(id) + "\" min=\"" + decimal_text(min) +
         "\" max=\"" + decimal_text(max) + "\" step=\"" + decimal_text(step) + "\" value=\"" +
         decimal_text(value) + "\" oninput=\"zkSendEvent('" + script_arg_id(id) + "', this.value)\">";
}

std::string checkbox_markup(std::string_view id, std::string_view label, bool checked) {
  std::string e = escape_widget_text(id);
  return "<label for=\"" + e + "\"><input type=\"checkbox\" id=\"" + e + "\"" + (checked ? " checked" : "") +
         " onchange=\"zkSendEvent('" + script_arg_id(id) + "', this.checked ? 'true' : 'false')\"> " +
         escape_widget_text(label) + "</label>";
}

std::string dropdown_markup(std::string_view id, const std::vector<std::string>& options,
                            std::string_view selected) {
  std::string out = "<select id=\"" + escape_widget_text(id) + "\" onchange=\"zkSendEvent('" + script_arg_id(id) +
                    "', this.value)\">";
  for (const auto& o : options) out += option_html(selected, o);
  out += "</select>";
  return out;
}

std::string text_input_markup(std::string_view id, std::string_view value, std::string_view placeholder) {
  return "<input type=\"text\" id=\"" + escape_widget_text(id) + "\" value=\"" + escape_widget_text(value) +
         "\" placeholder=\"" + escape_widget_text(placeholder) + "\" oninput=\"zkSendEvent('" + script_arg_id(id) +
         "', this.value)\">";
}

void register_input(AppState& st, const std::string& id, std::string markup, std::string value, InputKind kind) {
  auto p = st.pages.find(st.current_page);
  if (p != st.pages.end()) p->second.items.push_back(id);
  st.outputs[id] = std::move(markup);
  st.input_values[id] = std::move(value);
  st.input_kinds[id] = kind;
}

void publish_output(AppState& st, const std::string& id, std::string html) {
  // Encoded once for all sessions; with nobody listening it would be dropped.
  if (st.updates && st.updates->receivers())
    st.updates->send(std::make_shared<const EncodedUpdate>(EncodedUpdate{id + "-wrap", update_frame(id + "-wrap", html)}));
  st.outputs[id] = std::move(html);
}

bool is_whole_document(std::string_view html) noexcept {
  // As a browser reads the start of a document: a byte order mark, then
  // white space, then the doctype or the html start tag.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  std::size_t i = html.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < html.size() && space(html[i])) ++i;
  auto starts = [&](std::string_view lower) {
    return html.size() - i >= lower.size() && text::ascii_iequals(html.substr(i, lower.size()), lower);
  };
  if (starts("<!doctype")) return true;
  if (!starts("<html")) return false;
  // "<html" itself, not a longer tag name
  const std::size_t k = i + 5;
  return k < html.size() && (html[k] == '>' || html[k] == '/' || space(html[k]));
}

namespace {

bool unreserved(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The output id of a frame's target, percent-decoded; none for a target
// that is no frame's or holds a broken escape.
std::optional<std::string> framed_id(std::string_view target) {
  if (target.substr(0, kFramePath.size()) != kFramePath) return std::nullopt;
  std::string id;
  for (std::size_t i = kFramePath.size(); i < target.size(); ++i) {
    if (target[i] != '%') {
      id.push_back(target[i]);
      continue;
    }
    const int hi = i + 2 < target.size() ? hex_digit(target[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit(target[i + 2]) : -1;
    if (lo < 0) return std::nullopt;
    id.push_back(char(hi * 16 + lo));
    i += 2;
  }
  return id;
}

}  // namespace

void push_region_html(std::string& out, std::string_view id, std::string_view html) {
  if (!is_whole_document(html)) {
    out += html;
    return;
  }
  // The document is served as the output holds it, never escaped into an
  // attribute (a chart's page would grow by half); the page script sizes
  // the frame to it once it has loaded.
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "<iframe class=\"zk-frame\" title=\"";
  text::push_html_quoted(out, id);
  out += "\" style=\"display:block;width:100%;border:0\" src=\"";
  out += kFramePath;
  for (const char c : id) {
    if (unreserved(c)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
      out.push_back(kHex[static_cast<unsigned char>(c) & 15]);
    }
  }
  out += "\"></iframe>";
}

std::string failure_note(std::string_view what, std::string_view verb, std::string_view whose) {
  // A note for a person: a message of any length is cut to its start.
  constexpr std::size_t kShown = 2000;
  const std::size_t cut = text::code_point_offset(what, kShown);
  std::string out =
      "<div class=\"zk-failed\" role=\"alert\" style=\"color:#991b1b;background:#fef2f2;border:1px solid #fecaca;"
      "border-radius:6px;padding:8px 12px;font:13px/1.4 sans-serif;white-space:pre-wrap;overflow-wrap:anywhere\">"
      "This output could not be updated: its ";
  out += whose;
  out += ' ';
  out += verb;
  out += ' ';
  out += text::escape_html(what.substr(0, cut));
  if (cut < what.size()) out += "\xE2\x80\xA6";  // an ellipsis
  out += "</div>";
  return out;
}

std::string named_memory_error(std::string_view subject) {
  std::string out = "MemoryError: ";
  out += alloc::shortage_message(subject);
  return out;
}

std::string shortage_note(std::string_view output) {
  // The subject in fixed room: the output's name is cut as a note cuts it.
  char subject[160];
  std::snprintf(subject, sizeof subject, "update of output '%.*s'", int(std::min<std::size_t>(output.size(), 120)),
                output.data());
  return failure_note(named_memory_error(subject), "raised", "update");
}

// Markup set through innerHTML leaves its scripts unrun: an update's are
// put in again as new elements, which run, so an updated fragment works as
// the first one did. A whole document lives in a frame sized to its content
// (again when the frame's width changes); a document replacing one loads
// into the same frame, which keeps its height until the new one has loaded.
// A socket closed by the server or never opened is shown at the top of the
// page (in its flow, hiding nothing), since events sent after it go nowhere;
// leaving the page is no loss.
const std::string_view BOOT_SCRIPT =
    "(function(){\n"
    "var ws = new WebSocket(\"ws://\" + location.host + \"/ws\");\n"
    "window.__zk_ws = ws;\n"
    "window.zkSendEvent = function(id, value){\n"
    "  if (ws.readyState === 1) ws.send(JSON.stringify({type:\"event\", id: id, value: value}));\n"
    "};\n"
    KORV_FRAME_FIT_JS
    "document.querySelectorAll(\"iframe.zk-frame\").forEach(frame);\n"
    "var isDoc = function(h){ return /^\\uFEFF?[ \\t\\n\\r\\f]*(<!doctype|<html[\\/> \\t\\n\\r\\f])/i.test(h); };\n"
    "ws.onmessage = function(ev){\n"
    "  var msg = JSON.parse(ev.data);\n"
    "  if (msg.type === \"update\") {\n"
    "    var el = document.getElementById(msg.id);\n"
    "    if (!el) return;\n"
    "    var now = el.childNodes;\n"
    "    var isFrame = function(n){ return n.nodeName === \"IFRAME\" && n.classList.contains(\"zk-frame\"); };\n"
    "    if (isDoc(msg.html)) {\n"
    "      var f = now.length === 1 && isFrame(now[0]) ? now[0] : null;\n"
    "      if (!f) {\n"
    "        el.querySelectorAll(\"iframe.zk-frame\").forEach(function(g){ widths.unobserve(g); });\n"
    "        f = document.createElement(\"iframe\");\n"
    "        f.className = \"zk-frame\";\n"
    "        f.title = msg.id.slice(0, -5);\n"
    "        f.style.cssText = \"display:block;width:100%;border:0\";\n"
    "        el.replaceChildren(f);\n"
    "        frame(f);\n"
    "      }\n"
    "      f.srcdoc = msg.html;\n"
    "      return;\n"
    "    }\n"
    "    el.querySelectorAll(\"iframe.zk-frame\").forEach(function(f){ widths.unobserve(f); });\n"
    "    el.innerHTML = msg.html;\n"
    "    el.querySelectorAll(\"script\").forEach(function(old){\n"
    "      var s = document.createElement(\"script\");\n"
    "      for (var i = 0; i < old.attributes.length; i++) s.setAttribute(old.attributes[i].name, old.attributes[i].value);\n"
    "      s.text = old.text;\n"
    "      old.parentNode.replaceChild(s, old);\n"
    "    });\n"
    "    el.querySelectorAll(\"iframe.zk-frame\").forEach(frame);\n"
    "  }\n"
    "};\n"
    "window.addEventListener(\"pagehide\", function(){ ws.onclose = null; });\n"
    "ws.onclose = function(ev){\n"
    "  var d = document.createElement(\"div\");\n"
    "  d.className = \"zk-closed\";\n"
    "  d.setAttribute(\"role\", \"alert\");\n"
    "  d.style.cssText = \"position:sticky;top:0;z-index:2147483647;color:#991b1b;background:#fef2f2;"
    "border-bottom:1px solid #fecaca;padding:8px 12px;font:13px/1.4 sans-serif;white-space:pre-wrap;overflow-wrap:anywhere\";\n"
    "  d.textContent = \"This page lost its connection to the app\" + (ev.reason ? \": \" + ev.reason : \"\") + "
    "\"; reload the page to go on\";\n"
    "  document.body.insertBefore(d, document.body.firstChild);\n"
    "};\n"
    "})();";

namespace {

std::optional<std::string> build_page(const AppState& st, std::string_view path) {
  auto p = st.pages.find(path);
  if (p == st.pages.end()) return std::nullopt;
  std::string out;
  out.reserve(1024);
  out += "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
  // Text, never markup: a title cannot end the element and start a script.
  out += text::escape_html(p->second.title);
  out += "</title></head><body>";
  for (const auto& id : p->second.items) {
    // The wrapper id is attribute-escaped like the widget's own id.
    out += "<div id=\"";
    out += escape_widget_text(id);
    out += "-wrap\" role=\"status\" aria-live=\"polite\" aria-atomic=\"true\">";
    auto o = st.outputs.find(id);
    if (o != st.outputs.end()) push_region_html(out, id, o->second);
    out += "</div>";
  }
  out += "<script>";
  out += BOOT_SCRIPT;
  out += "</script></body></html>";
  return out;
}

}  // namespace

std::optional<std::string> page_html(AppShared& app, std::string_view path) {
  std::optional<std::string> out;
  std::exception_ptr oom;
  {
    auto g = app.state.lock();
    if (!g) {
      warn_poisoned_once("page_html");
      return std::nullopt;
    }
    oom = whole_on_oom([&] { out = build_page(**g, path); });
  }
  if (oom) std::rethrow_exception(oom);
  // Each output was held on its way in; together they can still pass the
  // budget. They are the caller's own, beside the App's controls: written
  // whole, and said. (A chart's page is no part of it: its frame loads it.)
  if (out) plot::report_whole_page("App.serve", *out);
  return out;
}

bool frame_html(AppShared& app, std::string_view target, void (*answer)(void*, std::string_view), void* self) {
  const std::optional<std::string> id = framed_id(target);
  if (!id) return false;
  bool found = false;
  std::exception_ptr oom;
  {
    auto g = app.state.lock();
    if (!g) {
      warn_poisoned_once("page_html");
      return false;
    }
    oom = whole_on_oom([&] {
      const auto o = (*g)->outputs.find(*id);
      found = o != (*g)->outputs.end() && is_whole_document(o->second);
      if (found) answer(self, o->second);
    });
  }
  if (oom) std::rethrow_exception(oom);
  return found;
}

}  // namespace korv::webapp
