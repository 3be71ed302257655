#pragma once
// The candlestick family: its render record, the candles in display order
// with their price scale, the marks every variant shares and the variant
// renderers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/real_slots.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

enum CandlestickVariant : std::uint8_t {
  CANDLE_BASIC = 0,
  CANDLE_HOLLOW = 1,
  CANDLE_OHLC = 2,
  CANDLE_HEIKIN = 3,
  CANDLE_OUTLINED = 4,
  CANDLE_LINE = 5,
  CANDLE_MOUNTAIN = 6,
  CANDLE_RANGE = 7,
  CANDLE_VOLUME = 8,
};
inline constexpr std::size_t CANDLE_VARIANT_COUNT = 9;

struct CandlestickSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::string sort_mode = "none";
  std::vector<HoverSlot> hover;  // slot k belongs to the row at input position k
  std::vector<std::string> labels;
  std::vector<double> open;
  std::vector<double> high;
  std::vector<double> low;
  std::vector<double> close;
  std::vector<double> volume;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 1100;
  std::int32_t height = 500;
  std::uint8_t variant = CANDLE_BASIC;
  bool show_grid = false;
};

// The candles in display order; every list holds candle_count entries.
struct PriceFrame {
  std::vector<std::size_t> order;  // input position of each display position
  std::vector<std::string> labels;
  std::vector<double> open;
  std::vector<double> high;
  std::vector<double> low;
  std::vector<double> close;
  std::vector<double> volume;  // where the request gives one a row
  std::size_t candle_count = 0;
  // Past the page's budget fewer candles than the whole's `whole_count`: a
  // candle a pixel column merging its rows (the open of its first, the
  // close of its last, the high and low of all, the volume of all), or for
  // the close lines, the rows of each column's first, last, least and
  // greatest close, drawn candle i being the whole's at[i]. The axis keeps
  // the whole's names and slots.
  std::size_t whole_count = 0;
  std::vector<std::size_t> at;  // a merged candle's: its first row
  bool merged = false;
  std::vector<std::string> whole_labels;
  RealSlots axis_slots;
  double price_min = 0.0;
  double price_max = 1.0;  // top of the padded price range
  double price_span = 1.0;
  // One slot a candle: whole pixels while a slot holds one, else in two decimals.
  RealSlots slots;
  std::int32_t left = 68;
  std::int32_t top = 38;
  std::int32_t plot_w = 0;
  std::int32_t plot_h = 0;
  double candle_width = 3.0;
  // Room between the price plot and its x texts: the volume panel's.
  std::int32_t below_plot = 0;
  std::uint32_t up_color = 0x22c55e;
  std::uint32_t down_color = 0xef4444;
  std::uint64_t chart_id = 0;  // taken by begin_candle_page
};

std::span<const ChartVariant> candlestick_variants();
std::uint8_t resolve_candlestick_variant(std::string_view word) noexcept;

// No frame when there is no candle.
std::optional<PriceFrame> build_price_frame(const CandlestickSpec& spec);

// Geometry shared by every variant.
double candle_centre_x(const PriceFrame& f, std::size_t i) noexcept;
std::int32_t price_offset(const PriceFrame& f, double v) noexcept;  // below top
std::int32_t price_y(const PriceFrame& f, double v) noexcept;
// |a - b| in 64 bits, at least 1, within the 32-bit range.
constexpr std::int64_t body_height(std::int32_t a, std::int32_t b) noexcept {
  const std::int64_t d = a > b ? std::int64_t{a} - b : std::int64_t{b} - a;
  return d < 1 ? 1 : d;
}
bool candle_falls(double open, double close) noexcept;
// A candle is drawn only when its four prices are present; its period label stays.
bool candle_present(const PriceFrame& f, std::size_t i) noexcept;
// "x,y x,y ..." of the closes of display positions a .. e-1.
void write_close_points(std::string& out, const PriceFrame& f, std::size_t a, std::size_t e);

// Takes the chart id and writes the page head into `out` (reserved for the
// variant's bytes per candle), then the SVG root, title, price grid, axes
// and period labels.
void begin_candle_page(std::string& out, const CandlestickSpec& spec, PriceFrame& f, std::size_t bytes_per_candle);
void write_candlestick_axes(std::string& out, const CandlestickSpec& spec, const PriceFrame& f);
// data-idx, data-lbl and the four price rows of display position i.
void write_ohlc_attrs(std::string& out, const PriceFrame& f, std::size_t i);
// The wick from `high_y` to `low_y` and the body's rect of display position
// i, up to its height: the caller writes the body's fill and closes it.
void write_candle_wick_body(std::string& out, const PriceFrame& f, std::size_t i, std::int32_t high_y,
                            std::int32_t low_y, std::int32_t yo, std::int32_t yc, std::uint32_t colour,
                            std::string_view wick_width, bool wick_hover = true);
// Closes the SVG and appends the page tail; the hover slots follow their
// rows into display order when they cover every row.
void close_candle_page(std::string& out, const CandlestickSpec& spec, const PriceFrame& f, bool with_volume = false);

struct HeikinAshi {
  std::vector<double> open, high, low, close;
};
// The smoothed series over the frame's lists; a row after a missing price
// starts afresh from its own open and close.
HeikinAshi heikin_ashi_series(std::span<const double> o, std::span<const double> h, std::span<const double> l,
                              std::span<const double> c);

void render_candlestick(std::string& out, const CandlestickSpec& spec);
void render_candles_basic(std::string& out, const CandlestickSpec& spec);
void render_candles_hollow(std::string& out, const CandlestickSpec& spec);
void render_candles_ohlc(std::string& out, const CandlestickSpec& spec);
void render_candles_heikin(std::string& out, const CandlestickSpec& spec);
void render_candles_outlined(std::string& out, const CandlestickSpec& spec);
void render_candles_line(std::string& out, const CandlestickSpec& spec);
void render_candles_mountain(std::string& out, const CandlestickSpec& spec);
void render_candles_range(std::string& out, const CandlestickSpec& spec);
void render_volume_candlesticks(std::string& out, const CandlestickSpec& spec);

}  // namespace korv::plot
