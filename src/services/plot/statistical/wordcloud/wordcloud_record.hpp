#pragma once
// The word cloud family: its render record, the word pipeline (preparation,
// spiral placement, inside tests) and the page writers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

enum WordCloudVariant : std::uint8_t { WORDCLOUD_BASIC = 0, WORDCLOUD_IMAGE = 1, WORDCLOUD_LABELMAP = 2, WORDCLOUD_NETWORK = 3, WORDCLOUD_BUBBLE = 4, WORDCLOUD_CONTEXT = 5, WORDCLOUD_NEURON = 6, WORDCLOUD_COSMOS = 7 };

enum WordShape : std::uint8_t {
  SHAPE_RECT = 0,
  SHAPE_CIRCLE = 1,
  SHAPE_HEART = 2,
  SHAPE_BIRD = 3,
  SHAPE_GLASSES = 4,
  SHAPE_DIAMOND = 5,
  SHAPE_STAR = 6,
};

// The colour of a word or point whose group (category index) is missing.
inline constexpr std::uint32_t kNoGroupColour = 0xcbd5e1;

struct WordCloudSpec {
  std::optional<std::string> background;
  std::string title;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover_slots;  // slot k belongs to payload word k
  std::vector<std::string> words;
  std::vector<double> frequencies;
  std::vector<std::uint32_t> palette;
  std::vector<std::int32_t> mask;
  std::vector<double> points_x;
  std::vector<double> points_y;
  std::vector<std::int32_t> category_indices;
  std::vector<std::string> cluster_labels;
  std::vector<std::int32_t> edges_i;
  std::vector<std::int32_t> edges_j;
  std::vector<double> edges_w;
  double min_font = 12.0;
  double max_font = 72.0;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::int32_t mask_width = 0;
  std::int32_t mask_height = 0;
  std::uint8_t variant = WORDCLOUD_BASIC;
  std::uint8_t shape = SHAPE_RECT;
};

struct PreparedWords {
  std::vector<std::string> words;
  std::vector<double> frequencies;
  std::vector<double> sizes;
  std::vector<std::size_t> order;   // position in the sorted word list: the colour index
  std::vector<std::size_t> source;  // position in the payload's word list
  double total = 0.0;
  double top = 8.0;
};

struct WordBox {
  double x, y, w, h, size;
  std::size_t index;
  bool found = true;  // place_near: whether it found a clear place (else it stays where wanted)
};

struct MaskGrid {
  std::span<const std::int32_t> cells;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Drawing-area constants handed to an inside test.
struct WordArea {
  double cx, cy, rx, ry;
};

using InsideTest = bool (*)(const void* env, double x, double y, double w, double h, const WordArea& a);

std::span<const ChartVariant> wordcloud_variants();
std::uint8_t resolve_wordcloud_variant(std::string_view word) noexcept;
std::uint8_t resolve_word_shape(std::string_view word) noexcept;

// Past the page's allowance it keeps the words of largest size (said):
// their sizes, shares and colours stay the whole list's.
std::optional<PreparedWords> prepare_words(const WordCloudSpec& spec);
// The links (edge positions, ascending) a page draws among those it may:
// past the page's allowance the heaviest (a weight past `weights` is 1), said.
std::vector<std::size_t> heaviest_links(std::vector<std::size_t> links, std::span<const double> weights);
// Says on stderr how many of the words that have a size (a present
// frequency) the spiral found no room for, given how many it `placed`.
void say_words_without_room(const PreparedWords& pw, std::size_t placed);
// The width of a word drawn in the clouds' bold face at `size`, as wide as
// it may come out in the faces a browser draws it with; its box adds a few
// pixels of page.
double word_text_width(std::string_view word, double size) noexcept;
double word_box_width(std::string_view word, double size) noexcept;
// Each word (largest first) at the first step of one spiral where it lies
// inside the canvas and the shape and overlaps no word placed before it.
std::vector<WordBox> place_words(std::span<const std::string> words, std::span<const double> sizes, double W, double H,
                                 double T, const void* env, InsideTest test);
// The same by testing every step of the spiral for every word; taken by
// place_words for boxes or canvases that are not finite and positive.
std::vector<WordBox> place_words_plain(std::span<const std::string> words, std::span<const double> sizes, double W,
                                       double H, double T, const void* env, InsideTest test);
// Where boxes laid out by other means (forces, a golden angle) may go: each
// box inside `box` and its centre inside `centre`, or no further outside
// them than where it was wanted.
struct NearArea {
  double x0, y0, x1, y1;  // the boxes
  double cx0, cy0, cx1, cy1;  // their centres
};
// Boxes of widths ws and heights hs wanted at centres (xs, ys), each in the
// order given at the first step of a spiral around its wanted centre where it
// keeps to the area and overlaps no box placed before it; at its wanted
// centre where none within reach does (or the spiral steps of the whole call
// are spent). A box whose wanted centre is not a number stays there.
std::vector<WordBox> place_near(std::span<const double> ws, std::span<const double> hs, std::span<const double> xs,
                                std::span<const double> ys, const NearArea& area);
// place_near for boxes that may all shrink together: `boxes(scale, ws, hs)`
// gives the boxes at a scale; from 1 down to a floor, smaller until every box
// finds a clear place. The boxes of the last try and the scale they were
// drawn at; those still not found are to be left out.
struct NearFit {
  std::vector<WordBox> boxes;
  double scale = 1.0;
  std::size_t lost = 0;
};
NearFit place_near_shrinking(const std::function<void(double, std::vector<double>&, std::vector<double>&)>& boxes,
                             std::span<const double> xs, std::span<const double> ys, const NearArea& area);
bool inside_shape(const void* env, double x, double y, double w, double h, const WordArea& a);
bool inside_mask(const void* env, double x, double y, double w, double h, const WordArea& a);
bool inside_anywhere(const void* env, double x, double y, double w, double h, const WordArea& a);

// One bubble of the bubble variant: centre, radius, its word's position in PreparedWords.
struct PlacedBubble {
  double x, y, r;
  std::size_t index;
  bool found = false;  // whether it found a clear place (else it lies on the centre)
};
// Bubble i (radius radii[i]) at the first step of one spiral from the plot's
// centre where it stays inside the plot and clear of the bubbles before it,
// else on the centre, not found.
std::vector<PlacedBubble> place_bubbles(std::span<const double> radii, double W, double H, double T);
// The same by testing every step for every bubble; taken by place_bubbles
// for radii or canvases that are not finite.
std::vector<PlacedBubble> place_bubbles_plain(std::span<const double> radii, double W, double H, double T);

void write_word_items(std::string& out, std::span<const WordBox> boxes, const PreparedWords& pw,
                      std::span<const std::uint32_t> palette, double page_w);
// A word's text, drawn bold and centred at x: a word wider than the room
// to the page's edges is cut there (its card keeps it whole).
void append_word_text(std::string& out, std::string_view word, double size, double x, double page_w);
void write_wordcloud_title(std::string& out, std::int32_t W, std::string_view title);
// The page a word cloud writes its SVG in, closed by close_wordcloud_page:
// `words` maps each item's data-idx to its payload word, for the tooltips;
// chart_id is one taken before the SVG was written (0: the close takes one).
// The spec's background colour is in the head's rule.
PlotFrame open_wordcloud_page(const WordCloudSpec& spec, std::size_t svg_bytes, const PreparedWords* words = nullptr,
                              std::uint64_t chart_id = 0);
std::string close_wordcloud_page(PlotFrame&& page, std::uint64_t chart_id = 0);

void render_labelmap(std::string& out, const WordCloudSpec& spec);
void render_network(std::string& out, const WordCloudSpec& spec);
void render_bubbles(std::string& out, const WordCloudSpec& spec);
void render_context(std::string& out, const WordCloudSpec& spec);
void render_neuron(std::string& out, const WordCloudSpec& spec);
void render_cosmos(std::string& out, const WordCloudSpec& spec);
void render_wordcloud(std::string& out, const WordCloudSpec& spec);

}  // namespace korv::plot
