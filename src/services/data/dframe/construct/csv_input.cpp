#include "services/data/dframe/construct/csv_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_set>

#include "platform/csv/csv.hpp"
#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

[[noreturn]] void throw_os(int err) {
  throw OSError(std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
}

// The file's bytes in a buffer that is not cleared first: the read fills it,
// and clearing tens of megabytes on one thread cost as much as the read.
CsvBytes read_all(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_os(errno);
  struct stat st {};
  // A regular file is read straight into a buffer of its size; the buffer
  // grows if the file did too.
  std::size_t cap = 1 << 16;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) cap = std::size_t(st.st_size) + 1;
  std::shared_ptr<char[]> buf(new char[cap]);
  std::size_t len = 0;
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
      const int e = errno;
      ::close(fd);
      throw_os(e);
    }
    if (r == 0) break;
    len += std::size_t(r);
  }
  ::close(fd);
  const std::string_view view(buf.get(), len);
  return {std::move(buf), view};
}

inline std::string_view strip_cr(std::string_view l) {
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return l;
}

FrameData split_road(const CsvBytes& bytes) {
  const std::string_view all = bytes.view;
  // Line starts; a final line feed leaves an empty last line.
  // Both scans run over byte spans on the pool. A UTF-8 sequence never holds
  // a line feed, so spans cut at line feeds validate as the whole does.
  constexpr std::size_t kSpan = std::size_t(1) << 20;
  const std::size_t nspans = (all.size() + kSpan - 1) / kSpan;
  std::vector<std::vector<std::size_t>> span_starts(nspans);
  par::parallel_for(std::size_t(0), nspans, [&](std::size_t k) {
    const char* base = all.data();
    const char* p = base + k * kSpan;
    const char* e = base + std::min(all.size(), (k + 1) * kSpan);
    auto& out = span_starts[k];
    out.reserve(std::size_t(e - p) / 32 + 1);
    for (; (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p))));) {
      ++p;
      out.push_back(std::size_t(p - base));
    }
  });
  std::vector<std::size_t> starts;
  {
    std::size_t total = 1;
    for (const auto& v : span_starts) total += v.size();
    starts.reserve(total);
  }
  starts.push_back(0);
  for (auto& v : span_starts) {
    starts.insert(starts.end(), v.begin(), v.end());
    std::vector<std::size_t>().swap(v);
  }
  std::size_t nlines = starts.size();
  const auto line = [&](std::size_t i) {
    const std::size_t b = starts[i];
    const std::size_t e = i + 1 < starts.size() ? starts[i + 1] - 1 : all.size();
    return all.substr(b, e - b);
  };
  while (nlines >= 2 && line(nlines - 1).empty()) --nlines;
  if (nlines == 1 && line(0).empty()) return FrameData{};

  std::atomic<bool> bad{false};
  {
    // Line-aligned spans of about kSpan bytes each.
    const std::size_t m = starts.size();
    const std::size_t step = std::max<std::size_t>(1, m / std::max<std::size_t>(1, nspans));
    const std::size_t nparts = (m + step - 1) / step;
    par::parallel_for(std::size_t(0), nparts, [&](std::size_t k) {
      if (bad.load(std::memory_order_relaxed)) return;
      const std::size_t b = starts[k * step];
      const std::size_t e = (k + 1) * step < m ? starts[(k + 1) * step] : all.size();
      if (csv::first_invalid_utf8(all.substr(b, e - b)) != std::string_view::npos) bad.store(true);
    });
  }
  const bool ascii = !bad.load();
  auto fixed = std::make_shared<std::deque<std::string>>();
  std::vector<std::string> names;
  {
    std::string_view h = strip_cr(line(0));
    for (;;) {
      const std::size_t c = h.find(',');
      const std::string_view f = h.substr(0, c);
      names.push_back(ascii ? std::string(f) : csv::replace_invalid_utf8(f));
      if (c == std::string_view::npos) break;
      h.remove_prefix(c + 1);
    }
  }
  const std::size_t ncols = names.size();
  const std::size_t n = nlines - 1;
  // The fields of row r, each with its column; columns past ncols are
  // dropped and columns the line does not reach are not visited.
  const auto each_field = [&](std::size_t r, auto&& fn) {
    std::string_view l = strip_cr(line(r + 1));
    for (std::size_t j = 0;; ++j) {
      const std::size_t c = l.find(',');
      fn(j, l.substr(0, c));
      if (c == std::string_view::npos || j + 1 >= ncols) break;
      l.remove_prefix(c + 1);
    }
  };
  constexpr std::size_t kRows = 16384;
  const std::size_t nchunks = (n + kRows - 1) / kRows;

  // Each column is filled as the kind its first block of rows shows: numbers
  // and flags straight into their columns, views for texts. A column that a
  // later row refutes gets its kind from every row and is filled again.
  std::vector<ColKind> kind(ncols);
  {
    std::vector<TextKind> first(ncols);
    for (std::size_t r = 0; r < std::min(n, kRows); ++r)
      each_field(r, [&](std::size_t j, std::string_view f) { first[j].take(f); });
    for (std::size_t j = 0; j < ncols; ++j) kind[j] = first[j].kind();
  }
  std::vector<std::vector<double>> nums(ncols);
  std::vector<std::vector<std::uint8_t>> flags(ncols);
  std::vector<TextData> texts(ncols);
  const auto prepare = [&](std::size_t j) {
    std::vector<double>().swap(nums[j]);
    std::vector<std::uint8_t>().swap(flags[j]);
    std::vector<std::string_view>().swap(texts[j].values);
    if (kind[j] == ColKind::Num) nums[j].assign(n, std::numeric_limits<double>::quiet_NaN());
    if (kind[j] == ColKind::Bool) flags[j].assign(n, 0);
    if (kind[j] == ColKind::Text) texts[j].values.resize(n);
  };
  std::vector<char> active(ncols, 1);
  std::vector<std::atomic<bool>> refused(ncols);
  for (auto& t : refused) t.store(false);
  std::vector<std::shared_ptr<std::deque<std::string>>> stores(nchunks);
  const auto fill = [&] {
    par::parallel_for(std::size_t(0), nchunks, [&](std::size_t k) {
      std::shared_ptr<std::deque<std::string>>& store = stores[k];
      const std::size_t lo = k * kRows, hi = std::min(n, lo + kRows);
      for (std::size_t r = lo; r < hi; ++r)
        each_field(r, [&](std::size_t j, std::string_view f) {
          if (!active[j] || refused[j].load(std::memory_order_relaxed)) return;
          if (kind[j] == ColKind::Num) {
            if (f.empty()) return;
            const auto v = parse_number(f);
            if (v) nums[j][r] = *v;
            else refused[j].store(true, std::memory_order_relaxed);
          } else if (kind[j] == ColKind::Bool) {
            if (f.empty()) return;
            if (bool_text(f)) flags[j][r] = f.size() == 4 ? 1 : 0;
            else refused[j].store(true, std::memory_order_relaxed);
          } else {
            if (!ascii && csv::first_invalid_utf8(f) != std::string_view::npos) {
              if (!store) store = std::make_shared<std::deque<std::string>>();
              store->push_back(csv::replace_invalid_utf8(f));
              f = store->back();
            }
            texts[j].values[r] = f;
          }
        });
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
  if (take_refused()) {
    std::vector<std::vector<TextKind>> part(nchunks, std::vector<TextKind>(ncols));
    par::parallel_for(std::size_t(0), nchunks, [&](std::size_t k) {
      auto& tk = part[k];
      const std::size_t lo = k * kRows, hi = std::min(n, lo + kRows);
      for (std::size_t r = lo; r < hi; ++r)
        each_field(r, [&](std::size_t j, std::string_view f) {
          if (active[j] && !tk[j].is_text()) tk[j].take(f);
        });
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
        texts[j].keep.push_back(bytes.keep);
        for (const auto& st : stores)
          if (st) texts[j].keep.push_back(st);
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
  for (std::string& n : names) {
    if (used.insert(n).second) continue;
    // Bounded: each try either succeeds or moves to a new suffix.
    for (std::uint64_t k = 1;; ++k) {
      std::string cand = n + "." + std::to_string(k);
      if (!seen.count(cand) && used.insert(cand).second) {
        n = std::move(cand);
        break;
      }
    }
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

FrameData read_csv_bytes(const CsvBytes& bytes) {
  if (std::memchr(bytes.view.data(), '"', bytes.view.size())) return reader_road(bytes);
  return split_road(bytes);
}

FrameData read_csv_columns(const std::string& path) { return read_csv_bytes(read_all(path)); }

}  // namespace korv::data
