// The chart grid call and the slideshow page: finished chart pages shown
// side by side, or one at a time. Neither takes a chart id or a finisher.
#include <cstdint>
#include <string>
#include <vector>

#include "services/registry/call_registry.hpp"
#include "services/plot/pages/chart_pages.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace korv::plot {
namespace {

// Both calls take finished chart pages from a parsed request and append one HTML page to `out`.
// The pages stay in the parse result, which must outlive the views build_grid makes of them.
// build_grid settles columns, gap and background and leaves the markup to pages::grid_page, even
// when there are no pages. build_slideshow writes its own markup: push_srcdoc puts each page into
// its own iframe, and kSlideshowScript switches between those frames in the browser.
void build_grid(std::string_view json_in, std::string& out) {
  const All in = parse_chart_input(json_in);
  std::vector<std::string_view> pages;
  if (in.data.charts) {
    pages.reserve(in.data.charts->size());
    for (const auto& p : *in.data.charts) pages.emplace_back(p);
  }
  const auto& o = in.options;
  std::uint32_t cols = 2;
  // Zero columns become 1, and the cap comes before the narrowing cast, which would otherwise wrap
  // 4294967296 to 0.
  if (o.cols) cols = std::uint32_t(std::min<std::uint64_t>(std::max<std::uint64_t>(*o.cols, 1), 0xFFFFFFFFull));
  std::uint32_t gap = 16;
  // A negative gap counts as 0; cast straight to unsigned, -1 would become 4294967295.
  if (o.gap) gap = *o.gap > 0 ? std::uint32_t(*o.gap) : 0;
  std::string background = "transparent";
  if (o.background) background = *o.background;
  else if (const auto& d = thread_chart_defaults().background) background = *d;
  out += pages::grid_page(pages, cols, std::string_view(in.title), gap, background);
}

constexpr std::string_view kSlideshowScript =
    "var slides=Array.prototype.slice.call(document.querySelectorAll('[id^=\"zk-s-\"]'));var idx=0;var timer=null;"
    "var playing=true;var reduceMotion=!!(window.matchMedia&&window.matchMedia('(prefers-reduced-motion: "
    "reduce)').matches);var playBtn=document.getElementById('zk-play');var bar=document.getElementById('zk-b');"
    "function show(i){var n=slides.length;idx=((i%n)+n)%n;for(var k=0;k<n;k++)slides[k].style.display=k===idx?'':"
    "'none';document.getElementById('zk-c').textContent=(idx+1)+' / '+n;bar.style.transition='none';"
    "bar.style.width='0%';if(playing)setTimeout(function(){bar.style.transition='width @Ims linear';"
    "bar.style.width='100%'},20)}"
    "function play(){clearInterval(timer);playing=true;playBtn.textContent='\\u275A\\u275A';"
    "playBtn.setAttribute('aria-label','Pause slideshow');timer=setInterval(function(){show(idx+1)},@I)}"
    "function pause(){clearInterval(timer);timer=null;playing=false;playBtn.textContent='\\u25B6';"
    "playBtn.setAttribute('aria-label','Play slideshow');bar.style.transition='none'}"
    "show(0);if(reduceMotion)pause();else play();"
    "document.getElementById('zk-p').addEventListener('click',function(){show(idx-1);if(playing)play()});"
    "document.getElementById('zk-n').addEventListener('click',function(){show(idx+1);if(playing)play()});"
    "playBtn.addEventListener('click',function(){if(playing)pause();else play()});";

// Escapes a page for a double-quoted srcdoc attribute, where only & and the quote need it. The
// browser undoes one level, so a page's own &lt; travels as &amp;lt; and arrives unchanged.
void push_srcdoc(std::string& out, std::string_view page) {
  for (char c : page) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
}

void build_slideshow(std::string_view json_in, std::string& out) {
  const All in = parse_chart_input(json_in);
  // Without charts nothing is appended; past this point n is at least 1, which the script's modulo
  // relies on.
  if (!in.data.charts || in.data.charts->empty()) return;
  const auto& charts = *in.data.charts;
  const auto& o = in.options;
  const std::int32_t W = o.width.value_or(900), H = o.height.value_or(520);
  const std::uint32_t I = o.interval_ms.value_or(2500);
  std::optional<std::string> heading;
  if (!in.title.empty()) heading = in.title;
  else if (o.label && !o.label->empty()) heading = *o.label;
  // Escaped once for two places, the visible heading and the quoted aria-label; the fallback text
  // reaches only the label.
  const std::string esc = heading ? text::escape_html_quoted(*heading) : std::string("Slideshow");
  const std::size_t n = charts.size();

  // An estimate to avoid regrowth: an eighth extra for escapes and 400 bytes of frame markup, so
  // an 8000-byte page counts as 9400.
  std::size_t bytes = 4096;
  for (const auto& c : charts) bytes += c.size() + c.size() / 8 + 400;
  out.reserve(out.size() + bytes);
  out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0;padding:24px;background:#f0f2f5;"
         "display:flex;flex-direction:column;align-items:center;font-family:system-ui}.zk-ctrl{display:flex;gap:10px;"
         "margin-top:14px;align-items:center}.zk-btn{cursor:pointer;background:#6366f1;color:#fff;border:none;"
         "border-radius:8px;padding:7px 20px;font-size:14px;font-weight:600}.zk-btn:hover{background:#4f46e5}"
         ".zk-ctr{color:#64748b;font-size:13px;min-width:64px;text-align:center}.zk-prog{width:";
  text::append_int(out, W);
  out += "px;height:4px;background:#e2e8f0;border-radius:2px;margin-top:10px;overflow:hidden}.zk-bar{height:100%;"
         "background:#6366f1;border-radius:2px;width:0%}</style></head><body>";
  if (heading) {
    out += "<div style=\"color:#1e293b;font-family:system-ui;font-size:22px;font-weight:700;text-align:center;"
           "margin-bottom:16px\">";
    out += esc;
    out += "</div>";
  }
  out += "<div role=\"region\" aria-label=\"";
  out += esc;
  out += "\">";
  for (std::size_t i = 0; i < n; ++i) {
    out += "<iframe id=\"zk-s-";
    text::append_uint(out, i);
    out += "\" title=\"Slide ";
    text::append_uint(out, i + 1);
    out += " of ";
    text::append_uint(out, n);
    out += "\" style=\"";
    // Only the first frame is visible until the script runs, matching the "1 / n" counter written
    // below.
    if (i) out += "display:none;";
    out += "width:";
    text::append_int(out, W);
    out += "px;height:";
    text::append_int(out, H);
    out += "px;border:none;border-radius:12px;overflow:hidden;box-shadow:0 2px 12px rgba(0,0,0,.1)\" srcdoc=\"";
    push_srcdoc(out, charts[i]);
    out += "\"></iframe>";
  }
  out += "</div><div class=\"zk-ctrl\"><button class=\"zk-btn\" id=\"zk-p\" aria-label=\"Previous slide\">&#9664;"
         "</button><button class=\"zk-btn\" id=\"zk-play\" aria-label=\"Pause slideshow\">&#10074;&#10074;</button>"
         "<div class=\"zk-ctr\" id=\"zk-c\" role=\"status\" aria-live=\"polite\">1 / ";
  text::append_uint(out, n);
  out += "</div><button class=\"zk-btn\" id=\"zk-n\" aria-label=\"Next slide\">&#9654;</button></div>"
         "<div class=\"zk-prog\"><div class=\"zk-bar\" id=\"zk-b\"></div></div><script>";
  const std::string interval = std::to_string(I);
  std::string_view s = kSlideshowScript;
  // Copies the text before each placeholder, then the number, then skips the two characters of @I.
  // The "ms" in "@Ims" stays, so 2500 gives "2500ms" in the transition and a bare 2500 in
  // setInterval.
  for (std::size_t at; (at = s.find("@I")) != std::string_view::npos; s.remove_prefix(at + 2)) {
    out.append(s.substr(0, at));
    out += interval;
  }
  out.append(s);
  out += "</script></body></html>";
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_grid, ::korv::plot::build_grid)
KORV_REGISTER_CALL(build_slideshow, ::korv::plot::build_slideshow)
