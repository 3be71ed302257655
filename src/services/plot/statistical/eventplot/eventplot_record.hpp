#pragma once
// The eventplot family's render record, variant table and renderer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/axis_head.hpp"

namespace korv::plot {

enum EventplotVariant : std::uint8_t { EVENT_BASIC = 0, EVENT_DENSITY = 1, EVENT_CONNECTED = 2 };
inline constexpr std::size_t EVENT_VARIANT_COUNT = 3;

// Borrows the parsed input's lists for the call.
struct EventplotRender : AxisChartHead {
  std::span<const double> x_values;
  std::span<const std::string> categories;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::uint8_t variant = EVENT_BASIC;
};

// Event rows in order of first appearance and the padded x range.
struct EventRows {
  std::vector<std::string_view> names;
  std::vector<std::vector<double>> groups;
  double lo = 0.0;
  double hi = 0.0;
  // Past the page's allowance the rows of fewest events pool into one row
  // "Other (N items)" of all of theirs, named in `other`, and each row's
  // events keep the card numbers the whole page gives them.
  std::string other;
  std::vector<std::vector<std::size_t>> ids;
};

std::span<const ChartVariant> eventplot_variants();
std::uint8_t resolve_eventplot_variant(std::string_view word) noexcept;

// nullopt when there is no event (no category-value pair).
std::optional<EventRows> group_events(const EventplotRender& r);
// The whole page, or the empty text without events.
std::string render_eventplot(const EventplotRender& r);

}  // namespace korv::plot
