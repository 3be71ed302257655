#pragma once
// The bullet family's records: the render record filled by the command and
// the display rows every variant builds from it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum BulletVariant : std::uint8_t {
  BULLET_BASIC = 0,
  BULLET_STACKED = 1,
  BULLET_THERMO = 2,
  BULLET_SEGMENTED = 3,
  BULLET_MINIMAL = 4,
  BULLET_DOT = 5,
  BULLET_PROGRESS = 6,
  BULLET_COMPARE = 7,
};
inline constexpr std::size_t BULLET_VARIANT_COUNT = 8;

// Borrows title, labels and values from the parsed input; owns the rest.
struct BulletSpec {
  std::string_view title;
  std::string_view sort = "none";
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const double> values;
  std::vector<double> targets;
  std::vector<double> max_vals;
  std::vector<double> ranges;
  std::vector<double> comparisons;
  std::int32_t width = 800;
  std::int32_t height = 300;
  std::uint8_t variant = BULLET_BASIC;
  bool show_text = false;
};

// Every list holds `count` entries, entry k for display row k.
struct BulletRows {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<double> targets;
  std::vector<double> max_vals;
  std::vector<double> ranges;
  std::vector<double> comparisons;
  std::size_t count = 0;
  std::int32_t height = 0;
  std::int32_t left = 130;
  std::int32_t top = 20;
  std::int32_t row_height = 0;
  std::int32_t plot_width = 0;
};

// The labels and measures a thinned chart draws, which its spec's spans read.
struct BulletLists {
  std::vector<std::string> labels;
  std::vector<double> values;
};
// Past the page's budget (drawn under an allowance): the rows decimated
// along the page, every list beside them at the rows kept; `lists` holds
// the labels and measures drawn.
void thin_bullet(BulletSpec& spec, BulletLists& lists);

// nullopt when labels or values are empty.
std::optional<BulletRows> build_bullet_rows(const BulletSpec& spec);
// The scale maximum of row i: its positive max_vals entry, else
// max(1, 1.2 * the largest of value, target, comparison), NaN ignored.
double bullet_scale_max(const BulletRows& rows, std::size_t i) noexcept;

// Variant word to catalog index; unknown words give basic.
std::uint8_t match_bullet_variant(std::string_view word) noexcept;

// The page of one chart, or "" when it has no rows.
void render_bullet(std::string& page, const BulletSpec& spec);
void render_bullet_thermo(std::string& page, const BulletSpec& spec);
void render_bullet_progress(std::string& page, const BulletSpec& spec);

}  // namespace korv::plot
