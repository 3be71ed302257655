#pragma once
// The least size of a page: every chart reads its width and height through
// the options record, where a width or height that is no size (0 or less,
// or NaN or an infinity, which the integer options read as 0) is raised to
// the least page, said once on stderr. Sizes that are sizes stay as given.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korv::json {
class Value;
}

namespace korv::plot {

struct ChartOptions;

inline constexpr std::int32_t kLeastPageWidth = 320;
inline constexpr std::int32_t kLeastPageHeight = 240;

// A page side: the one asked, raised to `least`, within what 32 bits hold.
constexpr std::int64_t page_side(std::int64_t asked, std::int64_t least) noexcept {
  return std::min<std::int64_t>(std::max(asked, least), INT32_MAX);
}

// One stderr line, once per chart call, when `chart`'s page is drawn w x h
// where asked_w x asked_h was asked: `why` names what the asked size could
// not do ("cannot hold its margins and cells").
void say_page_size(std::string_view chart, std::int64_t asked_w, std::int64_t asked_h, std::int64_t w,
                   std::int64_t h, std::string_view why);

// Raises a width or height given as no size to the least page and says so;
// `say` is false for a reading that is not the call's own (a payload read a
// second time says nothing new).
void fit_page_size(ChartOptions& o, bool say);

// The same for a width or height a page edit is given (Chart.size and its
// kin): one given as no size becomes the least page's side, said in the
// same line.
void fit_edit_size(std::optional<std::int32_t>& width, std::optional<std::int32_t>& height);

// The height of a chart whose height of 0 or less asks for an automatic one
// (the heatmap grids): the height as given, the least page's line unsaid.
std::optional<std::int32_t> automatic_height(ChartOptions& o);

// The same line for a chart that reads its size from its own copy of the
// payload, where a NaN or infinity is held as 0: `width` and `height`
// are the members given (or null pointers), w x h the page drawn.
void say_unsized(std::string_view chart, const json::Value* width, const json::Value* height, std::int64_t w,
                 std::int64_t h);

}  // namespace korv::plot
