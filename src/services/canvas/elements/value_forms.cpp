/*
 * Reads one JSON number as a double or as an unsigned 64-bit integer, and reports anything else as
 * an error naming the expected type.
 */
#include "services/canvas/elements/value_forms.hpp"

namespace korv::canvas::forms {

double read_number(json::Cursor& c) {
  double d = 0;
  if (!c.read_number(d)) c.invalid_here(kF64Name);
  return d;
}

std::uint64_t read_unsigned(json::Cursor& c, std::string_view type) {
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  const int ch = c.peek();
  // Only a minus sign or digit goes on to the parser, whose value kind then separates unsigned
  // integers from the rest.
  if (ch != '-' && (ch < '0' || ch > '9')) c.invalid_here(type);
  const json::Value v = c.read_value();
  if (v.kind() == json::Kind::U64) return v.as_u64();
  if (v.kind() == json::Kind::I64) c.fail(json::invalid_value(v, type).message());
  c.fail(json::invalid_type(v, type).message());
}

}  // namespace korv::canvas::forms
