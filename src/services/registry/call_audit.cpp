#include "services/registry/call_audit.hpp"

#include "platform/diag.hpp"
#include "platform/json/json.hpp"

namespace korv::audit {
namespace {

thread_local CallAudit t_audit;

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
  variants = {};
  variant_row = -1;
  variant_noted = false;
  variant_word_resolved = false;
  parse_failed = false;
  parse_line.clear();
  draw_failed = false;
  size_said = false;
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

bool first_size_line() noexcept {
  if (!t_audit.open) return true;
  const bool first = !t_audit.size_said;
  t_audit.size_said = true;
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
    owned_->parse_line += '\n';
    diag::write_line(owned_->parse_line);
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
