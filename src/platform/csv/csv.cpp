/*
 * Splits CSV bytes held in memory into records, writes fields back as CSV text, and finds or
 * replaces invalid UTF-8. A caller repeats next() until it returns false, then looks at error() to
 * tell a failure from the end of the data. Each call scans one whole record before it checks the
 * encoding of its fields and then their number. Fields are views into the caller's bytes or into
 * store_, so both must outlive them. The writing functions keep no state and only append to the
 * string they are given.
 */
#include "platform/csv/csv.hpp"

#include <cstring>

namespace korv::csv {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t utf8_seq(std::string_view s, std::size_t i) noexcept {
  // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  const std::size_t n = s.size();
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return (i + 1 < n && (b(i + 1) & 0xC0) == 0x80) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (i + 2 >= n) return 0;
    const unsigned char c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (i + 3 >= n) return 0;
    const unsigned char c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
    // A second byte below 0x90 after F0 is overlong; one from 0x90 after F4 lies past U+10FFFF.
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// Length of the maximal invalid prefix at s[i] (at least 1): the bytes a
// decoder replaces by one U+FFFD.
std::size_t invalid_len(std::string_view s, std::size_t i) noexcept {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t need = 0;
  if (c >= 0xC2 && c <= 0xDF) need = 2;
  else if (c >= 0xE0 && c <= 0xEF) need = 3;
  else if (c >= 0xF0 && c <= 0xF4) need = 4;
  if (need == 0) return 1;
  std::size_t k = 1;
  while (k < need && i + k < s.size()) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    // The second byte has the same narrowed ranges as in utf8_seq. E2 82 41 gives 2, so one
    // replacement covers E2 82 and the 'A' survives; ED A0 80 gives 1, as A0 is above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1) {
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    if (d < lo || d > hi) break;
    ++k;
  }
  return k;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view s) noexcept {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // ASCII runs eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t w;
      // memcpy reads from any alignment, and the mask tests the top bit of all eight bytes, so
      // byte order does not matter.
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const std::size_t l = utf8_seq(s, i);
    if (l == 0) return i;
    i += l;
  }
  return std::string_view::npos;
}

std::string replace_invalid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t l = utf8_seq(s, i);
    if (l) {
      out.append(s.data() + i, l);
      i += l;
    } else {
      out.append("\xEF\xBF\xBD");
      // At least 1, so the loop moves on whatever the input holds.
      i += invalid_len(s, i);
    }
  }
  return out;
}

Reader::Reader(std::string_view data) : data_(data), store_(std::make_shared<std::deque<std::string>>()) {
  // Offsets in error texts still count these three bytes.
  if (data_.size() >= 3 && std::memcmp(data_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

bool Reader::next(std::vector<std::string_view>& fields) {
  fields.clear();
  if (!error_.empty()) return false;
  const std::size_t n = data_.size();
  const char* d = data_.data();
  // Empty lines are no records.
  while (pos_ < n && (d[pos_] == '\r' || d[pos_] == '\n')) {
    // A CR directly before an LF is not counted, so CR LF adds one line.
    if (d[pos_] == '\n' || (d[pos_] == '\r' && (pos_ + 1 >= n || d[pos_ + 1] != '\n'))) ++line_;
    ++pos_;
  }
  if (pos_ >= n) return false;
  const std::size_t rec_byte = pos_;
  const std::uint64_t rec_line = line_;
  bool end = false;
  while (!end) {
    if (pos_ < n && d[pos_] == '"') {
      // Quoted field: copy only when a doubled quote has to be undone.
      ++pos_;
      const std::size_t start = pos_;
      std::string* copy = nullptr;
      std::size_t seg = start;
      while (pos_ < n) {
        const char c = d[pos_];
        if (c == '"') {
          if (pos_ + 1 < n && d[pos_ + 1] == '"') {
            if (!copy) {
              // A deque keeps its elements in place when it grows at the back, so views handed out
              // for earlier fields stay valid.
              store_->emplace_back();
              copy = &store_->back();
            }
            // Takes the text up to and including the first quote of the pair, then skips the
            // second. For "a""b" it appends a" here and the closing step adds b, giving a"b.
            copy->append(d + seg, pos_ + 1 - seg);
            pos_ += 2;
            seg = pos_;
            continue;
          }
          break;
        }
        if (c == '\n' || (c == '\r' && (pos_ + 1 >= n || d[pos_ + 1] != '\n'))) ++line_;
        ++pos_;
      }
      const std::size_t qend = pos_;  // at the closing quote or the end
      // Without a closing quote the field runs to the end of the data and is accepted.
      if (pos_ < n) ++pos_;
      // Bytes after the closing quote up to the delimiter stay with the field.
      const std::size_t tail = pos_;
      while (pos_ < n && d[pos_] != ',' && d[pos_] != '\r' && d[pos_] != '\n') ++pos_;
      // Text after the closing quote also forces a copy, because that quote splits the field:
      // "ab"cd becomes abcd.
      if (copy || pos_ > tail) {
        if (!copy) {
          store_->emplace_back();
          copy = &store_->back();
        }
        copy->append(d + seg, qend - seg);
        copy->append(d + tail, pos_ - tail);
        fields.emplace_back(*copy);
      } else {
        fields.emplace_back(d + start, qend - start);
      }
    } else {
      const std::size_t start = pos_;
      while (pos_ < n && d[pos_] != ',' && d[pos_] != '\r' && d[pos_] != '\n') ++pos_;
      fields.emplace_back(d + start, pos_ - start);
    }
    if (pos_ >= n) {
      end = true;
    } else if (d[pos_] == ',') {
      // The loop runs again even when the comma was the last byte, so "a," yields two fields, the
      // second empty.
      ++pos_;
    } else {
      if (d[pos_] == '\r' && pos_ + 1 < n && d[pos_ + 1] == '\n') ++pos_;
      ++pos_;
      ++line_;
      end = true;
    }
  }
  const std::uint64_t r = record_;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    // Checked on the finished field, so the index in the message counts within the unquoted text,
    // not the raw data. Setting error_ makes every later next() return false.
    const std::size_t bad = first_invalid_utf8(fields[f]);
    if (bad != std::string_view::npos) {
      error_ = invalid_utf8_error(r, rec_line, f, rec_byte, bad);
      return false;
    }
  }
  // -1 means no record has been accepted yet; the first one sets the count the others must match.
  if (expected_ < 0) {
    expected_ = static_cast<std::int64_t>(fields.size());
  } else if (static_cast<std::int64_t>(fields.size()) != expected_) {
    error_ = "CSV error: record " + std::to_string(r) + " (line: " + std::to_string(rec_line) +
             ", byte: " + std::to_string(rec_byte) + "): found record with " + std::to_string(fields.size()) +
             " fields, but the previous record has " + std::to_string(expected_) + " fields";
    return false;
  }
  ++record_;
  return true;
}

std::string invalid_utf8_error(std::uint64_t record, std::uint64_t line, std::size_t field, std::size_t byte,
                               std::size_t index) {
  return "CSV parse error: record " + std::to_string(record) + " (line " + std::to_string(line) +
         ", field: " + std::to_string(field) + ", byte: " + std::to_string(byte) +
         "): invalid utf-8: invalid UTF-8 in field " + std::to_string(field) + " near byte index " +
         std::to_string(index);
}

bool needs_quotes(std::string_view f) noexcept {
  for (const char c : f)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

void append_field(std::string& out, std::string_view f) {
  if (!needs_quotes(f)) {
    out.append(f);
    return;
  }
  out.push_back('"');
  std::size_t seg = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '"') {
      // Copies through the quote, then adds its double: a"b comes out as "a""b".
      out.append(f.data() + seg, i + 1 - seg);
      out.push_back('"');
      seg = i + 1;
    }
  }
  out.append(f.data() + seg, f.size() - seg);
  out.push_back('"');
}

// The fields must not view into out, since appending may move its buffer.
void append_record(std::string& out, const std::vector<std::string_view>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back(',');
    append_field(out, fields[i]);
  }
  out.push_back('\n');
}

}  // namespace korv::csv
