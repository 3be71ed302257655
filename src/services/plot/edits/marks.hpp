#pragma once
// Overlay injectors: reference lines and bands, value labels and badges,
// trends, data markers and statistical glyphs. Each inserts one script
// element before </body> of the page and of every srcdoc page inside it and
// never fails; the option decorations call the same injectors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv::methods {

// Reference lines and bands.
std::string inject_hline(std::string page, double value, std::string_view color, std::optional<std::string_view> label);
std::string inject_iqr_band(std::string page, std::string_view color, double opacity);
std::string inject_percentile_band(std::string page, double low_pct, double high_pct, std::string_view color,
                                   double opacity);
std::string inject_rolling_std_band(std::string page, std::uint64_t window, std::string_view color, double opacity);
std::string inject_highlight_range(std::string page, std::uint64_t low, std::uint64_t high, std::string_view color,
                                   double opacity);
std::string inject_fill_between(std::string page, std::string_view color, double opacity);

// Value labels and badges.
std::string inject_value_labels(std::string page, std::int32_t decimals, std::string_view color);
std::string inject_pct_of_total(std::string page, std::int32_t decimals, std::string_view color);
std::string inject_delta_labels(std::string page, std::string_view rise, std::string_view fall);
std::string inject_diff_from_mean(std::string page, std::string_view above, std::string_view below);
std::string inject_rank_badges(std::string page, std::uint64_t count, std::string_view color);
std::string inject_growth_badge(std::string page, std::string_view color);
std::string inject_correlation_badge(std::string page, std::string_view color);

// Trend overlays.
std::string inject_moving_average(std::string page, std::uint64_t window, std::string_view color);
std::string inject_cumulative_line(std::string page, std::string_view color);
std::string inject_forecast_line(std::string page, std::uint64_t periods, std::string_view color);
std::string inject_scatter_regression(std::string page, std::string_view color, double width);
std::string inject_log_scale(std::string page);

// Data markers.
std::string inject_annotate_extreme(std::string page, std::string_view mode, std::string_view color,
                                    std::optional<std::string_view> label);
std::string inject_pareto_marker(std::string page, double threshold_pct, std::string_view color);
std::string inject_outliers(std::string page, double threshold_std, std::string_view color);

// Statistical glyphs.
std::string inject_error_bars(std::string page, double margin, std::string_view color);
std::string inject_box_annotate(std::string page, std::string_view color);
std::string inject_zscore_heat(std::string page);
std::string inject_cluster(std::string page, double eps, std::uint64_t min_samples);

// Caps the page scripts rely on: toFixed takes at most 100 decimals, and a
// forecast draws one point per period.
inline constexpr std::int32_t kMaxDecimals = 100;
inline constexpr std::uint64_t kMaxForecastPeriods = 1000;

}  // namespace korv::methods
