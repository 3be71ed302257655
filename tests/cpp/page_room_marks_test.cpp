// Large pages of the mark-per-item charts are written in the room lent by
// the one who takes them: their reserve holds the head, the marks, the hover
// data and the tail, so that nothing moves the page on its way out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lent_room.hpp"

namespace {

// The payload's shape: which lists a call reads, each of n items.
enum class Shape { labels_values, labels_series, x_labels_series, edges, groups, points, ohlc, ohlc_volume,
                   correlations, flows, start_end };

void add_labels(std::string& j, std::string_view key, std::size_t n, std::string_view prefix = "L") {
  j.append("\"").append(key).append("\":[");
  for (std::size_t i = 0; i < n; ++i) j.append(i ? ",\"" : "\"").append(prefix).append(std::to_string(i)).append("\"");
  j += "],";
}

// n values between 1 and 100, a different order for each k.
void add_values(std::string& j, std::size_t n, std::size_t k, double shift = 0) {
  j += '[';
  for (std::size_t i = 0; i < n; ++i) {
    if (i) j += ',';
    j += std::to_string(static_cast<double>((i * 7919 + k * 31) % 1000) / 10.0 + 1.0 + shift);
  }
  j += ']';
}

void add_named(std::string& j, std::string_view key, std::size_t n, std::size_t k, double shift = 0) {
  j.append("\"").append(key).append("\":");
  add_values(j, n, k, shift);
  j += ',';
}

std::string payload(Shape shape, std::size_t n, std::string_view variant, std::string_view background) {
  std::string j = "{";
  if (!variant.empty()) j.append("\"variant\":\"").append(variant).append("\",");
  if (!background.empty()) j.append("\"background\":\"").append(background).append("\",");
  switch (shape) {
    case Shape::labels_values:
      add_labels(j, "labels", n);
      add_named(j, "values", n, 0);
      break;
    case Shape::labels_series:
    case Shape::x_labels_series:
      add_labels(j, shape == Shape::labels_series ? "labels" : "x_labels", n);
      j += "\"series\":[";
      for (std::size_t k = 0; k < 3; ++k) {
        if (k) j += ',';
        add_values(j, n, k);
      }
      j += "],\"series_names\":[\"North\",\"South\",\"East\"],";
      break;
    case Shape::edges:
      add_labels(j, "labels", n);
      j += "\"edges_i\":[";
      for (std::size_t i = 0; i + 1 < n; ++i) j += (i ? "," : "") + std::to_string(i);
      j += "],\"edges_j\":[";
      for (std::size_t i = 1; i < n; ++i) j += (i > 1 ? "," : "") + std::to_string(i);
      j += "],";
      break;
    case Shape::groups:
      j += "\"labels\":[\"A\",\"B\",\"C\"],\"series\":[";
      for (std::size_t k = 0; k < 3; ++k) {
        if (k) j += ',';
        add_values(j, n, k);
      }
      j += "],";
      break;
    case Shape::points:
      add_named(j, "x", n, 0);
      add_named(j, "y", n, 1);
      add_named(j, "sizes", n, 2);
      add_labels(j, "labels", n);
      add_labels(j, "categories", n, "C");
      break;
    case Shape::ohlc:
    case Shape::ohlc_volume:
      add_labels(j, "labels", n);
      add_named(j, "open", n, 0);
      add_named(j, "high", n, 0, 5);
      add_named(j, "low", n, 0, -5);
      add_named(j, "close", n, 1);
      if (shape == Shape::ohlc_volume) add_named(j, "volume", n, 2);
      break;
    case Shape::correlations:
    case Shape::flows:
      add_labels(j, "labels", n);
      j += "\"matrix\":[";
      for (std::size_t i = 0; i < n; ++i) {
        j += i ? ",[" : "[";
        for (std::size_t c = 0; c < n; ++c) {
          if (c) j += ',';
          // Flows are all positive; correlations lie within (-1, 1).
          j += shape == Shape::flows ? std::to_string((i + c) % 7 + 1)
                                     : std::to_string(double((i * c) % 19) / 10.0 - 0.9);
        }
        j += ']';
      }
      j += "],";
      break;
    case Shape::start_end:
      add_labels(j, "labels", n);
      add_named(j, "start", n, 0);
      add_named(j, "end", n, 1);
      break;
  }
  return j + "\"title\":\"Room\"}";
}

}  // namespace

TEST(PageRoom, LargeMarkPagesAreWrittenInTheLentRoomAndNeverMoved) {
  const struct {
    const char* call;
    const char* variant;
    Shape shape;
    std::size_t items;
    const char* background;  // taken in the head, so the finisher leaves the page in place
  } cases[] = {
      {"build_arc_diagram", "", Shape::edges, 40000, ""},
      {"build_arc_diagram", "directed", Shape::edges, 30000, "#0f172a"},
      {"build_area_chart", "wave", Shape::x_labels_series, 50000, ""},
      {"build_area_chart", "step", Shape::x_labels_series, 70000, "#0f172a"},
      // bars narrower than a pixel label every k-th category: 80,000 reach 8 MB
      {"build_bar", "", Shape::labels_values, 80000, ""},
      {"build_bar", "", Shape::labels_values, 80000, "#0f172a"},
      {"build_bar", "marimekko", Shape::labels_series, 20000, ""},
      {"build_bar", "grouped", Shape::labels_series, 15000, "#0f172a"},
      {"build_bar", "multicategory", Shape::labels_series, 20000, ""},
      {"build_bar", "pictogram", Shape::labels_values, 50000, ""},
      {"build_boxplot", "points", Shape::groups, 45000, ""},
      // (a swarm thins to 1 in every k values within its budget: its page stays under the lent size)
      {"build_boxplot", "points", Shape::groups, 45000, "#0f172a"},
      {"build_bubble", "labeled", Shape::points, 70000, ""},
      {"build_candlestick", "line", Shape::ohlc, 50000, ""},
      {"build_candlestick", "mountain", Shape::ohlc_volume, 50000, "#0f172a"},
      {"build_chord", "", Shape::flows, 320, ""},
      {"build_circle_pack", "flat", Shape::labels_values, 80000, ""},
      {"build_circle_pack", "bubble", Shape::labels_values, 80000, "#0f172a"},
      // (a correlogram holds its page under the lent size in blocks of its cells)
      {"build_dumbbell", "", Shape::start_end, 30000, ""},
      {"build_dumbbell", "dotted", Shape::start_end, 20000, "#0f172a"},
  };
  for (const auto& c : cases)
    korv_test::expect_drawn_in_lent_room(c.call, payload(c.shape, c.items, c.variant, c.background),
                                         std::string(c.call) + ' ' + c.variant + ' ' + c.background, c.background);
}
