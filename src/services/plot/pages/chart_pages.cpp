/*
 * Turns whole HTML chart pages into iframe markup whose srcdoc attribute holds the page, and lays
 * several such frames out as a grid page. scan_marks reads a page once, and the PageMarks it
 * returns feed both the size decision in size_from and the writing in append_iframe, so marks must
 * be used with the very page they came from. On the direct path the frame's text goes into a
 * buffer sized beforehand from that scan. Apart from this, extract_svg and standalone_svg take the
 * picture out of a page along with the chart style rules it uses. Nothing is kept between calls.
 */
#include "services/plot/pages/chart_pages.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::pages {
namespace {

constexpr std::string_view kSizeMeta = "name=\"zk-size\" content=\"";
// The scan looks for exactly these bytes, and append_iframe writes kFlatCardStyle in their place,
// which shortens the page from 97 to 31 bytes per card. Neither text holds an ampersand or a
// double quote, so plain and escaped lengths agree.
constexpr std::string_view kCardStyle =
    "border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)";
constexpr std::string_view kFlatCardStyle = "border-radius:0;overflow:hidden";
// Ends with a closing head tag of its own because the direct path of append_iframe puts this text
// in the place of the page's closing head tag, not in front of it.
constexpr std::string_view kResetStyle =
    "<style>html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:transparent}"
    "body>div{max-width:100%!important;min-width:0!important}svg{max-width:100%!important;width:100%!important;"
    "height:auto!important;display:block}canvas,.c3w,.zk-wrap,.chart-container{max-width:100%!important;overflow:"
    "hidden!important}</style></head>";

// One or more digits after an optional "+", fitting 32 bits.
std::optional<std::uint32_t> read_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(ch - '0');
    // Tested after each digit, so v is at most 4294967295 before the next step and v * 10 + 9
    // cannot overflow 64 bits. For "4294967296" the last digit takes v over the limit and the
    // result is nullopt.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return std::uint32_t(v);
}

using plot::html::find_text;

// Copies the stretches between matches and writes the replacement for each match, left to right.
// Inserted text is not searched again, so replacing an ampersand by an entity that itself starts
// with one comes to an end. The searched text must not be empty, since p moves on by its length.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::size_t at = find_text(s, from);
  if (at == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t p = 0;
  for (;; at = find_text(s, from, p)) {
    if (at == std::string_view::npos) break;
    out.append(s, p, at - p);
    out.append(to);
    p = at + from.size();
  }
  out.append(s, p, std::string_view::npos);
  return out;
}

// The first two bytes of each marker are repeated in pair_at and in the vector test of scan_marks,
// and the first byte again in the switch of mark_at. A new or changed marker needs all three to
// agree, or the scan passes over it.
constexpr std::string_view kMarkCaption = "zk-caption";
constexpr std::string_view kMarkCaptionScript = "__zk_caption__";
constexpr std::string_view kMarkResize = "__zkrs__";
constexpr std::string_view kMarkFrames = "__zk_frames__";
constexpr std::string_view kSrcdocAttr = "srcdoc=\"";
constexpr std::string_view kHeadEnd = "</head>";
constexpr std::size_t npos = std::string_view::npos;

// What framing a page needs from it, found in one pass: the first place of
// each marker, and every place of the card style.
struct PageMarks {
  std::size_t size_meta = npos;
  std::size_t head_end = npos;
  bool caption = false;
  bool resize = false;
  // Set when the page holds a framed document itself; append_iframe then takes the slower path
  // that reaches into nested pages.
  bool srcdoc = false;
  // In ascending order, because the scan runs front to back. append_iframe depends on that order
  // when it copies the page piece by piece.
  std::vector<std::size_t> cards;
  std::size_t escaped = 0;  // the page's length once attribute-escaped
};

// Tests the markers that start at i, given its first two bytes.
inline void mark_at(std::string_view page, std::size_t i, PageMarks& m) {
  // Comparing against the rest of the page means a marker cut off by the page's end does not
  // match. Flags and first places stop being tested once set, while each card style is recorded.
  const std::string_view rest = page.substr(i);
  switch (page[i]) {
    case '_':
      if (!m.caption && rest.starts_with(kMarkCaptionScript)) m.caption = true;
      else if (!m.resize && (rest.starts_with(kMarkResize) || rest.starts_with(kMarkFrames))) m.resize = true;
      break;
    case 'z':
      if (!m.caption && rest.starts_with(kMarkCaption)) m.caption = true;
      break;
    case 's':
      if (!m.srcdoc && rest.starts_with(kSrcdocAttr)) m.srcdoc = true;
      break;
    case 'b':
      if (rest.starts_with(kCardStyle)) m.cards.push_back(i);
      break;
    case 'n':
      if (m.size_meta == npos && rest.starts_with(kSizeMeta)) m.size_meta = i;
      break;
    case '<':
      if (m.head_end == npos && rest.starts_with(kHeadEnd)) m.head_end = i;
      break;
    default: break;
  }
}

// Only the first two bytes of each marker are tested for 16 starts at once;
// the few places where a pair matches are compared in full.
inline bool pair_at(std::string_view page, std::size_t i) {
  // The page's last byte has no successor; a zero takes its place and completes no pair.
  const char a = page[i], b = i + 1 < page.size() ? page[i + 1] : '\0';
  return (a == '_' && b == '_') || (a == 'z' && b == 'k') || (a == 's' && b == 'r') || (a == 'b' && b == 'o') ||
         (a == 'n' && b == 'a') || (a == '<' && b == '/');
}

// Walks the page in blocks of 16 starts and finishes byte by byte. Both loops apply the same pair
// test and the same escape weights, so the result does not depend on where the vector loop stops
// or whether it is compiled in.
PageMarks scan_marks(std::string_view page) {
  PageMarks m;
  const char* const s = page.data();
  const std::size_t n = page.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const auto pair = [](__m128i a0, __m128i a1, char x, char y) {
    return _mm_and_si128(_mm_cmpeq_epi8(a0, _mm_set1_epi8(x)), _mm_cmpeq_epi8(a1, _mm_set1_epi8(y)));
  };
  // The escape weights ride along: 4 extra bytes per "&", 5 per quote.
  __m128i sum = _mm_setzero_si128();
  // A block needs 17 readable bytes: a1 is loaded one byte further on, so that the second byte of
  // a pair starting at the block's last position is seen too.
  for (; i + 17 <= n; i += 16) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i weight = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a0, _mm_set1_epi8('&')), _mm_set1_epi8(4)),
                                        _mm_and_si128(_mm_cmpeq_epi8(a0, _mm_set1_epi8('"')), _mm_set1_epi8(5)));
    // The weights of each 8-byte half are added into a 64-bit lane, so the sums cannot overflow a
    // byte: eight quotes in one half give 40.
    sum = _mm_add_epi64(sum, _mm_sad_epu8(weight, _mm_setzero_si128()));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(pair(a0, a1, '_', '_'), pair(a0, a1, 'z', 'k')),
                     _mm_or_si128(pair(a0, a1, 's', 'r'), pair(a0, a1, 'b', 'o'))),
        _mm_or_si128(pair(a0, a1, 'n', 'a'), pair(a0, a1, '<', '/')));
    // Each set bit is a possible marker start in this block. They are handled from the lowest up,
    // and mask & (mask - 1) clears the one just done, which keeps the places in page order.
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask; mask &= mask - 1)
      mark_at(page, i + static_cast<unsigned>(__builtin_ctz(mask)), m);
  }
  m.escaped = static_cast<std::size_t>(_mm_cvtsi128_si64(sum)) +
              static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
#endif
  // After the vector loop at most 16 bytes are left for this one; without SSE2 it covers the whole
  // page.
  for (; i < n; ++i) {
    if (pair_at(page, i)) mark_at(page, i, m);
    m.escaped += s[i] == '&' ? 4 : s[i] == '"' ? 5 : 0;
  }
  m.escaped += n;
  return m;
}

// Prefers the size the page states in its meta element, such as "900x560", and takes it only if
// both numbers are in 150..8000. A malformed or out-of-range statement is not an error: the size
// is then estimated from the first usable width and height attributes.
PageSize size_from(std::string_view page, const PageMarks& marks) {
  if (const std::size_t m = marks.size_meta; m != npos) {
    std::size_t vs = m + kSizeMeta.size();
    std::size_t q = page.find('"', vs);
    if (q != std::string_view::npos) {
      std::string_view v = page.substr(vs, q - vs);
      std::size_t x = v.find('x');
      if (x != std::string_view::npos) {
        auto w = read_u32(v.substr(0, x));
        auto h = read_u32(v.substr(x + 1));
        if (w && h && *w >= 150 && *w <= 8000 && *h >= 150 && *h <= 8000) return {*w, *h};
      }
    }
  }
  std::uint32_t w = page_size_attr(page, "width", 2400, 900);
  std::uint32_t base = page_size_attr(page, "height", 2200, 560);
  // The height attribute is enlarged by a fixed allowance before clamping. A height of 420 with
  // caption and resize markers gives 420 + 116 + 52 = 588; a page with no usable attributes and no
  // markers gives 900 by 560 + 80 = 640.
  std::uint32_t extra = marks.caption ? 116 : 80;
  if (marks.resize) extra += 52;
  return {w, std::clamp<std::uint32_t>(base + extra, 360, 1240)};
}

// Declared ahead because append_notebook_iframe calls it before its body appears.
void append_iframe(std::string& out, std::string_view page, const PageMarks& marks, PageSize size);

}  // namespace

std::optional<std::string_view> extract_svg(std::string_view page) {
  std::size_t open = find_text(page, "<svg");
  std::size_t close = page.rfind("</svg>");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  // The 6 is the length of the closing svg tag. Searching for the last one keeps nested svg
  // elements whole, and the result is a view that lives only as long as the page's text.
  return page.substr(open, close + 6 - open);
}

namespace {

// Whether an element of the svg carries the class.
bool svg_uses_class(std::string_view svg, std::string_view cls) {
  for (std::size_t at = find_text(svg, cls); at != std::string_view::npos; at = find_text(svg, cls, at + 1)) {
    // The name must stand alone between quotes or spaces, so "zk-bg" is not found inside "zk-bg2".
    // The search resumes one byte on, since a longer name may come before the exact one.
    const char before = at ? svg[at - 1] : ' ';
    const char after = at + cls.size() < svg.size() ? svg[at + cls.size()] : ' ';
    if ((before == '"' || before == ' ') && (after == '"' || after == ' ')) return true;
  }
  return false;
}

// A selector list of plain chart classes only (".zk-bg", ".zk-xt,.zk-yt"),
// one of which the svg uses: the rules that mean the same inside a lone svg
// as on the page.
bool chart_class_selectors(std::string_view sel, std::string_view svg) {
  // One selector of another kind rejects the whole list: ".zk-bg,body" gives false even when the
  // svg uses zk-bg, because the rule is copied with its full selector list.
  bool used = false;
  while (!sel.empty()) {
    const std::size_t comma = sel.find(',');
    std::string_view one = sel.substr(0, comma);
    while (!one.empty() && (one.front() == ' ' || one.front() == '\n')) one.remove_prefix(1);
    while (!one.empty() && (one.back() == ' ' || one.back() == '\n')) one.remove_suffix(1);
    // A bare ".zk-" has no class name left after the prefix and is refused as well.
    if (one.size() <= 4 || one.substr(0, 4) != ".zk-") return false;
    for (char c : one.substr(4))
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
        return false;
    // The leading dot is dropped for the class search. The loop goes on after a hit because the
    // remaining selectors must still pass the checks above.
    used = used || svg_uses_class(svg, one.substr(1));
    if (comma == std::string_view::npos) break;
    sel.remove_prefix(comma + 1);
  }
  return used;
}

// Appends the chart-class rules of one style sheet that the svg uses, in
// order; at-rule blocks
// (media queries, key frames) and comments are passed over.
void append_chart_rules(std::string& out, std::string_view css, std::string_view svg) {
  std::size_t i = 0;
  while (i < css.size()) {
    if (css.compare(i, 2, "/*") == 0) {
      const std::size_t e = css.find("*/", i + 2);
      i = e == std::string_view::npos ? css.size() : e + 2;
      continue;
    }
    const std::size_t open = css.find('{', i);
    if (open == std::string_view::npos) break;
    const std::string_view prelude = css.substr(i, open - i);
    std::size_t close = open + 1;
    // Counts braces to the one that closes the block. For "@media print{.zk-bg{fill:red}}" the
    // depth runs 1, 2, 1, 0, so the inner rule is skipped together with its at-rule and is not
    // mistaken for a top-level one.
    for (int depth = 1; close < css.size() && depth > 0; ++close) depth += css[close] == '{' ? 1 : css[close] == '}' ? -1 : 0;
    const std::string_view rule = css.substr(i, close - i);
    std::size_t lead = 0;
    while (lead < prelude.size() && (prelude[lead] == ' ' || prelude[lead] == '\n' || prelude[lead] == ';')) ++lead;
    // Only text that XML takes as it is enters the svg's style element.
    if (prelude.find('@') == std::string_view::npos && chart_class_selectors(prelude.substr(lead), svg) &&
        rule.find_first_of("<&") == std::string_view::npos && rule.find("]]>") == std::string_view::npos)
      out.append(rule.substr(lead));
    i = close;
  }
}

}  // namespace

std::string standalone_svg(std::string_view page, std::string_view svg) {
  // Pointer subtraction, so svg must be a view into page's own buffer, as extract_svg returns it;
  // a copy of the text would not do.
  const std::size_t start = std::size_t(svg.data() - page.data());
  std::string rules;
  for (std::size_t at = find_text(page, "<style"); at != std::string_view::npos; at = find_text(page, "<style", at)) {
    const std::size_t body = page.find('>', at);
    if (body == std::string_view::npos) break;
    const std::size_t end = find_text(page, "</style>", body);
    if (end == std::string_view::npos) break;
    // The svg's own style elements stay where they are.
    if (at < start || at >= start + svg.size()) append_chart_rules(rules, page.substr(body + 1, end - body - 1), svg);
    at = end + 8;
  }
  // The first ">" ends the svg's opening tag, and the rules go right behind it. Style elements
  // inside the svg thus come later and win over the copied rules at equal specificity.
  const std::size_t tag_end = svg.find('>');
  if (rules.empty() || tag_end == std::string_view::npos) return std::string(svg);
  std::string out;
  out.reserve(svg.size() + rules.size() + 16);
  out.append(svg.substr(0, tag_end + 1)).append("<style>").append(rules).append("</style>").append(svg.substr(tag_end + 1));
  return out;
}

// Tries each occurrence in turn until one holds a number in range. The search text also matches
// the end of longer names, so stroke-width="2" is met when looking for width; the lower bound of
// 150 passes over it, and "100%" fails as not a number.
std::uint32_t page_size_attr(std::string_view page, std::string_view name, std::uint32_t cap, std::uint32_t dflt) {
  std::string needle(name);
  needle += "=\"";
  std::size_t p = 0;
  for (;;) {
    std::size_t at = find_text(page, needle, p);
    if (at == std::string_view::npos) return dflt;
    std::size_t vs = at + needle.size();
    std::size_t q = page.find('"', vs);
    if (q != std::string_view::npos) {
      auto v = read_u32(page.substr(vs, q - vs));
      if (v && *v >= 150 && *v <= cap) return *v;
    }
    p = at + 1;
  }
}

// Scans the whole page for the size alone. Code that also writes the frame should keep the marks
// and call size_from, as append_notebook_iframe and grid_page do.
PageSize chart_size(std::string_view page) { return size_from(page, scan_marks(page)); }

namespace {

// Bits set where the 16 bytes at p hold "&" (amp) or a double quote (quote).
#if defined(__SSE2__)
inline void specials16(const char* p, unsigned& amp, unsigned& quote) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  amp = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
  quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
}
inline void copy16(char* w, const char* p) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
#else
// Gives the same bits as the vector version, bit i for byte i, so escape_into works unchanged on
// either.
inline void specials16(const char* p, unsigned& amp, unsigned& quote) {
  amp = quote = 0;
  for (unsigned i = 0; i < 16; ++i) {
    amp |= unsigned(p[i] == '&') << i;
    quote |= unsigned(p[i] == '"') << i;
  }
}
inline void copy16(char* w, const char* p) { std::memcpy(w, p, 16); }
#endif

// Expects an ampersand or a double quote; any other character would come out as a quote entity.
inline char* put_escaped(char* w, char ch) {
  if (ch == '&') {
    std::memcpy(w, "&amp;", 5);
    return w + 5;
  }
  std::memcpy(w, "&quot;", 6);
  return w + 6;
}

// Room for 16-byte stores that run past the last byte written.
constexpr std::size_t kSlack = 16;

}  // namespace

// Must agree byte for byte with what escape_into writes, since buffers are sized from it. For
// a="&" the 5 characters gain 5 + 4 + 5 and the result is 19.
std::size_t attr_escaped_size(std::string_view s) {
  const char* const p = s.data();
  const std::size_t n = s.size(), blocks = n / 16 * 16;
  std::size_t extra = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each "&" weighs 4 extra bytes and each quote 5; the byte sums of 16
  // weights at a time add up in two 64-bit lanes.
  __m128i sum = _mm_setzero_si128();
  for (; i < blocks; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i w = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_set1_epi8(4)),
                                   _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_set1_epi8(5)));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(w, _mm_setzero_si128()));
  }
  extra = static_cast<std::size_t>(_mm_cvtsi128_si64(sum)) +
          static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
#endif
  for (; i < n; ++i) extra += p[i] == '&' ? 4 : p[i] == '"' ? 5 : 0;
  return n + extra;
}

namespace {

// Writes s attribute-escaped at w and returns the end; the buffer holds
// kSlack bytes past the escaped text, for the 16-byte stores of the runs
// between escapes, which the next write overlaps.
char* escape_into(char* w, std::string_view s) {
  const char* const p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Stops 32 bytes before the end rather than 16, because the copy after an escape starts at from,
  // which can be as late as i + 16, and still reads 16 bytes.
  for (; i + 32 <= n; i += 16) {
    unsigned amp, quote;
    specials16(p + i, amp, quote);
    unsigned m = amp | quote;
    if (!m) {
      copy16(w, p + i);
      w += 16;
      continue;
    }
    std::size_t from = i;
    while (m) {
      const std::size_t k = i + unsigned(__builtin_ctz(m));
      // Stores 16 bytes but keeps only the k - from before the special character; the entity
      // overwrites what follows. With a quote at offset 2 of a block, w moves by 2, then by 6, and
      // the copy after the loop adds the other 13 bytes.
      copy16(w, p + from);
      w = put_escaped(w + (k - from), p[k]);
      from = k + 1;
      m &= m - 1;
    }
    copy16(w, p + from);
    w += i + 16 - from;
  }
  for (; i < n; ++i) {
    if (p[i] == '&' || p[i] == '"') w = put_escaped(w, p[i]);
    else *w++ = p[i];
  }
  return w;
}

}  // namespace

// The escaped text is appended behind what out already holds. Since out may be reallocated, s must
// not be a view into it.
void push_attr_escaped(std::string& out, std::string_view s) {
  // Pages are dense in quotes: size the result once, then copy 16 bytes at a time.
  const std::size_t at = out.size();
  const std::size_t size = attr_escaped_size(s);
  // The slack is real, written-to memory during escape_into, so it has to be part of the string's
  // size and not just its capacity; the last resize cuts it off again.
  out.resize(at + size + kSlack);
  escape_into(out.data() + at, s);
  out.resize(at + size);
}

std::string notebook_iframe(std::string_view page) {
  std::string out;
  append_notebook_iframe(out, page);
  return out;
}

// The marks of a single scan serve both the size and the frame, so the page is not searched twice.
void append_notebook_iframe(std::string& out, std::string_view page) {
  const PageMarks marks = scan_marks(page);
  append_iframe(out, page, marks, size_from(page, marks));
}

namespace {

void append_iframe(std::string& out, std::string_view page, const PageMarks& marks, PageSize size) {
  out += "<iframe srcdoc=\"";
  if (marks.srcdoc) {
    // Nested pages get the reset style too: the general transform.
    std::string flat = plot::html::transform_page_deep(replace_all(page, kCardStyle, kFlatCardStyle),
                                                       plot::html::insert_before_head_end(kResetStyle));
    // The transformed text is measured afresh, since the scanned length belongs to the page before
    // its nested documents were changed.
    out.reserve(out.size() + attr_escaped_size(flat) + kSlack + 512);
    push_attr_escaped(out, flat);
  } else {
    // The flat page is written escaped straight from the pieces of the page,
    // the card styles and the head's end replaced on the way: the scan gave
    // the escaped length, so the room is made once.
    const std::size_t cards = marks.cards.size(), heads = marks.head_end == npos ? 0 : 1;
    // This local hides the PageSize parameter until the block ends; the aspect ratio below uses
    // the parameter again. The value must equal the bytes written, as the 16-byte stores have only
    // kSlack beyond it.
    const std::size_t size = marks.escaped - cards * kCardStyle.size() + cards * attr_escaped_size(kFlatCardStyle) -
                             heads * kHeadEnd.size() + heads * attr_escaped_size(kResetStyle);
    const std::size_t at = out.size();
    out.resize(at + size + kSlack);
    char* w = out.data() + at;
    std::size_t from = 0;
    // Writes the page up to pos, then the replacement, and continues len bytes after pos. Calls
    // must come with rising positions, or pos - from would wrap around.
    auto piece_to = [&](std::size_t pos, std::size_t len, std::string_view with) {
      w = escape_into(w, page.substr(from, pos - from));
      w = escape_into(w, with);
      from = pos + len;
    };
    bool head_done = heads == 0;
    for (std::size_t c : marks.cards) {
      // Merges the head's end into the sorted card places, so it is written before the first card
      // that follows it. If no card follows, the call after the loop writes it.
      if (!head_done && marks.head_end < c) {
        piece_to(marks.head_end, kHeadEnd.size(), kResetStyle);
        head_done = true;
      }
      piece_to(c, kCardStyle.size(), kFlatCardStyle);
    }
    if (!head_done) piece_to(marks.head_end, kHeadEnd.size(), kResetStyle);
    w = escape_into(w, page.substr(from));
    // Drops the slack behind the last byte written.
    out.resize(static_cast<std::size_t>(w - out.data()));
  }
  // The frame fills its container's width and gets its height from the ratio, so the page's size
  // acts as a shape and not as fixed pixels.
  out += "\" scrolling=\"no\" style=\"width:100%;max-width:100%;aspect-ratio:";
  text::append_uint(out, size.width);
  out += '/';
  text::append_uint(out, size.height);
  out += ";border:none;display:block;border-radius:8px;overflow:hidden\" frameborder=\"0\" loading=\"lazy\"></iframe>";
}

}  // namespace

std::string grid_page(const std::vector<std::string_view>& pages, std::uint32_t cols,
                      const std::optional<std::string_view>& title, std::uint32_t gap, std::string_view background) {
  const bool shown = title && !title->empty();
  const std::uint64_t top = shown ? 34 : 8;
  std::uint64_t total_w = 900, total_h = top, e = 1;
  // Each page is scanned once, for its size and for its frame.
  std::vector<PageMarks> marks;
  std::vector<PageSize> sizes;
  marks.reserve(pages.size());
  sizes.reserve(pages.size());
  if (!pages.empty()) {
    std::uint32_t max_w = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      marks.push_back(scan_marks(pages[k]));
      sizes.push_back(size_from(pages[k], marks.back()));
      max_w = std::max(max_w, sizes.back().width);
    }
    // Zero columns count as one, and there are no more columns than pages, so no empty column
    // takes up width. The later e - 1 and the step of the row loop rely on e being at least 1.
    e = std::min<std::uint64_t>(std::max<std::uint32_t>(cols, 1), pages.size());
    std::uint64_t rows = 0, sum = 0;
    for (std::size_t r = 0; r < sizes.size(); r += e, ++rows) {
      std::uint64_t row_h = 0;
      for (std::size_t i = r; i < std::min<std::size_t>(r + e, sizes.size()); ++i) {
        // Columns are equally wide, so each page is scaled to the widest one and a row is as high
        // as its tallest scaled page. With sizes 900x640, 900x640 and 600x400, two columns, a gap
        // of 12 and no title, the rows are 640 and 400 * 900 / 600 = 600, the height 8 + 640 + 600
        // + 12 = 1260 and the width 1812.
        double scaled = std::ceil(double(sizes[i].height) * double(max_w) / double(std::max<std::uint32_t>(sizes[i].width, 1)));
        // Clamped while still a double, because converting one beyond the integer's range is
        // undefined.
        row_h = std::max(row_h, std::uint64_t(std::clamp(scaled, 0.0, 4294967295.0)));
      }
      sum += row_h;
    }
    // Sizes beyond 32 bits are not pages anyone frames; keep them bounded.
    total_h = std::min<std::uint64_t>(top + sum + (rows >= 2 ? std::uint64_t(gap) * (rows - 1) : 0), 0xFFFFFFFFull);
    total_w = std::min<std::uint64_t>(std::uint64_t(max_w) * e + std::uint64_t(gap) * (e - 1), 0xFFFFFFFFull);
  }

  std::string out;
  std::size_t bytes = 512;
  for (std::string_view p : pages) bytes += attr_escaped_size(p) + kResetStyle.size() + kSlack + 1024;
  out.reserve(bytes);
  // The grid states its own size in the form size_from reads, so it can be framed like a single
  // chart.
  out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"zk-size\" content=\"";
  text::append_uint(out, total_w);
  out += 'x';
  text::append_uint(out, total_h);
  out += "\"><style>*{box-sizing:border-box;margin:0;padding:0}html,body{background:";
  // An empty value stays empty; a value that is no colour or gradient could
  // leave the declaration, so it gives way to the default.
  if (background.empty() || plot::html::is_css_background(background))
    out += background;
  else
    out += "transparent";
  out += ";font-family:system-ui,sans-serif;padding:0;overflow:hidden}body{padding:4px 0}iframe{overflow:hidden}</style></head><body>";
  if (title) {
    out += "<div style=\"text-align:center;margin-bottom:10px;font:600 13px/1.2 system-ui,sans-serif;color:#64748b\">";
    // The ampersand goes first; in the other order the one in a fresh "&lt;" would be escaped
    // again.
    out += replace_all(replace_all(*title, "&", "&amp;"), "<", "&lt;");
    out += "</div>";
  }
  out += "<div role=\"region\" aria-label=\"";
  // Inside a double-quoted attribute the title needs its quotes escaped, which the text version
  // above does not do.
  if (shown) push_attr_escaped(out, *title);
  else out += "Chart grid";
  out += "\" style=\"display:grid;grid-template-columns:repeat(";
  text::append_uint(out, e);
  out += ",minmax(0,1fr));gap:";
  text::append_uint(out, gap);
  out += "px;align-items:start\">";
  for (std::size_t k = 0; k < pages.size(); ++k) {
    out += "<div style='min-width:0' role=\"group\" aria-label=\"Chart ";
    text::append_uint(out, k + 1);
    out += "\">";
    // marks, sizes and pages run in parallel, one entry per page in the same order.
    append_iframe(out, pages[k], marks[k], sizes[k]);
    out += "</div>";
  }
  out += "</div></body></html>";
  return out;
}

}  // namespace korv::pages
