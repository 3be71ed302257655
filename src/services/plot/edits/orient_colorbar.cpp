/*
 * Edits the text of a chart page in two ways: it rewrites the starting camera angles in a 3D
 * page's script, and it inserts a colour bar labelled with the lowest and highest value. Both
 * edits find their place by searching for fixed pieces of text and return the page unchanged when
 * that place is missing. The bar's numbers come from the range readers of page_primitives, which
 * scan the same page text.
 */
#include "services/plot/edits/orient_colorbar.hpp"

#include "services/plot/edits/edits.hpp"
#include "services/plot/edits/page_primitives.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace korv::methods {
namespace {

using plot::html::find_text;
constexpr std::size_t npos = std::string::npos;

constexpr std::string_view kBarShadow = "box-shadow:0 2px 8px rgba(0,0,0,.25),0 0 0 1px rgba(255,255,255,.15)";

struct Layout {
  std::string_view name, place;
  int w, h;
  std::string_view background, label, min_at, max_at;
};

constexpr std::string_view kVertical = "linear-gradient(to top,#00008f,#00ffff,#00ff00,#ffff00,#ff0000)";
constexpr std::string_view kHorizontal = "linear-gradient(to right,#00008f,#00ffff,#00ff00,#ffff00,#ff0000)";
constexpr std::string_view kSideLabel =
    "position:absolute;left:18px;font-size:10px;color:#94a3b8;font-family:-apple-system,Arial,sans-serif";
constexpr std::string_view kUnderLabel =
    "position:absolute;top:16px;font-size:10px;color:#94a3b8;font-family:-apple-system,Arial,sans-serif";

// The first entry is also the fallback for an unknown position, so the order matters. The
// gradient's low end must sit where min_at puts the lower label: the bottom of the 14 by 150 bars,
// the left of the 150 by 14 ones.
constexpr Layout kLayouts[] = {
    {"right", "top:50%;right:10px;transform:translateY(-50%)", 14, 150, kVertical, kSideLabel, "bottom:0", "top:0"},
    {"left", "top:50%;left:10px;transform:translateY(-50%)", 14, 150, kVertical, kSideLabel, "bottom:0", "top:0"},
    {"top", "top:10px;left:50%;transform:translateX(-50%)", 150, 14, kHorizontal, kUnderLabel, "left:0", "right:0"},
    {"bottom", "bottom:10px;left:50%;transform:translateX(-50%)", 150, 14, kHorizontal, kUnderLabel, "left:0", "right:0"},
};

}  // namespace

std::string inject_orient3d(std::string page, std::string_view mode) {
  // The prefix is dropped before the names are compared, so en_side is read as side. A mode that
  // matches no name keeps the default angles.
  if (mode.size() >= 3 && (mode.starts_with("fr_") || mode.starts_with("en_") || mode.starts_with("fr-") ||
                           mode.starts_with("en-")))
    mode.remove_prefix(3);
  double yaw = 0.785, pitch = 0.6;
  if (mode == "h" || mode == "side" || mode == "horizontal") pitch = 0.08;
  else if (mode == "v" || mode == "top" || mode == "bird" || mode == "vertical") pitch = 1.48;
  else if (mode == "flat" || mode == "front") yaw = 0.05, pitch = 0.18;
  const std::size_t at = find_text(page, "var yaw=");
  if (at == npos) return page;
  const std::size_t zoom = find_text(page, ",zoom=", at);
  if (zoom == npos) return page;
  std::string cam = "var yaw=";
  text::append_fixed(cam, yaw, 4);
  cam += ",pitch=";
  text::append_fixed(cam, pitch, 4);
  // The cut stops before the zoom part, so the page keeps its own zoom: mode top turns var
  // yaw=1,pitch=1,zoom=2 into var yaw=0.7850,pitch=1.4800,zoom=2.
  page.replace(at, zoom - at, cam);
  return page;
}

std::string inject_colorbar(std::string page, std::string_view position) {
  // The shadow text doubles as the mark of an inserted bar, so a second call changes nothing, even
  // for another position.
  if (find_text(page, kBarShadow) != npos) return page;
  const Layout* lay = &kLayouts[0];
  for (const Layout& l : kLayouts)
    if (l.name == position) lay = &l;
  const bool is_3d = find_text(page, "class=\"c3w\"") != npos;
  std::optional<ValueRange> range = is_3d ? z_value_range(page) : data_value_range(page, "data-v=\"");
  if (!range && !is_3d) range = data_value_range(page, "data-y=\"");
  // A page without a usable range still gets a bar, labelled from 0 to 1.
  const ValueRange r = range.value_or(ValueRange{0, 1});

  std::string bar;
  bar.reserve(720);
  bar.append("<div style=\"position:absolute;").append(lay->place).append(";width:");
  text::append_int(bar, lay->w);
  bar.append("px;height:");
  text::append_int(bar, lay->h);
  bar.append("px;background:").append(lay->background).append(";border-radius:4px;").append(kBarShadow);
  bar.append(";z-index:50\"><span style=\"").append(lay->label).append(";").append(lay->min_at).append("\">");
  text::append_fixed(bar, r.min, 2);
  bar.append("</span><span style=\"").append(lay->label).append(";").append(lay->max_at).append("\">");
  text::append_fixed(bar, r.max, 2);
  bar.append("</span></div>");

  if (is_3d) {
    const std::size_t at = find_text(page, "</button></div>");
    if (at == npos) return page;
    // The closing button tag is 9 characters long, so the bar lands after the button but inside
    // the div that closes next.
    page.insert(at + 9, bar);
    return page;
  }
  const std::size_t body = find_text(page, "</body>");
  if (body == npos) return page;
  // The search runs backwards from the end of the body, so the bar becomes the last child of the
  // last div closed there.
  const std::size_t div = std::string_view(page).substr(0, body).rfind("</div>");
  if (div == npos) return page;
  page.insert(div, bar);
  return page;
}

std::string edit_orient3d(std::string page, const Arg* a) { return inject_orient3d(std::move(page), a[0].text); }
std::string edit_colorbar(std::string page, const Arg* a) { return inject_colorbar(std::move(page), a[0].text); }

}  // namespace korv::methods
