#include "services/data/dframe/construct/csv_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tbb/task_arena.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "platform/alloc/alloc.hpp"
#include "platform/csv/csv.hpp"
#include "platform/errors.hpp"
#include "platform/fs.hpp"
#include "platform/json/json.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/decimal.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// A text column's characters copied side by side in row order, the views
// pointed at the copies: a pass over the column (a group-by, a count of
// values, a sort) then reads its texts, a few bytes a row, instead of one
// line of the file's bytes a row; and the file's bytes go once the load is
// done.
void compact_texts(TextData& t) {
  std::vector<std::string_view>& v = t.values;
  constexpr std::size_t kBlock = std::size_t(1) << 16;
  const std::size_t nblocks = (v.size() + kBlock - 1) / kBlock;
  std::vector<std::size_t> at(nblocks + 1, 0);
  par::parallel_for(std::size_t(0), nblocks, [&](std::size_t b) {
    std::size_t bytes = 0;
    for (std::size_t i = b * kBlock, e = std::min(v.size(), i + kBlock); i < e; ++i) bytes += v[i].size();
    at[b + 1] = bytes;
  });
  for (std::size_t b = 0; b < nblocks; ++b) at[b + 1] += at[b];
  const std::size_t total = at[nblocks];
  std::shared_ptr<char[]> store(new char[total + 1]);
  char* const base = store.get();
  par::parallel_for(std::size_t(0), nblocks, [&](std::size_t b) {
    char* o = base + at[b];
    for (std::size_t i = b * kBlock, e = std::min(v.size(), i + kBlock); i < e; ++i) {
      const std::size_t len = v[i].size();
      if (len) std::memcpy(o, v[i].data(), len);
      v[i] = std::string_view(o, len);
      o += len;
    }
  });
  t.keep.clear();
  t.keep.push_back(std::move(store));
}

[[noreturn]] void throw_os(int err) {
  throw OSError(std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
}

// Reads up to len bytes at off; fewer only at the end of the file.
std::size_t pread_full(int fd, char* dst, std::size_t len, std::size_t off) {
  std::size_t got = 0;
  while (got < len) {
    const ssize_t r = ::pread(fd, dst + got, len - got, off_t(off + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw_os(errno);
    }
    if (r == 0) break;
    got += std::size_t(r);
  }
  return got;
}

// The file's bytes in a buffer that is not cleared first: the read fills it,
// and clearing tens of megabytes on one thread cost as much as the read.
CsvBytes read_all(const std::string& path) {
  const fs::Fd file = fs::open_regular(path);
  if (!file) throw_os(ENOENT);
  const int fd = file.get();
  struct stat st {};
  // Read straight into a buffer of the file's size; the buffer grows if the
  // file did too.
  std::size_t cap = 1 << 16, size = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    size = std::size_t(st.st_size);
    cap = size + 1;
  }
  std::shared_ptr<char[]> buf(new char[cap]);
  std::size_t len = 0;
  // A large file is read in pieces side by side: one thread copying from the
  // page cache, and first touching the buffer, is slower than the parse.
  constexpr std::size_t kPiece = std::size_t(2) << 20;
  if (size >= 4 * kPiece) {
    alloc::advise_huge(buf.get(), cap);
    std::atomic<bool> shrank{false};
    par::parallel_for(std::size_t(0), (size + kPiece - 1) / kPiece, [&](std::size_t k) {
      const std::size_t off = k * kPiece, want = std::min(kPiece, size - off);
      if (pread_full(fd, buf.get() + off, want, off) != want) shrank.store(true);
    });
    // A file cut while it was read is read again from the start.
    if (!shrank.load() && ::lseek(fd, off_t(size), SEEK_SET) == off_t(size)) len = size;
    else if (::lseek(fd, 0, SEEK_SET) != 0) throw_os(errno);
  }
  for (;;) {
    if (len == cap) {
      std::shared_ptr<char[]> bigger(new char[cap * 2]);
      std::memcpy(bigger.get(), buf.get(), len);
      buf = std::move(bigger);
      cap *= 2;
    }
    const ssize_t r = ::read(fd, buf.get() + len, cap - len);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw_os(errno);
    }
    if (r == 0) break;
    len += std::size_t(r);
  }
  const std::string_view view(buf.get(), len);
  return {std::move(buf), view};
}

inline std::string_view strip_cr(std::string_view l) {
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return l;
}

// Line feeds in [p, p + n), whether any byte has its high bit set, and
// whether any is a quote.
std::size_t count_line_feeds(const char* p, std::size_t n, bool& high, bool& quote) noexcept {
  std::size_t c = 0, i = 0;
  std::uint64_t seen = 0;
  bool quoted = false;
#if defined(__SSE2__)
  // Per-byte counts of line feeds, summed before any byte can wrap.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i dq = _mm_set1_epi8('"');
  const __m128i zero = _mm_setzero_si128();
  __m128i any = zero, quotes = zero;
  while (i + 16 <= n) {
    __m128i acc = zero;
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      any = _mm_or_si128(any, v);
      quotes = _mm_or_si128(quotes, _mm_cmpeq_epi8(v, dq));
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i s = _mm_sad_epu8(acc, zero);
    c += std::size_t(_mm_cvtsi128_si64(s)) + std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
  }
  seen = _mm_movemask_epi8(any) ? 0x80 : 0;
  quoted = _mm_movemask_epi8(quotes) != 0;
#endif
  for (; i < n; ++i) {
    seen |= std::uint8_t(p[i]);
    quoted = quoted || p[i] == '"';
    c += p[i] == '\n';
  }
  high = (seen & 0x80) != 0;
  quote = quoted;
  return c;
}

// The first comma in [p, le), else le; limit is the end of the readable
// bytes. Short fields are found 16 bytes at a time without a library call.
inline const char* comma_or_end(const char* p, const char* le, const char* limit) noexcept {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  while (limit - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))) {
      const char* c = p + __builtin_ctz(m);
      return c < le ? c : le;
    }
    p += 16;
    if (p >= le) return le;
  }
#endif
  const auto* c = static_cast<const char*>(std::memchr(p, ',', std::size_t(le - p)));
  return c ? c : le;
}

// The fields of one line (its carriage return already removed), each with its
// column; positions at or past ncols are not visited. True when the line has
// more fields than that.
template <class F>
bool each_field(std::string_view l, std::size_t ncols, F&& fn) {
  for (std::size_t j = 0;; ++j) {
    const std::size_t c = l.find(',');
    fn(j, l.substr(0, c));
    if (c == std::string_view::npos) return false;
    if (j + 1 >= ncols) return true;
    l.remove_prefix(c + 1);
  }
}

FrameData reader_road(const CsvBytes& bytes);

// The error of the first bytes that are not UTF-8, in the reader road's
// words; on this road every line is a record. Data lines start at d0, in
// the spans given.
std::string invalid_utf8_at(std::string_view all, std::size_t d0, const std::vector<std::size_t>& span_at) {
  std::size_t at = csv::first_invalid_utf8(all.substr(0, d0));
  for (std::size_t k = 0; at == std::string_view::npos && k + 1 < span_at.size(); ++k) {
    const std::size_t off = csv::first_invalid_utf8(all.substr(span_at[k], span_at[k + 1] - span_at[k]));
    if (off != std::string_view::npos) at = span_at[k] + off;
  }
  if (at == std::string_view::npos) at = 0;
  const std::string_view before = all.substr(0, at);
  const std::size_t lf = before.rfind('\n');
  const std::size_t line_at = lf == std::string_view::npos ? 0 : lf + 1;
  const std::size_t line = std::size_t(std::count(before.begin(), before.end(), '\n'));
  const std::string_view in_line = before.substr(line_at);
  const std::size_t comma = in_line.rfind(',');
  const std::size_t field = std::size_t(std::count(in_line.begin(), in_line.end(), ','));
  const std::size_t index = comma == std::string_view::npos ? in_line.size() : in_line.size() - comma - 1;
  return csv::invalid_utf8_error(line, line + 1, field, line_at, index);
}

FrameData split_road(const CsvBytes& bytes) {
  const std::string_view all = bytes.view;
  const char* const base = all.data();
  // Empty last lines are dropped: the text ends at its last byte that is not
  // a line feed. A file of line feeds only has no columns.
  std::size_t end = all.size();
  while (end > 0 && base[end - 1] == '\n') --end;
  if (end == 0) return FrameData{};
  const char* const stop = base + end;
  const auto* first_lf = static_cast<const char*>(std::memchr(base, '\n', end));
  const std::string_view header(base, first_lf ? std::size_t(first_lf - base) : end);
  // Data lines start after the header's line feed; since the text ends in
  // another byte, each line feed in it starts one more line.
  const std::size_t d0 = first_lf ? header.size() + 1 : end;

  // Fixed byte blocks are counted on the pool; each block's first line feed
  // ends the span of lines before it, so spans hold whole lines.
  constexpr std::size_t kBlock = std::size_t(1) << 18;
  const std::size_t dlen = end - d0;
  const std::size_t nblocks = (dlen + kBlock - 1) / kBlock;
  std::vector<std::size_t> feeds(nblocks), first(nblocks);
  std::vector<char> high(nblocks, 0);
  std::atomic<bool> quoted{false};
  par::parallel_for(std::size_t(0), nblocks, [&](std::size_t k) {
    const char* p = base + d0 + k * kBlock;
    const std::size_t len = std::min(kBlock, dlen - k * kBlock);
    bool h = false, q = false;
    feeds[k] = count_line_feeds(p, len, h, q);
    high[k] = h ? 1 : 0;
    if (q) quoted.store(true, std::memory_order_relaxed);
    const auto* f = static_cast<const char*>(std::memchr(p, '\n', len));
    first[k] = f ? std::size_t(f - base) : end;
  });
  // Quoted fields take the reader that knows them (the pass above saw every
  // data byte; the header is looked at here).
  if (quoted.load() || std::memchr(base, '"', d0)) return reader_road(bytes);
  // Span k: [span_at[k], span_at[k + 1]), its first row span_row[k]. A block
  // without a line feed lies inside the span of an earlier one.
  std::vector<std::size_t> span_at(nblocks + 1), span_row(nblocks + 1);
  span_at[nblocks] = end;
  for (std::size_t k = nblocks; k-- > 0;) span_at[k] = k == 0 ? d0 : feeds[k] ? first[k] + 1 : span_at[k + 1];
  std::size_t n = 0;
  for (std::size_t k = 0; k < nblocks; ++k) {
    span_row[k] = k == 0 ? 0 : n + (feeds[k] ? 1 : 0);
    n += feeds[k];
  }
  if (dlen) ++n;
  span_row[nblocks] = n;
  const char* const limit = base + all.size();
  const auto line_end = [stop](const char* p) {
    const auto* f = static_cast<const char*>(std::memchr(p, '\n', std::size_t(stop - p)));
    return f ? f : stop;
  };

  // A UTF-8 sequence never holds a line feed, so spans cut at line feeds
  // validate as the whole does. Bytes that are not UTF-8 fail the load, as
  // they do on the reader road, naming the first of them.
  bool valid = csv::first_invalid_utf8(header) == std::string_view::npos;
  if (valid && std::find(high.begin(), high.end(), 1) != high.end()) {
    std::atomic<bool> bad{false};
    par::parallel_for(std::size_t(0), nblocks, [&](std::size_t k) {
      if (bad.load(std::memory_order_relaxed)) return;
      if (csv::first_invalid_utf8(std::string_view(base + span_at[k], span_at[k + 1] - span_at[k])) !=
          std::string_view::npos)
        bad.store(true);
    });
    valid = !bad.load();
  }
  if (!valid) throw OSError(invalid_utf8_at(all, d0, span_at));
  std::vector<std::string> names;
  each_field(strip_cr(header), std::numeric_limits<std::size_t>::max(),
             [&](std::size_t, std::string_view f) { names.push_back(std::string(f)); });
  const std::size_t ncols = names.size();

  // Each column is filled as the kind its first block of rows shows: numbers
  // and flags straight into their columns, views for texts. A column that a
  // later row refutes gets its kind from every row and is filled again.
  constexpr std::size_t kFirstRows = 2048;
  std::vector<ColKind> kind(ncols);
  {
    std::vector<TextKind> tk(ncols);
    const char* p = base + d0;
    for (std::size_t r = 0; r < std::min(n, kFirstRows); ++r) {
      const char* le = line_end(p);
      each_field(strip_cr(std::string_view(p, std::size_t(le - p))), ncols,
                 [&](std::size_t j, std::string_view f) { tk[j].take(f); });
      p = le + 1;
    }
    for (std::size_t j = 0; j < ncols; ++j) kind[j] = tk[j].kind();
  }
  std::vector<std::vector<double>> nums(ncols);
  std::vector<std::vector<std::uint8_t>> flags(ncols);
  std::vector<TextData> texts(ncols);
  // A column's memory is mapped in pieces side by side before it is cleared:
  // one thread faulting in tens of megabytes a page at a time held up the
  // whole load for several milliseconds at a million rows.
  const auto room = [&](auto& v) {
    v.reserve(n);
    alloc::populate_in_pieces(v.data(), n * sizeof(v[0]));
  };
  const auto prepare = [&](std::size_t j) {
    std::vector<double>().swap(nums[j]);
    std::vector<std::uint8_t>().swap(flags[j]);
    std::vector<std::string_view>().swap(texts[j].values);
    if (kind[j] == ColKind::Num) {
      room(nums[j]);
      nums[j].assign(n, std::numeric_limits<double>::quiet_NaN());
    }
    if (kind[j] == ColKind::Bool) flags[j].assign(n, 0);
    if (kind[j] == ColKind::Text) {
      room(texts[j].values);
      texts[j].values.resize(n);
    }
  };
  std::vector<char> active(ncols, 1);
  std::vector<std::atomic<bool>> refused(ncols);
  for (auto& t : refused) t.store(false);
  // The first row with more fields than the header: its fields would have
  // no column, so the load fails rather than drop them.
  std::atomic<std::size_t> too_long{n};
  const auto note_too_long = [&](std::size_t r) {
    for (std::size_t seen = too_long.load(std::memory_order_relaxed); r < seen;)
      if (too_long.compare_exchange_weak(seen, r, std::memory_order_relaxed)) break;
  };
  // What the fill writes for each column, gathered where the loop reads it.
  struct Slot {
    ColKind kind;
    bool on;
    double* num;
    std::uint8_t* flag;
    std::string_view* text;
  };
  std::vector<Slot> slots(ncols);
  const auto fill = [&] {
    for (std::size_t j = 0; j < ncols; ++j)
      slots[j] = {kind[j], active[j] != 0, nums[j].data(), flags[j].data(), texts[j].values.data()};
    par::parallel_for(std::size_t(0), nblocks, [&](std::size_t k) {
      // What the row loop reads, in locals: the compiler reloads what it
      // reaches through shared memory after every store, and a worker
      // reading a line that another thread writes stalls on every field.
      // Refusals are seen at the start of a block and told when found.
      const Slot* const slot_of = slots.data();
      std::vector<char> skip(ncols);
      for (std::size_t j = 0; j < ncols; ++j) skip[j] = !slots[j].on || refused[j].load(std::memory_order_relaxed);
      const auto refuse = [&](std::size_t j) {
        skip[j] = 1;
        refused[j].store(true, std::memory_order_relaxed);
      };
      const char* const limit_at = limit;
      const std::size_t cols = ncols;
      const auto end_of_line = line_end;  // its own copy of the text's end
      const char* p = base + span_at[k];
      const char* const span_end = base + span_at[k + 1];
      for (std::size_t r = span_row[k]; p < span_end; ++r) {
        const char* const next = end_of_line(p);
        const char* le = next;
        if (le > p && le[-1] == '\r') --le;
        // One field per column; at the line's end the columns left over keep
        // their missing value.
        for (std::size_t j = 0; j < cols && p <= le; ++j) {
          const Slot& slot = slot_of[j];
          if (skip[j]) {
            p = comma_or_end(p, le, limit_at) + 1;
            continue;
          }
          if (slot.kind == ColKind::Num) {
            // The number is read where it stands; its end must be the field's.
            double v;
            const char* q = p;
            const bool neg = q < le && *q == '-';
            if (q < le && (*q == '-' || *q == '+')) ++q;
            const char* e = q < le && ((*q >= '0' && *q <= '9') || *q == '.') ? text::read_decimal(q, le, v) : nullptr;
            if (e && (e == le || *e == ',')) {
              slot.num[r] = neg ? -v : v;
              p = e + 1;
              continue;
            }
            const auto* c = static_cast<const char*>(std::memchr(p, ',', std::size_t(le - p)));
            const std::string_view f(p, std::size_t((c ? c : le) - p));
            p = (c ? c : le) + 1;
            if (f.empty()) continue;
            if (const auto w = parse_number(f)) slot.num[r] = *w;
            else refuse(j);
            continue;
          }
          const char* const c = comma_or_end(p, le, limit_at);
          std::string_view f(p, std::size_t(c - p));
          p = c + 1;
          if (slot.kind == ColKind::Bool) {
            if (f.empty()) continue;
            if (bool_text(f)) slot.flag[r] = f.size() == 4 ? 1 : 0;
            else refuse(j);
          } else {
            slot.text[r] = f;
          }
        }
        // Fields left after the last column: the separator before them was
        // passed over.
        if (p <= le) note_too_long(r);
        p = next + 1;
      }
    });
  };
  // Marks the refused columns active, the others not; false when none is.
  const auto take_refused = [&] {
    bool any = false;
    for (std::size_t j = 0; j < ncols; ++j) {
      active[j] = refused[j].load() ? 1 : 0;
      refused[j].store(false);
      any = any || active[j];
    }
    return any;
  };
  // Columns are cleared side by side: each is tens of megabytes of fresh
  // memory at a million rows.
  par::parallel_for(std::size_t(0), ncols, prepare);
  fill();
  if (const std::size_t r = too_long.load(); r < n) {
    const char* p = base + d0;
    for (std::size_t i = 0; i < r; ++i) p = line_end(p) + 1;
    const std::string_view l = strip_cr(std::string_view(p, std::size_t(line_end(p) - p)));
    std::string e = "line " + std::to_string(r + 2) + " has " +
                    std::to_string(std::count(l.begin(), l.end(), ',') + 1) + " fields, the header has " +
                    std::to_string(ncols) + (ncols == 1 ? " field" : " fields");
    // No line is taken for a comment: the first is the header whatever it holds.
    if (strip_cr(header).starts_with('#')) e += " (the header is line 1, which starts with '#')";
    throw ValueError(e);
  }
  if (take_refused()) {
    std::vector<std::vector<TextKind>> part(nblocks, std::vector<TextKind>(ncols));
    par::parallel_for(std::size_t(0), nblocks, [&](std::size_t k) {
      auto& tk = part[k];
      const char* p = base + span_at[k];
      const char* const span_end = base + span_at[k + 1];
      while (p < span_end) {
        const char* le = line_end(p);
        each_field(strip_cr(std::string_view(p, std::size_t(le - p))), ncols, [&](std::size_t j, std::string_view f) {
          if (active[j] && !tk[j].is_text()) tk[j].take(f);
        });
        p = le + 1;
      }
    });
    for (std::size_t j = 0; j < ncols; ++j) {
      if (!active[j]) continue;
      TextKind all_rows;
      for (const auto& tk : part) all_rows.join(tk[j]);
      kind[j] = all_rows.kind();
      prepare(j);
    }
    fill();
    // A number the converter refuses despite its syntax makes the column text.
    if (take_refused()) {
      for (std::size_t j = 0; j < ncols; ++j)
        if (active[j]) {
          kind[j] = ColKind::Text;
          prepare(j);
        }
      fill();
    }
  }

  std::vector<Column> typed(ncols);
  for (std::size_t j = 0; j < ncols; ++j) {
    switch (kind[j]) {
      case ColKind::Num: typed[j] = Column::num(std::move(nums[j])); break;
      case ColKind::Bool: typed[j] = Column::boolean(std::move(flags[j])); break;
      case ColKind::Text: {
        compact_texts(texts[j]);
        typed[j] = Column::text(std::move(texts[j]));
        break;
      }
    }
  }
  return frame_from_columns(std::move(names), std::move(typed), n);
}

FrameData reader_road(const CsvBytes& bytes) {
  csv::Reader rd(bytes.view);
  std::vector<std::string_view> rec;
  std::vector<std::string> names;
  if (!rd.next(rec)) {
    if (!rd.error().empty()) throw OSError(rd.error());
    return FrameData{};
  }
  names.assign(rec.begin(), rec.end());
  std::vector<TextData> cols(names.size());
  std::uint64_t rows = 0;
  while (rd.next(rec)) {
    for (std::size_t j = 0; j < rec.size(); ++j) cols[j].values.push_back(rec[j]);
    ++rows;
  }
  if (!rd.error().empty()) throw OSError(rd.error());
  for (auto& c : cols) {
    c.keep.push_back(bytes.keep);
    c.keep.push_back(rd.store());
  }
  return frame_from_text_columns(std::move(names), std::move(cols), rows);
}

}  // namespace

std::vector<std::string> unique_names(std::vector<std::string> names) {
  std::unordered_set<std::string> seen(names.begin(), names.end());
  if (seen.size() == names.size()) return names;
  std::unordered_set<std::string> used;
  used.reserve(names.size());
  // Per name, the suffix to try next: every smaller one is taken for good
  // (a name of the header, or given to an earlier repeat), so each name's
  // repeats walk its suffixes once in all.
  std::unordered_map<std::string, std::uint64_t> next;
  std::string cand;
  for (std::string& n : names) {
    if (used.insert(n).second) continue;
    std::uint64_t& k = next.try_emplace(n, 1).first->second;
    for (;; ++k) {
      cand.assign(n);
      cand += '.';
      text::append_uint(cand, k);
      if (!seen.count(cand) && used.insert(cand).second) break;
    }
    ++k;
    n = std::move(cand);
    cand = std::string();
  }
  return names;
}

FrameData frame_from_text_columns(std::vector<std::string> names, std::vector<TextData> cols, std::uint64_t nrows) {
  std::vector<Column> typed(cols.size());
  par::parallel_for(std::size_t(0), cols.size(),
                    [&](std::size_t j) { typed[j] = infer_column_from_strings(std::move(cols[j])); });
  return frame_from_columns(std::move(names), std::move(typed), nrows);
}

FrameData frame_from_columns(std::vector<std::string> names, std::vector<Column> typed, std::uint64_t nrows) {
  names = unique_names(std::move(names));
  FrameData f;
  f.columns.reserve(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) f.columns.insert_or_assign(names[j], std::move(typed[j]));
  f.names = std::move(names);
  f.nrows = nrows;
  return f;
}

FrameData read_csv_bytes(const CsvBytes& bytes) { return split_road(bytes); }

// Every file error of the load (the file's own, or its bytes not CSV)
// names the file.
FrameData read_csv_columns(const std::string& path) {
  try {
    return fs::reading(path, [&] { return read_csv_bytes(read_all(path)); });
  } catch (const OSError& e) {
    throw OSError(fs::read_failure(path, e.what()));
  }
}

}  // namespace korv::data
