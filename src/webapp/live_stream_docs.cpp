// Documentation records of the LiveStream class.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::webapp {
namespace {

using docs::DocRecord;
using docs::ParamDoc;
using sv = std::string_view;

// Shared by the five records below, so a change here moves the class and its four methods
// together.
constexpr sv kPage = "config/streaming.md";
// The class record carries this category too, not only the methods.
constexpr sv kCat = "chart_method";

// Each row is positional: name, type, English text, French text. Both languages are written by
// hand, so a new default must be changed twice: 500 for max_points stands in the English and the
// French text.
constexpr ParamDoc kCtorParams[] = {
    {"kind", "str", "Chart kind: 'line' or 'scatter'. Default: 'line'.",
     "Type de graphique : 'line' ou 'scatter'. Défaut : 'line'."},
    {"title", "str", "Chart title.", "Titre du graphique."},
    {"max_points", "int", "Ring buffer size; oldest samples are dropped past this. Default: 500.",
     "Taille du buffer circulaire ; les échantillons les plus anciens sont supprimés au-delà. Défaut : 500."},
    {"color_hex", "int", "Series color as a 24-bit RGB integer.", "Couleur de la série en entier RGB 24 bits."},
    {"width", "int", "Canvas width in pixels.", "Largeur du canvas en pixels."},
    {"height", "int", "Canvas height in pixels.", "Hauteur du canvas en pixels."},
};
constexpr ParamDoc kPushParams[] = {
    {"x", "float", "X value.", "Valeur X."},
    {"y", "float", "Y value.", "Valeur Y."},
};
constexpr ParamDoc kExtendParams[] = {
    {"xs", "list[float]", "X values.", "Valeurs X."},
    {"ys", "list[float]", "Y values.", "Valeurs Y."},
};
// Aliases are bare method names, while a record's own name carries the class prefix, as in
// "LiveStream.push".
constexpr sv kPushAliases[] = {"append", "add_point"};
// One letter parts add_points here from add_point, which belongs to push.
constexpr sv kExtendAliases[] = {"add_points", "append_many"};
constexpr sv kClearAliases[] = {"reset"};
constexpr sv kRenderAliases[] = {"snapshot", "to_chart"};

// Fields go by position: name, category, page, English summary, French summary, parameters,
// aliases. Adjacent literals are joined with nothing between them, so each broken line keeps its
// own trailing space.
constexpr DocRecord kClass{
    "LiveStream", kCat, kPage,
    "A bounded ring-buffer accumulator that turns a series of (x, y) samples arriving over time into a "
    "continuously redrawn chart. push()/extend()/clear() repaint the same Jupyter output cell in place via "
    "IPython's display_id, so the chart updates smoothly with no flicker or new cells.",
    "Un accumulateur à buffer circulaire borné qui transforme une série d'échantillons (x, y) arrivant dans le "
    "temps en un graphique redessiné en continu. push()/extend()/clear() repeignent la même cellule de sortie "
    "Jupyter sur place via le display_id d'IPython, donc le graphique se met à jour sans scintillement ni "
    "nouvelle cellule.",
    kCtorParams, {}};
constexpr DocRecord kPush{
    "LiveStream.push", kCat, kPage,
    "Appends one (x, y) sample, enforces max_points, and redraws the live chart in place.",
    "Ajoute un échantillon (x, y), applique max_points, et redessine le graphique live sur place.", kPushParams,
    kPushAliases};
constexpr DocRecord kExtend{
    "LiveStream.extend", kCat, kPage,
    "Appends two lists of samples in lock-step, enforces max_points, and redraws the live chart in place.",
    "Ajoute deux listes d'échantillons en parallèle, applique max_points, et redessine le graphique live sur "
    "place.",
    kExtendParams, kExtendAliases};
// The empty braces hold the parameter place; without them kClearAliases would land there instead
// of in the aliases.
constexpr DocRecord kClear{
    "LiveStream.clear", kCat, kPage, "Empties the ring buffer and redraws the (now empty) live chart in place.",
    "Vide le buffer circulaire et redessine le graphique live (désormais vide) sur place.", {}, kClearAliases};
constexpr DocRecord kRender{
    "LiveStream.render", kCat, kPage,
    "Renders the current buffer to a standalone Chart object, without touching the live display.",
    "Rend le buffer courant sous forme d'objet Chart autonome, sans toucher à l'affichage live.", {},
    kRenderAliases};

// Nothing here uses these objects by name: constructing them at static initialisation is their
// whole effect. The records are constexpr and so already complete by then, and within this file
// the constructors run from top to bottom, the class before its methods. A new record needs a
// registrar of its own.
const docs::DocRegistrar r1{kClass};
const docs::DocRegistrar r2{kPush};
const docs::DocRegistrar r3{kExtend};
const docs::DocRegistrar r4{kClear};
const docs::DocRegistrar r5{kRender};

}  // namespace
}  // namespace korv::webapp
