#pragma once
// Symbols and pictographs for the viewer's texts: a symbol font merged into
// the text fonts, and the pictographs above U+FFFF (which this ImGui's 16-bit
// characters cannot name) drawn as private-use characters.
#include <string>
#include <string_view>

#include <imgui.h>

namespace korv::gui::symbols {

// A font file added to the atlas, read into the atlas's own memory; null
// when the file cannot be read. (The atlas's own file reader stops the
// process when it cannot.)
ImFont* add_font_file(ImFontAtlas* atlas, const char* path, float size, const ImFontConfig* config,
                      const ImWchar* ranges);

// Merges the symbol font's glyphs of `ranges` into font (the font added last)
// and reserves the pictographs; call before the atlas is built.
void add(ImFont* font, float size, const ImWchar* ranges);
// Draws the reserved pictographs into the built atlas.
void rasterise();
// The text as the fonts draw it: pictographs become their private-use characters.
bool has_pictographs(std::string_view s) noexcept;
std::string text(std::string_view s);

}  // namespace korv::gui::symbols
