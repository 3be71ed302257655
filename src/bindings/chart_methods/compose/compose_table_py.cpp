// The composition block of Chart: nine operations under a primary name and
// its aliases, every name with its own argument reader so that errors carry
// the name it was called by. The result keeps the receiver's doc, also for
// the two-chart pages.
#include <optional>

#include "services/plot/compose/builders.hpp"
#include "bindings/chart_methods/framework/method_table.hpp"
#include "lib/classes.hpp"

namespace korv::methods {
namespace {

using K = Kind;

// Keeps "not given" apart from an empty text. With blend omitted or None the argument stays absent
// and the builder gets nullopt; with blend="" it gets an empty view. The view does not own its
// characters, which belong to the Python string of the running call.
std::optional<std::string_view> opt_text(const Arg& a) {
  return a.present ? std::optional<std::string_view>(a.text) : std::nullopt;
}
// Tests the presence flag and not the value, so a given 0.0 is passed on as a number and does not
// turn into "absent".
std::optional<double> opt_num(const Arg& a) { return a.present ? std::optional<double>(a.num) : std::nullopt; }

// a[0].text is the whole HTML of the other chart, not a name or title: the call code points it at
// the html of the borrowed chart, which stays borrowed until the call ends.
std::string edit_compose(std::string page, const Arg* a) {
  return compose::compose_overlay(std::move(page), a[0].text, opt_text(a[1]));
}
// Opacity needs no presence test, since an omitted value has been filled from the literal "0.35"
// before the edit runs.
std::string edit_image_bg(std::string page, const Arg* a) {
  return compose::compose_image_bg(std::move(page), a[0].text, a[1].num);
}
std::string edit_mask_circle(std::string page, const Arg* a) {
  return compose::compose_mask_circle(std::move(page), opt_num(a[0]), opt_num(a[1]), opt_num(a[2]));
}
std::string edit_mask_poly(std::string page, const Arg* a) {
  return compose::compose_mask_poly(std::move(page), a[0].count, a[1].num);
}
std::string edit_flourish(std::string page, const Arg* a) {
  return compose::compose_flourish(std::move(page), a[0].num, a[1].count, opt_text(a[2]));
}
// The indexes follow pStamp: 0 text, 1 x, 2 y, 3 size, 4 color, 5 opacity. Reordering that array
// without this call would swap values silently, as four of them are plain numbers.
std::string edit_stamp(std::string page, const Arg* a) {
  return compose::compose_stamp(std::move(page), a[0].text, a[1].num, a[2].num, a[3].num, a[4].text, a[5].num);
}
std::string edit_morph_bg(std::string page, const Arg* a) {
  return compose::compose_morph_bg(std::move(page), a[0].text, a[1].text, a[2].num);
}
// The cast to 32 bits loses nothing, because an Integer argument outside the int32 range has
// raised OverflowError during conversion.
std::string edit_hstack(std::string page, const Arg* a) {
  return compose::compose_hstack(page, a[0].text, static_cast<std::int32_t>(a[1].integer));
}
std::string edit_vstack(std::string page, const Arg* a) {
  return compose::compose_vstack(page, a[0].text, static_cast<std::int32_t>(a[1].integer));
}

// A nullptr default marks a required parameter; any other literal makes it optional. The literal
// serves twice: it is printed in the text signature and parsed into the value used when the
// argument is omitted. "None" means that the argument stays absent.
constexpr Param pCompose[] = {{"other", K::Chart, nullptr}, {"blend", K::Text, "None"}};
constexpr Param pImage[] = {{"url", K::Text, nullptr}, {"opacity", K::Number, "0.35"}};
constexpr Param pCircle[] = {{"cx", K::Number, "None"}, {"cy", K::Number, "None"}, {"r", K::Number, "None"}};
constexpr Param pPoly[] = {{"sides", K::Count, "6"}, {"rotation", K::Number, "0.0"}};
constexpr Param pFlourish[] = {{"density", K::Number, "0.4"}, {"seed", K::Count, "42"}, {"color", K::Text, "None"}};
// Text defaults carry their own quotes, so that the signature reads color="#ffffff". The quotes
// are stripped when the default is applied, leaving the seven characters #ffffff.
constexpr Param pStamp[] = {{"text", K::Text, nullptr},          {"x", K::Number, "50.0"},
                            {"y", K::Number, "50.0"},            {"size", K::Number, "72.0"},
                            {"color", K::Text, "\"#ffffff\""}, {"opacity", K::Number, "0.08"}};
constexpr Param pMorph[] = {{"from_color", K::Text, "\"#0f172a\""},
                            {"to_color", K::Text, "\"#1e1b4b\""},
                            {"duration", K::Number, "4.0"}};
constexpr Param pStack[] = {{"other", K::Chart, nullptr}, {"gap", K::Integer, "16"}};

// The aliases of one operation share its parameters and edit function and differ only in name.
// That name goes into the signature and the error messages: a call of columns() without a chart
// reports Chart.columns(), not Chart.hstack(). The parameter array and the edit must be paired
// correctly, since the edit reads its arguments by index.
constexpr MethodRow kCompose[] = {
    row("compose", pCompose, edit_compose),
    row("overlay", pCompose, edit_compose),
    row("blend", pCompose, edit_compose),
    row("layer_on", pCompose, edit_compose),
    row("image_bg", pImage, edit_image_bg),
    row("bg_image", pImage, edit_image_bg),
    row("background_image", pImage, edit_image_bg),
    row("mask_circle", pCircle, edit_mask_circle),
    row("circle_mask", pCircle, edit_mask_circle),
    row("round_mask", pCircle, edit_mask_circle),
    row("clip_circle", pCircle, edit_mask_circle),
    row("mask_poly", pPoly, edit_mask_poly),
    row("polygon_mask", pPoly, edit_mask_poly),
    row("hex_mask", pPoly, edit_mask_poly),
    row("shape_mask", pPoly, edit_mask_poly),
    row("flourish", pFlourish, edit_flourish),
    row("particles", pFlourish, edit_flourish),
    row("texture", pFlourish, edit_flourish),
    row("grain", pFlourish, edit_flourish),
    row("dots", pFlourish, edit_flourish),
    row("stamp", pStamp, edit_stamp),
    row("watermark_text", pStamp, edit_stamp),
    row("label_stamp", pStamp, edit_stamp),
    row("big_text", pStamp, edit_stamp),
    row("morph_bg", pMorph, edit_morph_bg),
    row("gradient_bg", pMorph, edit_morph_bg),
    row("animated_bg", pMorph, edit_morph_bg),
    row("morph_gradient", pMorph, edit_morph_bg),
    row("hstack", pStack, edit_hstack),
    row("side_by_side", pStack, edit_hstack),
    row("columns", pStack, edit_hstack),
    row("two_col", pStack, edit_hstack),
    row("vstack", pStack, edit_vstack),
    row("stack", pStack, edit_vstack),
    row("rows", pStack, edit_vstack),
    row("two_row", pStack, edit_vstack),
};

// Both template arguments come from kCompose, so a new row is picked up without a count to
// maintain. The table has to precede kBlock, which stores its items pointer and size.
const MethodTable<kCompose, std::size(kCompose)> kTable;
const py::ClassMethodBlock kBlock{kTable.items(), kTable.size(), nullptr, 0};
py::BlockRegistrar<ChartRecord> reg(kBlock);


}  // namespace
}  // namespace korv::methods
