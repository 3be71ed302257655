#pragma once
// One form for the value texts of a page. Each reads as text::write_label
// writes it while every value of a thousand or more is shown so; once one
// of them is shown compactly ("929.54M"), all are ("1.20k", "480.00"), so
// that no "586098529.00" stands beside it. A page notes its values first,
// then writes them.
#include <cmath>
#include <cstddef>
#include <string_view>

#include "platform/text/numtext.hpp"

namespace korv::plot {

class ValueTextForm {
 public:
  // A value whose text the page shows compactly where it decides alone.
  void shown_compactly(double v) noexcept {
    if (std::fabs(v) >= 1000.0) compact_ = true;  // below that both forms read alike
  }
  bool compact() const noexcept { return compact_; }
  // v's text in the page's form, written in buf (text::kValueMax bytes).
  std::string_view write(char* buf, double v) const noexcept {
    const char* end = compact_ ? text::write_compact_label(buf, v) : text::write_label(buf, v);
    return std::string_view(buf, static_cast<std::size_t>(end - buf));
  }

 private:
  bool compact_ = false;
};

}  // namespace korv::plot
