#pragma once
// The chart page skeleton: head with the page styles, the wrapper around the
// chart's SVG, and the tail with the hover data and the page script.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// Process-wide page ids from 1; a page's wrapper element is "zkp<N>".
extern std::atomic<std::uint64_t> CHART_ID_COUNTER;
// One sequentially consistent fetch-and-add.
std::uint64_t next_chart_id() noexcept;
// A 3D page's id ("c3d<N>"), from 0.
std::uint32_t next_page3d_id() noexcept;

// While one lives, pages this thread draws to weigh and drop (a page past
// its budget weighed on shares of its items) take their ids from copies of
// the counters: the page the caller gets has the ids it would have had, so
// one request draws one page whether it was weighed or not.
class ScratchPageIds {
 public:
  ScratchPageIds() noexcept;
  ~ScratchPageIds();
  ScratchPageIds(const ScratchPageIds&) = delete;
  ScratchPageIds& operator=(const ScratchPageIds&) = delete;

 private:
  std::uint64_t chart_;
  std::uint32_t page3d_;
  ScratchPageIds* was_;
  friend std::uint64_t next_chart_id() noexcept;
  friend std::uint32_t next_page3d_id() noexcept;
};

// The width of the svg this thread is writing, which keeps its tick labels
// inside it: noted where the shared writers open an svg, and unknown
// (infinite) again once a page takes its id or writes its tail, so one
// page's width never reaches another.
void note_svg_width(double width) noexcept;
double noted_svg_width() noexcept;

}  // namespace korv::plot

namespace korv::plot::html {

// The constant style rules of every page, in page order: tooltip rules
// (first style element), motion rules ending in ".zk-bg{fill:#ffffff}", and
// the access rules (contrast block, screen-reader class).
std::string_view tooltip_css();
std::string_view motion_css();
std::string_view access_css();

// Tooltip keys of the `data-kv-<Key>` attributes a renderer writes, in the
// letter case it writes them. HTML lower-cases attribute names, so a page
// whose keys hold capitals passes them here and the page script shows them
// as written; the list follows the hover data statement as "var kvKeys=".
using KvKeys = std::span<const std::string_view>;

// Texts every mark's tooltip shows (a series name, an axis title), written
// once in the tail as "var tipTexts=" and read by the slots that name them,
// so that a long one costs its length once and not once a mark. A page
// shares them only past kSharedTipText bytes: shorter ones stay in each
// mark, as they always were.
using TipTexts = std::span<const std::string_view>;
inline constexpr std::size_t kSharedTipText = 64;

// The style the 2D finisher adds at the end of the head: the chart follows the
// width of its frame.
std::string_view responsive_css();

// Past this many marks (elements carrying data-idx) a page draws still, as
// for a reader who asks for reduced motion: an entrance or a transition of
// every mark holds the browser for seconds and shows nothing a reader can
// follow. Its head's entry rules and hover transforms give way to one rule
// that turns animations and transitions of the marks off (a hover that
// restyles one mark repaints them all), and its script sets the marks up as
// they are reached instead of all at start. Pages up to it are unchanged.
inline constexpr std::size_t kStillMarks = 1000;
// Occurrences of `data-idx="` in text, counting no further than `enough`.
std::size_t count_marks(std::string_view text, std::size_t enough) noexcept;
// More than kStillMarks marks in text.
bool crowded(std::string_view text) noexcept;
// Turns the head's motion and hover rules into the still rule, in place
// and at the same length; true when the page is still afterwards (false for
// a text without the page head).
bool still_head(std::string& page) noexcept;
// The page's head carries the still rule.
bool is_still_page(std::string_view page) noexcept;

// Two-call form: head and wrapper opening, then the caller's SVG, then the
// tail. This head lacks the responsive style: it is for pages that are not
// finished as 2D chart pages.
void write_page_head(std::string& out, std::string_view title, std::uint64_t chart_id);
// The same head with the responsive style already in place, for 2D chart
// pages: the finisher then has no need to open the page up to insert it,
// which would move the whole page.
void write_chart_page_head(std::string& out, std::string_view title, std::uint64_t chart_id);
// `script_marks`: the marks a page script makes beside those in `out`.
void write_page_tail(std::string& out, std::uint64_t chart_id, std::string_view hover_json, KvKeys kv_keys = {},
                     TipTexts tip_texts = {}, std::size_t script_marks = 0);

// A page buffer of at least `reserve` bytes (the thread's kept buffer, or
// room lent by the one who takes the page) holding the 2D chart head of
// write_chart_page_head, with the chart's planned background taken in it: a
// renderer writes its SVG and the tail after it, and the page is never
// moved on its way out. `reserve` counts the whole page.
std::string chart_page_buffer(std::string_view title, std::uint64_t chart_id, std::size_t reserve);

// One-call form; takes the next chart id itself. The access rules close the
// first style element here instead of the second. `responsive` writes the
// responsive style the 2D finisher would otherwise insert.
std::string write_chart_page(std::string_view title, std::string_view svg, std::string_view hover_json,
                             KvKeys kv_keys = {}, bool responsive = true);

// What the one-call form writes before the SVG, for pages that write their
// SVG in place: then write_page_tail with the same id.
void write_chart_page_open(std::string& out, std::string_view title, std::uint64_t chart_id, bool responsive = true);

// Spare room a page keeps past its end for the scripts and styles the
// finisher's options add, so that adding them does not move the page.
inline constexpr std::size_t kPageEditRoom = 16384;
// The bytes write_page_tail appends, with that room.
std::size_t page_tail_size(std::size_t hover_bytes, KvKeys kv_keys = {}, TipTexts tip_texts = {});

// Bytes a page adds around its SVG and hover data, for reserving up front.
std::size_t page_frame_size(std::string_view title);

// The hover data array: one object per slot, no white space.
std::string hover_data_json(const std::vector<HoverSlot>& slots);
void append_hover_data_json(std::string& out, const std::vector<HoverSlot>& slots);

// Appends one (key, value) row and hands the slot back, for chaining.
HoverSlot hover_item_add_kv(HoverSlot slot, std::string key, std::string value);

}  // namespace korv::plot::html
