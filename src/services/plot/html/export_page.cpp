#include "services/plot/html/export_page.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::plot {
namespace {
#include "services/plot/html/export_assets.inc"
}  // namespace

std::string_view export_stylesheet() { return {kStylesheet, sizeof kStylesheet - 1}; }
std::string_view export_script() { return {kScript, sizeof kScript - 1}; }

namespace {

// The page with the leading `count` labels and values (all of them when
// count reaches the shorter list's end).
std::string export_page_of(const HtmlExport& e, std::size_t count) {
  const bool whole = count >= std::min(e.labels.size(), e.values.size());
  const std::span<const std::string> kept_labels =
      whole ? std::span<const std::string>(e.labels) : std::span<const std::string>(e.labels).first(count);
  const std::span<const double> kept_values =
      whole ? std::span<const double>(e.values) : std::span<const double>(e.values).first(count);
  std::string out;
  out.reserve(e.svg.size() + 50 * kept_labels.size() + 15000);
  out.append("<!DOCTYPE html><html><head><meta charset=UTF-8><title>");
  out.append(text::escape_html(e.title));
  out.append("</title><style>");
  out.append(export_stylesheet());
  out.append(
      "</style></head><body><div class=chart-container><div class=zoom-controls><button class=zoom-btn "
      "onclick=zo()>\u2212</button><button class=zoom-btn onclick=zr()>\u2299</button><button class=zoom-btn "
      "onclick=zi()>+</button><button class=zoom-btn onclick=rbs()>\u2715</button><button class=zoom-btn "
      "onclick=of()>\u26F6</button></div>");
  out.append(e.svg);
  out.append(
      "</div><div id=korvanth-modal class=modal><div class=modal-content><div class=modal-header><h2>Korvanth</h2>"
      "<button id=modal-close-btn class=modal-close>&times;</button></div><div class=modal-body><svg "
      "id=modal-svg></svg></div></div></div><script>window.__KORVANTH_STATE__=");
  json::WriteOptions opt;
  opt.sort_keys = true;
  std::string state;
  if (e.page_state.is_object()) {
    // The data a C caller set reaches the page script, which names the
    // marks' labels and values in its tooltips; a state that already
    // carries them (the viewer's) is kept as it is.
    if ((kept_labels.empty() && kept_values.empty()) || e.page_state.find("labels") || e.page_state.find("values")) {
      state = json::to_string(e.page_state, opt);
    } else {
      json::Value s = e.page_state;
      json::Array labels;
      labels.reserve(kept_labels.size());
      for (const std::string& l : kept_labels) labels.emplace_back(l);
      json::Array values;
      values.reserve(kept_values.size());
      for (double v : kept_values) values.emplace_back(std::isfinite(v) ? json::Value(v) : json::Value());
      s.set("labels", json::Value(std::move(labels)));
      s.set("values", json::Value(std::move(values)));
      state = json::to_string(s, opt);
    }
  } else {
    json::Array labels;
    for (const std::string& l : kept_labels) labels.emplace_back(l);
    json::Array values;
    for (double v : kept_values) values.emplace_back(v);
    json::Object o;
    o.push_back({"hover_data", e.page_state});
    o.push_back({"labels", json::Value(std::move(labels))});
    o.push_back({"values", json::Value(std::move(values))});
    o.push_back({"visible_count", json::Value(static_cast<std::uint64_t>(kept_labels.size()))});
    state = json::to_string(json::Value(std::move(o)), opt);
  }
  // No text inside the state may end the script element.
  for (char c : state) {
    if (c == '<') out.append("\\u003c");
    else out.push_back(c);
  }
  out.append("</script><script>");
  out.append(export_script());
  out.append("</script></body></html>");
  return out;
}

}  // namespace

std::string build_export_page(const HtmlExport& e, std::string_view surface) {
  std::string page;
  // The marks are the caller's svg, written as given; past the budget the
  // labels and values the page script reads keep their leading items.
  auto draw = [&e](std::span<const std::string> l, std::span<const double>, std::span<const std::size_t>,
                   std::string& out) {
    out = export_page_of(e, l.size());
  };
  draw_items_page_held(surface, e.labels, e.values, page, draw);
  report_whole_page(surface, page);
  return page;
}

}  // namespace korv::plot
