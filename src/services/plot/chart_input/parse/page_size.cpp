#include "services/plot/chart_input/parse/page_size.hpp"

#include <cmath>
#include <string>

#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/registry/call_audit.hpp"

namespace korv::plot {
namespace {

// The side as the payload wrote it: NaN and the infinities by their JSON
// words, which the integer option read as 0.
void append_written(std::string& out, const ChartOptions& o, ChartOptionId id, std::int32_t read) {
  const double v = as_written(o, id, static_cast<double>(read));
  if (std::isnan(v)) out.append("NaN");
  else if (std::isinf(v)) out.append(v > 0 ? "Infinity" : "-Infinity");
  else out.append(std::to_string(read));
}

}  // namespace

void say_page_size(std::string_view chart, std::int64_t asked_w, std::int64_t asked_h, std::int64_t w,
                   std::int64_t h, std::string_view why) {
  if (w == asked_w && h == asked_h) return;
  if (!audit::first_size_line()) return;
  std::string line = "korvanth: ";
  line.append(chart).append(": the page is drawn ").append(std::to_string(w)).append(" x ").append(std::to_string(h));
  line.append(" px: ");
  if (w != asked_w) line.append("the width ").append(std::to_string(asked_w));
  if (w != asked_w && h != asked_h) line.append(" and ");
  if (h != asked_h) line.append("the height ").append(std::to_string(asked_h));
  line.append(" asked ").append(why).append("\n");
  diag::write_line(line);
}

void say_unsized(std::string_view chart, const json::Value* width, const json::Value* height, std::int64_t w,
                 std::int64_t h) {
  auto no_size = [](const json::Value* v) {
    if (!v) return false;
    if (v->kind() == json::Kind::U64) return v->as_u64() == 0;
    if (v->kind() == json::Kind::I64) return v->as_i64() <= 0;
    if (v->kind() == json::Kind::F64) return !(v->as_f64() > 0.0) || std::isinf(v->as_f64());
    return false;
  };
  auto written = [](std::string& out, const json::Value& v) { json::write(v, out); };
  const bool bad_w = no_size(width), bad_h = no_size(height);
  if ((!bad_w && !bad_h) || !audit::first_size_line()) return;
  std::string line = "korvanth: ";
  line.append(chart).append(": ");
  if (bad_w) written(line.append("the width "), *width);
  if (bad_w && bad_h) line.append(" and ");
  if (bad_h) written(line.append("the height "), *height);
  line.append(bad_w && bad_h ? " asked are no page sizes" : " asked is no page size");
  line.append(": the page is drawn at the least size instead, ").append(std::to_string(w)).append(" x ");
  line.append(std::to_string(h)).append(" px (give sizes above 0)\n");
  diag::write_line(line);
}

void fit_page_size(ChartOptions& o, bool say) {
  const bool bad_w = o.width && *o.width <= 0, bad_h = o.height && *o.height <= 0;
  if (!bad_w && !bad_h) return;
  if (say && audit::first_size_line()) {
    std::string line = "korvanth: ";
    if (bad_w) {
      line.append("the width ");
      append_written(line, o, ChartOptionId::width, *o.width);
    }
    if (bad_w && bad_h) line.append(" and ");
    if (bad_h) {
      line.append("the height ");
      append_written(line, o, ChartOptionId::height, *o.height);
    }
    line.append(bad_w && bad_h ? " asked are no page sizes: the page is drawn at the least size instead, "
                               : " asked is no page size: the page is drawn at the least size instead, ");
    if (bad_w) line.append(std::to_string(kLeastPageWidth)).append(" px wide");
    if (bad_w && bad_h) line.append(" and ");
    if (bad_h) line.append(std::to_string(kLeastPageHeight)).append(" px high");
    line.append(bad_w && bad_h ? " (give a width and a height above 0)\n"
                               : bad_w ? " (give a width above 0)\n" : " (give a height above 0)\n");
    diag::write_line(line);
  }
  if (bad_w) o.width = kLeastPageWidth;
  if (bad_h) o.height = kLeastPageHeight;
}

}  // namespace korv::plot
