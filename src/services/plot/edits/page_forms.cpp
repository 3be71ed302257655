// Whole-page forms: the bound label colours, the CSP-safe page and the
// accessible name of the chart.
#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "services/plot/edits/edits.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "services/plot/settings/color_bindings.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;

// 16 bytes of the system's secure source in standard base64. A source that
// cannot give them ends the conversion: a guessable nonce is worse than none.
bool fresh_nonce(std::string& out) {
  unsigned char b[18] = {};
  std::size_t got = 0;
  while (got < 16) {
    const ssize_t r = getrandom(b + got, 16 - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += std::size_t(r);
  }
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 18; i += 3) {
    const unsigned v = unsigned(b[i]) << 16 | unsigned(b[i + 1]) << 8 | unsigned(b[i + 2]);
    out += k[v >> 18 & 63];
    out += k[v >> 12 & 63];
    if (i + 1 < 16) out += k[v >> 6 & 63];
    if (i + 2 < 16) out += k[v & 63];
  }
  out += "==";
  return true;
}

void push_escaped_attr(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
}

void push_escaped_element(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
}

}  // namespace

std::string edit_color_bindings(std::string page, const Arg*) {
  auto list = settings::try_color_bindings_snapshot();
  if (!list) {
    std::fputs(
        "korvanth: global color-bindings mutex poisoned in apply_color_bindings -- returning the chart with no color "
        "bindings applied\n",
        stderr);
    return page;
  }
  return settings::inject_color_bindings_list(std::move(page), *list);
}

// Every plain inline block moves into one inert data block, run by a single
// loader that carries the page's nonce. The loader starts the gathered text
// as a new script element with its own nonce, so the page needs no
// 'unsafe-eval'. A page without </body> could not take the loader and would
// lose its scripts, so it is returned as it is.
std::string edit_csp_safe(std::string page, const Arg*) {
  static constexpr std::string_view kOpen = "<script>", kClose = "</script>";
  if (find_text(page, "</body>") == std::string::npos) return page;
  std::string out, joined;
  out.reserve(page.size());
  std::size_t pos = 0;
  bool any = false;
  while (true) {
    const std::size_t open = find_text(page, kOpen, pos);
    if (open == std::string::npos) break;
    const std::size_t close = find_text(page, kClose, open + kOpen.size());
    if (close == std::string::npos) break;
    out.append(page, pos, open - pos);
    joined.append(page, open + kOpen.size(), close - open - kOpen.size()).append(";\n");
    any = true;
    pos = close + kClose.size();
  }
  if (!any) return page;
  out.append(page, pos, std::string::npos);
  std::string nonce;
  if (!fresh_nonce(nonce)) return page;
  std::string id = "zk-csp-";
  text::append_uint(id, joined.size());
  std::string snippet;
  snippet.reserve(joined.size() + 320);
  snippet.append("<script type=\"application/json\" id=\"").append(id).append("\">");
  for (std::size_t p = 0;;) {
    const std::size_t at = joined.find(kClose, p);
    if (at == std::string::npos) {
      snippet.append(joined, p, std::string::npos);
      break;
    }
    snippet.append(joined, p, at - p).append("<\\/script>");
    p = at + kClose.size();
  }
  snippet.append("</script><script nonce=\"").append(nonce).append("\">(function(){var d=document.getElementById('");
  snippet.append(id).append(
      "');if(!d)return;var s=document.createElement('script');s.nonce=document.currentScript.nonce;s.textContent=d.textContent;"
      "document.body.appendChild(s)})()</script></body>");
  // Only this page's blocks moved: a loader in a nested page would find no
  // data block there.
  return plot::html::replace_first(std::move(out), "</body>", snippet);
}

std::string edit_a11y(std::string page, const Arg* a) {
  const std::size_t open = find_text(page, "<svg");
  if (open == std::string::npos) return page;
  const std::size_t gt = page.find('>', open);
  if (gt == std::string::npos) return page;
  std::string ins = " aria-label=\"";
  push_escaped_attr(ins, a[0].text);
  ins.append("\">");
  ins.append("<title>");
  push_escaped_element(ins, a[0].text);
  ins.append("</title><desc>");
  push_escaped_element(ins, a[1].text);
  ins.append("</desc>");
  page.replace(gt, 1, ins);
  return page;
}

}  // namespace korv::methods
