#pragma once
// Value forms shared by the canvas record readers: a number read as a
// 64-bit float, an unsigned integer with no sign, fraction or exponent.
#include <cstdint>
#include <string_view>

#include "platform/json/json.hpp"

namespace korv::canvas::forms {

// Type words of the invalid-type and invalid-value messages.
inline constexpr std::string_view kF64Name = "f64";
inline constexpr std::string_view kUsizeName = "usize";
inline constexpr std::string_view kU64Name = "u64";

// Integers are accepted and converted; a non-number fails as an invalid
// type expecting f64.
double read_number(json::Cursor& c);
// 0 .. 2^64-1; a negative integer is an invalid value, "-0", a fraction, an
// exponent or an integer past 64 bits an invalid type (all expecting `type`).
std::uint64_t read_unsigned(json::Cursor& c, std::string_view type);

}  // namespace korv::canvas::forms
