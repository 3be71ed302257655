// Documentation record of the developer mode panel.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

// The same three names, in the same order, follow "dev" in the rows of dev_table_py.cpp; keep the
// two lists in step.
constexpr std::string_view kAliases[] = {"devmode", "inspector", "layout_inspector"};
// The empty braces are the parameter list: dev takes no arguments. The English and French texts
// name the same nine chain methods, so renaming one of those methods means editing both.
constexpr docs::DocRecord kDoc{
    "dev", "chart_method", "charts/chart.md",
    "Activates dev mode: a floating panel with 6 tabs — MOVE (drag legend/title), ROTATE (x/y label angle), SCALE "
    "(drag a bar's height), COLOR (click any element to recolor it), BG (chart background), STYLE (font size, "
    "opacity) — every change is live in the browser and generates the matching Python snippet (.legend_offset(), "
    ".title_offset(), .x_labels_rotation(), .y_labels_rotation(), .bar_scale(), .highlight(), .set_bg(), "
    ".set_font_size(), .set_opacity()) ready to copy and chain in place of .dev().",
    "Active le mode dev : un panneau flottant a 6 onglets — MOVE (deplacer legende/titre), ROTATE (angle des labels "
    "x/y), SCALE (etirer la hauteur d'une barre), COLOR (cliquer un element pour le recolorer), BG (fond du "
    "graphique), STYLE (taille de police, opacite) — chaque changement est visible en direct dans le navigateur et "
    "genere l'extrait Python correspondant (.legend_offset(), .title_offset(), .x_labels_rotation(), "
    ".y_labels_rotation(), .bar_scale(), .highlight(), .set_bg(), .set_font_size(), .set_opacity()) pret a copier "
    "et a chainer a la place de .dev().",
    {}, kAliases};
// Refers to a constexpr record, which is ready before any constructor runs at load.
const docs::DocRegistrar doc_reg{kDoc};

}  // namespace
}  // namespace korv::methods
