/*
 * Raises page sides of 0 or less to the least page and words the stderr lines that tell the user
 * which size was drawn instead. fit_page_size works on the options record and keeps the replaced
 * value in unsized_width or unsized_height, from which automatic_height can later put the height
 * back. Both fit functions offer the raised sides to audit::note_unsized first and write the line
 * themselves only when it returns false. say_page_size can then take those noted sides over, so
 * that one line covers both changes.
 */
#include "services/plot/chart_input/parse/page_size.hpp"

#include <cmath>
#include <string>

#include "platform/diag.hpp"
#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/registry/call_audit.hpp"

namespace korv::plot {

void say_page_size(std::string_view chart, std::int64_t asked_w, std::int64_t asked_h, std::int64_t w,
                   std::int64_t h, std::string_view why) {
  if (w == asked_w && h == asked_h) return;
  // A side given as no size was raised to the least page before: this line
  // says the page drawn in place of that one, with the side as written.
  std::optional<double> uw, uh;
  // take_unsized is asked first and fills uw and uh; first_size_line is consulted only when it
  // returns false.
  if (!audit::take_unsized(uw, uh) && !audit::first_size_line()) return;
  // A side raised earlier is named even if it now matches: a width of 0 raised to 320 and drawn at
  // 320 still has uw set.
  const bool say_w = w != asked_w || uw, say_h = h != asked_h || uh;
  std::string line = "korvanth: ";
  line.append(chart).append(": the page is drawn ").append(std::to_string(w)).append(" x ").append(std::to_string(h));
  line.append(" px: ");
  if (say_w) {
    line.append("the width ");
    if (uw) audit::append_written_side(line, *uw);
    else line.append(std::to_string(asked_w));
  }
  if (say_w && say_h) line.append(" and ");
  if (say_h) {
    line.append("the height ");
    if (uh) audit::append_written_side(line, *uh);
    else line.append(std::to_string(asked_h));
  }
  line.append(" asked ").append(why).append("\n");
  diag::write_line(line);
}

void say_unsized(std::string_view chart, const json::Value* width, const json::Value* height, std::int64_t w,
                 std::int64_t h) {
  // A missing member or one that is no number does not count as a bad size. In the F64 case the
  // negated comparison catches NaN along with 0 and negatives, and infinity needs its own test;
  // 0.5 passes as a size.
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
  std::optional<double> asked_w, asked_h;
  if (bad_w) {
    // Read before the side is overwritten below. A width written as NaN is held as 0, and
    // as_written gives back the NaN for the line.
    asked_w = as_written(o, ChartOptionId::width, static_cast<double>(*o.width));
    o.unsized_width = *o.width;
    o.width = kLeastPageWidth;
  }
  if (bad_h) {
    asked_h = as_written(o, ChartOptionId::height, static_cast<double>(*o.height));
    o.unsized_height = *o.height;
    o.height = kLeastPageHeight;
  }
  // `say` is tested first, so a silent reading leaves the audit state alone while still raising
  // the sides.
  if (say && !audit::note_unsized(asked_w, asked_h, kLeastPageWidth, kLeastPageHeight))
    diag::write_line(audit::unsized_line(asked_w, asked_h, kLeastPageWidth, kLeastPageHeight));
}

// An edit has no options record, so the line names the integers as they came and nothing is kept
// for automatic_height to restore.
void fit_edit_size(std::optional<std::int32_t>& width, std::optional<std::int32_t>& height) {
  const bool bad_w = width && *width <= 0, bad_h = height && *height <= 0;
  if (!bad_w && !bad_h) return;
  std::optional<double> asked_w, asked_h;
  if (bad_w) {
    asked_w = static_cast<double>(*width);
    width = kLeastPageWidth;
  }
  if (bad_h) {
    asked_h = static_cast<double>(*height);
    height = kLeastPageHeight;
  }
  if (!audit::note_unsized(asked_w, asked_h, kLeastPageWidth, kLeastPageHeight))
    diag::write_line(audit::unsized_line(asked_w, asked_h, kLeastPageWidth, kLeastPageHeight));
}

// Undoes fit_page_size for the height alone: a height of -5 that became 240 is -5 again. Clearing
// unsized_height makes a second call return the same value without dropping the line again.
std::optional<std::int32_t> automatic_height(ChartOptions& o) {
  if (o.unsized_height) {
    o.height = o.unsized_height;
    o.unsized_height.reset();
    audit::drop_unsized_height();
  }
  return o.height;
}

}  // namespace korv::plot
