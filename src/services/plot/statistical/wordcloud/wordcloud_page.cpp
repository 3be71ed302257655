// The word items, the title and the page of the word clouds, and the basic
// and image layouts.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;

void append_word_text(std::string& out, std::string_view word, double size, double x, double page_w) {
  append_name_on_page(out, word, size, x, TickAnchor::middle, page_w, true);
}

// Each box's index is a position in the PreparedWords lists, not in the payload. Words the spiral
// found no room for have no box, so the data-idx values written here can have gaps.
void write_word_items(std::string& out, std::span<const WordBox> boxes, const PreparedWords& pw,
                      std::span<const std::uint32_t> palette, double page_w) {
  for (const WordBox& b : boxes) {
    const std::size_t i = b.index;
    const std::string& t = pw.words[i];
    const double f = pw.frequencies[i];
    // The total covers the whole list, so the shares of a thinned page can add up to less than
    // 100. A frequency of 5 in a total of 20 gives 25, and a total of 0 gives 0 instead of a
    // division by zero.
    const double pct = pw.total > 0.0 ? f / pw.total * 100.0 : 0.0;
    text::put_i(out, "<text data-idx=\"", static_cast<std::int64_t>(i));
    // From here on, each literal first closes the attribute the previous call left open, so these
    // calls can't be reordered on their own.
    out.append("\" data-lbl=\"");
    text::push_xml_escaped(out, t);
    put_v(out, "\" data-v=\"", f);
    put_f2(out, "\" data-kv-Pct=\"", pct);
    put_f2(out, "%\" x=\"", b.x + b.w / 2.0);
    // The baseline lies 0.72 of the way down the box: at size 20 the box is 1.3 * 20 + 4 = 30
    // high, which puts it 21.6 below the top.
    put_f2(out, "\" y=\"", b.y + 0.72 * b.h);
    put_f2(out, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-size=\"", b.size);
    // the word's colour where it reads on the page, else that colour moved toward the ink rule's
    text::put_hex(out, "\" font-weight=\"700\" fill=\"", hued_ink_on_page(series_colour(palette, pw.order[i])));
    out.append("\" style=\"cursor:pointer\">");
    append_word_text(out, t, b.size, b.x + b.w / 2.0, page_w);
    out.append("</text>");
  }
}

void write_wordcloud_title(std::string& out, std::int32_t W, std::string_view title) {
  // prepare_words makes the same test: it starts the words at 38 with a title, leaving room for
  // the baseline at 24, and at 8 without one.
  if (title.empty()) return;
  text::put_i(out, "<text x=\"", W / 2);
  out.append("\" y=\"24\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
             "font-weight=\"700\" fill=\"#0f172a\" class=\"zk-ttl\">");
  text::push_xml_escaped(out, title);
  out.append("</text>");
}

PlotFrame open_wordcloud_page(const WordCloudSpec& spec, std::size_t svg_bytes, const PreparedWords* words,
                              std::uint64_t chart_id) {
  std::string hover_json;
  if (spec.hover_slots.empty()) {
    hover_json = "[]";
  } else if (words && spec.hover_slots.size() >= words->words.size()) {
    // Items carry their placement position as data-idx; slot k of the
    // payload belongs to payload word k, so the slots follow the words.
    std::vector<HoverSlot> slots;
    slots.reserve(words->words.size());
    for (std::size_t p = 0; p < words->words.size(); ++p) {
      // If source[0] is 4, payload slot 4 comes out first. A word past the end of the slots gets
      // an empty one, which keeps the later slots in step with their data-idx.
      const std::size_t k = words->source[p];
      slots.push_back(k < spec.hover_slots.size() ? spec.hover_slots[k] : HoverSlot{});
    }
    hover_json = html::hover_data_json(slots);
  } else {
    hover_json = html::hover_data_json(spec.hover_slots);
  }
  PlotFrame page;
  if (chart_id == 0) {
    page = open_svg_in_page(spec.title, svg_bytes, std::move(hover_json), false);
  } else {
    page.chart_id = chart_id;
    // Moved before the buffer is requested, because the tail's size is read from page.hover_json.
    page.hover_json = std::move(hover_json);
    page.out = alloc::take_page_buffer(html::page_frame_size(spec.title) + svg_bytes +
                                       html::page_tail_size(page.hover_json.size()));
    html::write_page_head(page.out, spec.title, chart_id);
    page.head_bytes = page.out.size();
  }
  const std::string_view background = spec.background ? std::string_view(*spec.background) : "#ffffff";
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The length check comes first, so the loop can't index past a shorter text. Case is ignored:
  // #FFFFFF counts as white and leaves the head untouched.
  bool white = background.size() == 7;
  for (std::size_t i = 0; white && i < 7; ++i) white = lower(background[i]) == "#ffffff"[i];
  // Only a colour reaches the style sheet: any other text could end the rule.
  if (white || !html::is_css_colour(background)) return page;
  // The default rule lies in the head, which is all there is yet: edited
  // now, the SVG need not move.
  constexpr std::string_view kDefault = ".zk-bg{fill:#ffffff}";
  const std::size_t at = html::find_text(page.out, kDefault);
  // Without the exact default rule in the head there is nothing to replace, and the page keeps the
  // background it has.
  if (at == std::string::npos) return page;
  std::string rule = ".zk-bg{fill:";
  text::push_css_text(rule, background);
  rule.push_back('}');
  page.out.replace(at, kDefault.size(), rule);
  // head_bytes must still mark the end of the head after the replacement. Adding before
  // subtracting keeps the unsigned sum from wrapping when the new rule is shorter.
  page.head_bytes = page.head_bytes + rule.size() - kDefault.size();
  return page;
}

// Takes the same chart_id as open_wordcloud_page, since 0 selects the other pair of helpers at
// both ends.
std::string close_wordcloud_page(PlotFrame&& page, std::uint64_t chart_id) {
  // Matches the suffix of the data-kv-Pct attribute from write_word_items; change both together.
  static constexpr std::string_view kKeys[] = {"Pct"};
  if (chart_id == 0) return close_body_in_page(std::move(page), kKeys);
  std::string out = std::move(page.out);
  html::write_page_tail(out, chart_id, page.hover_json, kKeys);
  return out;
}

namespace {

// The test casts env to its own type, so the two must be passed as a matching pair: a MaskGrid for
// inside_mask, a shape byte for inside_shape.
void render_placed(std::string& out, const WordCloudSpec& spec, const void* env, InsideTest test) {
  const auto pw = prepare_words(spec);
  // With no words or no frequencies, out is left as it was.
  if (!pw) return;
  const std::vector<WordBox> boxes =
      place_words(pw->words, pw->sizes, spec.width, spec.height, pw->top, env, test);
  say_words_without_room(*pw, boxes.size());
  PlotFrame page = open_wordcloud_page(spec, 2048 + 320 * boxes.size(), &*pw);
  // A reference into page, so all SVG writing has to end before page is moved into the close.
  std::string& svg = page.out;
  write_svg_open(svg, spec.width, spec.height);
  write_wordcloud_title(svg, spec.width, spec.title);
  write_word_items(svg, boxes, *pw, spec.palette, spec.width);
  svg.append("</svg>");
  out = close_wordcloud_page(std::move(page));
}

}  // namespace

void render_wordcloud(std::string& out, const WordCloudSpec& spec) {
  if (spec.variant == WORDCLOUD_COSMOS) {
    render_cosmos(out, spec);
  } else if (spec.variant == WORDCLOUD_NEURON) {
    render_neuron(out, spec);
  } else if (spec.variant == WORDCLOUD_CONTEXT) {
    render_context(out, spec);
  } else if (spec.variant == WORDCLOUD_BUBBLE) {
    render_bubbles(out, spec);
  } else if (spec.variant == WORDCLOUD_NETWORK) {
    render_network(out, spec);
  } else if (spec.variant == WORDCLOUD_LABELMAP) {
    render_labelmap(out, spec);
  } else if (spec.variant == WORDCLOUD_IMAGE) {
    // The grid only views spec.mask and lives on the stack, which is enough because render_placed
    // finishes with it before returning. With an empty mask or a size of 0, inside_mask accepts
    // every box.
    const MaskGrid grid{spec.mask, spec.mask_width, spec.mask_height};
    render_placed(out, spec, &grid, &inside_mask);
  } else {
    // Basic and any unlisted variant end here; an unknown shape value is tested as a rectangle.
    render_placed(out, spec, &spec.shape, &inside_shape);
  }
}

}  // namespace korv::plot
