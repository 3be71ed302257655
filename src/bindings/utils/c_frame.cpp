/*
 * Carries text, memory and handles across the C boundary. Incoming C strings are re-encoded as
 * UTF-8, and outgoing ones are copied into buffers from the library's allocator, which must come
 * back through korv_free_html or an alias of it rather than the C library's free. A handle is
 * entered in one mutex-guarded table when made, looked up by address and kind when used, and
 * removed when freed, so a second free is refused. Failures are reported on stderr.
 */
#include "bindings/utils/c_frame.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "platform/alloc/alloc.hpp"
#include "platform/text/unicode.hpp"

namespace korv::capi {

// s must not be null; c_texts tests for that before calling. The loop ends because next_code_point
// moves i past the bytes it reads.
std::string c_text(const char* s) {
  const std::string_view in(s);
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    // ASCII runs are copied whole.
    std::size_t j = i;
    while (j < in.size() && static_cast<unsigned char>(in[j]) < 0x80) ++j;
    out.append(in.data() + i, j - i);
    i = j;
    if (i < in.size()) text::append_utf8(out, text::next_code_point(in, i));
  }
  return out;
}

std::vector<std::string> c_texts(const char* const* texts, std::size_t count) {
  std::vector<std::string> out;
  out.reserve(count);
  // A null entry becomes an empty text rather than being skipped, so later texts keep their index.
  for (std::size_t i = 0; i < count; ++i) out.push_back(texts[i] ? c_text(texts[i]) : std::string());
  return out;
}

void* new_c_array(std::size_t bytes) {
  // Zero bytes are asked for as one, so a null result can only mean failure.
  void* p = alloc::allocate(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

char* new_c_string(std::string_view s) {
  // A C reader would stop at an embedded NUL and take the cut text for the whole, so such a text
  // is returned empty instead.
  if (s.find('\0') != std::string_view::npos) s = {};
  char* p = static_cast<char*>(new_c_array(s.size() + 1));
  // (an empty text may have no bytes at all: memcpy is not given its null)
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

void append_c_json_string(std::string& out, std::string_view s, bool script_safe) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned code;
    if (c == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80) {
      code = static_cast<unsigned char>(s[++i]);  // U+0080..U+009F
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      continue;
    } else if (c == '\t') {
      out += "\\t";
      continue;
    } else if (c == '\n') {
      out += "\\n";
      continue;
    } else if (c == '\r') {
      out += "\\r";
      continue;
    } else if (c < 0x20 || c == 0x7F || (script_safe && c == '<')) {
      code = c;
    } else {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out += "\\u00";
    out.push_back(kHex[code >> 4]);
    out.push_back(kHex[code & 0xF]);
  }
  out.push_back('"');
}

void say_failed(const std::exception* e, const std::source_location& where) noexcept {
  // The export's own name out of the function's signature.
  std::string_view call = "a C interface call";
  const std::string_view sig = where.function_name();
  // A signature such as "void korv_free_html(char*)" yields korv_free_html: the scan stops at the
  // parenthesis. The namespace prefix "korv::" does not match.
  if (const std::size_t at = sig.find("korv_"); at != std::string_view::npos) {
    std::size_t end = at;
    while (end < sig.size() && (std::isalnum(static_cast<unsigned char>(sig[end])) || sig[end] == '_')) ++end;
    call = sig.substr(at, end - at);
  }
  const int n = static_cast<int>(call.size());
  // length_error counts as memory too: a container throws it when asked to grow past its maximum
  // size.
  const bool memory = e && (dynamic_cast<const std::bad_alloc*>(e) || dynamic_cast<const std::length_error*>(e));
  if (memory)
    std::fprintf(stderr,
                 "korvanth: %.*s failed (memory ran out; it returned its failure value and left its handle as it "
                 "was)\n",
                 n, call.data());
  else
    std::fprintf(stderr, "korvanth: %.*s failed inside (%s) and returned its failure value\n", n, call.data(),
                 e ? e->what() : "unknown fault");
  std::fflush(stderr);
}

namespace {

struct HandleTable {
  std::mutex mu;
  std::unordered_map<const void*, HandleKind> live;
};

// Never destroyed: a C caller may free its handles from an exit handler.
HandleTable& handles() {
  static HandleTable* t = new HandleTable();
  return *t;
}

void say_unknown(const char* call) noexcept {
  std::fprintf(stderr,
               "korvanth: %s was given a handle that was freed or that no matching create call made; it did "
               "nothing and returned its failure value\n",
               call);
  std::fflush(stderr);
}

}  // namespace

void handle_made(const void* handle, HandleKind kind) {
  HandleTable& t = handles();
  std::lock_guard<std::mutex> lk(t.mu);
  t.live.insert_or_assign(handle, kind);
}

// The pointer is looked up but not dereferenced, so a freed address may be asked about. An address
// registered under another kind is refused as well.
bool handle_live(const void* handle, HandleKind kind, const char* call) noexcept {
  HandleTable& t = handles();
  bool ok;
  {
    std::lock_guard<std::mutex> lk(t.mu);
    const auto it = t.live.find(handle);
    ok = it != t.live.end() && it->second == kind;
  }
  if (!ok) say_unknown(call);
  return ok;
}

// Lookup and erase share one lock, so when two threads free the same handle, one gets true and the
// other false.
bool handle_freed(const void* handle, HandleKind kind, const char* call) noexcept {
  HandleTable& t = handles();
  bool ok = false;
  {
    std::lock_guard<std::mutex> lk(t.mu);
    const auto it = t.live.find(handle);
    if (it != t.live.end() && it->second == kind) {
      t.live.erase(it);
      ok = true;
    }
  }
  if (!ok) say_unknown(call);
  return ok;
}

}  // namespace korv::capi

// One body under three exported names.
KORV_EXPORT void korv_free_html(char* s) {
  if (!s) return;
  s[0] = '\0';
  korv::alloc::release(s);
}
// An alias needs its target defined in this same source file, under exactly this symbol name.
KORV_EXPORT void korv_string_free_html(char* s) __attribute__((alias("korv_free_html")));
KORV_EXPORT void korv_fast_chart_free(char* s) __attribute__((alias("korv_free_html")));
