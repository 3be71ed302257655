// The parallel column kernels give the same result as the plain per-row
// forms, on one worker and on many.
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/csv/csv.hpp"
#include "platform/errors.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/select/sort.hpp"
#include "services/data/dframe/series.hpp"
#include "services/data/dframe/text_codes.hpp"
#include "services/data/dframe/transform/strings.hpp"

using namespace korv::data;

namespace {

// Caps the threads for everything f starts, so the same call can be compared at one worker and at
// several.
template <class F>
auto on_workers(int w, F&& f) {
  tbb::task_arena arena(w);
  return arena.execute(std::forward<F>(f));
}

Column text_column(std::vector<std::string> v) { return Column::text_owned(std::move(v)); }

// Texts of n rows: row i gets gen(i).
std::vector<std::string> texts_of(std::size_t n, const std::function<std::string(std::size_t)>& gen) {
  std::vector<std::string> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = gen(i);
  return v;
}

// gen must depend on the row number alone, because the texts are the reference as well as the
// input.
struct TextCase {
  const char* what;
  std::size_t n;
  std::function<std::string(std::size_t)> gen;
};

// Built once and shared by the tests; a test that needs more cases copies the list first.
const std::vector<TextCase>& text_cases() {
  static const std::vector<TextCase> cases = {
      {"few, spread over many blocks", 300000, [](std::size_t i) { return "k" + std::to_string((i * 7919) % 37); }},
      {"all distinct", 200000, [](std::size_t i) { return std::to_string(i * 2654435761u); }},
      {"new texts only in late blocks", 250000,
       [](std::size_t i) { return i < 200000 ? std::string(i % 2 ? "a" : "") : "late" + std::to_string(i % 1000); }},
      {"long texts sharing a prefix", 120000,
       [](std::size_t i) { return std::string(40, 'p') + std::to_string(i % 5000); }},
      {"small", 5, [](std::size_t i) { return std::string(1, char('a' + i % 2)); }},
      // Texts of 0 to 24 bytes that differ from each other in a single byte
      // anywhere, NUL included: short texts compare as words, long ones
      // must still compare their middle.
      {"one byte apart at every length", 140000,
       [](std::size_t i) {
         // The length cycles fastest, then the place of the odd byte, then its value. Row 1285 has
         // length 10, place 51 % 10 = 1 and byte index 2, so its second byte is 0xff.
         const std::size_t len = i % 25;
         std::string s(len, 'q');
         if (len > 0) s[(i / 25) % len] = "\0r\xff"[(i / 625) % 3];
         return s;
       }},
      {"empty", 0, [](std::size_t) { return std::string(); }},
  };
  return cases;
}

}  // namespace

// Codes number the texts by first appearance in row order, not by which worker met them first. The
// small case a, b, a, b, a must give distinct a and b, counts 3 and 2, and ids 0, 1, 0, 1, 0.
TEST(DFrameKernels, TextCodesMatchFirstAppearance) {
  for (const TextCase& tc : text_cases()) {
    SCOPED_TRACE(tc.what);
    const Column c = text_column(texts_of(tc.n, tc.gen));
    // Reference: one map, rows in order.
    std::unordered_map<std::string_view, std::uint32_t> slot;
    std::vector<std::string_view> distinct;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < tc.n; ++i) {
      // The size before insertion is the next free id. If the text is already known, try_emplace
      // leaves the stored id alone.
      auto [it, fresh] = slot.try_emplace(c.text_at(i), std::uint32_t(distinct.size()));
      if (fresh) {
        distinct.push_back(c.text_at(i));
        counts.push_back(0);
      }
      ++counts[it->second];
      ids.push_back(it->second);
    }
    for (int w : {1, 8}) {
      const TextCodes got = on_workers(w, [&] { return encode_texts(column_texts(c), true); });
      EXPECT_EQ(got.distinct, distinct) << w << " workers";
      EXPECT_EQ(got.counts, counts) << w << " workers";
      EXPECT_EQ(got.ids, ids) << w << " workers";
      // Without the ids the distinct texts and counts must be the same, and ids must stay empty.
      const TextCodes bare = on_workers(w, [&] { return encode_texts(column_texts(c), false); });
      EXPECT_EQ(bare.distinct, distinct);
      EXPECT_EQ(bare.counts, counts);
      EXPECT_TRUE(bare.ids.empty());
    }
  }
}

TEST(DFrameKernels, TextSortMatchesAStableSortOfTheTexts) {
  // Texts that tie on their first eight bytes (in runs that cross blocks),
  // that differ only past them or by a NUL, and a column shorter than its
  // frame (the rows past it read as "").
  std::vector<TextCase> cases = text_cases();
  cases.push_back({"ties past eight bytes", 150000, [](std::size_t i) {
                     return i % 3 ? "abcdefgh" + std::to_string((i * 31) % 900) : std::string("abcdefg");
                   }});
  cases.push_back({"NUL and short texts", 90000, [](std::size_t i) {
                     // The length 3 is needed: built from the bare literal, the string would end
                     // at the NUL and equal "ab". Bytes compare as unsigned, so the text ending in
                     // 0xff sorts after its prefix.
                     static const std::string t[] = {"ab", std::string("ab\0", 3), "", "abcdefgh", "abcdefgh\xff", "\xc3\xa9"};
                     return t[(i * 7) % 6];
                   }});
  for (const TextCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    const std::vector<std::string> texts = texts_of(tc.n, tc.gen);
    // The frame has a tenth more rows than texts; the five-row case gets none, since 5 / 10 is 0.
    const std::size_t rows = tc.n + tc.n / 10;
    FrameData f;
    f.nrows = rows;
    f.names = {"t", "r"};
    f.columns.insert_or_assign("t", text_column(texts));
    std::vector<double> r(rows);
    // Column r carries the original row number through the sort, so the output shows the whole
    // permutation and a lost tie order becomes visible.
    for (std::size_t i = 0; i < rows; ++i) r[i] = double(i);
    f.columns.insert_or_assign("r", Column::num(std::move(r)));
    const auto text = [&](std::size_t i) { return i < texts.size() ? std::string_view(texts[i]) : std::string_view(); };
    for (bool asc : {true, false}) {
      std::vector<std::size_t> want(rows);
      for (std::size_t i = 0; i < rows; ++i) want[i] = i;
      // Descending swaps the arguments and does not reverse an ascending result, so equal texts
      // keep their row order in both directions.
      std::stable_sort(want.begin(), want.end(),
                       [&](std::size_t a, std::size_t b) { return asc ? text(a) < text(b) : text(b) < text(a); });
      for (int w : {1, 8}) {
        const FrameData got = on_workers(w, [&] { return sort_rows(f, {"t"}, asc); });
        const std::vector<double>& order = got.columns.at("r").nums();
        ASSERT_EQ(order.size(), rows);
        // ASSERT ends the test at the first wrong row, where EXPECT could print a message for each
        // of many thousand.
        for (std::size_t i = 0; i < rows; ++i) ASSERT_EQ(std::size_t(order[i]), want[i]) << i << (asc ? " asc" : " desc");
      }
    }
  }
}

TEST(DFrameKernels, MultiKeySortMatchesStableSortsKeyByKey) {
  // First keys of few distinct values (rows counted into groups), of many
  // (sorted whole), flags in groups too long to sort side by side, numbers
  // with ties, three keys, and a text column shorter than its frame.
  const std::size_t n = 300000;
  const std::size_t rows = n + 5000;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::string> few(n), many(n);
  std::vector<double> x(rows), y(rows), r(rows);
  std::vector<std::uint8_t> b(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t h = (i * 2654435761u) % 1000003;
    if (i < n) {
      // Gives at most 301 distinct texts: g0 to g299 and the empty one, which the rows past n also
      // read as.
      few[i] = h % 7 ? "g" + std::to_string(h % 300) : "";
      many[i] = std::to_string(h % 90000);
    }
    // Mixes NaN, -0.0 and an ordinary 0.0 (h % 500 == 250) with many repeated values, so ties
    // reach the next key or the row order.
    x[i] = h % 11 == 0 ? nan : h % 13 == 0 ? -0.0 : double(h % 500) - 250.0;
    y[i] = double((h / 7) % 3);
    b[i] = std::uint8_t(h % 2);
    r[i] = double(i);
  }
  FrameData f;
  f.nrows = rows;
  f.names = {"few", "many", "x", "y", "b", "r"};
  f.columns.insert_or_assign("few", text_column(few));
  f.columns.insert_or_assign("many", text_column(many));
  f.columns.insert_or_assign("x", Column::num(x));
  f.columns.insert_or_assign("y", Column::num(y));
  f.columns.insert_or_assign("b", Column::boolean(b));
  f.columns.insert_or_assign("r", Column::num(r));
  // Keys as the sort orders them: missing numbers last, texts by bytes.
  const auto key_less = [&](const std::string& c, std::size_t p, std::size_t q) {
    // Rows from n on have no text and compare as empty, so the bounds test must come before v is
    // indexed.
    if (c == "few" || c == "many") {
      const auto& v = c == "few" ? few : many;
      const std::string_view a = p < n ? std::string_view(v[p]) : "", z = q < n ? std::string_view(v[q]) : "";
      return a < z;
    }
    if (c == "b") return b[p] < b[q];
    const auto& v = c == "x" ? x : y;
    // Numbers go through f64_sort_key because plain < is false both ways for NaN, which would make
    // it tie with every number and break the sort's ordering rules.
    return f64_sort_key(v[p]) < f64_sort_key(v[q]);
  };
  // Each entry needs at least two names, since the failure message prints cols[0] and cols[1]. The
  // repeated key y, y must change nothing compared with y alone.
  const std::vector<std::vector<std::string>> orders = {
      {"few", "x"}, {"many", "x"}, {"b", "x"}, {"y", "few"}, {"x", "y"}, {"few", "y", "x"}, {"b", "y", "many"}, {"y", "y"}};
  for (const auto& cols : orders) {
    for (bool asc : {true, false}) {
      std::vector<std::size_t> want(rows);
      for (std::size_t i = 0; i < rows; ++i) want[i] = i;
      // Sorts by the last key first. Each later stable sort keeps the earlier order among its
      // ties, so for few, x the rows with equal few end up ordered by x. Testing j before lowering
      // it lets the unsigned index reach 0 and stop.
      for (std::size_t j = cols.size(); j-- > 0;)
        std::stable_sort(want.begin(), want.end(),
                         [&](std::size_t p, std::size_t q) { return asc ? key_less(cols[j], p, q) : key_less(cols[j], q, p); });
      for (int w : {1, 8}) {
        const FrameData got = on_workers(w, [&] { return sort_rows(f, cols, asc); });
        const std::vector<double>& order = got.columns.at("r").nums();
        ASSERT_EQ(order.size(), rows);
        for (std::size_t i = 0; i < rows; ++i)
          ASSERT_EQ(std::size_t(order[i]), want[i]) << cols[0] << "," << cols[1] << " row " << i << (asc ? " asc" : " desc")
                                                    << ", " << w << " workers";
      }
    }
  }
}

TEST(DFrameKernels, RegexMatchEqualsPerRowMatch) {
  // The empty pattern matches every text, the empty ones included, and ^ and $ check that each
  // text is matched on its own.
  const std::vector<const char*> patterns = {R"(-\d+$)", "^a", "b|c", "", "x{3}"};
  for (const TextCase& tc : text_cases()) {
    SCOPED_TRACE(tc.what);
    FrameData f;
    f.names = {"t"};
    f.columns.emplace("t", text_column(texts_of(tc.n, tc.gen)));
    f.nrows = tc.n;
    const Column& c = f.columns.at("t");
    for (const char* p : patterns) {
      const auto re = compile_pattern(p);
      std::vector<std::uint8_t> want(tc.n);
      // PartialMatch looks for the pattern anywhere in the text. Passing the size keeps the bytes
      // after a NUL in the search.
      for (std::size_t i = 0; i < tc.n; ++i)
        want[i] = RE2::PartialMatch(re2::StringPiece(c.text_at(i).data(), c.text_at(i).size()), *re);
      for (int w : {1, 8}) EXPECT_EQ(on_workers(w, [&] { return str_match(f, "t", *re); }), want) << p;
    }
  }
  // Texts whose hashes share a cache slot still get their own answers.
  std::vector<std::string> v;
  // Only texts whose number is not a multiple of 3 have the dash: zz-1 matches and zz3 does not.
  // All 5000 are distinct, so no answer may be reused for another text.
  for (int i = 0; i < 5000; ++i) v.push_back(i % 3 ? "zz-" + std::to_string(i) : "zz" + std::to_string(i));
  FrameData f;
  f.names = {"t"};
  f.columns.emplace("t", text_column(v));
  f.nrows = v.size();
  const auto re = compile_pattern(R"(-\d+$)");
  const std::vector<std::uint8_t> got = str_match(f, "t", *re);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(got[i], i % 3 ? 1 : 0) << v[i];
}

namespace {

// The frame of a CSV text the slow way: every field kept as text, then the
// per-column inference.
FrameData reference_frame(const std::string& csv) {
  std::vector<std::string_view> lines;
  std::string_view all(csv);
  while (!all.empty()) {
    const std::size_t e = all.find('\n');
    // When no newline is left, e is npos and substr takes the whole rest; the break below then
    // ends the loop before e + 1 could wrap to 0.
    std::string_view l = all.substr(0, e);
    // Drops one carriage return, so lines ending in CRLF and in LF give the same last field.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    if (e == std::string_view::npos) break;
    all.remove_prefix(e + 1);
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::vector<std::string> names;
  // Runs once even for an empty header line, so there is at least one column name.
  for (std::string_view h = lines[0];;) {
    const std::size_t c = h.find(',');
    names.emplace_back(h.substr(0, c));
    if (c == std::string_view::npos) break;
    h.remove_prefix(c + 1);
  }
  auto keep = std::make_shared<std::vector<std::string>>();
  // Reserves for the most fields that can be pushed, so the vector does not reallocate. Otherwise
  // views of its strings would dangle, above all those of short strings, whose bytes can lie
  // inside the string object.
  keep->reserve(lines.size() * names.size());
  std::vector<TextData> cols(names.size());
  // One entry per data line, header excluded. Each column shares ownership of the strings, which
  // therefore outlive this function.
  for (auto& c : cols) {
    c.values.resize(lines.size() - 1);
    c.keep.push_back(keep);
  }
  for (std::size_t r = 1; r < lines.size(); ++r) {
    std::string_view l = lines[r];
    // Fields beyond the header are passed over here, so this reference suits only input whose
    // lines are no longer than the header.
    for (std::size_t j = 0; j < names.size(); ++j) {
      const std::size_t c = l.find(',');
      keep->push_back(korv::csv::replace_invalid_utf8(l.substr(0, c)));
      cols[j].values[r - 1] = keep->back();
      // A line that stops early leaves its remaining columns with the empty values they were
      // resized to.
      if (c == std::string_view::npos) break;
      l.remove_prefix(c + 1);
    }
  }
  return frame_from_text_columns(std::move(names), std::move(cols), lines.size() - 1);
}

}  // namespace

TEST(DFrameKernels, CsvColumnsMatchTextInference) {
  constexpr std::size_t n = 40000;  // a few blocks of rows
  struct Col {
    const char* name;
    std::function<std::string(std::size_t)> gen;
    ColKind kind;
  };
  // The kinds show the rules: empty fields fit any kind, a column of nothing but empty fields is
  // numeric, and one misfit makes the column text, even in the last row. The misfits sit in late
  // rows, so blocks that already looked numeric or boolean must be turned back into text.
  const std::vector<Col> cols = {
      {"num", [](std::size_t i) { return std::to_string(double(i) / 7.0); }, ColKind::Num},
      {"num_gaps", [](std::size_t i) { return i % 5 ? std::to_string(i) : std::string(); }, ColKind::Num},
      {"num_forms",
       [](std::size_t i) {
         // All ten spellings count as numbers, including 1e99999, which is beyond the range of a
         // double, and 007 with its leading zeros.
         static const char* f[] = {"inf", "-Infinity", "+3", ".5", "5.", "1e5", "-2E-3", "NaN", "1e99999", "007"};
         return std::string(f[i % 10]);
       },
       ColKind::Num},
      {"late_text", [](std::size_t i) { return i == 35000 ? std::string("x1") : std::to_string(i); }, ColKind::Text},
      {"bool", [](std::size_t i) { return std::string(i % 3 == 0 ? "True" : i % 3 == 1 ? "FALSE" : ""); }, ColKind::Bool},
      {"bool_then_num", [](std::size_t i) { return std::string(i + 1 == n ? "1" : "true"); }, ColKind::Text},
      {"empty", [](std::size_t) { return std::string(); }, ColKind::Num},
      {"late_bool", [](std::size_t i) { return std::string(i < 20000 ? "" : i % 2 ? "true" : "False"); }, ColKind::Bool},
      {"late_num", [](std::size_t i) { return i < 20000 ? std::string() : std::to_string(i); }, ColKind::Num},
      {"bad_syntax", [](std::size_t i) { return std::string(i == 20000 ? "1e" : "2"); }, ColKind::Text},
      {"text", [](std::size_t i) { return "t" + std::to_string(i % 11); }, ColKind::Text},
      {"utf8", [](std::size_t i) { return i % 4 ? std::string("ok") : std::string("a\xc3\xa9\xe2\x82\xac"); }, ColKind::Text},
  };
  std::string csv;
  for (std::size_t j = 0; j < cols.size(); ++j) csv += (j ? "," : "") + std::string(cols[j].name);
  csv += "\n";
  for (std::size_t i = 0; i < n; ++i) {
    // Some lines stop early.
    const std::size_t upto = i % 997 == 0 ? 3 : cols.size();
    // Every 997th line has only its first three fields. The rows that decide a kind, 20000, 35000
    // and the last, are not multiples of 997, so their fields are written.
    for (std::size_t j = 0; j < upto; ++j) csv += (j ? "," : "") + cols[j].gen(i);
    // Rows divisible by 13 end in CRLF, so both line ends meet within a block.
    csv += i % 13 ? "\n" : "\r\n";
  }
  // Built once, outside the arenas, and compared with the result at each worker count.
  const FrameData want = reference_frame(csv);
  for (int w : {1, 8}) {
    // Declared outside the lambda so that it can tell, once the owner inside is gone, whether
    // anything in the frame still holds the file's bytes.
    std::weak_ptr<const std::string> file;
    const FrameData got = on_workers(w, [&] {
      auto held = std::make_shared<const std::string>(csv);
      file = held;
      return read_csv_bytes(CsvBytes{held, *held});
    });
    // The text columns hold copies of their texts, not the file's bytes.
    EXPECT_TRUE(file.expired());
    ASSERT_EQ(got.names, want.names);
    ASSERT_EQ(got.nrows, want.nrows);
    for (const Col& c : cols) {
      SCOPED_TRACE(c.name);
      const Column& g = got.columns.at(c.name);
      const Column& e = want.columns.at(c.name);
      // Checks the kind against the table as well as the reference, so both routes agreeing on a
      // wrong kind would still fail.
      EXPECT_EQ(g.kind(), c.kind);
      ASSERT_EQ(g.kind(), e.kind());
      ASSERT_EQ(g.size(), e.size());
      for (std::size_t i = 0; i < n; ++i) {
        if (g.kind() == ColKind::Num) {
          // Compares bits, so a NaN equals the same NaN and 0.0 differs from -0.0; == would get
          // both the other way round.
          const double a = g.num_at(i), b = e.num_at(i);
          ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "row " << i << ": " << a << " vs " << b;
        } else {
          // Flags and texts are compared as formatted cells, so one check serves both kinds.
          ASSERT_EQ(format_cell(g, i), format_cell(e, i)) << "row " << i;
        }
      }
    }
  }
}

TEST(DFrameKernels, CsvLinesLongerThanTheHeaderAreRefused) {
  // Two long lines in different blocks of rows: the first in the file is
  // named, whichever worker meets it first.
  std::string csv = "a,b\n";
  for (std::size_t i = 0; i < 50000; ++i) {
    csv += std::to_string(i) + ",x";
    if (i == 20000 || i == 45000) csv += ",extra";
    csv += i % 7 ? "\n" : "\r\n";
  }
  for (int w : {1, 8}) {
    try {
      // An exception thrown inside the arena comes out of execute in the calling thread, where the
      // catch below sees it.
      on_workers(w, [&] {
        auto held = std::make_shared<const std::string>(csv);
        return read_csv_bytes(CsvBytes{held, *held});
      });
      // Reached only when the read returns normally; without it a missing error would pass
      // unnoticed.
      ADD_FAILURE() << "no error on " << w << " workers";
    } catch (const korv::ValueError& e) {
      EXPECT_STREQ(e.what(), "line 20002 has 3 fields, the header has 2 fields");
    }
  }
}
