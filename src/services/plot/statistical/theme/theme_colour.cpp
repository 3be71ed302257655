/*
 * Works out the colour inside a themed mark by running the theme's SVG filter on one colour
 * instead of on an image. The filter markup is parsed into a list of primitives, a colour is
 * carried through them in order with named results kept for later inputs, and the CSS functions of
 * the mark style act on what comes out. The parsed filters of all effects sit in one static table,
 * built at the first lookup that needs it and read from then on.
 */
#include "services/plot/statistical/theme/theme_colour.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/theme/theme_filters.hpp"

namespace korv::plot::theme {
namespace {

using SV = std::string_view;

// Unpremultiplied r, g, b in 0..1 and alpha.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

double clamp01(double v) noexcept { return std::clamp(v, 0.0, 1.0); }
// The sRGB curve and, below, its inverse: straight near black and a power above. 0.5 becomes about
// 0.214 in linear light, and to_srgb brings it back.
double to_linear(double v) noexcept { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double to_srgb(double v) noexcept { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// One filter primitive as the page writes it.
struct Prim {
  SV tag;  // "feColorMatrix" ...
  SV in, in2, result, type, mode, op;
  // Either a full colour matrix, four rows of five, or the single number of saturate and
  // hueRotate; value_count tells how many were read.
  std::array<double, 20> values{};
  std::size_t value_count = 0;
  double flood_opacity = 1, constant = 1, exponent = 1, azimuth = 0, elevation = 0;
  std::uint32_t colour = 0xffffff;  // flood-color, lighting-color
  std::vector<SV> merge;            // feMerge inputs
};

// The primitives hold views into source, so a Program is to be moved and not copied: a copy's
// views would still point into the first one's text.
struct Program {
  bool linear = true;  // color-interpolation-filters
  std::vector<Prim> prims;
  std::string source;  // the markup the views point into
};

// The value of name='...' in a tag; empty when absent.
SV attr(SV tag, SV name) noexcept {
  // The name must follow a space and be followed by =', so a search for "in" passes over in2='x'.
  // Values in double quotes are not found.
  for (std::size_t at = tag.find(name); at != SV::npos; at = tag.find(name, at + 1)) {
    if (at == 0 || tag[at - 1] != ' ' || tag.substr(at + name.size(), 2) != "='") continue;
    const std::size_t b = at + name.size() + 2, e = tag.find('\'', b);
    return e == SV::npos ? SV{} : tag.substr(b, e - b);
  }
  return {};
}

// Reads the number at the start of s and ignores what follows, so "-20deg" is -20. Gives `none`
// for empty text, text with no number, and infinite or NaN values.
double number(SV s, double none) noexcept {
  if (s.empty()) return none;
  // Read from a copy ended by a NUL, on the stack where it fits: this must
  // not throw, and no number of a filter comes near that size.
  char room[128];
  std::string heap;
  const char* t = room;
  if (s.size() < sizeof room) {
    std::memcpy(room, s.data(), s.size());
    room[s.size()] = '\0';
  } else {
    try {
      heap.assign(s);
    } catch (...) {
      return none;
    }
    t = heap.c_str();
  }
  char* e = nullptr;
  const double v = std::strtod(t, &e);
  return e == t || !std::isfinite(v) ? none : v;
}

// Reads the #rrggbb form alone; every other spelling counts as white.
std::uint32_t hex_colour(SV s) noexcept {
  if (s.size() == 7 && s[0] == '#') return static_cast<std::uint32_t>(std::strtoul(std::string(s.substr(1)).c_str(), nullptr, 16));
  return 0xffffff;
}

// The primitives of the filter that starts at `at` in `src`.
Program parse(std::string src, std::size_t filter_at) {
  Program p;
  p.source = std::move(src);
  // Taken after the move, so the views point into the string the Program owns.
  const SV all(p.source);
  const std::size_t end = all.find("</filter>", filter_at);
  const SV body = all.substr(filter_at, end - filter_at);
  // The setting is read from the first tag of the body. When it is absent the filter works in
  // linear light, the SVG default.
  p.linear = attr(body.substr(0, body.find('>')), "color-interpolation-filters") != "sRGB";
  for (std::size_t at = body.find("<fe", 1); at != SV::npos; at = body.find("<fe", at + 1)) {
    const std::size_t close = body.find('>', at);
    const SV tag = body.substr(at + 1, close - at - 1);
    const SV name = tag.substr(0, tag.find(' '));
    // A merge node belongs to the primitive pushed last, and the inputs keep their order, which is
    // the order of painting.
    if (name == "feMergeNode") {
      if (!p.prims.empty()) p.prims.back().merge.push_back(attr(tag, "in"));
      continue;
    }
    if (name == "feDistantLight") {
      if (!p.prims.empty()) {
        p.prims.back().azimuth = number(attr(tag, "azimuth"), 0);
        p.prims.back().elevation = number(attr(tag, "elevation"), 0);
      }
      continue;
    }
    Prim q;
    q.tag = name;
    q.in = attr(tag, "in");
    q.in2 = attr(tag, "in2");
    q.result = attr(tag, "result");
    q.type = attr(tag, "type");
    q.mode = attr(tag, "mode");
    q.op = attr(tag, "operator");
    SV vals = attr(tag, "values");
    // Splits at spaces and stops at 20 values.
    while (!vals.empty() && q.value_count < q.values.size()) {
      const std::size_t s = vals.find_first_not_of(' ');
      if (s == SV::npos) break;
      vals.remove_prefix(s);
      const std::size_t e = std::min(vals.find(' '), vals.size());
      q.values[q.value_count++] = number(vals.substr(0, e), 0);
      vals.remove_prefix(e);
    }
    q.flood_opacity = number(attr(tag, "flood-opacity"), 1);
    q.constant = number(attr(tag, "specularConstant"), 1);
    q.exponent = number(attr(tag, "specularExponent"), 1);
    if (name == "feFlood") q.colour = hex_colour(attr(tag, "flood-color"));
    if (name == "feSpecularLighting") q.colour = hex_colour(attr(tag, "lighting-color"));
    p.prims.push_back(q);
  }
  return p;
}

Rgba saturate(const Rgba& c, double s) noexcept {
  return {clamp01((0.213 + 0.787 * s) * c.r + (0.715 - 0.715 * s) * c.g + (0.072 - 0.072 * s) * c.b),
          clamp01((0.213 - 0.213 * s) * c.r + (0.715 + 0.285 * s) * c.g + (0.072 - 0.072 * s) * c.b),
          clamp01((0.213 - 0.213 * s) * c.r + (0.715 - 0.715 * s) * c.g + (0.072 + 0.928 * s) * c.b), c.a};
}

Rgba hue_rotate(const Rgba& c, double deg) noexcept {
  const double a = deg * 3.141592653589793 / 180, k = std::cos(a), n = std::sin(a);
  return {clamp01((0.213 + k * 0.787 - n * 0.213) * c.r + (0.715 - k * 0.715 - n * 0.715) * c.g +
                  (0.072 - k * 0.072 + n * 0.928) * c.b),
          clamp01((0.213 - k * 0.213 + n * 0.143) * c.r + (0.715 + k * 0.285 + n * 0.14) * c.g +
                  (0.072 - k * 0.072 - n * 0.283) * c.b),
          clamp01((0.213 - k * 0.213 - n * 0.787) * c.r + (0.715 - k * 0.715 + n * 0.715) * c.g +
                  (0.072 + k * 0.928 + n * 0.072) * c.b),
          c.a};
}

// a is the source channel, b the backdrop; an unlisted mode, "normal" included, gives a. In
// soft-light a source of 0.5 leaves b alone, and the two forms of d meet at b = 0.25, where both
// give 0.5.
double blend(SV mode, double a, double b) noexcept {
  if (mode == "multiply") return a * b;
  if (mode == "screen") return a + b - a * b;
  if (mode == "soft-light") {
    if (a <= 0.5) return b - (1 - 2 * a) * b * (1 - b);
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * a - 1) * (d - b);
  }
  return a;
}

// Source a over backdrop b, mixed by `mode`.
Rgba mix(SV mode, const Rgba& a, const Rgba& b) noexcept {
  const double al = a.a + b.a - a.a * b.a;
  // Nothing covers the spot, and the division by al below must not happen.
  if (al <= 0) return {};
  const auto ch = [&](double x, double y) {
    // Backdrop alone, source alone and the blended overlap, weighted by area. White at 0.5 over
    // black at 0.5 has alpha 0.75 and channels 0.5 / 0.75, about 0.667.
    return ((1 - a.a) * b.a * y + (1 - b.a) * a.a * x + a.a * b.a * blend(mode, x, y)) / al;
  };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), al};
}

Rgba from_rgb(std::uint32_t c, double a) noexcept {
  return {(c >> 16 & 0xff) / 255.0, (c >> 8 & 0xff) / 255.0, (c & 0xff) / 255.0, a};
}

// `last` and the named results are held in sRGB; inputs are converted on reading and outputs
// before storing, if the filter is linear.
Rgba run(const Program& p, const Rgba& source) noexcept {
  const auto into = [&](Rgba c) {
    if (p.linear) c = {to_linear(c.r), to_linear(c.g), to_linear(c.b), c.a};
    return c;
  };
  const auto back = [&](Rgba c) {
    if (p.linear) c = {to_srgb(clamp01(c.r)), to_srgb(clamp01(c.g)), to_srgb(clamp01(c.b)), c.a};
    return c;
  };
  constexpr std::size_t kMax = 48;
  std::array<std::pair<SV, Rgba>, kMax> named{};
  std::size_t count = 0;
  Rgba last = source;
  const auto input = [&](SV name) {
    if (name.empty()) return into(last);
    if (name == "SourceGraphic") return into(source);
    if (name == "SourceAlpha") return Rgba{0, 0, 0, source.a};
    // Searched from the end, so a name given twice means its latest result.
    for (std::size_t k = count; k-- > 0;)
      if (named[k].first == name) return into(named[k].second);
    return into(last);
  };
  for (const Prim& q : p.prims) {
    const Rgba a = input(q.in), b = input(q.in2);
    // Primitives with no branch below, such as an offset, hand their first input on.
    Rgba out = a;
    if (q.tag == "feColorMatrix") {
      if (q.type == "saturate") {
        out = saturate(a, q.value_count ? q.values[0] : 1);
      } else if (q.type == "hueRotate") {
        out = hue_rotate(a, q.value_count ? q.values[0] : 0);
      } else if (q.value_count == 20) {
        const auto& v = q.values;
        const auto row = [&](std::size_t i) {
          // The fifth column is a constant added to the sum; row 3 makes the alpha.
          return clamp01(v[5 * i] * a.r + v[5 * i + 1] * a.g + v[5 * i + 2] * a.b + v[5 * i + 3] * a.a + v[5 * i + 4]);
        };
        out = {row(0), row(1), row(2), row(3)};
      }
    } else if (q.tag == "feComposite") {
      if (q.op == "in") out = {a.r, a.g, a.b, a.a * b.a};
      else if (q.op == "out") out = {a.r, a.g, a.b, a.a * (1 - b.a)};
      else out = mix("normal", a, b);
    } else if (q.tag == "feBlend") {
      out = mix(q.mode.empty() ? SV("normal") : q.mode, a, b);
    } else if (q.tag == "feFlood") {
      out = into(from_rgb(q.colour, q.flood_opacity));
    } else if (q.tag == "feTurbulence") {
      out = {0.5, 0.5, 0.5, 0.5};
    } else if (q.tag == "feSpecularLighting") {
      // the half vector of the light and the eye above a flat surface
      const double az = q.azimuth * 3.141592653589793 / 180, el = q.elevation * 3.141592653589793 / 180;
      const double lx = std::cos(az) * std::cos(el), ly = std::sin(az) * std::cos(el), lz = std::sin(el) + 1;
      // Straight overhead, at elevation 90, the ratio is 1 and k is the constant itself.
      const double k = q.constant * std::pow(lz / std::sqrt(lx * lx + ly * ly + lz * lz), q.exponent);
      const Rgba l = into(from_rgb(q.colour, 1));
      const double r = clamp01(k * l.r), g = clamp01(k * l.g), bl = clamp01(k * l.b);
      const double m = std::max({r, g, bl});
      // The brightest channel becomes the alpha and the colour is divided by it: 0.4, 0.2, 0.1
      // turns into 1, 0.5, 0.25 at alpha 0.4.
      out = m > 0 ? Rgba{r / m, g / m, bl / m, m} : Rgba{};
    } else if (q.tag == "feGaussianBlur") {
      out.a = 0;  // a glow or shadow around the mark
    } else if (q.tag == "feMerge") {
      out = {};
      // Each input is laid over those before it, so the last one ends on top.
      for (SV n : q.merge) out = mix("normal", input(n), out);
    }
    last = back(out);
    if (!q.result.empty() && count < kMax) named[count++] = {q.result, last};
  }
  return last;
}

// The mark style's CSS functions after the filter, in sRGB.
Rgba run_tail(SV tail, Rgba c) noexcept {
  // Applies the functions from left to right. Names not listed below, such as drop-shadow, leave
  // the colour as it is.
  while (!tail.empty()) {
    const std::size_t open = tail.find('(');
    if (open == SV::npos) break;
    std::size_t s = tail.find_last_of(' ', open);
    const SV name = tail.substr(s == SV::npos ? 0 : s + 1, open - (s == SV::npos ? 0 : s + 1));
    // the argument runs to the matching parenthesis
    std::size_t depth = 0, close = open;
    // Counting depth keeps the rgba(...) inside a drop-shadow from ending the argument early.
    for (; close < tail.size(); ++close) {
      if (tail[close] == '(') ++depth;
      if (tail[close] == ')' && --depth == 0) break;
    }
    const double k = number(tail.substr(open + 1, close - open - 1), 1);
    if (name == "saturate") c = saturate(c, k);
    else if (name == "brightness") c = {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a};
    else if (name == "contrast")
      c = {clamp01(k * c.r + 0.5 - 0.5 * k), clamp01(k * c.g + 0.5 - 0.5 * k), clamp01(k * c.b + 0.5 - 0.5 * k), c.a};
    else if (name == "hue-rotate") c = hue_rotate(c, k);
    tail.remove_prefix(std::min(close + 1, tail.size()));
  }
  return c;
}

struct Effect {
  Program shape, bar;
  SV tail;
};

std::array<Effect, 10> build_all() {
  std::array<Effect, 10> all;
  // Entry 0 stays empty: seen_through_theme returns for None before it reads the table.
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto e = static_cast<ThemeEffect>(i);
    std::string markup;
    append_theme_filters(markup, e, "s", "b");
    const std::size_t bar_at = markup.find("<filter id='b'");
    all[i].shape = parse(markup, 0);
    // Without a filter of id b, bars use the first filter, as shapes do.
    all[i].bar = parse(markup, bar_at == std::string::npos ? 0 : bar_at);
    all[i].tail = theme_mark_tail(e);
  }
  return all;
}

}  // namespace

SeenColour seen_through_theme(ThemeEffect effect, MarkKind kind, std::uint32_t rgb, double alpha) noexcept {
  const auto i = static_cast<std::size_t>(effect);
  if (effect == ThemeEffect::None || kind == MarkKind::Plain || i >= 10) return {rgb, alpha};
  static const std::array<Effect, 10> all = build_all();
  const Effect& e = all[i];
  const Rgba c = run_tail(e.tail, run(kind == MarkKind::Bar ? e.bar : e.shape, from_rgb(rgb, clamp01(alpha))));
  // Rounds to nearest: 0.5 is 127.5 and becomes 128.
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255)); };
  return {byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b), clamp01(c.a)};
}

}  // namespace korv::plot::theme
