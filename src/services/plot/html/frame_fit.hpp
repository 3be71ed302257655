#pragma once
// Sizing a frame to the page it holds. Every page that shows chart pages in
// frames of their own (stacked pages, the app's outputs) writes this one
// script text: fit(f) gives frame f the height of its document once that
// has loaded (from its srcdoc or its src; not the blank one before), so a chart shows whole with nothing to scroll; widths refits
// a frame whose width changes (its document reflows); frame(f) sizes f now,
// on every load and on every change of width.
#define KORV_FRAME_FIT_JS                                                                             \
  "function fit(f){\n"                                                                                \
  "  var d = f.contentDocument;\n"                                                                    \
  "  if (!d || d.URL === \"about:blank\" || !d.documentElement) return;\n"                            \
  "  f.zkWidth = f.clientWidth;\n"                                                                    \
  "  f.style.height = Math.ceil(d.documentElement.getBoundingClientRect().height) + \"px\";\n"        \
  "}\n"                                                                                               \
  "var widths = new ResizeObserver(function(seen){\n"                                                 \
  "  seen.forEach(function(e){ if (e.target.clientWidth !== e.target.zkWidth) fit(e.target); });\n"  \
  "});\n"                                                                                             \
  "function frame(f){\n"                                                                              \
  "  f.addEventListener(\"load\", function(){ fit(f); });\n"                                          \
  "  fit(f);\n"                                                                                       \
  "  widths.observe(f);\n"                                                                            \
  "}\n"
