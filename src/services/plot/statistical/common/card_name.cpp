/*
 * Builds the names and rows that marks' cards show, as plain text, as escaped markup attributes
 * and as a JSON array. Single names are cut on their own through kept before they are joined,
 * while the two ends of a link or a span share one text's room in put_joined. The size functions
 * apply the same cuts as the writers, so they bound what is written. CardList relies on its
 * caller's order: open, then open_row, value and close_row for a row, and take at the end.
 */
#include "services/plot/statistical/common/card_name.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

namespace {
constexpr std::string_view kJoin = " \xe2\x80\x94 ";
constexpr std::string_view kArrow = " \xe2\x86\x92 ";
constexpr std::string_view kSpan = " \xe2\x80\x93 ";

// A card's texts are cut as every mark's title is: a card repeats them
// once a mark, and past this no reader reads them there.
std::string_view kept(std::string_view s) noexcept { return cut_name(s, kTipTextCut); }
}  // namespace

// `out` is overwritten before `item` is read, so `item` must not point into it. Each part has its
// own cut, so the whole can be longer than one cut text.
void card_name(std::string& out, std::string_view owner, std::string_view item) {
  owner = kept(owner);
  item = kept(item);
  out.assign(owner);
  if (!owner.empty() && !item.empty()) out.append(kJoin);
  out.append(item);
}

void append_card_name(std::string& out, std::string_view owner, std::string_view item) {
  owner = kept(owner);
  item = kept(item);
  text::push_xml_escaped(out, owner);
  if (!owner.empty() && !item.empty()) out.append(kJoin);
  text::push_xml_escaped(out, item);
}

// The dash is counted even where one part is empty, which keeps this an upper bound. Two uncut
// names of 10 bytes give 6 * 20 + 5 = 125.
std::size_t card_name_most(std::string_view owner, std::string_view item) noexcept {
  // an escape writes at most 6 bytes a byte
  return 6 * (kept(owner).size() + kept(item).size()) + kJoin.size();
}

// The cuts and the dash must stay those of card_name_most, whose result is the room at `p`;
// nothing here checks the end. Returns the place after the last byte, where the caller writes on.
char* write_card_name(char* p, std::string_view owner, std::string_view item) noexcept {
  owner = kept(owner);
  item = kept(item);
  p = text::write_xml_escaped(p, owner);
  if (!owner.empty() && !item.empty()) p = text::write_text(p, kJoin);
  return text::write_xml_escaped(p, item);
}

void append_card_label(std::string& out, std::string_view owner, std::string_view item) {
  if (owner.empty() && item.empty()) return;
  out.append(" data-lbl=\"");
  append_card_name(out, owner, item);
  out.push_back('"');
}

void append_summary_rows(std::string& out, std::span<const double> sorted) {
  if (sorted.empty()) return;
  // the quantiles a density chart marks, as its quartile lines stand
  append_summary_rows(out, SummaryRows{weighed_quantile(sorted, 0.5), weighed_quantile(sorted, 0.25),
                                       weighed_quantile(sorted, 0.75), present_mean(sorted),
                                       static_cast<std::int64_t>(sorted.size())});
}

void append_summary_rows(std::string& out, const SummaryRows& s, bool mean_first) {
  // Each label after the first carries the closing quote of the value before it, and the push_back
  // at the end closes the last one. A row moved or added must keep that chain.
  if (mean_first) text::put_lbl(out, " data-kv-Mean=\"", s.mean);
  text::put_lbl(out, mean_first ? "\" data-kv-Median=\"" : " data-kv-Median=\"", s.median);
  text::put_lbl(out, "\" data-kv-Q1=\"", s.q1);
  text::put_lbl(out, "\" data-kv-Q3=\"", s.q3);
  if (!mean_first) text::put_lbl(out, "\" data-kv-Mean=\"", s.mean);
  text::put_i(out, "\" data-kv-N=\"", s.n);
  out.push_back('"');
}

namespace {
// A name joined of two ends (a link's, a span's) is one card text, cut as
// one where it is written: both ends share its room, so that neither is
// lost. Ends that fit are whole; else each keeps half the room (a shorter
// end leaves the rest to the other) and is cut there with the ellipsis,
// as a cut label is.
template <class Put>
void put_joined(std::string_view first, std::string_view join, std::string_view last, Put&& put) {
  const std::size_t room = kTipTextCut - join.size(), half = room / 2;
  // With 100 bytes of room, ends of 90 and 20 get 80 and 20, and two ends of 90 get 50 each. An
  // odd byte goes to the last end, since half rounds down.
  const std::size_t to_first = first.size() + last.size() <= room || first.size() <= half ? first.size()
                               : last.size() <= room - half                                 ? room - last.size()
                                                                                            : half;
  // A name is cut only where its share is at least half the room, so taking the ellipsis off `r`
  // does not wrap.
  auto end = [&](std::string_view name, std::size_t r) {
    if (name.size() <= r) return put(name);
    put(cut_name(name, r - kEllipsis.size()));
    put(kEllipsis);
  };
  end(first, to_first);
  put(join);
  end(last, room - to_first);
}

void joined_name(std::string& out, std::string_view first, std::string_view join, std::string_view last) {
  out.clear();
  put_joined(first, join, last, [&out](std::string_view s) { out.append(s); });
}

void append_joined_label(std::string& out, std::string_view first, std::string_view join, std::string_view last) {
  out.append(" data-lbl=\"");
  put_joined(first, join, last, [&out](std::string_view s) { text::push_xml_escaped(out, s); });
  out.push_back('"');
}
}  // namespace

void link_name(std::string& out, std::string_view source, std::string_view target) {
  joined_name(out, source, kArrow, target);
}

void span_name(std::string& out, std::string_view first, std::string_view last) {
  joined_name(out, first, kSpan, last);
}

std::vector<std::string> run_names(std::span<const std::string> names, std::size_t k) {
  std::vector<std::string> out;
  // A step of 0 would divide by zero below and never advance the loop.
  if (k == 0) k = 1;
  out.reserve(names.size() / k + 1);
  for (std::size_t a = 0; a < names.size(); a += k) {
    // `b` is the last item of the run, not one past it. Seven names in runs of 3 end at 2, 5 and
    // 6, and the third run is a single name.
    const std::size_t b = std::min(names.size(), a + k) - 1;
    out.emplace_back();
    if (a == b) out.back() = names[a];
    else span_name(out.back(), names[a], names[b]);
  }
  return out;
}

void append_link_label(std::string& out, std::string_view source, std::string_view target) {
  append_joined_label(out, source, kArrow, target);
}

void append_span_label(std::string& out, std::string_view first, std::string_view last) {
  append_joined_label(out, first, kSpan, last);
}

std::size_t card_text_most(std::string_view s) noexcept { return 6 * kept(s).size(); }

std::size_t card_texts_most(std::span<const std::string> texts) noexcept {
  std::size_t sum = 0;
  for (const std::string& t : texts) sum = sat_add(sum, card_text_most(t));
  return sum;
}

CardList::CardList(std::size_t bytes) {
  out_.reserve(std::clamp<std::size_t>(bytes, 2, kReserveCap));
  out_.push_back('[');
}

void CardList::open(std::string_view owner, std::string_view item) {
  // A card is closed by the next open or by take, so its last row must be closed already.
  if (card_open_) out_.append("]},");
  card_open_ = true;
  any_row_ = false;
  card_name(name_, owner, item);
  out_.append("{\"title\":");
  text::hover_json_string(out_, name_);
  out_.append(",\"kv\":[");
}

void CardList::open_row(std::string_view key) {
  out_.append(any_row_ ? ",[" : "[");
  any_row_ = true;
  any_value_ = false;
  text::hover_json_string(out_, kept(key));
  out_.append(",\"");
}

void CardList::value(double v) {
  if (any_value_) out_.append(kSpan);
  any_value_ = true;
  text::append_value(out_, v);
}

void CardList::close_row() { out_.append("\"]"); }

std::string CardList::take() && {
  // Without a card the result is `[]`. The text is moved out, so the list is spent.
  if (card_open_) out_.append("]}");
  out_.push_back(']');
  return std::move(out_);
}

}  // namespace korv::plot
