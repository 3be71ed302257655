#pragma once
// Typed request records: the object form (exact keys, unknown keys skipped,
// a repeated field refused, null as absent) or the array form of exactly the
// record's fields. Any reading error makes the whole request absent.
#include <string>
#include <string_view>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/sanitize.hpp"

namespace korv::ml {

// Reads `text` (after the NaN / Infinity pre-pass when asked) into out;
// false, with out reset to T{} and the reader's text in *error when given,
// when anything does not read.
template <class T>
bool read_typed_request(std::string_view text, T& out, const json::RecordSpec<T>& spec, bool sanitize,
                        std::string* error = nullptr) {
  std::string clean;
  if (sanitize && plot::sanitize_json_numbers_if_needed(text, clean)) text = clean;
  try {
    json::Value v = json::parse(text);
    T r{};
    json::read_record(v, r, spec);
    out = std::move(r);
    return true;
  } catch (const json::Error& e) {
    out = T{};
    if (error) *error = e.text();
    return false;
  }
}

}  // namespace korv::ml
