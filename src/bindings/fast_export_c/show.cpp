// The blocking show functions of the C interface and the current chart kind.
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bindings/utils/c_frame.hpp"
#include "bindings/utils/memory_pool.hpp"
#include "korvanth/korvanth.h"
#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/ui_state.hpp"
#include "viewer/ui/viewer_ui.hpp"


namespace {

using korv::viewer::ChartPayload;
using korv::viewer::HoverRows;

// Lossy UTF-8 of the interface; NULL is the empty text.
std::string c_text(const char* s) { return s ? korv::capi::c_text(s) : std::string(); }

// Called only on the window's thread: a call from another is refused
// before it changes the current group or kind.
void prepare_group(const std::string& group) {
  auto& r = korv::plot::chart_registries();
  korv::plot::init_group_loaders(r);
  korv::plot::load_group(r, group);
  korv::plot::select_chart_group(r, group);
  const auto types = korv::plot::current_chart_group_types(r);
  if (!types.empty()) korv::viewer::set_current_chart_kind(types.front().first);
  korv::plot::select_plot_3d_group(r, group);
}

// A chart whose window cannot fit in what the process can still get is
// refused by name: up front when the chart alone is too much, and once the
// graphics stack is loaded (before the window is shown) when what it left
// is. Any window that did not open and close answers false.
bool show(ChartPayload payload, std::size_t element_count) {
  if (!korv::viewer::window_fits(payload, false)) return false;
  auto data = std::make_shared<korv::viewer::ViewerChartData>();
  data->chart = std::move(payload);
  auto app = korv::viewer::create_viewer_app(data, element_count);
  korv::gui::WindowOptions opt;
  // Read in the window's process, where the data's copy is its own.
  opt.fits = [data] {
    std::lock_guard<std::mutex> lock(data->mu);
    return !data->chart || korv::viewer::window_fits(*data->chart, true);
  };
  return korv::viewer::run_viewer_window(std::move(app), std::move(opt)) == korv::gui::OpenResult::Closed;
}

// Rows of one JSON hover object: every string member but "index".
bool json_index(const korv::json::Value& o, std::uint32_t& index) {
  const korv::json::Value* i = o.find("index");
  if (!i || i->kind() != korv::json::Kind::U64) return false;
  index = static_cast<std::uint32_t>(i->as_u64());
  return true;
}

// A document that cannot be shown is named on stderr, as the chart input
// reader names the documents it refuses, with the reader's own error.
bool refuse_document(std::string_view error) {
  std::string line = "korvanth: korv_show_chart_value refused its document (";
  line += error;
  line += "), no window shown\n";
  korv::diag::write_line(line);
  return false;
}

}  // namespace

KORV_EXPORT bool korv_show_chart(void) { return true; }

static bool show_chart_data_full_body(const char* const* labels, const double* values, uint32_t count,
                                           const char* title, const char* group, const ViewerHoverItem* items,
                                           uint8_t bg_r, uint8_t bg_g, uint8_t bg_b, uint8_t bg_a, uint8_t text_r,
                                           uint8_t text_g, uint8_t text_b, uint8_t text_a) {
  if (!labels || !values || !title || !korv::gui::window_thread_or_say()) return false;
  prepare_group(group ? c_text(group) : "default");
  ChartPayload p;
  p.title = c_text(title);
  p.hover_data.resize(count);
  if (items)
    for (const ViewerHoverItem* it = items; it->index != 0xFFFFFFFFu; ++it) {
      if (it->index >= count || !it->key || !it->value || !*it->key || !*it->value) continue;
      p.hover_data[it->index].emplace_back(c_text(it->key), c_text(it->value));
    }
  p.labels.reserve(count);
  p.values.assign(values, values + count);
  for (uint32_t i = 0; i < count; ++i) p.labels.push_back(*korv::memory_pool().intern(c_text(labels[i])));
  p.background = {bg_r, bg_g, bg_b, bg_a};
  p.text_color = {text_r, text_g, text_b, text_a};
  return show(std::move(p), count);
}

KORV_EXPORT bool korv_show_chart_data(const char* const* labels, const double* values, uint32_t count,
                                      const char* title, const char* group, const ViewerHoverItem* items) {
  return korv_show_chart_data_full(labels, values, count, title, group, items, 255, 255, 255, 255, 0, 0, 0, 255);
}

static bool show_chart_data_json_body(const char* const* labels, const double* values, uint32_t count,
                                           const char* title, const char* group, const char* hover_json) {
  if (!labels || !values || !title || !korv::gui::window_thread_or_say()) return false;
  prepare_group(group ? c_text(group) : "default");
  ChartPayload p;
  p.title = c_text(title);
  // A NULL label keeps its place as an empty label, so labels stay beside
  // their values and hover rows.
  for (uint32_t i = 0; i < count; ++i) p.labels.push_back(c_text(labels[i]));
  p.values.assign(values, values + count);
  p.hover_data.resize(count);
  korv::json::Value doc;
  if (hover_json && korv::json::try_parse(hover_json, doc) && doc.is_array())
    for (const korv::json::Value& o : doc.items()) {
      std::uint32_t index = 0;
      if (!o.is_object() || !json_index(o, index) || index >= count) continue;
      for (const korv::json::Member& m : o.members())
        if (m.key != "index" && m.value.is_string()) p.hover_data[index].emplace_back(m.key, m.value.str());
    }
  return show(std::move(p), count);
}

// The chart of a korv_show_chart_value document; the document's tree goes
// before the window opens.
static std::optional<ChartPayload> payload_of_document(const char* document) {
  korv::json::Value doc;
  std::string error;
  if (!korv::json::try_parse(document, doc, &error)) {
    refuse_document(error);
    return std::nullopt;
  }
  if (!doc.is_object()) {
    refuse_document("not a JSON object");
    return std::nullopt;
  }
  auto text_of = [&](const char* key, const char* fallback) {
    const korv::json::Value* v = doc.find(key);
    return v && v->is_string() ? std::string(v->str()) : std::string(fallback);
  };
  ChartPayload p;
  p.title = text_of("title", "Chart");
  prepare_group(text_of("group", "default"));
  if (const korv::json::Value* l = doc.find("labels"); l && l->is_array())
    for (const korv::json::Value& e : l->items())
      if (e.is_string()) p.labels.emplace_back(e.str());
  if (const korv::json::Value* v = doc.find("values"); v && v->is_array())
    for (const korv::json::Value& e : v->items()) {
      if (e.kind() == korv::json::Kind::U64) p.values.push_back(static_cast<double>(e.as_u64()));
      else if (e.kind() == korv::json::Kind::I64) p.values.push_back(static_cast<double>(e.as_i64()));
      else if (e.kind() == korv::json::Kind::F64) p.values.push_back(e.as_f64());
    }
  p.hover_data.resize(p.labels.size());
  if (const korv::json::Value* h = doc.find("hover"); h && h->is_array())
    for (const korv::json::Value& o : h->items()) {
      std::uint32_t index = 0;
      const korv::json::Value* fields = o.is_object() ? o.find("fields") : nullptr;
      if (!fields || !fields->is_array() || !json_index(o, index) || index >= p.labels.size()) continue;
      for (const korv::json::Value& f : fields->items())
        if (f.is_array() && f.items().size() == 2 && f.items()[0].is_string() && f.items()[1].is_string())
          p.hover_data[index].emplace_back(f.items()[0].str(), f.items()[1].str());
    }
  return p;
}

static bool show_chart_value_body(const char* document) {
  if (!document || !korv::gui::window_thread_or_say()) return false;
  std::optional<ChartPayload> p = payload_of_document(document);
  if (!p) return false;
  const std::size_t n = p->labels.size();
  return show(std::move(*p), n);
}

namespace {

// A show call whose chart could not be read into memory answers false with
// one line, where any other fault of an export ends the process.
template <class Body>
bool show_guarded(const Body& body, const std::source_location where = std::source_location::current()) {
  return korv::capi::guarded(
      [&] {
        try {
          return body();
        } catch (const std::bad_alloc&) {
          korv::diag::write_line("korvanth viewer: memory ran out while the chart was read for the window; no "
                                 "window shown (show fewer values: sample or aggregate them first)\n");
          return false;
        }
      },
      where);
}

}  // namespace

KORV_EXPORT bool korv_show_chart_data_full(const char* const* labels, const double* values, uint32_t count,
                                           const char* title, const char* group, const ViewerHoverItem* items,
                                           uint8_t bg_r, uint8_t bg_g, uint8_t bg_b, uint8_t bg_a, uint8_t text_r,
                                           uint8_t text_g, uint8_t text_b, uint8_t text_a) {
  return show_guarded([&] {
    return show_chart_data_full_body(labels, values, count, title, group, items, bg_r, bg_g, bg_b, bg_a, text_r,
                                     text_g, text_b, text_a);
  });
}

KORV_EXPORT bool korv_show_chart_data_json(const char* const* labels, const double* values, uint32_t count,
                                           const char* title, const char* group, const char* hover_json) {
  return show_guarded([&] { return show_chart_data_json_body(labels, values, count, title, group, hover_json); });
}

KORV_EXPORT bool korv_show_chart_value(const char* document) {
  return show_guarded([&] { return show_chart_value_body(document); });
}

KORV_EXPORT void korv_set_current_chart_kind(int32_t kind) {
  korv::capi::guarded([&] { korv::viewer::set_current_chart_kind(kind); });
}
KORV_EXPORT int32_t korv_get_current_chart_kind(void) {
  return korv::capi::guarded([] { return korv::viewer::get_current_chart_kind(); });
}

// Sets the two viewer values a variant picker needs; opens no window.
KORV_EXPORT bool korv_show_with_variants(bool enabled, int32_t kind) {
  korv::capi::guarded([&] {
    korv::viewer::enable_variant_selector(enabled);
    korv::viewer::set_current_chart_kind(kind);
  });
  return true;
}
