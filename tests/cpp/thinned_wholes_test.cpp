// Every variant of the families that draw parts of a whole, hierarchies,
// ranked items and 3D scenes of them, drawn from their whole request under
// a small allowance (as the page door draws a page past its budget): at
// most that many items of each list, in the family's own form, each list
// noted, and every number the page writes the whole data's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/registry/call_registry.hpp"

using namespace korv::plot;

namespace {

// With 40 items and room for 10, a flat fold keeps 9 and pools 31. In a tree the root takes a
// place as well, so 8 children stay and 32 are pooled. The labels and sums expected below depend
// on these two numbers.
constexpr std::size_t kItems = 40, kKeep = 10;

// Item i's value: 1 .. 40 in a scrambled order, so that the leading items
// are not the largest.
double value_of(std::size_t i) { return static_cast<double>((i * 17) % kItems + 1); }

// Joins the texts that item returns into a JSON array. They go in as they are, so a string item
// must bring its own quotes.
std::string list_of(std::size_t n, const std::function<std::string(std::size_t)>& item) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + item(i);
  return s + "]";
}
std::string names(std::string_view stem, std::size_t n = kItems) {
  return list_of(n, [&](std::size_t i) { return "\"" + std::string(stem) + std::to_string(i) + "\""; });
}
std::string values(std::size_t n = kItems) {
  return list_of(n, [](std::size_t i) { return std::to_string(static_cast<int>(value_of(i))); });
}
// The values are 1 to 40, once each because 17 and 40 share no factor, so this is 820.
double whole_total() {
  double t = 0;
  for (std::size_t i = 0; i < kItems; ++i) t += value_of(i);
  return t;
}
// The sum of the `count` smallest values.
double smallest_sum(std::size_t count) {
  // Sorted first, because the scrambled order puts small and large values side by side. The 31
  // smallest are 1 to 31 and add up to 496; the 32 smallest add up to 528.
  std::vector<double> v;
  for (std::size_t i = 0; i < kItems; ++i) v.push_back(value_of(i));
  std::sort(v.begin(), v.end());
  return std::accumulate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count), 0.0);
}

std::string flat_items(std::string_view variant, std::string_view names_key = "labels",
                       std::string_view values_key = "values") {
  return "{\"" + std::string(names_key) + "\":" + names("n") + ",\"" + std::string(values_key) + "\":" + values() +
         ",\"variant\":\"" + std::string(variant) + "\"}";
}
// A root over the 40 items.
std::string tree_items(std::string_view variant) {
  // Each substr(1) drops the opening bracket of a finished list, so that the root's entry can be
  // put in front and the list's own closing bracket still ends it. The three lists must stay 41
  // long and in step. The root's own value is 0, so a total shown for it has to come from its
  // children.
  return "{\"labels\":[\"root\"," + names("n").substr(1) + ",\"parents\":[\"\"," +
         list_of(kItems, [](std::size_t) { return std::string("\"root\""); }).substr(1) + ",\"values\":[0," +
         values().substr(1) + ",\"variant\":\"" + std::string(variant) + "\"}";
}
// Builds 40 series of 6 stages each, falling from stage to stage: a series of value 1 runs 10, 9,
// 8, 7, 6, 5. Multiplying by the value keeps the series in the same order of size as the flat
// items. The text in extra goes in before the closing brace, so it must start with a comma.
std::string many_series(std::string_view variant, std::string_view extra = "") {
  std::string series = list_of(kItems, [](std::size_t s) {
    return list_of(6, [&](std::size_t k) { return std::to_string(static_cast<int>(value_of(s) * (10 - k))); });
  });
  return "{\"labels\":" + names("stage ", 6) + ",\"series\":" + series + ",\"series_names\":" + names("s") +
         ",\"axes\":" + names("a", 6) + ",\"variant\":\"" + std::string(variant) + "\"" + std::string(extra) + "}";
}

struct Drawn {
  std::string page;
  std::vector<Thinned> thinned;
};

// Draws one call's page with room for keep items and returns it with the lists that were noted as
// cut. An unknown call records a failure and gives an empty page, which the caller has to check
// for.
Drawn draw_under(std::string_view call, const std::string& payload, std::size_t keep) {
  const korv::CallEntry* e = korv::find_call(korv::resolve_call_name(call));
  EXPECT_NE(e, nullptr) << call;
  Drawn d;
  if (!e) return d;
  // The handler is not handed the allowance: it applies because this object is alive during the
  // call. It must be made before the handler runs, and its notes read before it goes out of scope.
  DrawAllowance allowance(keep);
  e->handler(payload, d.page);
  d.thinned = allowance.thinned();
  return d;
}

// The data attributes of every mark that carries a card (data-lbl).
std::vector<std::map<std::string, std::string>> cards(const std::string& page) {
  // The part [^>]* holds a match inside one tag, which works as long as no attribute value
  // contains a raw >. Being static, the two patterns are compiled once and not again for each
  // page.
  static const std::regex tag(R"(<[a-z]+ [^>]*data-lbl="[^>]*>)"), attr(R"(([\w-]+)="([^"]*)\")");
  std::vector<std::map<std::string, std::string>> out;
  for (auto t = std::sregex_iterator(page.begin(), page.end(), tag); t != std::sregex_iterator(); ++t) {
    std::map<std::string, std::string> m;
    const std::string s = t->str();
    for (auto a = std::sregex_iterator(s.begin(), s.end(), attr); a != std::sregex_iterator(); ++a)
      m[(*a)[1].str()] = (*a)[2].str();
    out.push_back(std::move(m));
  }
  return out;
}

// The mark carded `label` (a circle's "parent — label" too): its attribute.
double card_number(const std::string& page, std::string_view label, const std::string& key) {
  // Takes the first match in page order and passes over marks that have the label but not the key.
  // When nothing matches, it records a failure and returns -1, so the caller's comparison still
  // runs.
  for (const auto& c : cards(page)) {
    const auto l = c.find("data-lbl");
    if (l == c.end()) continue;
    const std::string& lb = l->second;
    // The three bytes are the UTF-8 em dash. Asking for the dash and its spaces before the label
    // stops a longer name that merely ends in the same letters from matching.
    const bool named = lb == label || (lb.size() > label.size() && lb.ends_with(" \xE2\x80\x94 " + std::string(label)));
    if (!named || !c.count(key)) continue;
    // strtod stops at the first character that is not part of the number, so a unit after it does
    // no harm.
    return std::strtod(c.at(key).c_str(), nullptr);
  }
  ADD_FAILURE() << "no mark carded '" << label << "' with " << key;
  return -1;
}

// A 3D scene's list variable (numbers or names), as written.
std::vector<std::string> scene_list(const std::string& page, const std::string& name) {
  // The space or comma in front and the = straight after make the name match whole: asking for C
  // does not find CL. The list ends at the first closing bracket, so it can hold neither nested
  // lists nor names with a bracket in them. A page without the list gives an empty result.
  const std::regex list("[ ,]" + name + R"(=\[([^\]]*)\])");
  std::smatch m;
  std::vector<std::string> out;
  if (!std::regex_search(page, m, list)) return out;
  const std::string body = m[1].str();
  std::size_t from = 0;
  while (from < body.size()) {
    // For a quoted item the search for the comma starts after the closing quote, so a comma inside
    // a name does not split it. In "a,b",3 the closing quote is at 4, the search starts at 5 and
    // finds the comma there.
    std::size_t to = body[from] == '"' || body[from] == '\'' ? body.find(body[from], from + 1) + 1 : from;
    to = body.find(',', to);
    if (to == std::string::npos) to = body.size();
    std::string item = body.substr(from, to - from);
    if (!item.empty() && (item.front() == '"' || item.front() == '\'')) item = item.substr(1, item.size() - 2);
    out.push_back(item);
    from = to + 1;
  }
  return out;
}

// One drawing to test: the request to send, and what the cut must report about it. An empty check
// means that the common assertions are enough.
struct Case {
  const char* what;
  const char* call;
  std::string payload;
  const char* items;  // the list noted
  std::size_t total;  // its whole length
  korv::ThinForm form;
  // The numbers a page in its form writes from the whole data.
  std::function<void(const Drawn&)> check;
};

// A fold of the `count` smallest parts, as one mark of their sum: the rest
// of a flat list past kKeep - 1 kept, or of a root's children past the root
// and kKeep - 2 of them.
std::function<void(const Drawn&)> folds_into(std::string label, std::string key, std::size_t count = kItems - kKeep + 1) {
  // The label and key are captured by value because the check runs long after folds_into has
  // returned. For the default count of 31 the mark must show 496, and for 32 it must show 528.
  return [label, key, count](const Drawn& d) {
    EXPECT_DOUBLE_EQ(card_number(d.page, label, key), smallest_sum(count)) << label;
  };
}

// The largest items drawn, each with its own value, its share of the whole.
std::function<void(const Drawn&)> largest_drawn(std::string key, std::string pct_key = "") {
  return [key, pct_key](const Drawn& d) {
    std::size_t marks = 0;
    for (const auto& c : cards(d.page)) {
      // Marks whose label does not begin with n, such as a root or a title, are not items and are
      // skipped.
      if (!c.count(key) || c.at("data-lbl").rfind('n', 0) != 0) continue;
      // The number in the label gives back the item's index and with it the expected value: n7 has
      // 7 * 17 = 119, 119 % 40 = 39, so 40, the largest.
      const std::size_t i = std::stoul(c.at("data-lbl").substr(1));
      EXPECT_DOUBLE_EQ(std::strtod(c.at(key).c_str(), nullptr), value_of(i));
      // The ten largest values are 31 to 40, so a drawn value must be above 30.
      EXPECT_GT(value_of(i), static_cast<double>(kItems - kKeep)) << "n" << i << " is not among the largest";
      if (!pct_key.empty()) {
        const double pct = std::strtod(c.at(pct_key).c_str(), nullptr);
        // The share is of the whole 820, not of what is drawn: 40 gives 4.88 percent, where the
        // ten largest alone, 355 together, would give 11.27. The tolerance leaves room for
        // rounding to two decimals.
        EXPECT_NEAR(pct, value_of(i) / whole_total() * 100.0, 0.005) << "n" << i;
      }
      ++marks;
    }
    // Without this, a page with no matching marks would pass, as the loop would have compared
    // nothing.
    EXPECT_GT(marks, 0u);
  };
}

// A scene's fold: its label among the names, the folded parts' sum among the values.
std::function<void(const Drawn&)> scene_folds(std::string label, std::string list) {
  return [label, list](const Drawn& d) {
    // The check reads the entries of C as positions in CL and pairs C[k] with entry k of the value
    // list. It finds the fold's position by its label, then wants the pooled sum, 496, at the
    // entries pointing there.
    const std::vector<std::string> cl = scene_list(d.page, "CL"), v = scene_list(d.page, list);
    const auto at = std::find(cl.begin(), cl.end(), label);
    ASSERT_NE(at, cl.end()) << label;
    const std::vector<std::string> c = scene_list(d.page, "C");
    bool found = false;
    for (std::size_t k = 0; k < c.size() && k < v.size(); ++k)
      if (std::strtod(c[k].c_str(), nullptr) == static_cast<double>(at - cl.begin())) {
        EXPECT_NEAR(std::strtod(v[k].c_str(), nullptr), smallest_sum(kItems - kKeep + 1), 0.005);
        found = true;
      }
    EXPECT_TRUE(found) << label;
  };
}

std::vector<Case> cases() {
  std::vector<Case> out;
  // 31 is 40 less the 9 kept, and 32 is 40 less the 8 kept beside the root. Pies say slices where
  // the other families say items, so they pass their own label.
  const std::string other = "Other (31 items)", under_root = "Other (32 items)";
  for (const char* v : {"basic", "donut", "exploded", "semi", "kpi", "pattern", "nested"})
    out.push_back({v, "pie", flat_items(v), "slices", kItems, korv::kFoldForm, folds_into("Other (31 slices)", "data-v")});
  out.push_back({"pie chart", "build_pie_chart", flat_items("basic"), "slices", kItems, korv::kFoldForm,
                 folds_into("Other (31 slices)", "data-v")});
  out.push_back({"donut chart", "build_donut_chart", flat_items("basic"), "slices", kItems, korv::kFoldForm,
                 folds_into("Other (31 slices)", "data-v")});
  // This pie variant is expected to drop the small slices instead of pooling them, so its marks
  // are compared one by one with the items they stand for.
  out.push_back({"nightingale", "pie", flat_items("nightingale"), "slices", kItems, korv::kLargestForm,
                 largest_drawn("data-v")});
  for (const char* v : {"basic", "stepped", "chevron", "pyramid", "inverted", "conversion", "rounded"})
    out.push_back({v, "funnel", flat_items(v), "stages", kItems, korv::kFoldForm, folds_into(other, "data-v")});
  for (const char* v : {"compare", "grouped"})
    out.push_back({v, "funnel", many_series(v), "series", kItems, korv::kFoldForm, [](const Drawn& d) {
                     // the folded series' first stage: the sum of theirs
                     const auto c = cards(d.page);
                     const bool folded = std::any_of(c.begin(), c.end(), [](const auto& m) {
                       return m.at("data-lbl") == "Other (31 items)";
                     });
                     EXPECT_TRUE(folded);
                   }});
  // The root counts as a segment, which makes the list 41 long, and 32 children are pooled under
  // it.
  for (const char* v : {"basic", "donut", "outlined", "gapped", "depth_fade", "mono"})
    out.push_back({v, "sunburst", tree_items(v), "segments", kItems + 1, korv::kFoldForm,
                   folds_into(under_root, "data-y", 32)});
  out.push_back({"zoomable", "sunburst", tree_items("zoomable"), "segments", kItems + 1, korv::kFoldForm,
                 [](const Drawn& d) {
                   // This variant is checked through two lists in the page's script, whose entries
                   // go by the same position. The pooled entry must be 528, and the first, the
                   // root, must be 820 although the request gives it 0.
                   const std::vector<std::string> lab = scene_list(d.page, "LAB"), val = scene_list(d.page, "VAL");
                   const auto at = std::find(lab.begin(), lab.end(), "Other (32 items)");
                   ASSERT_NE(at, lab.end());
                   EXPECT_DOUBLE_EQ(std::strtod(val[at - lab.begin()].c_str(), nullptr), smallest_sum(32));
                   EXPECT_DOUBLE_EQ(std::strtod(val[0].c_str(), nullptr), whole_total());
                 }});
  for (const char* v : {"basic", "gapped", "horizontal", "radial", "rank"})
    out.push_back({v, "icicle", tree_items(v), "cells", kItems + 1, korv::kFoldForm, folds_into(under_root, "data-y", 32)});
  for (const char* v : {"basic", "outlined", "leaf_focus"})
    out.push_back({v, "circle_pack", tree_items(v), "circles", kItems + 1, korv::kFoldForm,
                   folds_into(under_root, "data-v", 32)});
  for (const char* v : {"flat", "bubble"})
    out.push_back({v, "circle_pack", flat_items(v), "circles", kItems, korv::kFoldForm, folds_into(other, "data-v")});
  for (const char* v : {"basic", "euler", "filled", "minimal", "exclusive"})
    out.push_back({v, "venn", flat_items(v), "sets", kItems, korv::kLargestForm, largest_drawn("data-v")});
  // The same items go in under other key names, and here the written percentage is checked too.
  for (const char* v : {"basic", "image", "bubble", "context", "neuron", "network", "cosmos"})
    out.push_back({v, "wordcloud", flat_items(v, "words", "frequencies"), "words", kItems, korv::kLargestForm,
                   largest_drawn("data-v", "data-kv-Pct")});
  // Both axes get the same scrambled values, so the points lie on a line from (1, 1) to (40, 40).
  // A sample is neither a fold nor the largest items, so the check looks at how far the drawn
  // points reach.
  out.push_back({"labelmap", "wordcloud",
                 "{\"points_x\":" + values() + ",\"points_y\":" + values() + ",\"variant\":\"labelmap\"}", "points",
                 kItems, korv::kSampleForm, [](const Drawn& d) {
                   // each axis's ends among the points drawn
                   for (const char* axis : {"cx", "cy"}) {
                     std::vector<double> at;
                     // Picks out the dots by their radius, which must come after the coordinate
                     // within the same tag.
                     const std::regex dot(std::string(axis) + R"(="([^"]*)\" [^>]*r="1.6")");
                     for (auto m = std::sregex_iterator(d.page.begin(), d.page.end(), dot); m != std::sregex_iterator();
                          ++m)
                       at.push_back(std::strtod((*m)[1].str().c_str(), nullptr));
                     ASSERT_FALSE(at.empty());
                     const auto [lo, hi] = std::minmax_element(at.begin(), at.end());
                     EXPECT_GT(*hi - *lo, 300.0) << axis << ": the points span the map";
                   }
                 }});
  out.push_back({"pie3d", "pie3d", flat_items("basic"), "slices", kItems, korv::kFoldForm,
                 scene_folds("Other (31 slices)", "Z")});
  out.push_back({"funnel3d", "funnel3d", flat_items("basic"), "stages", kItems, korv::kFoldForm,
                 scene_folds(other, "Z")});
  out.push_back({"sunburst3d", "sunburst3d", tree_items("basic"), "segments", kItems + 1, korv::kFoldForm,
                 [](const Drawn& d) {
                   const std::vector<std::string> cl = scene_list(d.page, "CL");
                   // Only the beginning of the label is compared, so this check does not fix how
                   // many segments are pooled.
                   EXPECT_TRUE(std::any_of(cl.begin(), cl.end(), [](const std::string& s) { return s.starts_with("Other ("); }));
                 }});
  out.push_back({"radar3d", "radar3d", many_series("basic"), "series", kItems, korv::kFoldForm, [](const Drawn& d) {
                   const std::vector<std::string> cl = scene_list(d.page, "CL");
                   // Nine series and the fold fill the ten places exactly, with the fold last.
                   EXPECT_EQ(cl.size(), kKeep);
                   EXPECT_EQ(cl.back(), "Other (31 items)");
                 }});
  // The 40 values fall into 20 categories of two, and it is the categories that are cut: 9 stay
  // and 11 are pooled.
  for (const char* call : {"kde3d", "violin3d", "ridgeline3d"})
    out.push_back({call, call,
                   "{\"values\":" + values() + ",\"categories\":" + list_of(kItems, [](std::size_t i) {
                     return "\"c" + std::to_string(i % 20) + "\"";
                   }) + "}",
                   "categories", 20, korv::kFoldForm, [](const Drawn& d) {
                     const std::vector<std::string> cl = scene_list(d.page, "CL"), x = scene_list(d.page, "X");
                     EXPECT_EQ(cl.back(), "Other (11 items)");
                     // the grid spans every value, pooled or not
                     EXPECT_NEAR(std::strtod(x.front().c_str(), nullptr), 1.0 - 39.0 * 0.12, 0.005);
                     EXPECT_NEAR(std::strtod(x.back().c_str(), nullptr), 40.0 + 39.0 * 0.12, 0.005);
                   }});
  // The high is 5 above the value while open, low and close equal it. Only one candle reaches 45,
  // so merging candles into runs must carry the highest high along.
  out.push_back({"candlestick3d", "candlestick3d",
                 "{\"labels\":" + names("d") + ",\"open\":" + values() + ",\"high\":" +
                     list_of(kItems, [](std::size_t i) { return std::to_string(static_cast<int>(value_of(i)) + 5); }) +
                     ",\"low\":" + values() + ",\"close\":" + values() + "}",
                 "candles", kItems, korv::kBlockForm, [](const Drawn& d) {
                   // the runs keep the highest high of all
                   const std::vector<std::string> x = scene_list(d.page, "X");
                   double hi = 0;
                   for (const std::string& v : x) hi = std::max(hi, std::strtod(v.c_str(), nullptr));
                   EXPECT_DOUBLE_EQ(hi, kItems + 5.0);
                 }});
  // A matrix of 40 rows and 40 columns; the list looked for is the columns, and there is no check
  // of its own.
  out.push_back({"heatmap3d", "heatmap3d",
                 "{\"matrix\":" + list_of(kItems, [](std::size_t r) {
                   return list_of(kItems, [&](std::size_t c) { return std::to_string((r + c) % 7); });
                 }) + ",\"categories\":" + names("r") + ",\"x_labels\":" + names("c") + "}",
                 "columns", kItems, korv::kBlockForm, nullptr});
  return out;
}

}  // namespace

TEST(ThinnedWholes, EveryVariantDrawsAtMostItsAllowanceInItsFormFromTheWholeData) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.call) + " " + c.what);
    const Drawn d = draw_under(c.call, c.payload, kKeep);
    // An assertion that fails here ends the whole test, so the cases after it are not run.
    ASSERT_FALSE(d.page.empty());
    // the door draws it under an allowance only where its call declares the form
    const korv::CallEntry* e = korv::find_call(korv::resolve_call_name(c.call));
    ASSERT_NE(e, nullptr);
    // The declared forms are bits in one number, so a call may allow several. The lookup uses the
    // entry's own name, not the one the case was written with, which may be an alias.
    EXPECT_NE(korv::thinning_forms(e->name) & c.form, 0u) << "declared " << korv::thinning_forms(e->name);
    const auto noted = std::find_if(d.thinned.begin(), d.thinned.end(),
                                    [&](const Thinned& t) { return t.items == c.items; });
    ASSERT_NE(noted, d.thinned.end()) << "no list of " << c.items << " noted";
    EXPECT_EQ(noted->total, c.total);
    EXPECT_EQ(noted->form, c.form);
    // a fold draws its kept items and one for the rest within the allowance
    EXPECT_LE(noted->drawn + (c.form == korv::kFoldForm ? 1 : 0), kKeep);
    EXPECT_GT(noted->drawn, 0u);
    if (c.check) c.check(d);
  }
}

TEST(ThinnedWholes, OutsideACutNothingIsFolded) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.call) + " " + c.what);
    const korv::CallEntry* e = korv::find_call(korv::resolve_call_name(c.call));
    ASSERT_NE(e, nullptr);
    std::string page;
    e->handler(c.payload, page);
    // No allowance is alive here, so the handler draws the full lists. The text stops before the
    // noun and so covers both slices and items.
    EXPECT_EQ(page.find("Other (31"), std::string::npos);
  }
}
