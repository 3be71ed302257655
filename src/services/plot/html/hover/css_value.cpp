/*
 * Two jobs share the helpers here: deciding whether a text may stand as a CSS colour or
 * background, and choosing inks that can be read on a given ground. For the first,
 * is_css_background asks is_css_colour, which hands the trimmed text to the hex, function or name
 * check, and scans the characters itself only when that fails. For the second, a text becomes
 * three channels, then a luminance, then a contrast ratio, which text_ink and hued_ink hold
 * against a least value of 3. There is no mutable shared state, so calls may come in any order.
 */
#include "services/plot/html/hover/css_value.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace korv::plot::html {
namespace {

// The named colours of CSS, sorted for a binary search.
constexpr std::array<std::string_view, 148> kNamedColours{
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond",
    "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral",
    "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray",
    "darkgreen", "darkgrey", "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred",
    "darksalmon", "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise",
    "darkviolet", "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite",
    "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow",
    "grey", "honeydew", "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender", "lavenderblush",
    "lawngreen", "lemonchiffon", "lightblue", "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgray",
    "lightgreen", "lightgrey", "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray",
    "lightslategrey", "lightsteelblue", "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon",
    "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple", "mediumseagreen", "mediumslateblue",
    "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue", "mintcream", "mistyrose",
    "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab", "orange", "orangered", "orchid",
    "palegoldenrod", "palegreen", "paleturquoise", "palevioletred", "papayawhip", "peachpuff", "peru", "pink",
    "plum", "powderblue", "purple", "rebeccapurple", "red", "rosybrown", "royalblue", "saddlebrown", "salmon",
    "sandybrown", "seagreen", "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray", "slategrey",
    "snow", "springgreen", "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet", "wheat",
    "white", "whitesmoke", "yellow", "yellowgreen"};
// The binary search needs this order. The check also catches a count set too high, since the
// unfilled entries would be empty and sort before "yellowgreen".
static_assert(std::is_sorted(kNamedColours.begin(), kNamedColours.end()));

// Functions a background may call; their arguments are checked like the rest.
constexpr std::array<std::string_view, 10> kBackgroundFunctions{
    "rgb", "rgba", "hsl", "hsla", "linear-gradient", "radial-gradient", "conic-gradient",
    "repeating-linear-gradient", "repeating-radial-gradient", "repeating-conic-gradient"};

constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Line breaks are not blanks here, so the checks below refuse a value that holds one.
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_hex(char c) noexcept { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

// Folds only s; lower_word must be in lower case already, or a letter in it can never match.
bool equals_lower(std::string_view s, std::string_view lower_word) noexcept {
  if (s.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (lower(s[i]) != lower_word[i]) return false;
  return true;
}

std::string_view trim_blanks(std::string_view s) noexcept {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_named_colour(std::string_view s) noexcept {
  // 20 is the length of "lightgoldenrodyellow", the longest name in the table, and so the size of
  // the buffer. A longer name would need both numbers raised.
  if (s.empty() || s.size() > 20) return false;
  char buf[20];
  for (std::size_t i = 0; i < s.size(); ++i) buf[i] = lower(s[i]);
  const std::string_view w(buf, s.size());
  return w == "transparent" || std::binary_search(kNamedColours.begin(), kNamedColours.end(), w);
}

bool is_hex_colour(std::string_view s) noexcept {
  if (s.size() < 2 || s[0] != '#') return false;
  const std::size_t n = s.size() - 1;
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  return std::all_of(s.begin() + 1, s.end(), is_hex);
}

// A CSS number with an optional "%", read from s at i; false leaves i anywhere.
bool read_component(std::string_view s, std::size_t& i) noexcept {
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point, so ".5" passes while a lone "." or "+" is refused.
  std::size_t digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  // The exponent is taken only when a digit follows. In "1e" the index stays at the "e", which the
  // caller then refuses as neither separator nor end.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < n && is_digit(s[j])) {
      while (j < n && is_digit(s[j])) ++j;
      i = j;
    }
  }
  if (i < n && s[i] == '%') ++i;
  return true;
}

// rgb(), rgba(), hsl() or hsla() of three or four components: all separated
// by commas, or by blanks with an optional "/" before the fourth.
bool is_colour_function(std::string_view s) noexcept {
  const std::size_t open = s.find('(');
  // With no "(" the test ends before back(), which must not be called on an empty text.
  if (open == std::string_view::npos || s.back() != ')') return false;
  const std::string_view name = s.substr(0, open);
  if (!equals_lower(name, "rgb") && !equals_lower(name, "rgba") && !equals_lower(name, "hsl") &&
      !equals_lower(name, "hsla"))
    return false;
  const std::string_view body = s.substr(open + 1, s.size() - open - 2);
  std::size_t i = 0, count = 0;
  // Then 1 for commas and 0 for blanks or a slash; the first separator fixes the style. "1, 2 3"
  // fails at the 3 and "1 2, 3" at the comma.
  int commas = -1;  // unknown until the first separator
  auto skip_blanks = [&] {
    std::size_t start = i;
    while (i < body.size() && is_blank(body[i])) ++i;
    return i > start;
  };
  skip_blanks();
  while (true) {
    if (!read_component(body, i)) return false;
    ++count;
    const bool blank = skip_blanks();
    // The only way out to success is right after a component, so a trailing comma or slash goes
    // round again and fails in read_component.
    if (i == body.size()) break;
    if (count == 4) return false;
    if (body[i] == ',') {
      if (commas == 0) return false;
      commas = 1;
      ++i;
    } else if (body[i] == '/') {
      // In "1 2 3 / 50%" the blanks have set commas to 0 and count is 3, so the slash passes and
      // 50% becomes the fourth component.
      if (commas == 1 || count != 3) return false;
      commas = 0;
      ++i;
    } else {
      // A component must be set off by a blank, so a unit is refused: "120deg" stops at the "d"
      // with no blank before it.
      if (!blank || commas == 1) return false;
      commas = 0;
    }
    skip_blanks();
  }
  return count == 3 || count == 4;
}

}  // namespace

namespace {

// Meaningful only for characters that passed is_hex; hex_rgb checks the whole text first.
int hex_value(char c) noexcept { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }

// Red, green and blue of an opaque enough hex colour (alpha at least half).
std::optional<std::array<int, 3>> hex_rgb(std::string_view s) noexcept {
  if (!is_hex_colour(s)) return std::nullopt;
  const std::string_view d = s.substr(1);
  const bool short_form = d.size() <= 4;
  // Times 17 doubles a short digit: "8" gives 136, the same as "88". In the long form "1a" gives 1
  // * 16 + 10 = 26.
  const auto channel = [&](std::size_t k) {
    return short_form ? hex_value(d[k]) * 17 : hex_value(d[2 * k]) * 16 + hex_value(d[2 * k + 1]);
  };
  // "#0008" has alpha 136 and passes; "#0007" has 119 and is absent. Alpha is then dropped, and
  // the colour counts as fully opaque.
  if ((d.size() == 4 || d.size() == 8) && channel(3) < 128) return std::nullopt;
  return std::array<int, 3>{channel(0), channel(1), channel(2)};
}

// Undoes the sRGB curve for each channel before weighting it. The weights add up to 1, so black
// gives 0 and white gives 1.
double relative_luminance(const std::array<int, 3>& rgb) noexcept {
  double l = 0.0;
  constexpr std::array<double, 3> kWeight{0.2126, 0.7152, 0.0722};
  for (std::size_t k = 0; k < 3; ++k) {
    const double c = rgb[k] / 255.0;
    l += kWeight[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return l;
}

// The order of the arguments does not matter, and 0.05 keeps the divisor above zero. White against
// black gives 1.05 / 0.05 = 21.
double contrast(double a, double b) noexcept { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

std::string_view readable_title_colour(std::string_view background) noexcept {
  background = trim_blanks(background);
  std::optional<std::array<int, 3>> rgb;
  if (equals_lower(background, "white")) rgb = std::array<int, 3>{255, 255, 255};
  else if (equals_lower(background, "black")) rgb = std::array<int, 3>{0, 0, 0};
  else rgb = hex_rgb(background);
  if (!rgb) return {};
  const double bg = relative_luminance(*rgb);
  // Dereferenced without a test, which holds only while both title constants are # colours that
  // hex_rgb accepts. A tie below goes to the dark one.
  const double dark = relative_luminance(*hex_rgb(kDarkTitle)), light = relative_luminance(*hex_rgb(kLightTitle));
  return contrast(bg, dark) >= contrast(bg, light) ? kDarkTitle : kLightTitle;
}

std::optional<std::uint32_t> opaque_rgb(std::string_view colour) noexcept {
  colour = trim_blanks(colour);
  std::optional<std::array<int, 3>> rgb;
  if (equals_lower(colour, "white")) rgb = std::array<int, 3>{255, 255, 255};
  else if (equals_lower(colour, "black")) rgb = std::array<int, 3>{0, 0, 0};
  else rgb = hex_rgb(colour);
  if (!rgb) return std::nullopt;
  // Red lands in the highest of the three bytes, so "#1a202c" becomes 0x1a202c; channels() takes
  // it apart again.
  return static_cast<std::uint32_t>((*rgb)[0] << 16 | (*rgb)[1] << 8 | (*rgb)[2]);
}

namespace {
std::array<int, 3> channels(std::uint32_t c) noexcept {
  return {static_cast<int>(c >> 16 & 0xff), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c & 0xff)};
}
}  // namespace

double contrast_ratio(std::uint32_t a, std::uint32_t b) noexcept {
  return contrast(relative_luminance(channels(a)), relative_luminance(channels(b)));
}

std::uint32_t seen_through(std::uint32_t fill, double opacity, std::uint32_t under) noexcept {
  // clamp would let a NaN through to lround, whose result is then unspecified, so NaN counts as
  // opaque.
  const double o = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
  const std::array<int, 3> f = channels(fill), u = channels(under);
  std::uint32_t out = 0;
  // Blends the stored channel values directly. Black at 0.5 over white gives 127.5 a channel,
  // rounded to 128, so 0x808080.
  for (std::size_t k = 0; k < 3; ++k)
    out = out << 8 | static_cast<std::uint32_t>(std::lround(o * f[k] + (1.0 - o) * u[k]));
  return out;
}

std::string_view text_ink(std::uint32_t behind, std::string_view usual) noexcept {
  constexpr double kLeast = 3.0;
  const std::optional<std::uint32_t> own = opaque_rgb(usual);
  // A usual ink that opaque_rgb cannot read, such as "navy", is replaced even if it would have
  // enough contrast. When kept, the result views the caller's own text and lives no longer than
  // it.
  if (own && contrast_ratio(behind, *own) >= kLeast) return usual;
  const std::uint32_t dark = *opaque_rgb(kDarkTitle);
  return contrast_ratio(behind, dark) >= contrast_ratio(behind, 0xffffff) ? kDarkTitle : kWhiteInk;
}

// The ink is blended with each ground in turn, as a translucent ink looks different on each. With
// no grounds the answer is true.
bool reads_on_each(std::span<const std::uint32_t> behind, std::uint32_t ink, double opacity) noexcept {
  constexpr double kLeast = 3.0;
  for (const std::uint32_t g : behind)
    if (contrast(relative_luminance(channels(g)), relative_luminance(channels(seen_through(ink, opacity, g)))) < kLeast)
      return false;
  return true;
}

std::uint32_t hued_ink(std::uint32_t behind, std::uint32_t colour, double opacity) noexcept {
  return hued_ink(std::span<const std::uint32_t>(&behind, 1), colour, opacity);
}

std::uint32_t hued_ink(std::span<const std::uint32_t> behind, std::uint32_t colour, double opacity) noexcept {
  // Also keeps behind[0] below valid.
  if (behind.empty()) return colour;
  const auto reads = [&](std::uint32_t c) { return reads_on_each(behind, c, opacity); };
  if (reads(colour)) return colour;
  const std::uint32_t dark = *opaque_rgb(kDarkTitle);
  const std::uint32_t centre = behind[0];
  // Only the first ground sets the direction, so the order of the grounds can change the result.
  const std::uint32_t toward = contrast_ratio(centre, dark) >= contrast_ratio(centre, 0xffffff) ? dark : 0xffffff;
  const std::array<int, 3> from = channels(colour), to = channels(toward);
  // Step by step rather than halving: on the way from a light colour toward
  // dark on a mid-tone ground the contrast first falls, then rises.
  for (int k = 1; k < 255; ++k) {
    std::uint32_t mix = 0;
    // The weights add up to 255 and 127 rounds to the nearest: from 200 toward 0 at k = 51 gives
    // (200 * 204 + 127) / 255 = 160. Steps 0 and 255 are left out, being the colour already tried
    // and the end returned below.
    for (std::size_t c = 0; c < 3; ++c)
      mix = mix << 8 | static_cast<std::uint32_t>((from[c] * (255 - k) + to[c] * k + 127) / 255);
    if (reads(mix)) return mix;
  }
  return toward;
}

bool is_css_colour(std::string_view s) noexcept {
  // Trimming comes first because the checks below look at the very first and last characters.
  s = trim_blanks(s);
  if (s.empty()) return false;
  if (s[0] == '#') return is_hex_colour(s);
  if (s.find('(') != std::string_view::npos) return is_colour_function(s);
  return is_named_colour(s);
}

bool is_css_background(std::string_view s) noexcept {
  if (is_css_colour(s)) return true;
  constexpr int kMaxDepth = 8;
  int depth = 0;
  std::size_t word = 0;  // start of the current run of name characters
  bool in_word = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (is_letter(c) || is_digit(c) || c == '-') {
      if (!in_word) word = i;
      in_word = true;
      continue;
    }
    if (c == '(') {
      // The name must touch its parenthesis: a blank ends the word, so "rgb (" and a bare "(" are
      // both refused.
      if (!in_word) return false;
      // The whole run is compared, so a listed name at the end of a longer word does not count. In
      // "linear-gradient(90deg, red)" the run is characters 0 to 14, and depth goes to 1 and back
      // to 0.
      const std::string_view name = s.substr(word, i - word);
      if (std::none_of(kBackgroundFunctions.begin(), kBackgroundFunctions.end(),
                       [&](std::string_view f) { return equals_lower(name, f); }))
        return false;
      if (++depth > kMaxDepth) return false;
    } else if (c == ')') {
      if (--depth < 0) return false;
    } else if (!(c == '.' || c == '+' || c == '%' || c == '#' || c == ',' || c == '/' || is_blank(c))) {
      // Quotes, ";", ":", "}", "<", backslash and "*" all end here, so a value can neither close
      // its declaration nor open a comment.
      return false;
    }
    in_word = false;
  }
  return depth == 0;
}

void push_css_string(std::string& out, std::string_view s) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::string_view rep;
    switch (s[i]) {
      case '\\': rep = "\\\\"; break;
      case '\'': rep = "\\'"; break;
      // The blank closes the hex escape. Without it a following "b" would be read as part of the
      // code, as in "\ab".
      case '\n': rep = "\\a "; break;
      case '\r': rep = "\\d "; break;
      case '\f': rep = "\\c "; break;
      case '<': rep = "\\3c "; break;
      // Continues the loop, not just the switch, so plain characters gather into one run that is
      // copied at the next escape or at the end. s must not view out's own buffer, which these
      // appends can move.
      default: continue;
    }
    out.append(s.substr(run, i - run));
    out.append(rep);
    run = i + 1;
  }
  out.append(s.substr(run));
}

}  // namespace korv::plot::html
