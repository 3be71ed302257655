/*
 * Edits finished pages as plain text, finding markers by byte search rather than parsing HTML. The
 * single edits each scan for one marker and hand the page back unchanged when it is absent, while
 * the splice functions make many replacements in one pass over positions taken from the unedited
 * page. The recursive edit decodes each srcdoc value, edits it as a page of its own and escapes it
 * again. Pages are passed and returned by value, so a caller that moves its page in lets the edit
 * work on the same buffer.
 */
#include "services/plot/html/hover/transform.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"

namespace korv::plot::html {

// Text produced by a replacement is not read again, which is what limits the decoding to one
// level: "&amp;lt;" becomes "&lt;", not "<".
std::string decode_entities(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  std::size_t run = 0;
  for (std::size_t i = v.find('&'); i != std::string_view::npos; i = v.find('&', run)) {
    out.append(v.substr(run, i - run));
    const std::string_view rest = v.substr(i);
    // The default for an unknown entity or a bare "&": copy that one byte and resume right after
    // it.
    std::size_t used = 1;
    char c = '&';
    if (rest.starts_with("&amp;")) {
      used = 5;
    } else if (rest.starts_with("&lt;")) {
      c = '<', used = 4;
    } else if (rest.starts_with("&gt;")) {
      c = '>', used = 4;
    } else if (rest.starts_with("&quot;")) {
      c = '"', used = 6;
    } else if (rest.starts_with("&#39;")) {
      c = '\'', used = 5;
    }
    out.push_back(c);
    run = i + used;
  }
  out.append(v.substr(run));
  return out;
}

namespace {

constexpr std::string_view kSrcdoc = "srcdoc=\"";

// The edit runs before the search, so srcdoc documents that the edit itself adds are visited too.
// The outer page has depth 0; a page at kMaxSrcdocDepth is still edited, but its own srcdoc values
// are left alone.
std::string deep(std::string page, const PageEdit& edit, int depth) {
  std::string e = edit(std::move(page));
  std::size_t at = find_text(e, kSrcdoc);
  if (at == std::string::npos || depth >= kMaxSrcdocDepth) return e;

  std::string r;
  r.reserve(e.size());
  std::size_t p = 0;
  const std::string_view ev(e);
  while (at != std::string::npos) {
    const std::size_t vstart = at + kSrcdoc.size();
    r.append(ev.substr(p, vstart - p));
    const std::size_t q = ev.find('"', vstart);
    // Without a closing quote the value has no known end, so the rest of the page is copied as it
    // stands.
    if (q == std::string_view::npos) {
      p = vstart;
      break;
    }
    std::string inner = deep(decode_entities(ev.substr(vstart, q - vstart)), edit, depth + 1);
    text::push_xml_escaped(r, inner);
    r.push_back('"');
    p = q + 1;
    at = find_text(ev, kSrcdoc, p);
  }
  r.append(ev.substr(p));
  return r;
}

}  // namespace

std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
  constexpr std::size_t npos = std::string_view::npos;
  const std::size_t n = needle.size();
  // The order of the two tests matters: the subtraction is unsigned and would wrap if from lay
  // past the end.
  if (from > hay.size() || hay.size() - from < n) return npos;
  if (n == 0) return from;
  const char* const s = hay.data();
  if (n == 1) {
    const void* hit = std::memchr(s + from, needle[0], hay.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : npos;
  }
  const std::size_t end = hay.size() - n + 1;  // candidate starts lie below end
  std::size_t i = from;
#if defined(__SSE2__)
  // Pages are dense in the bytes markers start with, so a plain first-byte
  // scan stops too often: test the first and the last byte of the needle for
  // 16 candidate starts at once and compare only where both match.
  // The second byte joins the test: markers such as srcdoc=" share their
  // first and last bytes with common attributes (stroke=").
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i second = _mm_set1_epi8(needle[1]);
  const __m128i last = _mm_set1_epi8(needle[n - 1]);
  // The bound also keeps the furthest load inside hay: with i + 16 equal to end, the load at i + n
  // - 1 finishes on the last byte.
  for (; i + 16 <= end; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(a2, second)), _mm_cmpeq_epi8(b, last))));
    // Bits are taken lowest first, so the earliest match in the block wins. The first and last
    // bytes are already known to match, leaving n - 2 bytes to compare, none for a two-byte
    // needle.
    while (mask) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (std::memcmp(s + i + bit + 1, needle.data() + 1, n - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  // Takes the starts left over from the blocks, or all of them where SSE2 is not available.
  for (; i < end; ++i)
    if (s[i] == needle[0] && std::memcmp(s + i, needle.data(), n) == 0) return i;
  return npos;
}

std::string transform_page_deep(std::string page, PageEdit edit) { return deep(std::move(page), edit, 0); }

// With a replacement that ends in the marker, repeated edits keep their order: "A</head>" and then
// "B</head>" leave "AB</head>".
std::string replace_first(std::string page, std::string_view marker, std::string_view replacement) {
  const std::size_t at = find_text(page, marker);
  if (at != std::string::npos) page.replace(at, marker.size(), replacement);
  return page;
}

std::string insert_after_svg_open(std::string page, std::string_view t) {
  const std::size_t svg = find_text(page, "<svg");
  if (svg == std::string::npos) return page;
  const std::size_t gt = page.find('>', svg);
  if (gt == std::string::npos) return page;
  page.insert(gt + 1, t);
  return page;
}

// A result of 0 can also be a real zero; callers cannot tell the cases apart. One leading sign is
// accepted, so "+5" gives 5, while "1.5" gives 0.
std::int32_t find_int_after(std::string_view tag, std::string_view key) noexcept {
  const std::size_t k = find_text(tag, key);
  if (k == std::string_view::npos) return 0;
  const std::size_t start = k + key.size();
  const std::size_t q = tag.find('"', start);
  if (q == std::string_view::npos) return 0;
  std::string_view v = tag.substr(start, q - start);
  bool neg = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    neg = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return 0;
  for (char c : v)
    if (c < '0' || c > '9') return 0;
  // Magnitude in 64 bits so that -2147483648 reads while 2147483648 does not.
  std::uint64_t mag = 0;
  for (char c : v) {
    mag = mag * 10 + static_cast<std::uint64_t>(c - '0');
    // Stopping here on each digit also keeps a long run of digits from overflowing mag.
    if (mag > 2147483648ULL) return 0;
  }
  if (neg) return static_cast<std::int32_t>(-static_cast<std::int64_t>(mag));
  if (mag > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  return static_cast<std::int32_t>(mag);
}

// Sorts the caller's span itself. Positions refer to the page before any splice, so an earlier
// splice does not shift a later one.
std::string apply_splices(std::string_view page, std::span<Splice> splices) {
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.pos < b.pos; });
  std::size_t size = page.size();
  // A splice that shrinks the page wraps this unsigned difference, but the sum still comes out
  // right.
  for (const Splice& s : splices) size += s.text.size() - s.len;
  // Room for the small edits that usually follow (a script before the
  // body's end), so that they do not move the page again.
  std::string out;
  out.reserve(size + kPageEditRoom);
  std::size_t p = 0;
  for (const Splice& s : splices) {
    out.append(page.substr(p, s.pos - p));
    out.append(s.text);
    p = s.pos + s.len;
  }
  out.append(page.substr(p));
  return out;
}

// The splice texts must not point into page, whose bytes are overwritten as the pieces move.
std::string apply_splices_in_place(std::string page, std::span<Splice> splices) {
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.pos < b.pos; });
  std::size_t size = page.size();
  for (const Splice& s : splices) {
    // One shrinking splice is enough to leave this path, even if the total grows: a piece might
    // then have to move towards the start, which the back-to-front order does not allow.
    if (s.text.size() < s.len) return apply_splices(page, splices);
    size += s.text.size() - s.len;
  }
  if (size > page.capacity()) return apply_splices(page, splices);
  // Every piece moves towards the end, so the pieces move from the last one
  // back: none is overwritten before it has moved.
  std::size_t src_end = page.size();
  std::size_t dst_end = size;
  page.resize(size);
  char* d = page.data();
  // For "abcdef" with "XX" put in at 2 and "YYY" replacing one byte at 4, size is 10: "f" moves to
  // 9, "YYY" lands at 6, "cd" moves to 4 and "XX" lands at 2, giving "abXXcdYYYf". Text before the
  // first splice stays where it is.
  for (std::size_t k = splices.size(); k-- > 0;) {
    const Splice& s = splices[k];
    const std::size_t from = s.pos + s.len;
    const std::size_t piece = src_end - from;
    dst_end -= piece;
    std::memmove(d + dst_end, d + from, piece);
    dst_end -= s.text.size();
    std::memcpy(d + dst_end, s.text.data(), s.text.size());
    src_end = s.pos;
  }
  return page;
}

}  // namespace korv::plot::html
