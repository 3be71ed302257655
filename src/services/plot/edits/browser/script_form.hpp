#pragma once
// The body-script form shared by the browser-side edits.
#include <string>
#include <string_view>
#include <vector>

namespace korv::methods::browser {

// "<script>" + body + "</script>" before the first </body> of the page and
// of every embedded page.
std::string body_script(std::string page, std::string_view body);

// A real as the shortest round trip; the caller has checked it is finite.
void push_real(std::string& out, double v);
// A caller's text as a script string literal that cannot end the element.
void push_text(std::string& out, std::string_view s);
// "[" + quoted texts joined by "," + "]".
void push_text_list(std::string& out, const std::vector<std::string_view>& list);

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The plot rectangle of the first svg with the usual fallbacks (50, 36,
// 700, 360 for a missing or zero number), as script variables pL pT pW pH.
inline constexpr std::string_view kPlotRect =
    "var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number);"
    "var pL=zk[0]||50,pT=zk[1]||36,pW=zk[2]||700,pH=zk[3]||360;";

// A mark's value: data-v, else data-y, by parseFloat (NaN when neither).
inline constexpr std::string_view kMarkValue =
    "function zkv(m){var a=m.getAttribute('data-v');if(a==null||a==='')a=m.getAttribute('data-y');"
    "return parseFloat(a);}";

}  // namespace korv::methods::browser
