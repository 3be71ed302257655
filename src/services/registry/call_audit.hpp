#pragma once
// What one `_korv_call` payload held that its call did not read. The call
// door opens an audit around the handler; the shared readers note into it,
// but only while they read the very text the door handed over, so payloads
// that builders make for nested calls note nothing. Noting never allocates:
// keys are copied into fixed room, and what does not fit is left out.
#include <array>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"
#include "services/registry/chart_families.hpp"

namespace korv::audit {

// Up to Keys keys in Chars bytes of fixed room. Of a key only what its
// quoted form shows is kept (json::quoted_head_size), and less when the
// room runs short, with the key's whole size, so a long key is still named,
// cut; a key that finds no room at all is dropped.
template <std::size_t Keys, std::size_t Chars>
class KeyList {
 public:
  void add(std::string_view key) noexcept {
    const std::size_t at = n_ ? ends_[n_ - 1] : 0;
    const std::size_t keep = json::quoted_head_size(key, Chars - at);
    if (n_ == Keys || (keep == 0 && !key.empty())) return;
    key.copy(chars_.data() + at, keep);
    sizes_[n_] = key.size();
    ends_[n_++] = static_cast<std::uint16_t>(at + keep);
  }
  // Whether a key of this very text was noted (a cut one only matches
  // itself).
  bool contains(std::string_view key) const noexcept {
    for (std::size_t i = 0; i < n_; ++i)
      if (sizes_[i] == key.size() && key.starts_with((*this)[i])) return true;
    return false;
  }
  bool same(std::size_t i, std::size_t j) const noexcept { return sizes_[i] == sizes_[j] && (*this)[i] == (*this)[j]; }
  std::size_t size() const noexcept { return n_; }
  // What is kept of key i, and the size of the whole key.
  std::string_view operator[](std::size_t i) const noexcept {
    const std::size_t at = i ? ends_[i - 1] : 0;
    return {chars_.data() + at, std::size_t(ends_[i] - at)};
  }
  std::size_t whole_size(std::size_t i) const noexcept { return sizes_[i]; }
  void clear() noexcept { n_ = 0; }

 private:
  static_assert(Chars < 65536);
  std::size_t n_ = 0;
  std::array<std::uint16_t, Keys> ends_{};
  std::array<std::size_t, Keys> sizes_{};
  std::array<char, Chars> chars_{};
};

struct CallAudit {
  std::string_view payload;  // the text handed to the handler
  bool open = false;

  // The chart input reader read the payload: the keys no record knows, the
  // data and option fields given (bit i for field i; `data_alt_keys` marks those given
  // under their second key), and the variant word when one was given.
  bool chart_read = false;
  KeyList<32, 4096> unknown;
  std::uint64_t data_fields = 0;
  std::uint64_t data_alt_keys = 0;
  std::array<std::uint64_t, 4> option_fields{};  // bit i of word i / 64 for option field i
  KeyList<1, 64> variant_word;  // empty when none was given; cut past 64 bytes
  // Data keys a builder's route left unread that a variant of its family
  // reads: key, then that variant, in turns.
  KeyList<8, 256> route_unread;
  // Data keys a call left unread because another key it draws from was
  // given in their place: key, then the key drawn, in turns.
  KeyList<4, 64> drawn_instead;
  // The lengths of the 'labels' and 'values' lists read (0 when absent).
  std::size_t labels_len = 0;
  std::size_t values_len = 0;
  // The same of 'series' (its lists) and 'series_names'.
  std::size_t series_len = 0;
  std::size_t series_names_len = 0;
  // The first variant resolution after that read: the family's table and the
  // row it matched (-1: none, the family's default is drawn).
  std::span<const ChartVariant> variants;
  int variant_row = -1;
  bool variant_noted = false;
  bool variant_word_resolved = false;  // that resolution was of the payload's word
  // The payload did not parse: the reader's line without its line feed,
  // written after the call with what the call returned.
  bool parse_failed = false;
  std::string parse_line;
  // A chart handler's drawing failed and it said so on its own line.
  bool draw_failed = false;


  // A machine-learning request: its top-level keys, and every key the
  // operation looked up.
  bool request_read = false;
  KeyList<64, 4096> given;
  KeyList<128, 2048> looked_up;
  // The reply is an error for a value the request did not give (its rows,
  // or a setting whose default does not fit the data): the unread keys near
  // one looked up are named after it all the same, since one of them is
  // likely that value under another name.
  bool value_missing = false;

  void reset() noexcept;
};

// The audit of the payload `text`, or null when no audit is open or the text
// is another one.
CallAudit* for_payload(std::string_view text) noexcept;
// The open audit once the chart input reader has read its payload, else null.
CallAudit* chart_audit() noexcept;
// The open audit once a request reader has read its payload, else null.
CallAudit* request_audit() noexcept;
// Notes in the open audit, if any, that a chart handler's drawing failed.
void note_draw_failed() noexcept;
// A call's page size lines, in both builds: the first line a call says of
// its page's size is its only one, and a width or height given as no size
// (as written) is said when the call ends, so that a chart whose height of
// 0 or less asks for an automatic one can take it back first.
class SizeScope {
 public:
  SizeScope() noexcept;
  ~SizeScope();
  SizeScope(const SizeScope&) = delete;
  SizeScope& operator=(const SizeScope&) = delete;

 private:
  bool owned_ = false;
};
// What a call's draws noted of its page's size and of a failed drawing:
// taken before draws whose page is thrown away (a share of a request drawn
// to weigh its page), put back before the page is drawn for good, which
// then notes and says all of it as the first draw would have.
struct DrawNotes {
  bool size_said = false;
  std::optional<double> width, height;
  int least_w = 0, least_h = 0;
  bool draw_failed = false;
};
DrawNotes take_draw_notes() noexcept;
void put_back_draw_notes(const DrawNotes& notes) noexcept;
// True the first time a call says its page is drawn at another size than
// asked (and every time outside a call), so that a call says it once.
bool first_size_line() noexcept;
// Keeps a width or height given as no size for the line at the call's end;
// false outside a call (the caller says it then).
bool note_unsized(std::optional<double> width, std::optional<double> height, int least_w, int least_h) noexcept;
// Takes the call's width and height given as no size, not said yet, for a
// line that says the page's size itself; false when there are none.
bool take_unsized(std::optional<double>& width, std::optional<double>& height) noexcept;
// A height given as no size that the chart reads as "automatic" after all.
void drop_unsized_height() noexcept;
// The line for a width or height given as no size, drawn at the least page.
std::string unsized_line(std::optional<double> width, std::optional<double> height, int least_w, int least_h);
// A side as the payload wrote it: NaN and the infinities by their words.
void append_written_side(std::string& out, double v);

// Opens the calling thread's audit for one handler call; closes it when it
// goes out of scope (writing a parse failure line the door did not write).
// A nested door call keeps the outer audit.
class Scope {
 public:
  explicit Scope(std::string_view payload) noexcept;
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  // The audit this scope opened, or null when an outer one was open already.
  CallAudit* audit() const noexcept { return owned_; }

 private:
  CallAudit* owned_ = nullptr;
};

// Appends "'<key>' is not read[ by <by>][ (did you mean '<hint>'?)]" to a
// report line, after ", " when the line has items already; `whole` is the
// key's size when `key` is what a KeyList kept of it.
void append_unread(std::string& line, bool& first, std::string_view key, std::string_view by, std::string_view hint,
                   std::size_t whole = std::string_view::npos);

}  // namespace korv::audit
