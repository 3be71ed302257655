#pragma once
// The web chart family: input record, number text and the shared pieces of
// its two renderers (groups, colours, hover cards).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

struct WebChartInput {
  std::string title, x_label, y_label;
  std::vector<double> x_values, y_values, sizes;
  std::vector<std::string> labels, groups;
  std::vector<std::uint32_t> palette;
  std::string size_label;
  double min_r = 6, max_r = 38;
  std::uint32_t width = 1440, height = 580;
  bool x_log = false;
  std::size_t request_bytes = 0;  // the payload's size, which bounds the page's
};

// Decimals by magnitude: >=1000 none, >=10 one, >=1 two, >=0.001 four, else
// exponent form with two mantissa decimals ("1.23e-4", "0.00e0").
std::string format_web_number(double x);
void append_web_number(std::string& out, double x);

// Both write the whole page into out, or leave it empty when there is no point.
void render_web_scatter(std::string& out, const WebChartInput& in);
void render_web_radial(std::string& out, const WebChartInput& in);

namespace web {

std::size_t point_count(const WebChartInput& in);
// Point i is drawn when its x, its y and (where the size list reaches it) its
// size are present.
bool point_present(const WebChartInput& in, std::size_t i);
// Distinct names of groups[0..n) in first-appearance order, and each point's index into them.
struct Groups {
  std::vector<std::string_view> names;
  std::vector<std::size_t> of_point;
  std::vector<std::vector<std::size_t>> members;  // point order, then sorted by raw x
};
Groups group_points(const WebChartInput& in, std::size_t n);
// The points drawn, ascending: every present one, or past the draw's
// allowance a sample of them that keeps the least and greatest x, y and
// size and the points of `also`; said with note_thinned.
std::vector<std::size_t> drawn_points(const WebChartInput& in, std::size_t n, std::span<const std::size_t> also);
std::uint32_t group_colour(const WebChartInput& in, std::size_t g);
// The name with "_" shown as a space, escaped for markup.
void push_display_name(std::string& out, std::string_view name);
// The same fitted to `room` px at font_px, whole in its title where cut.
void push_display_name(std::string& out, std::string_view name, double font_px, double room);
// Stable sort of indices by ascending value; missing values after every number.
void sort_by_value(std::vector<std::size_t>& idx, std::span<const double> values);
void append_hex6(std::string& out, std::uint32_t rgb);
// The axis titles a card row names (x, y, size), with the card's default
// for an empty one. Past the shared length all three go once in the page
// (`tips`, escaped) and each row names its own by reference.
// Past half the page's budget in cards, the fixed parts of every card go
// once in the page too (`parts`: the first of them in `tips`) and each card
// names them by reference: a card of 10,000 points' cards is then a third of
// its size.
struct CardLabels {
  std::string x, y, size;
  std::vector<std::string> tips;
  bool shared_rows = false;  // the three titles are the first tips
  std::size_t parts = SIZE_MAX;
  std::string_view row(std::size_t k) const { return k == 0 ? x : k == 1 ? y : size; }
};
CardLabels card_labels(const WebChartInput& in, std::size_t cards);
// The fixed parts of a card that may be shared.
enum CardPart : std::size_t { kCardHead, kCardRowOpen, kCardRowValue, kCardRowBar, kCardRowClose, kCardNote, kCardParts };
void card_part(std::string& card, const CardLabels& labels, CardPart part);
void card_head(std::string& card, const CardLabels& labels, std::uint32_t colour, std::string_view group);
void card_row(std::string& card, const CardLabels& labels, std::size_t k, double value, double pct,
              std::string_view bar);
void push_web_card_style(std::string& svg);
double scaled_x(const WebChartInput& in, double x);

}  // namespace web
}  // namespace korv::plot
