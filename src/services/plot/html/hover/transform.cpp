#include "services/plot/html/hover/transform.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "services/plot/html/hover/escape.hpp"

namespace korv::plot::html {
namespace {

constexpr std::string_view kSrcdoc = "srcdoc=\"";

// The srcdoc value with one level of the five entities undone; any other "&"
// stays as it is.
std::string decode_srcdoc(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  std::size_t run = 0;
  for (std::size_t i = v.find('&'); i != std::string_view::npos; i = v.find('&', run)) {
    out.append(v.substr(run, i - run));
    const std::string_view rest = v.substr(i);
    std::size_t used = 1;
    char c = '&';
    if (rest.starts_with("&amp;")) {
      used = 5;
    } else if (rest.starts_with("&lt;")) {
      c = '<', used = 4;
    } else if (rest.starts_with("&gt;")) {
      c = '>', used = 4;
    } else if (rest.starts_with("&quot;")) {
      c = '"', used = 6;
    } else if (rest.starts_with("&#39;")) {
      c = '\'', used = 5;
    }
    out.push_back(c);
    run = i + used;
  }
  out.append(v.substr(run));
  return out;
}

std::string deep(std::string page, const PageEdit& edit, int depth) {
  std::string e = edit(std::move(page));
  std::size_t at = find_text(e, kSrcdoc);
  if (at == std::string::npos || depth >= kMaxSrcdocDepth) return e;

  std::string r;
  r.reserve(e.size());
  std::size_t p = 0;
  const std::string_view ev(e);
  while (at != std::string::npos) {
    const std::size_t vstart = at + kSrcdoc.size();
    r.append(ev.substr(p, vstart - p));
    const std::size_t q = ev.find('"', vstart);
    if (q == std::string_view::npos) {
      p = vstart;
      break;
    }
    std::string inner = deep(decode_srcdoc(ev.substr(vstart, q - vstart)), edit, depth + 1);
    push_xml_escaped(r, inner);
    r.push_back('"');
    p = q + 1;
    at = find_text(ev, kSrcdoc, p);
  }
  r.append(ev.substr(p));
  return r;
}

}  // namespace

std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
  if (from > hay.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* hit = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
}

std::string transform_page_deep(std::string page, PageEdit edit) { return deep(std::move(page), edit, 0); }

std::string replace_first(std::string page, std::string_view marker, std::string_view replacement) {
  const std::size_t at = find_text(page, marker);
  if (at != std::string::npos) page.replace(at, marker.size(), replacement);
  return page;
}

std::string insert_after_svg_open(std::string page, std::string_view t) {
  const std::size_t svg = find_text(page, "<svg");
  if (svg == std::string::npos) return page;
  const std::size_t gt = page.find('>', svg);
  if (gt == std::string::npos) return page;
  page.insert(gt + 1, t);
  return page;
}

std::int32_t find_int_after(std::string_view tag, std::string_view key) noexcept {
  const std::size_t k = find_text(tag, key);
  if (k == std::string_view::npos) return 0;
  const std::size_t start = k + key.size();
  const std::size_t q = tag.find('"', start);
  if (q == std::string_view::npos) return 0;
  std::string_view v = tag.substr(start, q - start);
  bool neg = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    neg = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return 0;
  for (char c : v)
    if (c < '0' || c > '9') return 0;
  // Magnitude in 64 bits so that -2147483648 reads while 2147483648 does not.
  std::uint64_t mag = 0;
  for (char c : v) {
    mag = mag * 10 + static_cast<std::uint64_t>(c - '0');
    if (mag > 2147483648ULL) return 0;
  }
  if (neg) return static_cast<std::int32_t>(-static_cast<std::int64_t>(mag));
  if (mag > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  return static_cast<std::int32_t>(mag);
}

std::string apply_splices(std::string_view page, std::span<Splice> splices) {
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.pos < b.pos; });
  std::size_t size = page.size();
  for (const Splice& s : splices) size += s.text.size() - s.len;
  std::string out;
  out.reserve(size);
  std::size_t p = 0;
  for (const Splice& s : splices) {
    out.append(page.substr(p, s.pos - p));
    out.append(s.text);
    p = s.pos + s.len;
  }
  out.append(page.substr(p));
  return out;
}

}  // namespace korv::plot::html
