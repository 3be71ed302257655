// Documentation records of the browser-side Chart methods, one per alias
// group.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

using docs::DocRecord;
using docs::ParamDoc;
using sv = std::string_view;

// Shared by every record below, so changing either constant moves all the browser methods at once
// to another category or page.
constexpr sv kCat = "chart_method";
constexpr sv kPage = "charts/chart.md";

// Used by mean, median and void_bg, so a change of wording shows in all three records.
constexpr ParamDoc pColor[] = {{"color", "str | None", "Line or mark colour.", "Couleur du trait ou de la marque."}};
// Follows the order of pTextAuto in browser_table_py.cpp. All five are optional there, which is
// why each type ends in None.
constexpr ParamDoc pTextAuto[] = {
    {"format", "str | None", "Number format code such as .1f, .0%, .2s.", "Code de format tel que .1f, .0%, .2s."},
    {"position", "str | None", "auto, inside or outside.", "auto, inside ou outside."},
    {"angle", "int | None", "Label rotation in degrees.", "Rotation des étiquettes en degrés."},
    {"font_size", "int | None", "Label font size in px.", "Taille de police en px."},
    {"color", "str | None", "Label colour.", "Couleur des étiquettes."}};
// Here size means the font size that text_auto calls font_size; the names must stay different
// because they mirror the keyword names of the two methods.
constexpr ParamDoc pTextFont[] = {{"family", "str | None", "Font family list.", "Liste de familles de police."},
                                  {"size", "int | None", "Font size in px.", "Taille de police en px."},
                                  {"color", "str | None", "Label colour.", "Couleur des étiquettes."}};
// Neither type includes None, since the method table gives real defaults: #10b981 for color and
// 2.0 for width. The defaults are not repeated in this text, so they can change there without
// touching the record.
constexpr ParamDoc pTrend[] = {{"color", "str", "Line colour.", "Couleur de la ligne."},
                               {"width", "float", "Stroke width.", "Épaisseur du trait."}};
// value is in data units, unlike the coordinates of trace, which are fractions of the plot. A line
// at 50 therefore sits at the value 50 and not halfway up.
constexpr ParamDoc pGridAt[] = {{"value", "float", "Data value of the line.", "Valeur de la ligne."},
                                {"color", "str", "Line colour.", "Couleur de la ligne."},
                                {"label", "str | None", "Text shown at the right end.", "Texte affiché à droite."}};
// One list serves three forms: a free line from the four coordinates, a vertical rule that needs
// only x1, and a polyline from values. y is measured from the bottom, opposite to SVG, where y
// grows downwards. As described, the signature's defaults 0.0, 0.0, 1.0, 1.0 run from the bottom
// left corner to the top right.
constexpr ParamDoc pTrace[] = {
    {"x1", "float", "First x as a fraction of the plot width.", "Premier x en fraction de la largeur."},
    {"y1", "float", "First y as a fraction of the plot height from the bottom.", "Premier y en fraction de la hauteur."},
    {"x2", "float", "Second x.", "Second x."},
    {"y2", "float", "Second y.", "Second y."},
    {"color", "str | None", "Stroke colour.", "Couleur du trait."},
    {"dash", "str | None", "dashed or dotted.", "dashed ou dotted."},
    {"width", "float | None", "Stroke width.", "Épaisseur du trait."},
    {"vertical", "bool | None", "A vertical rule at x1.", "Une règle verticale en x1."},
    {"values", "list[float] | None", "Values of a polyline across the plot.", "Valeurs d'une polyligne."}};
// Only threshold is required. The two colours have defaults in the method table, so their types
// leave out None.
constexpr ParamDoc pCross[] = {{"threshold", "float", "Threshold value.", "Valeur du seuil."},
                               {"up_color", "str", "Colour of upward crossings.", "Couleur des franchissements montants."},
                               {"down_color", "str", "Colour of downward crossings.",
                                "Couleur des franchissements descendants."}};
// index and text are both required and come in this order, so a positional call gives the mark
// first and the note second.
constexpr ParamDoc pCallout[] = {{"index", "int", "Index of the mark.", "Indice de la marque."},
                                 {"text", "str", "Text of the bubble.", "Texte de la bulle."},
                                 {"color", "str", "Bubble colour.", "Couleur de la bulle."}};
// Columns and rows are picked by name and not by index. cols is required, while rows may be left
// out to frame columns only.
constexpr ParamDoc pCadrage[] = {{"cols", "list[str]", "Column names to frame.", "Colonnes à encadrer."},
                                 {"rows", "list[str] | None", "Row names to frame.", "Lignes à encadrer."},
                                 {"color", "str | None", "Frame colour.", "Couleur du cadre."}};
// The names listed are keys of the scale table in gradient_recolour_script(), which also holds
// inferno, magma, cividis, reds and greens, hence the dots. A scale removed from that table has to
// leave this text too, as the script would then quietly draw density.
constexpr ParamDoc pScale[] = {{"colorscale", "str | None", "viridis, plasma, turbo, rdbu, blues ...; density by default.",
                                "viridis, plasma, turbo, rdbu, blues ... ; density par défaut."}};
// This side is for the colour bar of heatify; the legend has a list of its own because it also
// accepts none.
constexpr ParamDoc pHeat[] = {{"position", "str", "Colour bar side: right, left, top or bottom.",
                               "Côté de la barre de couleur : right, left, top ou bottom."}};
// The opacity is that of the texture and not of the mark, whose own colour stays visible beneath
// it.
constexpr ParamDoc pPattern[] = {{"pattern", "str", "dots, diagonal, crosshatch, grid or noise.",
                                  "dots, diagonal, crosshatch, grid ou noise."},
                                 {"opacity", "float", "Texture opacity, 0 to 1.", "Opacité de la texture, 0 à 1."}};
// Shared by dim_above and dim_below, so the wording must not name a side. The opacity applies to
// the marks that are dimmed, not to those that keep standing out.
constexpr ParamDoc pDim[] = {{"threshold", "float", "Threshold value.", "Valeur du seuil."},
                             {"opacity", "float | None", "Opacity of dimmed marks.", "Opacité des marques atténuées."}};
// The word none is one of the accepted strings here, not Python's None, which is why the type is
// plain str. asc and desc order by value, alpha and alpha_desc by label.
constexpr ParamDoc pSort[] = {{"order", "str", "asc, desc, alpha, alpha_desc or none.", "asc, desc, alpha, alpha_desc ou none."}};
// As with the sort order, none is a string value and the type does not admit None.
constexpr ParamDoc pLegend[] = {{"position", "str", "right, left, top, bottom or none.", "right, left, top, bottom ou none."}};
// name is what ties charts together: two charts in one page share a tabbed box only when they give
// the same name.
constexpr ParamDoc pGroup[] = {{"name", "str", "Group name shared by the charts.", "Nom de groupe commun aux graphiques."},
                               {"position", "str", "Tab side: top, bottom, left or right.",
                                "Côté des onglets : top, bottom, left ou right."}};
// Only the starting colour, because the toolbar has a colour control that can change it
// afterwards.
constexpr ParamDoc pPen[] = {{"color", "str", "Starting pen colour.", "Couleur initiale du stylo."}};
// The share is taken from the slot and not from the bar. In a 40 px slot, 0.3 leaves 12 px empty
// and 28 px for the bar; the upper limit of 0.95 still leaves 2 px.
constexpr ParamDoc pRatio[] = {{"ratio", "float", "Empty share of each slot, 0 to 0.95.", "Proportion vide de chaque case, 0 à 0.95."}};
// A string, so that a plain number and a percentage fit the same parameter. The inner quotes are
// part of the text and show that the number is quoted too.
constexpr ParamDoc pRadius[] = {{"radius", "str", "A number such as \"8\" or a percentage such as \"50%\".",
                                 "Un nombre comme \"8\" ou un pourcentage comme \"50%\"."}};
// step and gap are both in px: step is the distance from one cut to the next and gap the height of
// the cut itself, so a gap as large as the step would leave no bar between cuts.
constexpr ParamDoc pCut[] = {{"step", "float | None", "Distance between cuts in px.", "Distance entre les coupes en px."},
                             {"gap", "int", "Height of each cut in px.", "Hauteur de chaque coupe en px."},
                             {"color", "str | None", "Cut colour.", "Couleur des coupes."}};

// Each alias from here on also has a row in kBrowser, and that row is what makes it callable. A
// name added only here would be documented without existing on the class.
constexpr sv aTextAuto[] = {"auto_text", "data_labels"};
constexpr sv aTextFont[] = {"font_text"};
constexpr sv aMean[] = {"mean_line", "avg_line"};
constexpr sv aMedian[] = {"median_line", "med_line"};
constexpr sv aTrend[] = {"trend", "regline"};
// threshold_line is a plain line at a value, whereas threshold_markers below marks the points
// where the series crosses it.
constexpr sv aGridAt[] = {"ref_line", "baseline", "threshold_line", "value_line"};
// draw and line mean one line given by arguments. Drawing by hand belongs to draw_tool, whose
// aliases are in aPen.
constexpr sv aTrace[] = {"draw_line", "draw", "overlay_line", "rule", "add_line",
                         "annotate_line", "line", "guideline", "marker_line"};
constexpr sv aCross[] = {"crossing_markers", "threshold_markers", "cross_points"};
// Three similar names lead to different methods: annotate is this speech bubble, annotate_line is
// trace and annotate_tool is draw_tool.
constexpr sv aCallout[] = {"annotate", "speech_bubble", "point_out", "flag_point"};
constexpr sv aCadrage[] = {"frame_cols", "highlight_cols", "cluster_frame"};
constexpr sv aGradient[] = {"colorize", "value_gradient", "recolor_by_value"};
constexpr sv aHeat[] = {"heat_gauge", "value_heatmap"};
constexpr sv aPattern[] = {"pattern_fill", "hatch", "hatching", "fill_pattern", "shape_texture"};
// highlight_below and focus_below belong here because fading the marks above the threshold leaves
// the ones below standing out. Moving them to the next list by their suffix would describe the
// opposite effect.
constexpr sv aDimAbove[] = {"dim_over", "fade_above", "fade_over", "highlight_below", "focus_below", "dim_high",
                            "above_threshold"};
// The mirror case: highlight_above keeps the high marks strong by dimming the low ones, matching
// its edit_dim_below row.
constexpr sv aDimBelow[] = {"dim_under", "fade_below", "fade_under", "highlight_above", "focus_above", "dim_low",
                            "below_threshold"};
// Concerns fading on hover and has no link with the tabbed boxes of group, despite the common
// word.
constexpr sv aGroupHover[] = {"group_hover", "hover_dim"};
constexpr sv aPick[] = {"select_compare", "element_compare"};
constexpr sv aSort[] = {"sort", "order_by", "sort_order"};
constexpr sv aLegend[] = {"show_leg"};
constexpr sv aGroup[] = {"tab_group"};
constexpr sv aZoom[] = {"magnify"};
constexpr sv aCrosshair[] = {"xhair"};
constexpr sv aFlip[] = {"swap_axes", "transpose"};
constexpr sv aPen[] = {"whiteboard", "sketch", "paintbrush", "annotate_tool", "pen"};
// As a method name, gap is the spacing between bars; the gap parameter of cut_bars is the height
// of a cut.
constexpr sv aGap[] = {"gap"};
constexpr sv aRadius[] = {"bar_radius"};
constexpr sv aCut[] = {"tufte_bars", "unit_bars", "bars_cut"};
constexpr sv aVoid[] = {"dark_bg", "space_bg", "cosmos_bg", "night_bg"};

// Fields run as name, category, page, English text, French text, parameters, aliases. Both texts
// have one type, so the compiler would not notice them swapped. The accents and the μ sit in plain
// string literals, so the file must stay UTF-8 and be compiled as such. The first field has to
// match the main row name in kBrowser, and the aliases must not repeat it.
constexpr DocRecord kRecords[] = {
    {"text_auto", kCat, kPage, "Shows each mark's value next to it, with an optional format, position, angle, size and colour.",
     "Affiche la valeur de chaque marque à côté d'elle, avec format, position, angle, taille et couleur au choix.",
     pTextAuto, aTextAuto},
    {"text_font", kCat, kPage, "Sets the font family, size and colour of the value labels.",
     "Définit la police, la taille et la couleur des étiquettes de valeur.", pTextFont, aTextFont},
    {"mean", kCat, kPage, "Draws a dashed line at the mean of the marks' values, labelled μ.",
     "Trace une ligne pointillée à la moyenne des valeurs, étiquetée μ.", pColor, aMean},
    {"median", kCat, kPage, "Draws a dashed line at the median of the marks' values, labelled Med.",
     "Trace une ligne pointillée à la médiane des valeurs, étiquetée Med.", pColor, aMedian},
    {"trendline", kCat, kPage, "Draws the least-squares trend line through the bars.",
     "Trace la droite de tendance des moindres carrés à travers les barres.", pTrend, aTrend},
    {"grid_at", kCat, kPage, "Draws a solid reference line behind the bars at a data value, with an optional label.",
     "Trace une ligne de référence pleine derrière les barres à une valeur, avec une étiquette facultative.", pGridAt,
     aGridAt},
    {"trace", kCat, kPage, "Draws a free line in plot fractions, a vertical rule, or a polyline through values.",
     "Trace une ligne libre en fractions du tracé, une règle verticale ou une polyligne de valeurs.", pTrace, aTrace},
    {"threshold_crossings", kCat, kPage, "Marks where the series crosses a threshold, upwards and downwards.",
     "Marque les points où la série franchit un seuil, vers le haut et vers le bas.", pCross, aCross},
    {"callout", kCat, kPage, "Draws a speech bubble with a note above one mark.",
     "Dessine une bulle avec une note au-dessus d'une marque.", pCallout, aCallout},
    {"cadrage", kCat, kPage,
     "Frames heatmap columns (and rows) with a movable, resizable frame and a zoomed live copy above the chart.",
     "Encadre des colonnes (et lignes) de heatmap avec un cadre mobile et redimensionnable et une copie zoomée.",
     pCadrage, aCadrage},
    {"gradient", kCat, kPage, "Recolours every mark by its value on a named colour scale.",
     "Recolore chaque marque selon sa valeur sur une échelle nommée.", pScale, aGradient},
    {"heatify", kCat, kPage, "Recolours the marks by value and adds a colour bar with the value range.",
     "Recolore les marques selon leur valeur et ajoute une barre de couleur avec l'étendue.", pHeat, aHeat},
    {"pattern_overlay", kCat, kPage, "Lays a repeating texture over every filled mark, keeping its colour.",
     "Pose une texture répétée sur chaque marque remplie, en gardant sa couleur.", pPattern, aPattern},
    {"dim_above", kCat, kPage, "Dims the marks whose value lies above the threshold.",
     "Atténue les marques dont la valeur dépasse le seuil.", pDim, aDimAbove},
    {"dim_below", kCat, kPage, "Dims the marks whose value lies below the threshold.",
     "Atténue les marques dont la valeur est sous le seuil.", pDim, aDimBelow},
    {"group_hover_opacity", kCat, kPage, "While a mark is hovered, fades the marks of every other group.",
     "Au survol d'une marque, estompe les marques des autres groupes.", {}, aGroupHover},
    {"pick", kCat, kPage, "Shift-click marks to compare them in a ranked badge.",
     "Maj-clic sur des marques pour les comparer dans un badge classé.", {}, aPick},
    {"sort_by", kCat, kPage, "Reorders the bars by value or label in the browser, relabelling the ticks.",
     "Réordonne les barres par valeur ou libellé dans le navigateur et renomme les graduations.", pSort, aSort},
    {"legend", kCat, kPage, "Adds a clickable legend that hides and shows series and rescales the bars.",
     "Ajoute une légende cliquable qui masque et affiche les séries et réajuste les barres.", pLegend, aLegend},
    {"group", kCat, kPage, "Joins charts of the same group shown in one page into one tabbed box.",
     "Réunit les graphiques d'un même groupe affichés dans une page en une boîte à onglets.", pGroup, aGroup},
    {"zoom", kCat, kPage, "Mouse-wheel zoom about the pointer, drag to pan, double-click to reset.",
     "Zoom à la molette autour du pointeur, glisser pour déplacer, double-clic pour revenir.", {}, aZoom},
    {"crosshair", kCat, kPage, "Dashed guide lines that follow the pointer.",
     "Lignes de repère pointillées qui suivent le pointeur.", {}, aCrosshair},
    {"flip", kCat, kPage, "Turns a vertical bar chart into a horizontal one in the browser.",
     "Transforme un graphique à barres verticales en barres horizontales dans le navigateur.", {}, aFlip},
    {"draw_tool", kCat, kPage, "Adds a drawing toolbar: pen, text, select, eraser, colour, width, clear and SVG download.",
     "Ajoute une barre de dessin : stylo, texte, sélection, gomme, couleur, épaisseur, effacer et export SVG.", pPen,
     aPen},
    {"bar_gap", kCat, kPage, "Lays the bars out in equal slots with the given empty share.",
     "Dispose les barres dans des cases égales avec la proportion vide donnée.", pRatio, aGap},
    {"corner_radius_bars", kCat, kPage, "Rounds the corners of the bars.", "Arrondit les coins des barres.", pRadius,
     aRadius},
    {"cut_bars", kCat, kPage, "Cuts every bar horizontally at a regular step.",
     "Coupe chaque barre horizontalement à pas régulier.", pCut, aCut},
    {"void_bg", kCat, kPage, "A dark backdrop with a fixed starfield behind the chart.",
     "Un fond sombre avec un champ d'étoiles fixe derrière le graphique.", pColor, aVoid},
};

// The constructor does the work during static initialisation, and nothing uses the object
// afterwards. The name reg can recur in other source files, because the unnamed namespace gives
// each its own.
const docs::DocRegistrars reg{kRecords};

}  // namespace
}  // namespace korv::methods
