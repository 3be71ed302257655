#pragma once
// Code-point level text operations on UTF-8: full case mapping (with the
// final-sigma rule), white space, counts and slices by code point.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv::text {

// Next code point at s[i], advancing i; an ill-formed byte reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) noexcept;
void append_utf8(std::string& out, char32_t cp);

// Where a text first fails to be well-formed UTF-8: the byte offset of the
// ill-formed sequence and its length (one maximal subpart, as
// next_code_point reads it); none for a well-formed text.
struct Utf8Fault {
  std::size_t at = 0;
  std::size_t length = 0;
};
std::optional<Utf8Fault> first_utf8_fault(std::string_view s) noexcept;

std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);
// s equals `lower` (lower-case ASCII) with ASCII letters compared in any case.
bool ascii_iequals(std::string_view s, std::string_view lower) noexcept;
bool is_white_space(char32_t cp) noexcept;
std::string_view strip_white_space(std::string_view s) noexcept;
std::size_t count_code_points(std::string_view s) noexcept;
// Byte offset of code point k (the end when k is past it).
std::size_t code_point_offset(std::string_view s, std::size_t k) noexcept;

// Whole texts into fixed-width code units (the storage of a Python str).
// measure_utf8 gives the code point count and the largest code point, or
// false when the text is not well-formed UTF-8 (overlong, surrogate, past
// U+10FFFF, cut short, stray continuation byte).
bool measure_utf8(std::string_view s, std::size_t& count, char32_t& max) noexcept;
// One unit per code point of a text measure_utf8 accepted: its `count`
// units, wide enough for its largest code point; nothing written past them.
void widen_utf8(std::string_view s, std::uint8_t* out, std::size_t count) noexcept;
void widen_utf8(std::string_view s, std::uint16_t* out, std::size_t count) noexcept;
void widen_utf8(std::string_view s, std::uint32_t* out, std::size_t count) noexcept;

}  // namespace korv::text
