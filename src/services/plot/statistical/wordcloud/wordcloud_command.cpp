// The `wordcloud` command: reads the payload into the word cloud record,
// picks the layout and the shape, and finishes the page.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

// The eight layouts; the row position is the variant index.
constexpr std::array<SV, 5> kBasic{"default", "spiral", "rect", "shape", "shaped"};
constexpr std::array<SV, 5> kImage{"img", "mask", "picture", "photo", "silhouette"};
constexpr std::array<SV, 5> kLabelmap{"label_map", "datamap", "datamapplot", "topic_map", "scatter_labels"};
constexpr std::array<SV, 5> kNetwork{"graph", "keywords", "co_occurrence", "cooccurrence", "knowledge_graph"};
constexpr std::array<SV, 5> kBubble{"bubbles", "packed", "circles", "packing", "pack"};
constexpr std::array<SV, 5> kContext{"semantic", "text_network", "textnetwork", "force", "force_directed"};
constexpr std::array<SV, 5> kNeuron{"neural", "brain", "synapse", "network_glow", "nodes"};
// The length is part of the type, so another word needs it raised; a length larger than the list
// would leave empty words at its end.
constexpr std::array<SV, 6> kCosmos{"stars", "galaxy", "nebula", "constellation", "space", "phyllotaxis"};
// The order of the rows is a contract: resolve_wordcloud_variant returns the row number, and that
// number is compared with constants such as WORDCLOUD_LABELMAP. Moving or inserting a row without
// changing the constants would pick another layout.
constexpr std::array<ChartVariant, 8> kVariants{{{"basic", kBasic},
                                                 {"image", kImage},
                                                 {"labelmap", kLabelmap},
                                                 {"network", kNetwork},
                                                 {"bubble", kBubble},
                                                 {"context", kContext},
                                                 {"neuron", kNeuron},
                                                 {"cosmos", kCosmos}}};

// The span points into kVariants, which lives as long as the program, so callers may keep it.
std::span<const ChartVariant> variants_op() { return kVariants; }
const ChartFamily kWordcloudFamily{"wordcloud", &variants_op, &default_basic_variant};

// Ties one accepted spelling to a shape code; several spellings may share a code.
struct ShapeWord {
  SV word;
  std::uint8_t code;
};
constexpr ShapeWord kShapes[] = {
    {"rect", SHAPE_RECT},       {"box", SHAPE_RECT},          {"rectangle", SHAPE_RECT},   {"spiral", SHAPE_RECT},
    {"default", SHAPE_RECT},    {"circle", SHAPE_CIRCLE},     {"disk", SHAPE_CIRCLE},      {"ball", SHAPE_CIRCLE},
    {"round", SHAPE_CIRCLE},    {"heart", SHAPE_HEART},       {"love", SHAPE_HEART},       {"cardioid", SHAPE_HEART},
    {"valentine", SHAPE_HEART}, {"bird", SHAPE_BIRD},         {"tweet", SHAPE_BIRD},       {"twitter", SHAPE_BIRD},
    {"swallow", SHAPE_BIRD},    {"glasses", SHAPE_GLASSES},   {"specs", SHAPE_GLASSES},    {"shades", SHAPE_GLASSES},
    {"sunglasses", SHAPE_GLASSES}, {"diamond", SHAPE_DIAMOND}, {"kite", SHAPE_DIAMOND},    {"rhombus", SHAPE_DIAMOND},
    {"star", SHAPE_STAR},       {"polygon", SHAPE_STAR},      {"celestial", SHAPE_STAR},
};

// Fills the spec from the parsed input, reporting on the way what will be left out or drawn
// differently, then renders and finishes the page. The page is built in local strings and out is
// touched only in the last step, so an exception on the way leaves the caller's text unchanged.
void build_wordcloud_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  WordCloudSpec spec;
  spec.title = all.title;
  // Has to run before the moves below, which empty the lists it reads.
  name_negatives("wordcloud", "word frequencies take values of 0 or more", all.data.words, all.data.frequencies ? all.data.frequencies : all.data.values);
  if (all.data.words) spec.words = std::move(*all.data.words);
  // When both lists are given, frequencies win and values are not used.
  if (all.data.frequencies) spec.frequencies = std::move(*all.data.frequencies);
  else if (all.data.values) spec.frequencies = std::move(*all.data.values);
  // The test of all.data.frequencies still holds after the move, because a moved-from optional
  // keeps its engaged state. Five words with three frequencies are reported as the first 3 words
  // drawn.
  say_lengths_differ("wordcloud",
                     {{"words", spec.words.size()}, {all.data.frequencies ? "frequencies" : "values", spec.frequencies.size()}},
                     "the first " + std::to_string(std::min(spec.words.size(), spec.frequencies.size())) +
                         " words are drawn");
  spec.palette = resolve_palette(o);
  spec.hover_slots = parse_hover_slots(o);
  // Resolved before the check for missing frequencies, which the label map skips because it draws
  // points and cluster labels instead of sized words.
  spec.variant = resolve_wordcloud_variant(o.variant ? SV(*o.variant) : SV("basic"));
  // A word sized by a missing frequency has no size to be drawn at.
  if (spec.variant != WORDCLOUD_LABELMAP)
    name_missing("wordcloud", "a word's size is its frequency", spec.words, spec.frequencies);
  if (o.background) spec.background = *o.background;
  else if (o.bg_color) spec.background = *o.bg_color;
  // An empty background counts as none. It has already won over bg_color by then, so an empty
  // background beside a filled bg_color still ends with no background.
  if (spec.background && spec.background->empty()) spec.background.reset();
  spec.shape = resolve_word_shape(o.shape ? SV(*o.shape) : SV("rect"));
  if (o.sort_order) spec.sort_order = *o.sort_order;
  // Nothing here puts the two bounds in order; where they cross, the label map and the network
  // layout let the upper one win.
  spec.min_font = o.min_font.value_or(12.0);
  spec.max_font = o.max_font.value_or(72.0);
  // Negative sizes would make the SVG invalid; they draw like 0.
  spec.width = std::max(o.width.value_or(900), 0);
  spec.height = std::max(o.height.value_or(500), 0);
  spec.mask_width = o.mask_width.value_or(0);
  spec.mask_height = o.mask_height.value_or(0);
  // The option lists are copied, not moved, because o is read again by the link checks and by
  // finish_page_basic.
  if (o.mask) spec.mask = *o.mask;
  if (o.points_x) spec.points_x = *o.points_x;
  if (o.points_y) spec.points_y = *o.points_y;
  if (o.category_indices) spec.category_indices = *o.category_indices;
  if (o.cluster_labels) spec.cluster_labels = *o.cluster_labels;
  // One filled list is enough to enter: five x values without any y are reported as the first 0
  // points drawn.
  if (!spec.points_x.empty() || !spec.points_y.empty()) {
    const std::size_t points = std::min(spec.points_x.size(), spec.points_y.size());
    say_lengths_differ("wordcloud", {{"points_x", spec.points_x.size()}, {"points_y", spec.points_y.size()}},
                       "the first " + std::to_string(points) + " points are drawn");
    if (spec.variant == WORDCLOUD_LABELMAP)
      name_missing("wordcloud", "a point takes its place from 'points_x' and 'points_y'", {},
                   {spec.points_x, spec.points_y}, points);
    // Without a single complete pair there is nothing to colour, so the length of the index list
    // is not reported.
    if (!spec.category_indices.empty() && points && spec.category_indices.size() != points)
      say_lengths_differ("wordcloud", {{"points", points}, {"category_indices", spec.category_indices.size()}},
                         spec.category_indices.size() < points ? "the points past the indices are in cluster 0"
                                                               : "the indices past the points are left out");
    // The label map names a cluster by its index into the labels; a negative
    // index is cluster 0 and a missing one no cluster, so neither is named.
    if (spec.variant == WORDCLOUD_LABELMAP && !spec.cluster_labels.empty() && !spec.category_indices.empty()) {
      // The change is made on a copy, because the label map must still tell a missing index from
      // cluster 0. With three labels, indices -1, 2 and 5 are checked as 0, 2 and 5, and only 5
      // lies outside.
      std::vector<std::int32_t> clusters(spec.category_indices);
      for (std::int32_t& c : clusters) c = c < 0 ? 0 : c;
      name_indices_outside("wordcloud", "points", "'category_indices'", clusters, {}, points,
                           spec.cluster_labels.size(), "cluster_labels", "drawn in a cluster with no label");
    }
  }
  if (o.edges_i) spec.edges_i = *o.edges_i;
  if (o.edges_j) spec.edges_j = *o.edges_j;
  // Links are checked against the number of words that have a frequency, not the length of the
  // word list. The weights come from o because spec.edges_w is filled only further down.
  if (!spec.edges_i.empty() || !spec.edges_j.empty())
    say_link_drops("wordcloud", spec.edges_i, spec.edges_j, o.edges_w, std::min(spec.words.size(), spec.frequencies.size()),
                   false);
  name_negatives("wordcloud", "link weights take values of 0 or more", std::nullopt, all.options.edges_w);
  if (o.edges_w) spec.edges_w = *o.edges_w;

  std::string page;
  render_wordcloud(page, spec);
  std::string done = finish_page_basic(std::move(page), o);
  // An empty out takes over the finished string without a copy; otherwise the page goes after what
  // is already there.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Stops exceptions at the edge of the command and turns them into a report. Something thrown that
// is not a std::exception carries no message to read, hence the nullptr.
void build_wordcloud(std::string_view json, std::string& out) {
  try {
    build_wordcloud_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("word cloud", e.what());
  } catch (...) {
    report_draw_failure("word cloud", nullptr);
  }
}

}  // namespace

// Registers the family when this static object is constructed. It has to stay below
// kWordcloudFamily, since statics in one source file are initialised in the order they are
// defined.
static reg::Registrar<ChartFamily> register_wordcloud_family(chart_families, kWordcloudFamily);

std::span<const ChartVariant> wordcloud_variants() { return kVariants; }

// An unknown word falls back to the basic layout and raises no error.
std::uint8_t resolve_wordcloud_variant(std::string_view word) noexcept {
  const auto i = match_variant(word, kVariants);
  return i ? static_cast<std::uint8_t>(*i) : static_cast<std::uint8_t>(WORDCLOUD_BASIC);
}

// Compares the word exactly, after any language prefix is stripped, and takes the first match. An
// unknown word gives the rectangle, the same as "rect" or "default".
std::uint8_t resolve_word_shape(std::string_view word) noexcept {
  word = strip_language_prefix(word);
  for (const ShapeWord& s : kShapes)
    if (s.word == word) return s.code;
  return SHAPE_RECT;
}

}  // namespace korv::plot

// Stands outside the namespace, hence the full name, and registers the wrapper that catches
// exceptions. The thinning flags below it match the two forms the label map passes to
// note_thinned: a sample for points, the largest for clusters.
KORV_REGISTER_CALL(build_wordcloud, ::korv::plot::build_wordcloud)
KORV_THINNING(build_wordcloud, ::korv::kLargestForm | ::korv::kSampleForm)
