/*
 * Checks that CSV text splits into the expected records with exact error positions, that fields
 * are quoted only when they must be, and that broken UTF-8 is found and replaced. The reader cases
 * pass through read_all, which drains a Reader and then asks it for its error. The writer cases
 * feed each written field back into a Reader, so the two halves have to agree on quoting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/csv/csv.hpp"

namespace csv = korv::csv;

namespace {

using Records = std::vector<std::vector<std::string>>;

// All records, or the error text as the one field of the last record.
Records read_all(std::string_view data, std::string* err) {
  csv::Reader rd(data);
  // One vector of views is refilled for each record, so the fields are copied into strings before
  // the next call.
  std::vector<std::string_view> f;
  Records out;
  while (rd.next(f)) out.emplace_back(f.begin(), f.end());
  *err = rd.error();
  // Records read before an error are still returned, so a failing case checks both the good
  // records and the message.
  return out;
}

struct Case {
  const char* name;
  std::string in;
  Records want;
  std::string err;
};

}  // namespace

TEST(CsvReader, RecordsAndErrors) {
  const Case cases[] = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, ""},
      {"crlf and bare cr end records", "a,b\r\n1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, ""},
      {"blank lines are no records", "a\n\n1\n\r\n\n2\n", {{"a"}, {"1"}, {"2"}}, ""},
      {"quoted comma, newline and doubled quote",
       "a,b\n\"x,y\",\"say \"\"hi\"\"\nthere\"\n",
       {{"a", "b"}, {"x,y", "say \"hi\"\nthere"}},
       ""},
      {"empty fields", "a,b,c\n,,\n", {{"a", "b", "c"}, {"", "", ""}}, ""},
      {"bom skipped", "\xEF\xBB\xBF" "a\n1\n", {{"a"}, {"1"}}, ""},
      {"spaces kept", "a\n 1 \n", {{"a"}, {" 1 "}}, ""},
      {"bytes after a closing quote stay", "a\n\"x\"y\n", {{"a"}, {"xy"}}, ""},
      {"field count differs",
       "a,b\n1,2\n\n3\n",
       {{"a", "b"}, {"1", "2"}},
       "CSV error: record 2 (line: 4, byte: 9): found record with 1 fields, but the previous record has 2 fields"},
      {"line count runs through quoted newlines",
       "a\n\"x\ny\"\n1,2\n",
       {{"a"}, {"x\ny"}},
       "CSV error: record 2 (line: 4, byte: 8): found record with 2 fields, but the previous record has 1 fields"},
      {"invalid utf-8",
       "a,b\n1,x\xFFy\n",
       {{"a", "b"}},
       "CSV parse error: record 1 (line 2, field: 1, byte: 4): invalid utf-8: invalid UTF-8 in field 1 near byte "
       "index 1"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(read_all(c.in, &err), c.want) << c.name;
    EXPECT_EQ(err, c.err) << c.name;
  }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""}, {"", ""},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    csv::append_field(out, in);
    EXPECT_EQ(out, want) << in;
    // What the writer writes, the reader reads back.
    std::string rec = "h\n" + out + "\n";
    csv::Reader rd(rec);
    std::vector<std::string_view> f;
    // The first record is the header h, which fixes the width at one field; a comma or newline
    // left unquoted would then fail the next read.
    ASSERT_TRUE(rd.next(f));
    if (in.empty()) continue;  // an empty record is a blank line
    ASSERT_TRUE(rd.next(f)) << in;
    EXPECT_EQ(std::string(f[0]), in);
  }
}

TEST(CsvUtf8, ReplacementAndDetection) {
  // A surrogate gives three replacements because A0 can't follow ED, so no byte joins another; E2
  // 82 is a proper start cut short and gives one. The literals are split before b because a hex
  // escape would take it as another digit.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},          // truncated sequence: one replacement
      {"\xC3\xA9", "\xC3\xA9"},              // valid two-byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(csv::replace_invalid_utf8(in), want);
    // Detection must report nothing exactly where replacement leaves the text unchanged.
    EXPECT_EQ(csv::first_invalid_utf8(in) == std::string_view::npos, in == want);
  }
}
