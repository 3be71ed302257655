#pragma once
// Typed request records: the object form (exact keys, unknown keys skipped,
// a repeated field refused, null as absent) or the array form of exactly the
// record's fields. Any reading error makes the whole request absent.
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"
#include "services/ml/requests/helpers.hpp"
#include "platform/json/number_words.hpp"

namespace korv::ml {

// Reads `text` into out; false, with out reset to T{} and the reader's text
// in *error when given, when anything does not read. `given` is the text
// the call was handed (whose keys the call's audit notes), `text` the one
// read, which a pre-pass may have made of it.
// The key of the first member of an object request whose value its field
// does not read, or "" (the fault lies elsewhere).
template <class T>
std::string_view failing_key(const json::Value& v, const json::RecordSpec<T>& spec) {
  if (!v.is_object()) return {};
  for (const json::Member& m : v.members())
    for (const json::Field<T>& f : spec.fields) {
      if (f.name != m.key) continue;
      try {
        T scratch{};
        json::Object one;
        one.push_back(json::Member{m.key, m.value});
        json::read_record(json::Value(std::move(one)), scratch, spec);
      } catch (const json::Error&) {
        return f.name;
      }
    }
  return {};
}

template <class T>
bool read_typed_text(std::string_view given, std::string_view text, T& out, const json::RecordSpec<T>& spec,
                     std::string* error) {
  json::Value v;
  try {
    v = json::parse(text);
    note_request_keys(given, v);
    for (const json::Field<T>& f : spec.fields) note_looked_up(f.name);
    T r{};
    json::read_record(v, r, spec);
    out = std::move(r);
    return true;
  } catch (const json::Error& e) {
    out = T{};
    if (error) {
      // A value a field does not read (a text for a count) is named by its key.
      const std::string_view key = e.text().starts_with("duplicate field") ? std::string_view() : failing_key(v, spec);
      *error = key.empty() ? e.text() : "'" + std::string(key) + "': " + e.text();
    }
    return false;
  }
}

// The request text, after the pre-pass that reads NaN / Infinity as 0 when asked.
template <class T>
bool read_typed_request(std::string_view text, T& out, const json::RecordSpec<T>& spec, bool sanitize,
                        std::string* error = nullptr) {
  std::string clean;
  if (sanitize && json::sanitize_json_numbers_if_needed(text, clean)) return read_typed_text(text, clean, out, spec, error);
  return read_typed_text(text, text, out, spec, error);
}

// The bare words NaN, Infinity and -Infinity, as requests that take them
// for what they are read them: the pre-pass keeps them as strings and these
// kinds read them back as the values they name. (Read as 0, a NaN
// prediction scored as a perfect one and an infinite score ranked with the
// zeros.)
inline std::optional<double> non_finite_word(const json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string& w = v.str();
  if (w == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (w == "Infinity") return std::numeric_limits<double>::infinity();
  if (w == "-Infinity") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}
struct Real {
  using type = double;
  static constexpr std::string_view expected = "f64";
  static constexpr bool required = true;
  static type read(const json::Value& v) {
    if (auto w = non_finite_word(v)) return *w;
    return json::F64::read(v);
  }
};

// Reads a request whose numbers may be those words, with the record's
// Real fields taking them (false as read_typed_request).
template <class T>
bool read_request_with_words(std::string_view text, T& out, const json::RecordSpec<T>& spec,
                             std::string* error = nullptr) {
  std::string quoted;
  if (json::quote_non_finite_words_if_needed(text, quoted)) return read_typed_text(text, quoted, out, spec, error);
  return read_typed_text(text, text, out, spec, error);
}

}  // namespace korv::ml
