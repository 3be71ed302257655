// Neuron word cloud: every placed word a glowing node linked to its two
// nearest nodes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/wordcloud/wordcloud_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;

// Places the words as boxes, then takes the centre of each box as its node, so links and glows
// need no layout of their own. Links are written before nodes because SVG paints in document order
// and the lines must lie beneath the circles and the text. When prepare_words gives nothing, the
// function returns and leaves out as it was.
void render_neuron(std::string& out, const WordCloudSpec& spec) {
  const auto pw = prepare_words(spec);
  if (!pw) return;
  // From here two numberings are in use: i counts placed boxes, while boxes[i].index leads back to
  // the word in pw->words, pw->frequencies and pw->order. The two must not be swapped, since a
  // word without room has no box.
  const std::vector<WordBox> boxes =
      place_words(pw->words, pw->sizes, spec.width, spec.height, pw->top, nullptr, &inside_anywhere);
  say_words_without_room(*pw, boxes.size());
  const std::size_t n = boxes.size();
  std::vector<double> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = boxes[i].x + boxes[i].w / 2.0;
    ys[i] = boxes[i].y + boxes[i].h / 2.0;
  }
  // The filter and group ids carry the chart id: two neuron charts in one
  // document would otherwise glow through each other's filters.
  const std::uint64_t id = next_chart_id();
  // The suffix for chart id 7 is "-7". Each url(#...) below has to append the same suffix as the
  // filter it points to, or the reference finds nothing.
  std::string ids = "-";
  text::append_uint(ids, id);
  PlotFrame page = open_wordcloud_page(spec, 4096 + 800 * std::min<std::size_t>(n, std::size_t{1} << 20), &*pw, id);
  std::string& svg = page.out;
  write_svg_open(svg, spec.width, spec.height);
  // Shared tail of both filters: it lays the sharp original over the blurred result "b" and also
  // closes the filter element. A filter that uses it must name its blur "b" and must not close
  // itself.
  const char* merge = "<feMerge><feMergeNode in=\"b\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>";
  svg.append("<defs><filter id=\"nrngf").append(ids);
  svg.append("\" x=\"-60%\" y=\"-60%\" width=\"320%\" height=\"320%\"><feGaussianBlur stdDeviation=\"4\" result=\"b\"/>");
  svg.append(merge);
  svg.append("<filter id=\"nrnwf").append(ids);
  svg.append("\" x=\"-80%\" y=\"-80%\" width=\"360%\" height=\"360%\"><feGaussianBlur stdDeviation=\"2.5\" result=\"b\"/>");
  svg.append(merge);
  svg.append("</defs>");
  write_wordcloud_title(svg, spec.width, spec.title);
  svg.append("<g id=\"nrn-edges").append(ids).append("\">");
  const double R = 0.45 * std::max<double>(spec.width, spec.height);
  // Each node looks at all the others, so the work grows with the square of n. Two nodes that are
  // nearest to each other get two lines, one written from either end.
  for (std::size_t i = 0; i < n; ++i) {
    // The two nearest other nodes; equal distances keep node order.
    std::size_t best[2] = {n, n};
    double dist[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double d2 = (xs[j] - xs[i]) * (xs[j] - xs[i]) + (ys[j] - ys[i]) * (ys[j] - ys[i]);
      // The test for n lets the first candidate in whatever its distance is; after that only a
      // strictly smaller one wins. A new nearest pushes the old one to second place: squared
      // distances 9, 4, 6 leave (9), then (4, 9), then (4, 6).
      if (best[0] == n || d2 < dist[0]) {
        best[1] = best[0];
        dist[1] = dist[0];
        best[0] = j;
        dist[0] = d2;
      } else if (best[1] == n || d2 < dist[1]) {
        best[1] = j;
        dist[1] = d2;
      }
    }
    const std::uint32_t colour = series_colour(spec.palette, boxes[i].index);
    for (int l = 0; l < 2; ++l) {
      const std::size_t j = best[l];
      // The second slot is filled only after the first, so an empty slot ends the loop: a lone
      // node gets no line, and with two nodes each gets one.
      if (j == n) break;
      const double d = std::sqrt(dist[l]);
      // Links fade with length, between opacity 0.22 and 0.04. On a 900 by 500 page R is 405, so
      // the cap holds up to a distance of about 316 and the floor is reached near 389. A page of
      // zero size makes R 0 and ends at the floor.
      const double strength = std::max(0.04, 1.0 - std::max(d, 1.0) / R);
      put_f2(svg, "<line x1=\"", xs[i]);
      put_f2(svg, "\" y1=\"", ys[i]);
      put_f2(svg, "\" x2=\"", xs[j]);
      put_f2(svg, "\" y2=\"", ys[j]);
      text::put_hex(svg, "\" stroke=\"", colour);
      put_f2(svg, "\" stroke-width=\"0.6\" stroke-opacity=\"", std::min(strength, 0.22));
      svg.append("\"/>");
    }
  }
  svg.append("</g><g id=\"nrn-nodes").append(ids).append("\">");
  const std::uint32_t page_rgb = html::drawn_page_rgb();
  for (std::size_t i = 0; i < n; ++i) {
    const WordBox& b = boxes[i];
    const std::size_t k = b.index;
    const std::uint32_t colour = series_colour(spec.palette, pw->order[k]);
    // One measure scales both circles: a word of size 20 gives 11, hence a halo radius of 17.6 and
    // a core radius of 3.85. The floor of 4 takes over below a size of about 7.3 and keeps the
    // radii at 6.4 and 1.4.
    const double c = std::max(0.55 * b.size, 4.0);
    const double v = pw->frequencies[k];
    const double pct = pw->total > 0.0 ? v / pw->total * 100.0 : 0.0;
    put_f2(svg, "<circle cx=\"", xs[i]);
    put_f2(svg, "\" cy=\"", ys[i]);
    put_f2(svg, "\" r=\"", 1.6 * c);
    text::put_hex(svg, "\" fill=\"", colour);
    svg.append("\" fill-opacity=\"0.07\" filter=\"url(#nrngf").append(ids);
    put_f2(svg, ")\"/><circle cx=\"", xs[i]);
    put_f2(svg, "\" cy=\"", ys[i]);
    put_f2(svg, "\" r=\"", 0.35 * c);
    text::put_hex(svg, "\" fill=\"", colour);
    svg.append("\" fill-opacity=\"0.9\" filter=\"url(#nrnwf").append(ids);
    text::put_i(svg, ")\"/><text data-idx=\"", static_cast<std::int64_t>(k));
    svg.append("\" data-lbl=\"");
    text::push_xml_escaped(svg, pw->words[k]);
    put_v(svg, "\" data-v=\"", v);
    put_f2(svg, "\" data-kv-Pct=\"", pct);
    put_f2(svg, "%\" x=\"", xs[i]);
    // The y of SVG text is its baseline, so it is set 0.36 of the font size below the centre to
    // bring the glyphs roughly level with the node: 7.2 lower at size 20.
    put_f2(svg, "\" y=\"", ys[i] + 0.36 * b.size);
    put_f2(svg, "\" text-anchor=\"middle\" font-family=\"'Segoe UI',Arial,sans-serif\" font-size=\"", b.size);
    // The word lies on its own glowing node, in the node's colour: an outline
    // of the page's colour under the glyphs parts them from the node, and
    // the colour, where it does not read on the page, moves toward the ink rule's.
    text::put_hex(svg, "\" font-weight=\"700\" fill=\"", hued_ink_on_page(colour));
    text::put_hex(svg, "\" stroke=\"", page_rgb);
    svg.append("\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\" filter=\"url(#nrnwf")
        .append(ids)
        .append(")\" style=\"cursor:pointer\">");
    append_word_text(svg, pw->words[k], b.size, xs[i], spec.width);
    svg.append("</text>");
  }
  svg.append("</g></svg>");
  out = close_wordcloud_page(std::move(page), id);
}

}  // namespace korv::plot
