/*
 * Replaces the bytes that HTML, XML, JSON or CSS would read as markup. Only ASCII bytes are
 * replaced, so UTF-8 sequences pass through unbroken. The entity writers that append to a string
 * share one loop, push_with, and differ in the table they hand it; write_xml_escaped walks the XML
 * table itself, into a caller's buffer. The JSON and CSS writers look for their own marks. Those
 * that append keep the start of the pending run and flush it once more after the loop. The text
 * must not view out's own buffer, which may move as it grows.
 */
#include "platform/text/escape.hpp"

#include <array>
#include <cstdint>

namespace korv::text {
namespace {

// Replacement of each byte under one table; nullptr copies the byte.
using Table = std::array<const char*, 256>;

constexpr Table make_table(bool quot, bool apos) {
  // Starts every entry at nullptr, so a byte not named below is copied as it stands.
  Table t{};
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  if (quot) t['"'] = "&quot;";
  if (apos) t['\''] = "&#39;";
  return t;
}

constexpr Table kHtml = make_table(false, false);
constexpr Table kHtmlQuoted = make_table(true, false);
constexpr Table kXml = make_table(true, true);

// Appends s, copying the runs between escaped bytes in one piece each.
void push_with(std::string& out, std::string_view s, const Table& t) {
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* run = p;
  for (; p != end; ++p) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    const char* rep = t[static_cast<unsigned char>(*p)];
    if (!rep) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    out.append(rep);
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

bool needs(std::string_view s, const Table& t) {
  for (char c : s)
    if (t[static_cast<unsigned char>(c)]) return true;
  return false;
}

}  // namespace

std::string escape_html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  push_with(out, s, kHtml);
  return out;
}

std::string escape_html_quoted(std::string s) {
  if (!needs(s, kHtmlQuoted)) return s;
  std::string out;
  out.reserve(s.size() + 16);
  push_with(out, s, kHtmlQuoted);
  return out;
}

void push_html_quoted(std::string& out, std::string_view s) { push_with(out, s, kHtmlQuoted); }

std::string html_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  push_with(out, s, kHtmlQuoted);
  return out;
}

void push_xml_escaped(std::string& out, std::string_view s) { push_with(out, s, kXml); }

// The room of 6 bytes per byte comes from "&quot;", the longest replacement in kXml. Nothing here
// checks the space, and no terminator is written.
char* write_xml_escaped(char* p, std::string_view s) noexcept {
  for (const char c : s) {
    const char* rep = kXml[static_cast<unsigned char>(c)];
    if (!rep) {
      *p++ = c;
      continue;
    }
    while (*rep) *p++ = *rep++;
  }
  return p;
}

void hover_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* run = p;
  for (; p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') continue;
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\t': out.append("\\t", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      default: {
        const char u[6] = {'\\', 'u', kHex[c >> 12 & 0xF], kHex[c >> 8 & 0xF], kHex[c >> 4 & 0xF],
                           kHex[c & 0xF]};
        out.append(u, 6);
      }
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

std::string json_quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  hover_json_string(out, s);
  return out;
}

void push_json_script_safe(std::string& out, std::string_view json) {
  out.reserve(out.size() + json.size() + 16);
  std::size_t run = 0;
  for (std::size_t i = json.find_first_of("<>&"); i != std::string_view::npos; i = json.find_first_of("<>&", run)) {
    out.append(json.substr(run, i - run));
    out.append(json[i] == '<' ? "\\u003c" : json[i] == '>' ? "\\u003e" : "\\u0026", 6);
    run = i + 1;
  }
  out.append(json.substr(run));
}

void push_css_text(std::string& out, std::string_view s) {
  std::size_t run = 0;
  for (std::size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', run)) {
    out.append(s.substr(run, i - run));
    // The closing space ends the escape. Without it a hex digit that follows would join in: "<a"
    // would become \3ca, another character.
    out.append("\\3c ", 4);
    run = i + 1;
  }
  out.append(s.substr(run));
}

void push_style_sheet(std::string& out, std::string_view s) {
  constexpr std::string_view kTag = "style";
  std::size_t run = 0;
  // The search moves past each "</" while run stays put, so one that does not close the element
  // goes out with the next piece copied.
  for (std::size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 2)) {
    const std::string_view name = s.substr(i + 2, kTag.size());
    bool closes = name.size() == kTag.size();
    // Setting bit 0x20 folds ASCII capitals; for the letters of kTag no other byte matches.
    for (std::size_t k = 0; closes && k < kTag.size(); ++k) closes = (name[k] | 0x20) == kTag[k];
    if (!closes) continue;
    // Copies up to and including the "<", then puts the backslash before the "/": "a</STYLE>"
    // becomes "a<\/STYLE>".
    out.append(s.substr(run, i + 1 - run));
    out.push_back('\\');
    run = i + 1;
  }
  out.append(s.substr(run));
}

}  // namespace korv::text
