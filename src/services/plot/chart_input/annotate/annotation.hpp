#pragma once
// One free annotation of a chart (the option "annotations"), kept exactly as
// the payload gave it; the drawing applies the defaults.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot {

struct Annotation {
  std::string kind;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> x2;
  std::optional<double> y2;
  std::optional<std::string> text;
  std::optional<std::string> color;
  std::optional<double> stroke_width;
  std::optional<std::string> dash;
  std::optional<bool> frac;
  std::optional<double> font_size;
  std::optional<std::string> fill;
  std::optional<double> opacity;
};

inline constexpr std::uint8_t ANNOTATION_FIELD_COUNT = 13;

// Position of the key in the field order above (0..12), else 13.
std::uint8_t annotation_field_id(std::string_view key) noexcept;
std::uint8_t annotation_field_id(std::span<const std::uint8_t> key) noexcept;
std::uint8_t annotation_field_id(std::uint64_t n) noexcept;

}  // namespace korv::plot
