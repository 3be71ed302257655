/*
 * Appends JSON text to the caller's string. Values, keys and opening brackets go through item(),
 * which places the comma, line break and indent from the depth and two flags.
 */
#include "services/plot/dashboard/pretty.hpp"

namespace korv::canvas {

void Pretty::item() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (empty_) empty_ = false;
  else out_ += ',';
  out_ += '\n';
  out_.append(std::size_t(depth_) * 2, ' ');
}

void Pretty::open(char c) {
  item();
  out_ += c;
  ++depth_;
  empty_ = true;
}

void Pretty::close(char c) {
  --depth_;
  if (!empty_) {
    out_ += '\n';
    out_.append(std::size_t(depth_) * 2, ' ');
  }
  // The closed container is itself an item of its parent, so the parent's next item takes a comma.
  empty_ = false;
  out_ += c;
}

void Pretty::key(std::string_view k) {
  item();
  json::write_string(out_, k);
  out_ += ": ";
  after_key_ = true;
}

void Pretty::str(std::string_view s) {
  item();
  json::write_string(out_, s);
}

void Pretty::num(double v) {
  item();
  json::write_f64(out_, v, json::FloatForm::SignedExp);
}

void Pretty::uint(std::uint64_t v) {
  item();
  out_ += std::to_string(v);
}

void Pretty::element(const El& e, std::size_t index) {
  // Checked before anything is appended, so a refused element leaves no stray comma or indent.
  const std::string_view bad = non_finite_field(e);
  if (!bad.empty())
    throw NonFinite("element " + std::to_string(index) + " (" + std::string(element_tag(e)) + ") field `" +
                    std::string(bad) + "` is not a finite number");
  item();
  write_element(out_, e, depth_);
}

}  // namespace korv::canvas
