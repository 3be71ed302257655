#include "services/registry/call_audit.hpp"

#include <cmath>
#include <string>

#include "platform/diag.hpp"
#include "platform/json/json.hpp"

namespace korv::audit {
namespace {

thread_local CallAudit t_audit;

struct SizeNote {
  bool open = false;
  bool said = false;
  std::optional<double> width, height;
  int least_w = 0, least_h = 0;
};
thread_local SizeNote t_size;

}  // namespace

void CallAudit::reset() noexcept {
  payload = {};
  open = false;
  chart_read = false;
  unknown.clear();
  data_fields = 0;
  data_alt_keys = 0;
  option_fields = {};
  variant_word.clear();
  route_unread.clear();
  drawn_instead.clear();
  labels_len = values_len = 0;
  series_len = series_names_len = 0;
  variants = {};
  variant_row = -1;
  variant_noted = false;
  variant_word_resolved = false;
  parse_failed = false;
  parse_line.clear();
  draw_failed = false;
  request_read = false;
  given.clear();
  looked_up.clear();
  value_missing = false;
}

CallAudit* for_payload(std::string_view text) noexcept {
  CallAudit& a = t_audit;
  return a.open && text.data() == a.payload.data() && text.size() == a.payload.size() ? &a : nullptr;
}

CallAudit* chart_audit() noexcept { return t_audit.open && t_audit.chart_read ? &t_audit : nullptr; }

CallAudit* request_audit() noexcept { return t_audit.open && t_audit.request_read ? &t_audit : nullptr; }

void note_draw_failed() noexcept {
  if (t_audit.open) t_audit.draw_failed = true;
}

SizeScope::SizeScope() noexcept {
  if (t_size.open) return;
  t_size = SizeNote{};
  t_size.open = owned_ = true;
}

SizeScope::~SizeScope() {
  if (!owned_) return;
  if (t_size.width || t_size.height) {
    try {
      diag::write_line(unsized_line(t_size.width, t_size.height, t_size.least_w, t_size.least_h));
    } catch (...) {
    }
  }
  t_size = SizeNote{};
}

bool note_unsized(std::optional<double> width, std::optional<double> height, int least_w, int least_h) noexcept {
  if (!t_size.open) return false;
  if (!t_size.said) {
    t_size.said = true;
    t_size.width = width;
    t_size.height = height;
    t_size.least_w = least_w;
    t_size.least_h = least_h;
  }
  return true;
}

bool take_unsized(std::optional<double>& width, std::optional<double>& height) noexcept {
  if (!t_size.open || (!t_size.width && !t_size.height)) return false;
  width = t_size.width;
  height = t_size.height;
  t_size.width.reset();
  t_size.height.reset();
  return true;
}

void append_written_side(std::string& out, double v) {
  if (std::isnan(v)) out.append("NaN");
  else if (std::isinf(v)) out.append(v > 0 ? "Infinity" : "-Infinity");
  else out.append(std::to_string(static_cast<long long>(v)));
}

void drop_unsized_height() noexcept {
  if (!t_size.open || !t_size.height) return;
  t_size.height.reset();
  if (!t_size.width) t_size.said = false;
}

std::string unsized_line(std::optional<double> width, std::optional<double> height, int least_w, int least_h) {
  auto written = [](std::string& out, double v) { append_written_side(out, v); };
  const bool both = width && height;
  std::string line = "korvanth: ";
  if (width) written(line.append("the width "), *width);
  if (both) line.append(" and ");
  if (height) written(line.append("the height "), *height);
  line.append(both ? " asked are no page sizes: the page is drawn at the least size instead, "
                   : " asked is no page size: the page is drawn at the least size instead, ");
  if (width) line.append(std::to_string(least_w)).append(" px wide");
  if (both) line.append(" and ");
  if (height) line.append(std::to_string(least_h)).append(" px high");
  line.append(both ? " (give a width and a height above 0)\n"
                   : width ? " (give a width above 0)\n" : " (give a height above 0)\n");
  return line;
}

DrawNotes take_draw_notes() noexcept {
  return {t_size.said, t_size.width, t_size.height, t_size.least_w, t_size.least_h, t_audit.draw_failed};
}

void put_back_draw_notes(const DrawNotes& notes) noexcept {
  if (t_size.open) {
    t_size.said = notes.size_said;
    t_size.width = notes.width;
    t_size.height = notes.height;
    t_size.least_w = notes.least_w;
    t_size.least_h = notes.least_h;
  }
  t_audit.draw_failed = notes.draw_failed;
}

bool first_size_line() noexcept {
  if (!t_size.open) return true;
  const bool first = !t_size.said;
  t_size.said = true;
  return first;
}

Scope::Scope(std::string_view payload) noexcept {
  if (t_audit.open) return;
  t_audit.reset();
  t_audit.payload = payload;
  t_audit.open = true;
  owned_ = &t_audit;
}

Scope::~Scope() {
  if (!owned_) return;
  if (owned_->parse_failed) {
    // A destructor must not throw: with no room for the line feed the line
    // goes out in two writes.
    try {
      owned_->parse_line += '\n';
      diag::write_line(owned_->parse_line);
    } catch (...) {
      diag::write_line(owned_->parse_line);
      diag::write_line("\n");
    }
  }
  owned_->reset();
}

void append_unread(std::string& line, bool& first, std::string_view key, std::string_view by, std::string_view hint,
                   std::size_t whole) {
  if (!first) line += ", ";
  first = false;
  json::append_quoted_excerpt(line, key, '\'', whole);
  line += " is not read";
  if (!by.empty()) {
    line += " by ";
    line += by;
  }
  if (!hint.empty()) {
    line += " (did you mean '";
    line += hint;
    line += "'?)";
  }
}

}  // namespace korv::audit
