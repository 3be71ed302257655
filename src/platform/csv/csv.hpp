#pragma once
// RFC 4180 reading and writing. The reader works over bytes already in
// memory: fields come back as views into those bytes, and only a quoted field
// with a doubled quote is copied (into the reader's own store), so a record
// costs no allocation in the common case.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv::csv {

// A strict reader: comma, double quote, doubled quote inside quotes, records
// end at CR, LF or CR LF, the first record fixes the field count, a leading
// UTF-8 byte-order mark and empty lines are skipped, fields are not trimmed,
// every field must be valid UTF-8.
class Reader {
 public:
  explicit Reader(std::string_view data);

  // Reads the next record into fields. false at the end of the data or on an
  // error; error() is then non-empty for an error.
  bool next(std::vector<std::string_view>& fields);
  const std::string& error() const noexcept { return error_; }
  // Records read so far, the header included.
  std::uint64_t records() const noexcept { return record_; }
  // Unquoted copies live here; the views stay valid while this lives.
  std::shared_ptr<std::deque<std::string>> store() const { return store_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t record_ = 0;
  std::int64_t expected_ = -1;
  std::string error_;
  std::shared_ptr<std::deque<std::string>> store_;
};

// True when the field must be quoted on output.
bool needs_quotes(std::string_view field) noexcept;
// Appends one field, quoted (with doubled quotes) only when it must be.
void append_field(std::string& out, std::string_view field);
// Appends one record of fields and a line feed.
void append_record(std::string& out, const std::vector<std::string_view>& fields);

// The error text of a record that is not valid UTF-8: record counted from 0
// at the header, line from 1, field from 0, byte the record's offset in the
// data, index the offset inside the field where the invalid bytes begin.
std::string invalid_utf8_error(std::uint64_t record, std::uint64_t line, std::size_t field, std::size_t byte,
                               std::size_t index);

// Offset of the first invalid UTF-8 sequence, or npos when valid.
std::size_t first_invalid_utf8(std::string_view s) noexcept;
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view s);

}  // namespace korv::csv
