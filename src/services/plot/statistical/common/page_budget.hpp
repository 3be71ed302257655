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

#include "platform/diag.hpp"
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

// A page handed in already drawn (a canvas's, an App's, `Chart(html)`)
// cannot be cut: past the ceiling it is written whole, and one line says so.
void report_whole_page(std::string_view surface, std::string_view page);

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
// here, so none passes the budget unseen. What a draw past the budget said
// is dropped with its page.
template <class Draw>
void draw_page_held(std::string_view chart, std::string_view request, std::string& page, Draw& draw,
                    Kept kept = Kept::leading, unsigned forms = kLeadingCut) {
  diag::Hold lines;
  auto drop = [&lines] { lines.drop(); };
  if (draw_page_weighed(
          chart, request, page,
          [](void* d, std::string_view text, std::string& out) { (*static_cast<Draw*>(d))(text, out); }, &draw,
          [](void* d) { (*static_cast<decltype(drop)*>(d))(); }, &drop, kept, forms))
    return;
  draw(request, page);
  hold_page_budget(chart, request, page, draw, drop, kept, forms);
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

template <class Draw>
void draw_items_page_held(std::string_view chart, std::span<const std::string> labels,
                          std::span<const double> values, std::string& page, Draw& draw) {
  diag::Hold lines;
  const std::size_t n = std::min(labels.size(), values.size());
  std::string request;
  auto again = [&](std::string_view text, std::string& out) {
    draw(text.data() == request.data() ? n : items_in_request(text, n), out);
  };
  auto drop = [&lines] { lines.drop(); };
  if (n >= kWeighedItems) {
    request = items_request(labels.first(n), values.first(n));
    if (draw_page_weighed(
            chart, request, page,
            [](void* d, std::string_view text, std::string& out) { (*static_cast<decltype(again)*>(d))(text, out); },
            &again, [](void* d) { (*static_cast<decltype(drop)*>(d))(); }, &drop, Kept::leading))
      return;
  }
  draw(n, page);
  if (page.size() <= kPageFloor) return;
  if (request.empty()) request = items_request(labels.first(n), values.first(n));
  hold_page_budget(chart, request, page, again, drop);
}

}  // namespace korv::plot
