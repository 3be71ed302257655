#pragma once
// Visual effects on the marks of a finished page; also run by the option
// decorations while a chart is finished.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::methods {

std::string inject_glow(std::string page, std::string_view color);
std::string inject_shadow(std::string page, std::int32_t blur, std::string_view color);
std::string inject_outline(std::string page, std::string_view color, double width);
std::string inject_highlight(std::string page, std::uint64_t index, std::string_view color);
std::string inject_watermark(std::string page, std::string_view text, double opacity);
std::string inject_caption(std::string page, std::string_view text);
std::string inject_subtitle(std::string page, std::string_view text);
std::string inject_pulse(std::string page, double duration, const std::vector<std::uint64_t>* indices,
                         std::optional<double> above, std::optional<std::string_view> color);

}  // namespace korv::methods
