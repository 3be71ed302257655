/*
 * Appends labels and values to the caller's text as one compact object, leaving what the text
 * already holds in place.
 */
#include "bindings/utils/lazy_builders.hpp"

#include <cmath>

#include "bindings/utils/c_frame.hpp"
#include "platform/text/numtext.hpp"

namespace korv::capi {

void append_fast_state(std::string& out, std::span<const std::string> labels, std::span<const double> values) {
  // Counts the existing text too; 2 labels and 2 values add 40 * 4 + 16 = 176 bytes.
  out.reserve(out.size() + 40 * (labels.size() + values.size()) + 16);
  out += "{\"l\":[";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) out.push_back(',');
    append_c_json_string(out, labels[i], true);
  }
  out += "],\"v\":[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out.push_back(',');
    if (std::isfinite(values[i]))
      text::append_fixed(out, values[i], 2);
    else
      out += "null";
  }
  out += "]}";
}

}  // namespace korv::capi
