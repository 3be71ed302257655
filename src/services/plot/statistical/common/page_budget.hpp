#pragma once
// How large a page may grow from its request. A few short lists can ask for
// a page of gigabytes (a panel per pair of axes, a label repeated in every
// tooltip): past its budget a chart draws less and says on stderr what it
// left out.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

// About 200 bytes of page per byte of request; never less than a
// megabyte (a page's own frame and script are tens of kilobytes), never
// more than a browser draws in a few seconds (a page of tens of megabytes of
// svg holds its tab for half a minute and more).
inline constexpr std::size_t kPageGrowth = 200;
inline constexpr std::size_t kPageFloor = std::size_t(1) << 20;
inline constexpr std::size_t kPageCeiling = std::size_t(8) << 20;

constexpr std::size_t page_budget(std::size_t request_bytes) noexcept {
  return std::clamp(sat_mul(request_bytes, kPageGrowth), kPageFloor, kPageCeiling);
}

// A name or label written into every mark's tooltip title keeps this many
// bytes at most: a title longer than that cannot be read, and the text would
// otherwise be written once per mark.
inline constexpr std::size_t kTipTextCut = 256;

// Between the series name and the category of a bar's tooltip title: an em
// dash as a character reference, the same attribute in the document. One
// character past ASCII in every mark would make the page's Python string
// take two bytes a character.
inline constexpr std::string_view kTipSeparator = " &#8212; ";

// Appends text escaped for an attribute, cut at kTipTextCut bytes (on a
// character boundary); adds the bytes it left out to left_out.
void push_tip_text(std::string& out, std::string_view text, std::size_t& left_out);

// One line on stderr when a chart's tooltip titles were cut.
void report_tip_cut(std::string_view chart, std::size_t left_out);

// One line on stderr when a chart draws only the leading `drawn` of its
// `total` items of a kind, the rest being past its page's budget (or what
// `why` says): "parallel chart draws its first 12 of 20000 axes (19988 left
// out: ...)". Nothing when every item was drawn.
inline constexpr std::string_view kPastBudget = "the page would pass its size budget";
void report_leading_drawn(std::string_view chart, std::string_view verb, std::size_t drawn, std::size_t total,
                          std::string_view items, std::string_view why = kPastBudget);

// Whether a page drawn from a request of request_bytes holds its budget: its
// bytes within it; or, for marks on a canvas (a page holding a <canvas>),
// its svg within it and the whole within kCanvasGrowth bytes a request byte,
// since such a page holds its data as numbers, written about once.
inline constexpr std::size_t kCanvasGrowth = 4;
bool within_page_budget(std::string_view page, std::size_t request_bytes) noexcept;

// One line on stderr when a chart's page is past its budget as the door
// leaves it: no cut of its lists holds it (a title of megabytes, a map's
// land). Its texts stay as given: the door cannot tell a title from a
// picture's data or a style, which a cut would break.
void report_page_past(std::string_view chart, std::string_view request, const std::string& page);

// A page handed in already drawn (a canvas's, an App's, `Chart(html)`)
// cannot be cut: past the ceiling it is written whole, and one line says so.
void report_whole_page(std::string_view surface, std::string_view page);

// A test switch: with it on, the door draws every page whole, past its
// budget too (a page it cuts is then compared with its whole one).
void draw_pages_whole(bool on) noexcept;
bool pages_drawn_whole() noexcept;

// Which items a cut keeps: a chart's leading ones; a stream's newest, the
// trailing ones its reader watches.
enum class Kept : unsigned char { leading, trailing };

// Every page an HTML call writes goes through here. A page past its budget
// is drawn again by `draw`. A call that thins its marks (`forms`, its
// declared ThinForm bits: draw_allowance.hpp) is drawn from its whole
// request under an allowance of items a list, its page and one line a list
// saying what it drew. Any other, or one whose draw did not thin, is drawn
// from the request with every list cut to its leading items (lists side by
// side keep the same items; a list of lists is cut at each depth), fewer
// each turn until it fits, and one line says how many it left out.
// `drop_lines` forgets what the draws before said. A page within its budget
// is left as it is, at the cost of one comparison.
using PageDraw = void (*)(void* self, std::string_view request, std::string& page);
void hold_page_budget_past(std::string_view chart, std::string_view request, std::string& page, PageDraw draw,
                           void* self, void (*drop_lines)(void*), void* lines, Kept kept = Kept::leading,
                           unsigned forms = kLeadingCut);

template <class Draw, class Drop>
void hold_page_budget(std::string_view chart, std::string_view request, std::string& page, Draw& draw, Drop& drop,
                      Kept kept = Kept::leading, unsigned forms = kLeadingCut) {
  if (page.size() <= page_budget(request.size())) return;
  hold_page_budget_past(
      chart, request, page, [](void* d, std::string_view text, std::string& out) { (*static_cast<Draw*>(d))(text, out); },
      &draw, [](void* d) { (*static_cast<Drop*>(d))(); }, &drop, kept, forms);
}

// A request whose page may pass its budget many times over (a list of a
// million items) is weighed first: its leading shares are drawn, and where
// the whole page would clearly pass the budget it is cut from there,
// never drawn whole (its page and its draw's memory would be many times
// the budget, for a page nobody receives). Answers whether it drew the
// page; where it did not (a short request, a page within or near its
// budget, a share that draws nothing) nothing of the shares is left, and
// the page is the caller's to draw whole.
bool draw_page_weighed(std::string_view chart, std::string_view request, std::string& page, PageDraw draw,
                       void* self, void (*drop_lines)(void*), void* lines, Kept kept, unsigned forms = kLeadingCut);

// A page drawn by `draw` from its request and held to its budget: every
// surface that writes a chart page (the call door, a live stream) draws it
// here, so none passes the budget unseen (a page no cut holds is said).
// What a draw past the budget said is dropped with its page.
template <class Draw>
void draw_page_held(std::string_view chart, std::string_view request, std::string& page, Draw& draw,
                    Kept kept = Kept::leading, unsigned forms = kLeadingCut) {
  diag::Hold lines;
  auto drop = [&lines] { lines.drop(); };
  if (!draw_page_weighed(
          chart, request, page,
          [](void* d, std::string_view text, std::string& out) { (*static_cast<Draw*>(d))(text, out); }, &draw,
          [](void* d) { (*static_cast<decltype(drop)*>(d))(); }, &drop, kept, forms)) {
    draw(request, page);
    hold_page_budget(chart, request, page, draw, drop, kept, forms);
  }
  if (!pages_drawn_whole()) report_page_past(chart, request, page);
}

// The same for a page drawn from lists of labels and values handed over as
// arrays (the C interface): `draw(k, page)` draws the leading k of them.
// Their request is written only for a page past the least budget, or for
// lists long enough to be weighed first.
std::string items_request(std::span<const std::string> labels, std::span<const double> values);
std::size_t items_in_request(std::string_view request, std::size_t most);
// The request's text with every list cut to its leading `keep` items at
// each depth, a grid's cells (a flat list as long as two or three other
// flat lists multiplied) to those of its kept rows and columns, its numbers
// and names as given: what a page past its budget is weighed by. Nothing
// where the text is not one it reads (not well formed, nested past a few
// dozen levels).
std::optional<std::string> leading_request_text(std::string_view request, std::size_t keep);

// Lists shorter than this are drawn whole first: their shares would be too
// few items to weigh the page by (a grid's or a matrix's axes count, not
// its cells).
inline constexpr std::size_t kWeighedItems = 64;

// How a surface that draws its items along an axis thins them past the
// budget: each pixel column's first, last, least and greatest item of the
// whole request is drawn (so the whole's extremes, and the scale and ticks
// read from them), said as `items` ("bars", "points") on the page and on
// stderr. A surface without one is cut to its leading items.
struct AxisItems {
  double columns = 0;  // the axis's pixels
  std::string_view items;
};

// draw(labels, values, kept, out) draws the items it is given: where the
// axis thinned them, `kept` holds their places in the whole (else none).
template <class Draw>
void draw_items_page_held(std::string_view chart, std::span<const std::string> labels,
                          std::span<const double> values, std::string& page, Draw& draw,
                          std::optional<AxisItems> axis = std::nullopt) {
  diag::Hold lines;
  const std::size_t n = std::min(labels.size(), values.size());
  std::string request;
  std::vector<std::string> kept_labels;
  std::vector<double> kept_values;
  auto again = [&](std::string_view text, std::string& out) {
    const std::size_t k = text.data() == request.data() ? n : items_in_request(text, n);
    const std::size_t keep = axis ? draw_allowance() : kNoAllowance;
    if (axis && keep < k) {
      const std::vector<std::size_t> kept = plan_pixel_columns(k, axis->columns, keep, values.first(k));
      kept_labels.clear();
      kept_values.clear();
      kept_labels.reserve(kept.size());
      kept_values.reserve(kept.size());
      for (std::size_t i : kept) {
        kept_labels.push_back(labels[i]);
        kept_values.push_back(values[i]);
      }
      note_thinned(kept.size(), k, axis->items, kDecimateForm);
      draw(std::span<const std::string>(kept_labels), std::span<const double>(kept_values),
           std::span<const std::size_t>(kept), out);
      return;
    }
    if (axis) note_thinned(k, k, axis->items, kDecimateForm);
    draw(labels.first(k), values.first(k), std::span<const std::size_t>(), out);
  };
  auto drop = [&lines] { lines.drop(); };
  if (n >= kWeighedItems) {
    request = items_request(labels.first(n), values.first(n));
    if (draw_page_weighed(
            chart, request, page,
            [](void* d, std::string_view text, std::string& out) { (*static_cast<decltype(again)*>(d))(text, out); },
            &again, [](void* d) { (*static_cast<decltype(drop)*>(d))(); }, &drop, Kept::leading,
            axis ? unsigned(kDecimateForm) : unsigned(kLeadingCut)))
      return;
  }
  draw(labels.first(n), values.first(n), std::span<const std::size_t>(), page);
  if (page.size() <= kPageFloor) return;
  if (request.empty()) request = items_request(labels.first(n), values.first(n));
  hold_page_budget(chart, request, page, again, drop);
}

}  // namespace korv::plot
