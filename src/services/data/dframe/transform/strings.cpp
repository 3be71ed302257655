/*
 * Runs one text operation over the rows of a column in parallel and hands back a new frame or a
 * mask with one byte per row; the input frame is only read. Operations that change text put the
 * result back under the same column name, while measurements, splits and extractions go to a
 * column named with a suffix. Each worker writes only the slot of its own row in a vector sized
 * beforehand, so no locks are needed. The regex operations take a compiled RE2, so compile_pattern
 * comes first, and the threads share that one object, which RE2 allows for matching.
 */
#include "services/data/dframe/transform/strings.hpp"

#include <re2/re2.h>
#include <tbb/blocked_range.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/alloc/alloc.hpp"
#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/unicode.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// Calls f(i) for each i below n, from several threads at once, so f may write only to slot i and
// must treat everything else it captures as read-only. A range of 4096 rows or fewer is not split
// further, which keeps the scheduling cost small beside the work.
template <class F>
void par_each(std::size_t n, F&& f) {
  par::parallel_for(tbb::blocked_range<std::size_t>(0, n, 4096), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
  });
}

ColumnTexts texts(const FrameData& f, std::string_view col) { return column_texts(column_by_name(f, col)); }

// The rule reads from f and the results go into a separate vector, so no row sees another row's
// new text. Copying the frame keeps the column order and row count, and insert_or_assign then
// swaps the one column. The rule is shared between threads and must not change its captures.
template <class Rule>
FrameData rewrite(const FrameData& f, std::string_view col, Rule&& rule) {
  const ColumnTexts t = texts(f, col);
  std::vector<std::string> w(t.size());
  par_each(t.size(), [&](std::size_t i) { w[i] = rule(t.at(i)); });
  FrameData out = f;
  out.columns.insert_or_assign(std::string(col), Column::text_owned(std::move(w)));
  return out;
}

// A position from Python slice rules, clamped to 0..n.
std::size_t slice_pos(std::int64_t p, std::size_t n) {
  // A position past the end becomes n: with n = 5, p = 7 gives 5.
  if (p >= 0) return std::min<std::uint64_t>(std::uint64_t(p), n);
  // The negation is done unsigned because the magnitude of the smallest int64 does not fit in an
  // int64. With n = 5, p = -2 gives back = 2 and position 3, while p = -9 reaches past the start
  // and gives 0.
  const std::uint64_t back = 0 - std::uint64_t(p);
  return back >= n ? 0 : std::size_t(n - back);
}

// Cuts at each occurrence of sep from the start; an empty sep cuts at every
// character boundary, both ends included.
std::string piece_at(std::string_view s, std::string_view sep, std::uint64_t index) {
  if (sep.empty()) {
    // With k characters there are k + 2 pieces, the first and last empty: "ab" gives "", "a", "b",
    // "" for index 0 to 3. Index 0 has returned before index - 1 is computed, so that subtraction
    // cannot wrap.
    const std::size_t k = text::count_code_points(s);
    if (index == 0 || index == k + 1) return {};
    if (index > k + 1) return {};
    const std::size_t a = text::code_point_offset(s, std::size_t(index - 1));
    std::size_t b = a;
    text::next_code_point(s, b);
    return std::string(s.substr(a, b - a));
  }
  std::size_t at = 0;
  // The index is tested before the missing separator, so the tail after the last separator still
  // counts as a piece. For "a,b," cut at ",", index 1 gives "b", index 2 the empty tail, and index
  // 3 runs out of pieces and gives the empty text as well.
  for (std::uint64_t k = 0;; ++k) {
    const std::size_t hit = s.find(sep, at);
    if (k == index) return std::string(s.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
    if (hit == std::string_view::npos) return {};
    at = hit + sep.size();
  }
}

// Scans left to right and never looks again at what it inserted, so a replacement that contains
// the pattern cannot loop: "aaa" with "aa" replaced by "b" gives "ba".
std::string replace_all(std::string_view s, std::string_view pat, std::string_view rep) {
  std::string out;
  // An empty pattern matches at each character boundary: "ab" with "-" gives "-a-b-", and an empty
  // text gives one "-". The reserve counts bytes, which are at least as many as the characters.
  if (pat.empty()) {
    out.reserve(s.size() + rep.size() * (s.size() + 1));
    for (std::size_t i = 0; i < s.size();) {
      out.append(rep);
      const std::size_t j = i;
      text::next_code_point(s, i);
      out.append(s.substr(j, i - j));
    }
    out.append(rep);
    return out;
  }
  std::size_t at = 0;
  for (;;) {
    const std::size_t hit = s.find(pat, at);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(at, hit - at));
    out.append(rep);
    at = hit + pat.size();
  }
  out.append(s.substr(at));
  return out;
}

// RE2's \d, \w and \s are ASCII; the Unicode forms are spelled out, inside a
// class without brackets.
std::string unicode_classes(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  // Decides whether an expansion needs its own brackets: \d alone becomes [\p{Nd}], but [\da]
  // becomes [\p{Nd}a], since a nested bracket would change the class.
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      const char e = p[i + 1];
      const char* inner = nullptr;
      bool neg = false;
      switch (e) {
        case 'd': inner = "\\p{Nd}"; break;
        case 'w': inner = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}"; break;
        case 's': inner = "\\t\\n\\v\\f\\r\\x{85}\\p{Z}"; break;
        case 'D': inner = "\\p{Nd}", neg = true; break;
        case 'W': inner = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}", neg = true; break;
        case 'S': inner = "\\t\\n\\v\\f\\r\\x{85}\\p{Z}", neg = true; break;
        default: break;
      }
      // A negated escape inside brackets is copied as written and keeps RE2's own meaning; outside
      // brackets it becomes a [^...] class.
      if (inner && !(in_class && neg)) {
        if (in_class) out += inner;
        else (out += neg ? "[^" : "[") += inner, out += "]";
      } else {
        out.push_back(c);
        out.push_back(e);
      }
      // Both bytes of an escape are consumed together. Otherwise the second backslash of an
      // escaped backslash followed by d would be read as \d, and an escaped ']' would end the
      // class.
      ++i;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out.push_back(c);
      // A ']' right after '[' or '[^' is a literal.
      if (i + 1 < p.size() && p[i + 1] == '^') out.push_back(p[++i]);
      if (i + 1 < p.size() && p[i + 1] == ']') out.push_back(p[++i]);
      continue;
    }
    if (in_class && c == ']') in_class = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string join_row_texts(const std::vector<std::vector<std::string>>& cols, std::string_view sep, std::size_t row) {
  std::string out;
  for (std::size_t j = 0; j < cols.size(); ++j) {
    // The separator goes in even when a column has no such row, so the number of fields stays
    // constant: "a" and a short column joined by "-" give "a-".
    if (j) out.append(sep);
    if (row < cols[j].size()) out.append(cols[j][row]);
  }
  return out;
}

FrameData str_rewrite(const FrameData& f, std::string_view col, StrRule rule) {
  switch (rule) {
    case StrRule::upper: return rewrite(f, col, [](std::string_view s) { return text::to_upper(s); });
    case StrRule::lower: return rewrite(f, col, [](std::string_view s) { return text::to_lower(s); });
    case StrRule::strip: return rewrite(f, col, [](std::string_view s) { return std::string(text::strip_white_space(s)); });
  }
  // Reached only by a value outside the three enumerators; the frame then comes back as an
  // unchanged copy.
  return f;
}

// Lengths are code points, not bytes, and are stored as doubles because Column::num is built from
// them here.
FrameData str_len(const FrameData& f, std::string_view col) {
  const ColumnTexts t = texts(f, col);
  std::vector<double> n(t.size());
  par_each(t.size(), [&](std::size_t i) { n[i] = double(text::count_code_points(t.at(i))); });
  return with_suffixed_column(f, col, "len", Column::num(std::move(n)));
}

// Works in characters and converts to byte offsets last. For "hello" with start -3 and end -1, n
// is 5, a is 2 and b is 4, giving "ll".
FrameData str_slice(const FrameData& f, std::string_view col, std::int64_t start, std::optional<std::int64_t> end) {
  return rewrite(f, col, [&](std::string_view s) {
    const std::size_t n = text::count_code_points(s);
    const std::size_t a = slice_pos(start, n);
    // Raising b to at least a makes a reversed range empty and keeps b - a from wrapping below
    // zero.
    const std::size_t b = std::max(a, end ? slice_pos(*end, n) : n);
    const std::size_t lo = text::code_point_offset(s, a);
    // The second offset is counted from lo, so the characters before the slice are not walked
    // twice.
    const std::size_t hi = lo + text::code_point_offset(s.substr(lo), b - a);
    return std::string(s.substr(lo, hi - lo));
  });
}

namespace {

// Padding is refused before any text grows when the padded column would
// hold far more than the column it comes from (64 times, with room for any
// sane width of a small column) or more memory than the machine has left.
constexpr std::uint64_t kPadFloor = std::uint64_t(1) << 28;
constexpr std::uint64_t kPadGrowth = 64;

// Sums and products stop at UINT64_MAX instead of wrapping, because a wrapped size could look
// small and pass the limit in str_pad.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

// n counts fill characters, not bytes; a one-byte fill takes the bulk append, a longer one is
// repeated whole.
void append_fill(std::string& s, std::string_view fill, std::uint64_t n) {
  if (fill.size() == 1) {
    s.append(std::size_t(n), fill[0]);
    return;
  }
  for (std::uint64_t j = 0; j < n; ++j) s += fill;
}

}  // namespace

FrameData str_pad(const FrameData& f, std::string_view col, std::uint64_t width, std::string_view side,
                  std::string_view fillchar, std::string_view method) {
  std::string fill = " ";
  // Only the first character of fillchar is used, whatever its byte length: "ab" pads with "a". An
  // empty fillchar leaves the space.
  if (!fillchar.empty()) {
    std::size_t i = 0;
    text::next_code_point(fillchar, i);
    fill = std::string(fillchar.substr(0, i));
  }
  const ColumnTexts t = texts(f, col);
  // The sizes of the column before and after, each text with the room its
  // string takes, worked out before anything is built.
  constexpr std::uint64_t kSlot = sizeof(std::string);
  std::uint64_t before_bytes = 0, after_bytes = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string_view v = t.at(i);
    const std::uint64_t c = text::count_code_points(v);
    const std::uint64_t pad = c < width ? width - c : 0;
    before_bytes = sat_add(before_bytes, v.size() + kSlot);
    after_bytes = sat_add(after_bytes, sat_add(v.size() + kSlot, sat_mul(pad, fill.size())));
  }
  // A column of 1 MiB times 64 is 64 MiB, so the floor of 256 MiB applies; one of 8 MiB may reach
  // 512 MiB. Available memory caps either figure.
  const std::uint64_t limit = std::min<std::uint64_t>(alloc::available_bytes(),
                                                      std::max(kPadFloor, sat_mul(before_bytes, kPadGrowth)));
  if (after_bytes > limit)
    throw ValueError(std::string(method) + ": width " + std::to_string(width) + " would make column '" +
                     std::string(col) + "' " + (after_bytes == UINT64_MAX ? "more than 2^64 - 1" : std::to_string(after_bytes)) +
                     " bytes, more than the " + std::to_string(limit) + " bytes a column of " +
                     std::to_string(before_bytes) + " bytes may grow to on this machine");
  // Any side other than "both" or "right" pads in front of the text.
  const bool both = side == "both", right = side == "right";
  FrameData out = f;
  std::vector<std::string> w(t.size());
  par_each(t.size(), [&](std::size_t i) {
    const std::string_view v = t.at(i);
    const std::uint64_t c = text::count_code_points(v);
    if (c >= width) {
      w[i] = std::string(v);
      return;
    }
    const std::uint64_t k = width - c;
    // With "both", an odd count puts the extra character after the text: k = 5 gives 2 before and
    // 3 after.
    const std::uint64_t before = both ? k / 2 : right ? 0 : k, after = k - before;
    std::string s;
    // This size was already counted in after_bytes and held to the limit.
    s.reserve(v.size() + std::size_t(k) * fill.size());
    append_fill(s, fill, before);
    s += v;
    append_fill(s, fill, after);
    w[i] = std::move(s);
  });
  out.columns.insert_or_assign(std::string(col), Column::text_owned(std::move(w)));
  return out;
}

FrameData str_cat(const FrameData& f, const std::vector<std::string>& cols, std::string_view sep, std::string_view out_name) {
  std::vector<std::vector<std::string>> parts;
  parts.reserve(cols.size());
  for (const std::string& c : cols) parts.push_back(column_as_strings(column_by_name(f, c)));
  // The row count comes from the frame, not from the parts, so short or absent parts still yield a
  // row.
  std::vector<std::string> rows(std::size_t(f.nrows));
  par_each(rows.size(), [&](std::size_t r) { rows[r] = join_row_texts(parts, sep, r); });
  FrameData out = f;
  std::string name(out_name);
  // An existing name keeps its place in the column order and only its data is replaced. Pushing it
  // again would list one column twice. The output may even be one of the inputs, since their texts
  // were read beforehand.
  if (!out.columns.count(name)) out.names.push_back(name);
  out.columns.insert_or_assign(std::move(name), Column::text_owned(std::move(rows)));
  return out;
}

FrameData str_split_get(const FrameData& f, std::string_view col, std::string_view sep, std::uint64_t index) {
  const ColumnTexts t = texts(f, col);
  std::vector<std::string> w(t.size());
  par_each(t.size(), [&](std::size_t i) { w[i] = piece_at(t.at(i), sep, index); });
  return with_suffixed_column(f, col, "split" + std::to_string(index), Column::text_owned(std::move(w)));
}

FrameData str_replace(const FrameData& f, std::string_view col, std::string_view pattern, std::string_view replacement) {
  return rewrite(f, col, [&](std::string_view s) { return replace_all(s, pattern, replacement); });
}

std::vector<std::uint8_t> str_test(const FrameData& f, std::string_view col, StrTest t, std::string_view arg) {
  const ColumnTexts v = column_texts(column_by_name(f, col));
  const std::size_t n = v.size();
  // Bytes rather than vector<bool>, whose packed bits would make neighbouring rows share memory
  // between threads.
  std::vector<std::uint8_t> m(n);
  par_each(n, [&](std::size_t i) {
    const std::string_view s = v.at(i);
    switch (t) {
      case StrTest::contains: m[i] = s.find(arg) != std::string_view::npos; break;
      case StrTest::startswith: m[i] = s.size() >= arg.size() && s.substr(0, arg.size()) == arg; break;
      // The size test must come first: without it the subtraction would wrap and substr would
      // throw. An empty arg passes all three tests.
      case StrTest::endswith: m[i] = s.size() >= arg.size() && s.substr(s.size() - arg.size()) == arg; break;
    }
  });
  return m;
}

std::unique_ptr<re2::RE2> compile_pattern(std::string_view pattern) {
  RE2::Options o;
  // The failure reaches the caller as an exception, so RE2 need not log it too. RE2 does not throw
  // by itself, hence the ok() check after construction.
  o.set_log_errors(false);
  o.set_max_mem(10 << 20);
  auto re = std::make_unique<RE2>(unicode_classes(pattern), o);
  if (!re->ok()) throw ValueError(re->error());
  return re;
}

std::vector<std::uint8_t> str_match(const FrameData& f, std::string_view col, const re2::RE2& re) {
  const ColumnTexts t = texts(f, col);
  std::vector<std::uint8_t> m(t.size());
  // Uses the range form directly, not par_each, because the cache has to live for one range and
  // belong to one thread.
  par::parallel_for(tbb::blocked_range<std::size_t>(0, t.size(), 4096), [&](const tbb::blocked_range<std::size_t>& r) {
    // Texts repeat in most columns: a small cache per range, keyed by the
    // text's hash, skips running the pattern again on a text just seen.
    struct Seen {
      std::string_view s;
      std::uint64_t h = 0;
      bool used = false, hit = false;
    };
    std::array<Seen, 256> seen{};
    for (std::size_t i = r.begin(); i < r.end(); ++i) {
      const std::string_view s = t.at(i);
      const std::uint64_t h = text_hash(s);
      // The top 8 bits of the hash give 0 to 255, exactly the slots of the array; its size and
      // this shift must change together.
      Seen& c = seen[h >> 56];
      // The text is compared as well as the hash, so two texts with equal hashes cannot share an
      // answer. The used flag keeps a blank slot from passing as an empty text with hash 0. A miss
      // overwrites the slot.
      if (!(c.used && c.h == h && c.s == s)) c = Seen{s, h, true, RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), re)};
      m[i] = c.hit;
    }
  });
  return m;
}

FrameData str_extract(const FrameData& f, std::string_view col, const re2::RE2& re) {
  const ColumnTexts t = texts(f, col);
  const bool group = re.NumberOfCapturingGroups() >= 1;
  std::vector<std::string> w(t.size());
  par_each(t.size(), [&](std::size_t i) {
    const std::string_view v = t.at(i);
    re2::StringPiece m[2];
    // A row without a match returns early and keeps the empty text.
    if (!re.Match(re2::StringPiece(v.data(), v.size()), 0, v.size(), RE2::UNANCHORED, m, group ? 2 : 1)) return;
    // A group that took no part has null data, and the whole match is used instead: a(b)? on "a"
    // gives "a". A group that matched nothing, as in a(b*) on "a", has a position and gives the
    // empty text.
    const re2::StringPiece& pick = group && m[1].data() ? m[1] : m[0];
    w[i] = std::string(pick.data(), pick.size());
  });
  return with_suffixed_column(f, col, "extract", Column::text_owned(std::move(w)));
}

FrameData str_count(const FrameData& f, std::string_view col, const re2::RE2& re) {
  const ColumnTexts t = texts(f, col);
  std::vector<double> n(t.size());
  par_each(t.size(), [&](std::size_t i) {
    const std::string_view s = t.at(i);
    const re2::StringPiece sp(s.data(), s.size());
    std::size_t at = 0, last_end = std::string::npos;
    double k = 0;
    // The end position is included so that an empty match there counts: an empty pattern on "ab"
    // counts 3. For a* on "baac" the counted matches are the empty one at 0, "aa", and the empty
    // one at 4, so k is 3.
    while (at <= s.size()) {
      re2::StringPiece m;
      // The full text is passed with a start offset, not a substring, so ^ and \b still see what
      // comes before at.
      if (!re.Match(sp, at, s.size(), RE2::UNANCHORED, &m, 1)) break;
      const std::size_t b = std::size_t(m.data() - s.data()), e = b + m.size();
      if (m.empty() && b == last_end) {
        // No empty match where the last counted one ended: one character on.
        if (b >= s.size()) break;
        std::size_t j = b;
        text::next_code_point(s, j);
        at = j;
        continue;
      }
      ++k;
      last_end = e;
      if (m.empty()) {
        if (e >= s.size()) break;
        std::size_t j = e;
        // Stepping by a whole character moves past the empty match and keeps at from landing
        // inside a multi-byte sequence.
        text::next_code_point(s, j);
        at = j;
      } else {
        at = e;
      }
    }
    n[i] = k;
  });
  return with_suffixed_column(f, col, "count", Column::num(std::move(n)));
}

}  // namespace korv::data
