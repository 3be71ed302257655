// Documentation records of the overlay methods (lines, bands, labels,
// trends, markers, glyphs).
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

using docs::DocRecord;
using docs::ParamDoc;
using sv = std::string_view;

// Category and page are the same for all records below, so they are named once; the page is a
// relative path and has to change here if the document moves.
constexpr sv kCat = "chart_method";
constexpr sv kPage = "charts/chart.md";

// Builds the entry for a parameter called exactly "color" of type "str", leaving only the two
// texts to the caller. It must stay constexpr, because the arrays below are constexpr and call it
// in their initializers. Pass string literals only: the views point at the caller's characters,
// and a temporary string would be gone by the time a record is read. Colours with other names,
// such as pos_color, are written out in full.
constexpr ParamDoc kColor(sv def_en, sv def_fr) { return {"color", "str", def_en, def_fr}; }

// Lists the parameters in the order of the array of the same name in the method table. Defaults
// such as #ef4444 are repeated here as prose, and no code compares them with the table, so a
// changed default must be edited in the table, the English text and the French text.
constexpr ParamDoc pHline[] = {
    {"value", "float", "Data value the line marks.", "Valeur de donnée marquée par la ligne."},
    kColor("Line colour. Default: #ef4444.", "Couleur de la ligne. Défaut : #ef4444."),
    {"label", "str | None", "Text written above the line's right end.", "Texte écrit au-dessus de l'extrémité droite."},
};
// Opacity is a fraction from 0 to 1, so 0.10 means ten percent. The percentile arrays use 0 to 100
// for their limits instead.
constexpr ParamDoc pIqr[] = {
    kColor("Band colour. Default: #6366f1.", "Couleur de la bande. Défaut : #6366f1."),
    {"opacity", "float", "Band opacity, 0 to 1. Default: 0.10.", "Opacité de la bande, de 0 à 1. Défaut : 0.10."},
};
// The two limits are percentages, not fractions: the middle half of the values is low_pct 25 and
// high_pct 75, not 0.25 and 0.75. Neither text names a default, in line with the table, where both
// are nullptr.
constexpr ParamDoc pPctBand[] = {
    {"low_pct", "float", "Lower percentile, 0 to 100.", "Centile bas, de 0 à 100."},
    {"high_pct", "float", "Upper percentile, 0 to 100.", "Centile haut, de 0 à 100."},
    kColor("Band colour. Default: #6366f1.", "Couleur de la bande. Défaut : #6366f1."),
    {"opacity", "float", "Band opacity. Default: 0.10.", "Opacité de la bande. Défaut : 0.10."},
};
// Kept apart from pMovAvg although both start with a window: the default here is 5 marks, there 3
// bars, and this one also has an opacity.
constexpr ParamDoc pRollStd[] = {
    {"window", "int", "Trailing window in marks. Default: 5.", "Fenêtre glissante en marques. Défaut : 5."},
    kColor("Band colour. Default: #6366f1.", "Couleur de la bande. Défaut : #6366f1."),
    {"opacity", "float", "Band opacity. Default: 0.15.", "Opacité de la bande. Défaut : 0.15."},
};
// As worded, both ends belong to the range: low 2 and high 4 name the three indices 2, 3 and 4.
// These are positions in the data, not data values.
constexpr ParamDoc pRange[] = {
    {"low", "int", "First data index of the range.", "Premier indice de la plage."},
    {"high", "int", "Last data index of the range.", "Dernier indice de la plage."},
    kColor("Band colour. Default: #6366f1.", "Couleur de la bande. Défaut : #6366f1."),
    {"opacity", "float", "Band opacity. Default: 0.12.", "Opacité de la bande. Défaut : 0.12."},
};
constexpr ParamDoc pFill[] = {
    kColor("Fill colour. Default: #6366f1.", "Couleur de remplissage. Défaut : #6366f1."),
    {"opacity", "float", "Fill opacity. Default: 0.15.", "Opacité du remplissage. Défaut : 0.15."},
};
// Differs from pDecimals1 only in the default number of digits. Two arrays are needed because the
// default is part of the text: value labels start at 0 digits, percent shares at 1, so that a
// share of one third reads 33.3 rather than 33.
constexpr ParamDoc pDecimals0[] = {
    {"decimals", "int", "Digits after the point (0 to 100). Default: 0.", "Chiffres après la virgule (0 à 100). Défaut : 0."},
    kColor("Label colour. Default: #475569.", "Couleur des étiquettes. Défaut : #475569."),
};
constexpr ParamDoc pDecimals1[] = {
    {"decimals", "int", "Digits after the point (0 to 100). Default: 1.", "Chiffres après la virgule (0 à 100). Défaut : 1."},
    kColor("Label colour. Default: #475569.", "Couleur des étiquettes. Défaut : #475569."),
};
// Used by delta_labels and diff_from_mean alike, so any new wording has to suit a change from the
// previous bar as well as a distance from the mean.
constexpr ParamDoc pPosNeg[] = {
    {"pos_color", "str", "Colour of rises. Default: #22c55e.", "Couleur des hausses. Défaut : #22c55e."},
    {"neg_color", "str", "Colour of falls. Default: #ef4444.", "Couleur des baisses. Défaut : #ef4444."},
};
// The lower limit of 1 is stated in the text only; the table entry for top_n gives a count kind
// and the default 3.
constexpr ParamDoc pRanks[] = {
    {"top_n", "int", "Number of badges (at least 1). Default: 3.", "Nombre de badges (au moins 1). Défaut : 3."},
    kColor("Badge colour. Default: #6366f1.", "Couleur des badges. Défaut : #6366f1."),
};
constexpr ParamDoc pGreen[] = {kColor("Badge colour. Default: #22c55e.", "Couleur du badge. Défaut : #22c55e.")};
// Serves the correlation badge, the cumulative line and the box plot. The text says just "Colour"
// because it has to fit a badge, a line and a box.
constexpr ParamDoc pIndigo[] = {kColor("Colour. Default: #6366f1.", "Couleur. Défaut : #6366f1.")};
// A trailing window looks back from the current bar: with the default of 3, the average at the
// fifth bar covers bars three, four and five.
constexpr ParamDoc pMovAvg[] = {
    {"window", "int", "Trailing window in bars. Default: 3.", "Fenêtre glissante en barres. Défaut : 3."},
    kColor("Line colour. Default: #f59e0b.", "Couleur de la ligne. Défaut : #f59e0b."),
};
// The limits 1 to 1000 are documentation; the table entry carries no upper bound, so a new limit
// in the edit has to be copied into both languages here.
constexpr ParamDoc pForecast[] = {
    {"periods", "int", "Periods to extrapolate (1 to 1000). Default: 3.",
     "Périodes à extrapoler (1 à 1000). Défaut : 3."},
    kColor("Line colour. Default: #8b5cf6.", "Couleur de la ligne. Défaut : #8b5cf6."),
};
constexpr ParamDoc pRegression[] = {
    kColor("Line colour. Default: #ef4444.", "Couleur de la ligne. Défaut : #ef4444."),
    {"width", "float", "Line width, at least 0.5. Default: 2.0.", "Épaisseur, au moins 0.5. Défaut : 2.0."},
};
// The type "str | None" goes with the table default None: leaving the label out shows the bar's
// value. pMin repeats this list with red instead of green, and the differing colour text keeps the
// two from sharing an array.
constexpr ParamDoc pMax[] = {
    {"label", "str | None", "Text shown instead of the value.", "Texte affiché à la place de la valeur."},
    kColor("Marker colour. Default: #22c55e.", "Couleur du marqueur. Défaut : #22c55e."),
};
constexpr ParamDoc pMin[] = {
    {"label", "str | None", "Text shown instead of the value.", "Texte affiché à la place de la valeur."},
    kColor("Marker colour. Default: #ef4444.", "Couleur du marqueur. Défaut : #ef4444."),
};
// A percentage, so 80.0 and not 0.8. For bars of 50, 30 and 20 the cumulative shares, largest
// first, are 50, 80 and 100 percent; the default threshold is reached at the bar of 30.
constexpr ParamDoc pPareto[] = {
    {"threshold_pct", "float", "Cumulative share in percent (1 to 99). Default: 80.0.",
     "Part cumulée en pourcentage (1 à 99). Défaut : 80.0."},
    kColor("Marker colour. Default: #ef4444.", "Couleur du marqueur. Défaut : #ef4444."),
};
// Measured in standard deviations, not data units. With a mean of 10 and a deviation of 3, the
// default 2.0 puts the limits at 4 and 16.
constexpr ParamDoc pOutliers[] = {
    {"threshold_std", "float", "Distance from the mean in standard deviations. Default: 2.0.",
     "Écart à la moyenne en écarts-types. Défaut : 2.0."},
    kColor("Marker colour. Default: #ef4444.", "Couleur du marqueur. Défaut : #ef4444."),
};
// The margin is in data units, the same for every bar, and has no default, so the text names none.
constexpr ParamDoc pErrorBars[] = {
    {"margin", "float", "Error margin in data units.", "Marge d'erreur en unités de données."},
    kColor("Whisker colour. Default: #475569.", "Couleur des moustaches. Défaut : #475569."),
};
// The two classic DBSCAN settings. eps depends on the scale of the data, so it has no default;
// min_samples does have one.
constexpr ParamDoc pCluster[] = {
    {"eps", "float", "Neighbourhood radius.", "Rayon du voisinage."},
    {"min_samples", "int", "Points needed for a core point. Default: 3.", "Points requis pour un point central. Défaut : 3."},
};

// From here on, one alias list per record, in record order. The names must match the alias rows of
// kOverlays exactly; an alias added on one side only would be either callable but undocumented, or
// documented but not callable.
constexpr sv aHline[] = {"hrule", "target_line"};
// A single alias is still written as an array, since the alias field of a record takes a list.
constexpr sv aIqr[] = {"iqr"};
constexpr sv aPctBand[] = {"pct_band"};
constexpr sv aRollStd[] = {"bollinger_band", "volatility_band"};
constexpr sv aRange[] = {"hl_range", "idx_band"};
constexpr sv aFill[] = {"fill_area", "area_fill"};
constexpr sv aValue[] = {"vlabels", "bar_labels"};
// Three similar names belong to different records: pct to pct_of_total, pct_band to
// percentile_band, and pct_change to delta_labels.
constexpr sv aPct[] = {"pct"};
constexpr sv aDelta[] = {"deltas", "pct_change"};
constexpr sv aDiff[] = {"mean_diff"};
constexpr sv aRanks[] = {"ranks"};
constexpr sv aGrowth[] = {"growth"};
constexpr sv aCorr[] = {"corr"};
constexpr sv aMovAvg[] = {"rolling_mean"};
constexpr sv aCum[] = {"cumline"};
// The short form forecast is the alias and forecast_line the documented name. The same holds for
// pareto and pareto_marker.
constexpr sv aForecast[] = {"forecast", "extrapolate"};
constexpr sv aRegression[] = {"regression_line", "lmplot"};
constexpr sv aLog[] = {"logy"};
constexpr sv aMax[] = {"mark_max", "ann_max"};
constexpr sv aMin[] = {"mark_min", "ann_min"};
constexpr sv aPareto[] = {"pareto", "eighty_twenty"};
constexpr sv aOutliers[] = {"flag_outliers", "anomalies", "scatter_outliers"};
constexpr sv aErrorBars[] = {"errorbar"};
constexpr sv aBox[] = {"boxplot"};
constexpr sv aZ[] = {"zheat", "heatbars"};
constexpr sv aCluster[] = {"dbscan"};

// Each record gives name, category, page, English text, French text, parameters and aliases,
// matched by position. log_scale and zscore_heat take no arguments but still write {} so that
// their aliases stay in the seventh place. The French texts contain accented letters in ordinary
// string literals, so their bytes depend on the encoding the file is saved and compiled in.
constexpr DocRecord kRecords[] = {
    {"hline", kCat, kPage, "Draws a dashed horizontal reference line at a data value, with an optional label.",
     "Trace une ligne de référence horizontale en pointillés à une valeur, avec une étiquette facultative.", pHline,
     aHline},
    {"iqr_band", kCat, kPage, "Shades the interquartile range (Q1 to Q3) of the bar values behind the bars.",
     "Ombre l'intervalle interquartile (Q1 à Q3) des valeurs des barres derrière celles-ci.", pIqr, aIqr},
    {"percentile_band", kCat, kPage, "Shades the band between two percentiles of the mark values.",
     "Ombre la bande entre deux centiles des valeurs des marques.", pPctBand, aPctBand},
    {"rolling_std_band", kCat, kPage, "Draws a band of the trailing mean plus and minus one standard deviation.",
     "Trace une bande de la moyenne glissante plus ou moins un écart-type.", pRollStd, aRollStd},
    {"highlight_range", kCat, kPage, "Shades a full-height band behind the bars of a range of data indices.",
     "Ombre une bande pleine hauteur derrière les barres d'une plage d'indices.", pRange, aRange},
    {"fill_between", kCat, kPage, "Fills the area between a line chart's line and the bottom of the plot.",
     "Remplit la zone entre la ligne d'un graphique en courbes et le bas du tracé.", pFill, aFill},
    {"value_labels", kCat, kPage, "Writes each bar's value above it.", "Écrit la valeur de chaque barre au-dessus.",
     pDecimals0, aValue},
    {"pct_of_total", kCat, kPage, "Writes each bar's share of the total, in percent, above it.",
     "Écrit la part de chaque barre dans le total, en pourcentage, au-dessus.", pDecimals1, aPct},
    {"delta_labels", kCat, kPage, "Writes the percent change from the previous bar above each bar.",
     "Écrit la variation en pourcentage par rapport à la barre précédente.", pPosNeg, aDelta},
    {"diff_from_mean", kCat, kPage, "Writes each bar's difference from the mean of all bars.",
     "Écrit l'écart de chaque barre a la moyenne de toutes les barres.", pPosNeg, aDiff},
    {"rank_badges", kCat, kPage, "Pins numbered badges on the highest bars.",
     "Épingle des badges numérotés sur les barres les plus hautes.", pRanks, aRanks},
    {"growth_badge", kCat, kPage, "Shows the growth from the first to the last bar in a corner badge.",
     "Affiche la croissance de la première à la dernière barre dans un badge.", pGreen, aGrowth},
    {"correlation_badge", kCat, kPage, "Shows the Pearson correlation of a scatter chart's points in a badge.",
     "Affiche la corrélation de Pearson des points d'un nuage dans un badge.", pIndigo, aCorr},
    {"moving_average", kCat, kPage, "Draws the trailing moving average of the bar values.",
     "Trace la moyenne mobile des valeurs des barres.", pMovAvg, aMovAvg},
    {"cumulative_line", kCat, kPage, "Draws the running total of the bars as a line with points.",
     "Trace le total cumulé des barres sous forme de ligne avec points.", pIndigo, aCum},
    {"forecast_line", kCat, kPage, "Extends a linear least-squares trend of the marks by a number of periods.",
     "Prolonge la tendance linéaire des marques d'un nombre de périodes.", pForecast, aForecast},
    {"scatter_regression", kCat, kPage, "Draws the least-squares line through a scatter chart's points.",
     "Trace la droite des moindres carrés à travers les points d'un nuage.", pRegression, aRegression},
    {"log_scale", kCat, kPage, "Re-plots the bars and value ticks on a logarithmic scale.",
     "Retrace les barres et les graduations sur une échelle logarithmique.", {}, aLog},
    {"annotate_max", kCat, kPage, "Colours the highest bar and writes its value or a label above it.",
     "Colore la barre la plus haute et écrit sa valeur ou une étiquette.", pMax, aMax},
    {"annotate_min", kCat, kPage, "Colours the lowest bar and writes its value or a label above it.",
     "Colore la barre la plus basse et écrit sa valeur ou une étiquette.", pMin, aMin},
    {"pareto_marker", kCat, kPage, "Marks the bar at which the cumulative share of the largest bars reaches a threshold.",
     "Marque la barre où la part cumulée des plus grandes barres atteint un seuil.", pPareto, aPareto},
    {"outliers", kCat, kPage, "Flags the marks that lie far from the mean with a warning sign.",
     "Signale les marques éloignées de la moyenne par un signe d'avertissement.", pOutliers, aOutliers},
    {"error_bars", kCat, kPage, "Draws error-bar whiskers of a fixed margin above every bar.",
     "Trace des moustaches d'erreur d'une marge fixe au-dessus de chaque barre.", pErrorBars, aErrorBars},
    {"box_annotate", kCat, kPage, "Draws a small box plot of the chart's values beside the plot.",
     "Trace une petite boîte a moustaches des valeurs à côté du tracé.", pIndigo, aBox},
    {"zscore_heat", kCat, kPage, "Recolours the bars from blue to red by their z-score.",
     "Recolore les barres du bleu au rouge selon leur score z.", {}, aZ},
    {"cluster", kCat, kPage, "Recolours the marks by density clusters (DBSCAN).",
     "Recolore les marques par groupes de densité (DBSCAN).", pCluster, aCluster},
};

// Hands over all records in one go through its constructor. It must follow kRecords, and a record
// added to the array needs no further step here.
const docs::DocRegistrars reg{kRecords};

}  // namespace
}  // namespace korv::methods
