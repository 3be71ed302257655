#include "services/data/dframe/construct/csv_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "platform/csv/csv.hpp"
#include "platform/errors.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

[[noreturn]] void throw_os(int err) {
  throw OSError(std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
}

std::shared_ptr<const std::string> read_all(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_os(errno);
  auto buf = std::make_shared<std::string>();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) buf->reserve(std::size_t(st.st_size));
  char tmp[1 << 16];
  for (;;) {
    const ssize_t r = ::read(fd, tmp, sizeof tmp);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      throw_os(e);
    }
    if (r == 0) break;
    buf->append(tmp, std::size_t(r));
  }
  ::close(fd);
  return buf;
}

inline std::string_view strip_cr(std::string_view l) {
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return l;
}

FrameData split_road(std::shared_ptr<const std::string> bytes) {
  const std::string_view all(*bytes);
  // Line starts; a final line feed leaves an empty last line.
  std::vector<std::size_t> starts;
  starts.reserve(all.size() / 32 + 2);
  starts.push_back(0);
  for (const char* p = all.data(), *e = all.data() + all.size(); (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p))));) {
    ++p;
    starts.push_back(std::size_t(p - all.data()));
  }
  std::size_t nlines = starts.size();
  const auto line = [&](std::size_t i) {
    const std::size_t b = starts[i];
    const std::size_t e = i + 1 < starts.size() ? starts[i + 1] - 1 : all.size();
    return all.substr(b, e - b);
  };
  while (nlines >= 2 && line(nlines - 1).empty()) --nlines;
  if (nlines == 1 && line(0).empty()) return FrameData{};

  const bool ascii = csv::first_invalid_utf8(all) == std::string_view::npos;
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
  std::vector<TextData> cols(ncols);
  for (auto& c : cols) {
    c.values.resize(n);
    c.keep.push_back(bytes);
  }
  const std::size_t w = std::max(1, tbb::this_task_arena::max_concurrency());
  const std::size_t chunk = std::max<std::size_t>(1, (n + w - 1) / w);
  const std::size_t nchunks = n ? (n + chunk - 1) / chunk : 0;
  std::vector<std::shared_ptr<std::deque<std::string>>> stores(nchunks);
  tbb::parallel_for(std::size_t(0), nchunks, [&](std::size_t k) {
    std::shared_ptr<std::deque<std::string>> store;
    const std::size_t lo = k * chunk, hi = std::min(n, lo + chunk);
    for (std::size_t r = lo; r < hi; ++r) {
      std::string_view l = strip_cr(line(r + 1));
      std::size_t j = 0;
      for (;;) {
        const std::size_t c = l.find(',');
        if (j < ncols) {
          std::string_view f = l.substr(0, c);
          if (!ascii && csv::first_invalid_utf8(f) != std::string_view::npos) {
            if (!store) store = std::make_shared<std::deque<std::string>>();
            store->push_back(csv::replace_invalid_utf8(f));
            f = store->back();
          }
          cols[j].values[r] = f;
        }
        ++j;
        if (c == std::string_view::npos || j >= ncols) break;
        l.remove_prefix(c + 1);
      }
      // Columns the line did not reach stay empty texts.
    }
    stores[k] = std::move(store);
  });
  for (auto& s : stores)
    if (s)
      for (auto& c : cols) c.keep.push_back(s);
  return frame_from_text_columns(std::move(names), std::move(cols), n);
}

FrameData reader_road(std::shared_ptr<const std::string> bytes) {
  csv::Reader rd(*bytes);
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
    c.keep.push_back(bytes);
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
  names = unique_names(std::move(names));
  std::vector<Column> typed(cols.size());
  tbb::parallel_for(std::size_t(0), cols.size(),
                    [&](std::size_t j) { typed[j] = infer_column_from_strings(std::move(cols[j])); });
  FrameData f;
  f.columns.reserve(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) f.columns.insert_or_assign(names[j], std::move(typed[j]));
  f.names = std::move(names);
  f.nrows = nrows;
  return f;
}

FrameData read_csv_bytes(std::shared_ptr<const std::string> bytes) {
  if (std::memchr(bytes->data(), '"', bytes->size())) return reader_road(std::move(bytes));
  return split_road(std::move(bytes));
}

FrameData read_csv_columns(const std::string& path) { return read_csv_bytes(read_all(path)); }

}  // namespace korv::data
