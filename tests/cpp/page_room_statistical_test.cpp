/*
 * Builds large requests for the statistical charts and hands each to expect_drawn_in_lent_room,
 * which checks that the page is drawn in the lender's memory. The helpers above the test write
 * JSON lists as text, and each case joins them into the fields its call reads. The loop then wraps
 * these fields in a title and, where one is named, a variant. Lists that describe the same items
 * must have matching lengths, so a count changed in one place has to change in its partners.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lent_room.hpp"

namespace {

// [v0,v1,..]: n numbers in a repeating pattern, shifted by k.
std::string numbers(std::size_t n, std::size_t k = 0) {
  std::string j = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) j += ',';
    // Values lie between 0 and 100 / 3 and repeat after 101 items. With k = 0 the second is 37 /
    // 3, written 12.333333; a new k shifts the pattern, so that rows differ.
    j += std::to_string(((i * 37 + k * 11) % 101) / 3.0);
  }
  return j + "]";
}

// ["p0","p1",..]: n texts, cycling through `groups` of them when not 0.
std::string texts(std::string_view prefix, std::size_t n, std::size_t groups = 0) {
  std::string j = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) j += ',';
    // With 8 groups item 9 is named "R1" again; with 0 each item has a name of its own.
    j.append("\"").append(prefix).append(std::to_string(groups ? i % groups : i)).append("\"");
  }
  return j + "]";
}

// [from,from+1,..,from+n-1].
std::string counting(std::size_t from, std::size_t n) {
  std::string j = "[";
  for (std::size_t i = 0; i < n; ++i) j += (i ? "," : "") + std::to_string(from + i);
  return j + "]";
}

// A list of `rows` lists with n numbers each; row k is shifted by k, so neighbouring rows are not
// equal.
std::string rows_of_numbers(std::size_t rows, std::size_t n) {
  std::string j = "[";
  for (std::size_t k = 0; k < rows; ++k) j += (k ? "," : "") + numbers(n, k);
  return j + "]";
}

}  // namespace

TEST(PageRoom, LargeStatisticalPagesAreWrittenInTheLentRoomAndNeverMoved) {
  // Each payload makes a page of several lent-page sizes: its renderer must
  // take room for all of it, tail and hover data included, up front.
  const struct {
    const char* call;
    const char* variant;
    // Gives the members without braces or a trailing comma. Being a function, it builds its text
    // only when its case runs, so the large payloads are not all held at once.
    std::function<std::string()> fields;
  } cases[] = {
      {"build_eventplot", "", [] { return "\"x_values\":" + numbers(80000) + ",\"categories\":" + texts("R", 80000, 8); }},
      {"build_eventplot", "density",
       [] { return "\"x_values\":" + numbers(80000) + ",\"categories\":" + texts("R", 80000, 8); }},
      {"build_gantt", "",
       [] {
         // Task i runs from i to i + 2, so each end lies past its start.
         return "\"labels\":" + texts("T", 75000) + ",\"start\":" + counting(0, 75000) + ",\"end\":" + counting(2, 75000);
       }},
      {"build_kde_chart", "", [] { return "\"x\":" + numbers(60000) + ",\"categories\":" + texts("S", 60000, 4000); }},
      {"build_kde_chart", "rug", [] { return "\"x\":" + numbers(60000) + ",\"categories\":" + texts("S", 60000, 4000); }},
      {"build_line", "band",
       [] {
         // Four rows to go with the four names, lo and hi twice over.
         return "\"x_labels\":" + texts("M", 30000) + ",\"series\":" + rows_of_numbers(4, 30000) +
                ",\"series_names\":[\"lo\",\"hi\",\"lo2\",\"hi2\"]";
       }},
      {"build_orbita", "",
       [] {
         // One matrix row for each of the 20 series names, and one column for each of the 4000
         // labels.
         return "\"series_names\":" + texts("Y", 20) + ",\"labels\":" + texts("L", 4000) +
                ",\"matrix\":" + rows_of_numbers(20, 4000);
       }},
      {"build_pulse", "dot", [] { return "\"labels\":" + texts("D", 40000) + ",\"values\":" + numbers(40000); }},
      {"build_venn", "", [] { return "\"labels\":" + texts("V", 60000) + ",\"values\":" + numbers(60000); }},
      {"build_violin", "strip", [] { return "\"labels\":" + texts("G", 80000, 20000) + ",\"values\":" + numbers(80000); }},
      {"build_scatter_chart", "categorical",
       [] {
         return "\"x\":" + numbers(50000) + ",\"y\":" + numbers(50000, 1) + ",\"categories\":" + texts("C", 50000, 50);
       }},
      {"build_sankey", "",
       [] {
         // A chain in which node i leads to i + 1. There is one edge fewer than there are nodes,
         // so the last edge ends at 29999, the last valid index for 30000 labels.
         return "\"labels\":" + texts("N", 30000) + ",\"edges_i\":" + counting(0, 29999) +
                ",\"edges_j\":" + counting(1, 29999) + ",\"edges_w\":" + numbers(29999);
       }},
      {"build_stackplot", "radial",
       [] {
         return "\"x_labels\":" + texts("X", 50000) + ",\"series\":" + rows_of_numbers(3, 50000) +
                ",\"series_names\":[\"a\",\"b\",\"c\"]";
       }},
      {"build_parallel", "",
       [] {
         // Here the rows are many and short: 10000 series with one value for each of the 5 axes.
         return "\"axes\":" + texts("A", 5) + ",\"series\":" + rows_of_numbers(10000, 5) +
                ",\"series_names\":" + texts("S", 10000);
       }},
      {"build_hive", "",
       [] {
         std::string cats = "[";
         // The letter is made a string first, because adding a char to a literal would move the
         // pointer and not join text. The letters cycle through a, b and c, the same names as the
         // axes, so each node has an axis to sit on.
         for (std::size_t i = 0; i < 100000; ++i) cats += (i ? ",\"" : "\"") + std::string(1, "abc"[i % 3]) + "\"";
         return "\"axes\":[\"a\",\"b\",\"c\"],\"labels\":" + texts("n", 100000) + ",\"categories\":" + cats + "]" +
                ",\"values\":" + numbers(100000) + ",\"edges_i\":" + counting(0, 99999) +
                ",\"edges_j\":" + counting(1, 99999);
       }},
      {"build_histogram", "stacked",
       [] { return "\"values\":" + numbers(60000) + ",\"color_groups\":" + texts("H", 60000, 30000); }},
  };
  // (a web chart draws its leading points within the page ceiling: its page stays under the lent size)
  for (const auto& c : cases) {
    std::string payload = "{\"title\":\"t\",";
    // An empty variant is left out of the request altogether, not sent as an empty text.
    if (*c.variant) payload.append("\"variant\":\"").append(c.variant).append("\",");
    payload += c.fields() + "}";
    // The last argument names the call and variant, which tells the cases apart when one fails.
    korv_test::expect_drawn_in_lent_room(c.call, payload, std::string(c.call) + ' ' + c.variant);
  }
}
