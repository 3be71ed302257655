#pragma once
// The name a mark's card opens with: what it belongs to and what it is,
// joined by a dash ("2007 — Kuwait", "North — Q1"), either alone where the
// other is empty. Every family names its marks' cards through here, so
// that cards read alike across the charts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

// Sets `out` to the plain text.
void card_name(std::string& out, std::string_view owner, std::string_view item);
// Appends the text escaped for markup.
void append_card_name(std::string& out, std::string_view owner, std::string_view item);
// The escaped text written raw into a room of card_name_most bytes (a
// writer that reserves its marks' bytes up front).
std::size_t card_name_most(std::string_view owner, std::string_view item) noexcept;
char* write_card_name(char* p, std::string_view owner, std::string_view item) noexcept;
// Appends ` data-lbl="..."` (escaped), nothing where both are empty.
void append_card_label(std::string& out, std::string_view owner, std::string_view item);

// The rows of the card of a mark that stands for a distribution, from its
// finite values in ascending order: ` data-kv-Median=".."` then Q1, Q3, Mean
// and N (a count); nothing without values. kSummaryKeys are their keys, for
// the page tail.
inline constexpr std::string_view kSummaryKeys[] = {"Median", "Q1", "Q3", "Mean", "N"};
void append_summary_rows(std::string& out, std::span<const double> sorted);
// The same rows from a summary a family computed itself, the mean first
// where its chart marks the mean; N is written as a count, as above.
struct SummaryRows {
  double median = 0.0, q1 = 0.0, q3 = 0.0, mean = 0.0;
  std::int64_t n = 0;
};
void append_summary_rows(std::string& out, const SummaryRows& s, bool mean_first = false);
// A link's card names its two ends, source first ("lex → parse"); the same
// plain and data-lbl forms as above. The two ends share one card text's
// room (kTipTextCut bytes): each is whole, or cut with the ellipsis.
void link_name(std::string& out, std::string_view source, std::string_view target);
void append_link_label(std::string& out, std::string_view source, std::string_view target);
// A run of items named by its ends ("Oslo – Rome"), as a row's values are
// joined, its ends sharing the room as a link's do: plain, and
// ` data-lbl="..."`.
void span_name(std::string& out, std::string_view first, std::string_view last);
// Names in runs of k (the last run shorter), each run named by its ends (a
// run of one by its name).
std::vector<std::string> run_names(std::span<const std::string> names, std::size_t k);
void append_span_label(std::string& out, std::string_view first, std::string_view last);

// The most bytes a card writes of a text (its name, a row's key): cut as
// every card text is, escaped for JSON at six bytes a byte. A card repeats
// a column's or an axis's title once a mark, so an estimate from the whole
// title multiplied by the marks reserves what no page writes.
std::size_t card_text_most(std::string_view s) noexcept;
std::size_t card_texts_most(std::span<const std::string> texts) noexcept;

// Cards written as a page's hover data (card k for the mark whose data-idx
// is k), straight into one text reserved up front: each card its name, then
// rows of a key and its values as the data writes them.
class CardList {
 public:
  // `bytes`: the estimate of what the cards write (card_text_most), capped
  // as every reserve is.
  explicit CardList(std::size_t bytes);
  void open(std::string_view owner, std::string_view item);
  // A row's values are joined by a dash ("3 – 5").
  void open_row(std::string_view key);
  void value(double v);
  void close_row();
  void row(std::string_view key, double v) {
    open_row(key);
    value(v);
    close_row();
  }
  // The JSON array of the cards.
  std::string take() &&;

 private:
  std::string out_, name_;
  bool card_open_ = false, any_row_ = false, any_value_ = false;
};

}  // namespace korv::plot
