#include "platform/gui/symbol_glyphs.hpp"

#include <imgui.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/fs.hpp"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace korv::gui::symbols {
namespace {

// Symbola (fonts-symbola) draws the dingbats, arrows and pictographs the
// viewer's icons use; the text fonts lack most of them.
constexpr const char* kSymbolFont = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

// ImGui's characters are 16 bits here, so the pictographs above U+FFFF
// (U+1F300 to U+1F6FF) are drawn as private-use characters from U+E000 on.
constexpr char32_t kFirst = 0x1F300, kLast = 0x1F6FF, kPrivate = 0xE000;

struct Pending {
  ImFont* font;
  ImWchar id;
  int rect;
  int glyph;
  float scale;
};

struct State {
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  bool loaded = false;
  std::vector<Pending> pending;
};

State& state() {
  static State s;
  return s;
}

// A font file's bytes, read by the one reader rule (a regular file only);
// empty when it cannot be read.
std::string font_bytes(const char* path) {
  try {
    return fs::read_regular_file(path).value_or(std::string());
  } catch (const OSError&) {
    return {};
  }
}

bool load_symbol_font(State& s) {
  if (s.loaded) return true;
  const std::string bytes = font_bytes(kSymbolFont);
  std::vector<unsigned char> data(bytes.begin(), bytes.end());
  if (data.empty() || !stbtt_InitFont(&s.info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) return false;
  s.file = std::move(data);
  // stbtt_fontinfo points into the bytes, which now live in s.file.
  stbtt_InitFont(&s.info, s.file.data(), stbtt_GetFontOffsetForIndex(s.file.data(), 0));
  s.loaded = true;
  return true;
}

}  // namespace

ImFont* add_font_file(ImFontAtlas* atlas, const char* path, float size, const ImFontConfig* config,
                      const ImWchar* ranges) {
  const std::string bytes = font_bytes(path);
  if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return nullptr;
  void* data = ImGui::MemAlloc(bytes.size());
  if (!data) return nullptr;
  std::memcpy(data, bytes.data(), bytes.size());
  // The atlas takes the bytes and frees them with its own memory.
  return atlas->AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size, config, ranges);
}

void add(ImFont* font, float size, const ImWchar* ranges) {
  State& s = state();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  if (!font || !std::filesystem::exists(kSymbolFont) || !load_symbol_font(s)) return;
  // The symbols of the 16-bit ranges the text font lacks.
  ImFontConfig merge;
  merge.MergeMode = true;
  add_font_file(atlas, kSymbolFont, size, &merge, ranges);
  // The pictographs, rasterised into rectangles of the atlas once it is built.
  const float scale = stbtt_ScaleForPixelHeight(&s.info, size);
  for (char32_t cp = kFirst; cp <= kLast; ++cp) {
    const int glyph = stbtt_FindGlyphIndex(&s.info, static_cast<int>(cp));
    if (glyph == 0) continue;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, bearing = 0;
    stbtt_GetGlyphBitmapBox(&s.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    stbtt_GetGlyphHMetrics(&s.info, glyph, &advance, &bearing);
    const int w = std::max(x1 - x0, 1), h = std::max(y1 - y0, 1);
    const ImWchar id = static_cast<ImWchar>(kPrivate + (cp - kFirst));
    const int rect = atlas->AddCustomRectFontGlyph(font, id, w, h, std::round(static_cast<float>(advance) * scale),
                                                   ImVec2(static_cast<float>(x0), static_cast<float>(y0)));
    s.pending.push_back({font, id, rect, glyph, scale});
  }
}

void rasterise() {
  State& s = state();
  if (s.pending.empty()) return;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int tw = 0, th = 0;
  atlas->GetTexDataAsAlpha8(&pixels, &tw, &th);
  for (const Pending& p : s.pending) {
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(p.rect);
    if (r->X == 0xFFFF || r->X + r->Width > tw || r->Y + r->Height > th) continue;  // not packed
    stbtt_MakeGlyphBitmap(&s.info, pixels + r->Y * tw + r->X, r->Width, r->Height, tw, p.scale, p.scale, p.glyph);
    // Offsets were given from the baseline; ImGui's own glyphs hang from the
    // line's top, one rounded ascent above it.
    if (auto* g = const_cast<ImFontGlyph*>(p.font->FindGlyphNoFallback(p.id))) {
      const float down = std::round(p.font->Ascent);
      g->Y0 += down;
      g->Y1 += down;
    }
  }
  s.pending.clear();
}

std::string text(std::string_view s) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (b(0) == 0xEF && b(1) == 0xB8 && b(2) == 0x8F) {
      // U+FE0F asks for the colour form of the symbol before it: nothing to draw.
      out.append(s.substr(done, i - done));
      done = i + 3;
      i += 2;
      continue;
    }
    if ((b(0) & 0xF8) != 0xF0 || i + 3 >= s.size()) continue;
    const char32_t cp = (char32_t(b(0) & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
                        char32_t(b(3) & 0x3F);
    if (cp < kFirst || cp > kLast) continue;
    const char32_t p = kPrivate + (cp - kFirst);
    out.append(s.substr(done, i - done));
    out += static_cast<char>(0xE0 | (p >> 12));
    out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (p & 0x3F));
    done = i + 4;
    i += 3;
  }
  if (done == 0) return std::string(s);
  out.append(s.substr(done));
  return out;
}

bool has_pictographs(std::string_view s) noexcept {
  for (unsigned char c : s)
    if ((c & 0xF8) == 0xF0) return true;
  return false;
}

}  // namespace korv::gui::symbols
