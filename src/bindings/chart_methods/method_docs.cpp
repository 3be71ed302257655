// Documentation records of the Chart page-edit methods whose rows carry no
// record of their own.
#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

using docs::ParamDoc;
using std::string_view;

// Keeps English and French help for chart methods as constant data and hands it to the
// documentation registry during static initialisation. Small arrays come first: a kP array
// describes a method's parameters, a kA array its other names. An entry of kRecords ties a method
// name, a page and two descriptions to these arrays, and rs passes the finished table on. The
// number in kP0 or kA0 is the record's position, counted from zero after the leading diff entry:
// a11y uses 0, animate uses 1. Nothing here edits a chart.
constexpr ParamDoc kP0[] = {{"title", "str", "", ""}, {"desc", "str", "", ""}};
// Alias arrays hold only the alternative names; the main name, here a11y, stands in the record
// itself. A string_view is just a pointer and a length, which is enough because string literals
// live as long as the program.
constexpr string_view kA0[] = {"accessibility", "aria"};
// The four strings are the parameter name, its type in Python notation, then the English and the
// French text, as the filled-in entry kP31 shows. The unit of duration, milliseconds, is given in
// the record's description. That text also sets a limit: a page of 1000 marks still animates, one
// of 1001 stays still.
constexpr ParamDoc kP1[] = {{"duration", "int", "", ""}};
constexpr string_view kA1[] = {"animation"};
// The order of the entries is the order of the arguments, and it has to agree with pGap in the
// overlay table: idx1, idx2, color. The two indexes pick the bars that the bracket joins.
constexpr ParamDoc kP2[] = {{"idx1", "int", "", ""}, {"idx2", "int", "", ""}, {"color", "str", "", ""}};
constexpr string_view kA2[] = {"gap_annotation", "compare_bars", "delta_bracket", "bracket_diff"};
// There is no kP3 because apply_color_bindings is documented without parameters. C++ does not
// allow an array of zero length, so such a record is given {} in the parameter position and its
// number is simply skipped.
constexpr string_view kA3[] = {"apply_bindings", "color_from_bindings"};
// Each axis has its own angle and either may be None, which fits the description's "x and/or y".
// These are the tick labels; category labels, value labels and the whole chart are turned by
// rotate_labels, text_angle and rotate.
constexpr ParamDoc kP4[] = {{"x_angle", "int | None", "", ""}, {"y_angle", "int | None", "", ""}};
constexpr string_view kA4[] = {"tick_angle", "label_angle"};
// Several methods take a single px and each has an array of its own, so wording added for the
// corner radius here does not leak into height_px, set_margin or the others.
constexpr ParamDoc kP5[] = {{"px", "int", "", ""}};
constexpr string_view kA5[] = {"radius", "corners"};
constexpr ParamDoc kP6[] = {{"text", "str", "", ""}};
constexpr string_view kA6[] = {"footnote"};
// The threshold is a multiple of the standard deviation, not a value on the chart's axis. Going by
// the description, with 2.0 and a deviation of 5 a jump of 11 is marked, while a jump of 9 stays
// below the limit of 10.
constexpr ParamDoc kP7[] = {{"threshold_std", "float", "", ""}, {"color", "str", "", ""}};
constexpr string_view kA7[] = {"regime_change", "spike_detector"};
constexpr string_view kA8[] = {"density_color", "gradient_by_value"};
// One colour for every series, whereas palette takes a list. There is no kA9, since color_hex has
// no aliases and its record ends in {}.
constexpr ParamDoc kP9[] = {{"color", "str", "", ""}};
constexpr ParamDoc kP10[] = {{"position", "str", "", ""}};
constexpr string_view kA10[] = {"color_scale", "heat_legend", "color_legend"};
constexpr string_view kA11[] = {"cmp_ticker"};
constexpr string_view kA12[] = {"safe_csp"};
constexpr string_view kA13[] = {"desat", "grayscale_elements"};
constexpr string_view kA14[] = {"no_spines"};
// The list names the elements that stay as they are; everything else is dimmed. With five elements
// and keep = [0, 2], the elements 1, 3 and 4 fade. Opacity applies to those faded ones, not to the
// kept ones.
constexpr ParamDoc kP15[] = {{"keep", "list[int]", "", ""}, {"opacity", "float", "", ""}};
// The plain word focus belongs to dim_others, which works from a fixed list. The similar names
// focus_mode, which reacts to hovering, and focus_group, which selects by label, lead to other
// records, so check the target before moving an alias.
constexpr string_view kA15[] = {"focus", "downscale", "highlight_top", "fade_others", "keep_only", "isolate", "dim_rest", "show_only"};
// By the description n is an upper bound and not an exact count: with n = 2000, a series of 5000
// points is thinned to at most 2000, and one of 1500 is already within the limit.
constexpr ParamDoc kP16[] = {{"n", "int", "", ""}, {"method", "str", "", ""}};
constexpr string_view kA16[] = {"decimate", "lod"};
// Indices and labels are separate lists that describe the same markers, positions in one and texts
// in the other. Both names must stay equal to those in pEvents, where the overlay table declares
// the arguments.
constexpr ParamDoc kP17[] = {{"indices", "list[int]", "", ""}, {"labels", "list[str]", "", ""}, {"color", "str", "", ""}};
constexpr string_view kA17[] = {"annotate_events", "milestones", "mark_events", "event_lines"};
constexpr string_view kA18[] = {"download_button", "export_btn", "with_export_button"};
// Here path is the file that receives the SVG markup. The save method takes a path too but writes
// HTML, and to_svg has no path because it returns the markup to the caller.
constexpr ParamDoc kP19[] = {{"path", "str", "", ""}};
constexpr string_view kA19[] = {"save_svg", "svg_export", "write_svg"};
// These names all describe dimming that follows the pointer over the slices, so nothing has to be
// chosen in advance and the record has no parameters.
constexpr string_view kA20[] = {"sunburst_focus", "layer_focus", "slice_focus", "hover_dim_slices", "plotly_focus"};
constexpr ParamDoc kP21[] = {{"name", "str", "", ""}};
constexpr string_view kA21[] = {"set_font", "font_family"};
constexpr ParamDoc kP22[] = {{"color", "str | None", "", ""}};
// The alias neon means glow, while neon_glow further down means neon_bloom. The two methods have
// separate records, so exchanging these names would send a reader to the wrong effect.
constexpr string_view kA22[] = {"neon"};
// In this pair the letter does not give the direction of the lines: grid_x and its alias x_grid
// are the horizontal lines, grid_y and y_grid the vertical ones. Aliases and descriptions agree on
// this and have to be changed together.
constexpr string_view kA23[] = {"grid_horizontal", "x_grid"};
constexpr string_view kA24[] = {"grid_vertical", "y_grid"};
// One method covers both directions through its flag, while show_grid and hide_grid are the
// versions without an argument. It has no aliases, hence no kA25.
constexpr ParamDoc kP25[] = {{"on", "bool", "", ""}};
constexpr ParamDoc kP26[] = {{"px", "int", "", ""}};
constexpr string_view kA26[] = {"height"};
constexpr string_view kA27[] = {"no_grid"};
// Takes a single index, where dim_others takes a list. The type "str | None" tells the reader that
// None is accepted in place of a colour.
constexpr ParamDoc kP28[] = {{"index", "int", "", ""}, {"color", "str | None", "", ""}};
constexpr string_view kA28[] = {"mark", "spotlight"};
// This method selects by label text, unlike highlight and dim_others, which select by index. Its
// names sit close to those of hover_family, so highlight_labels and highlight_family are easily
// confused.
constexpr string_view kA29[] = {"highlight_labels", "focus_group"};
constexpr string_view kA30[] = {"hbar", "flip_h"};
// The parameter carries its own text in both languages because a bare flag does not say which way
// it works: True enables the tooltip, False disables it. The no_hover record documents the
// switch-off without an argument.
constexpr ParamDoc kP31[] = {{"on", "bool", "True to enable hover, False to disable it.", "True pour activer le survol, False pour le desactiver."}};
// Though some of these names start with highlight, they all belong to the effect that follows the
// pointer to an element's ancestors and descendants. In particular, hover_group is not a form of
// highlight_group.
constexpr string_view kA32[] = {"hover_lineage", "highlight_family", "highlight_lineage", "family_hover", "hover_group"};
// One string carries the data for the whole chart: a JSON array with one slot object per data
// point, so a chart of 12 points needs 12 slots. The keys a slot may use are listed in the English
// description of the record.
constexpr ParamDoc kP33[] = {{"slots_json", "", "", ""}};
constexpr string_view kA33[] = {"set_hover", "hover_data", "tooltip_slots", "with_hover", "hover_json"};
constexpr ParamDoc kP34[] = {{"css", "str", "", ""}};
constexpr string_view kA34[] = {"css", "custom_css"};
constexpr ParamDoc kP35[] = {{"js", "str", "", ""}};
constexpr string_view kA35[] = {"js", "custom_js"};
// This position is for the series labels and the next one is for the legend. They are separate
// methods, and the value labels have a third, text_position, so the same parameter name appears in
// three records with different targets.
constexpr ParamDoc kP36[] = {{"position", "str", "", ""}};
constexpr string_view kA36[] = {"labels_at"};
constexpr ParamDoc kP37[] = {{"position", "str", "", ""}};
constexpr string_view kA37[] = {"leg_pos"};
constexpr ParamDoc kP38[] = {{"color", "str | None", "", ""}};
constexpr string_view kA38[] = {"bloom", "neon_glow", "plasma"};
// By its type the step may be None instead of a number, and pStep in the overlay table uses None
// as its default, so the call works without an argument.
constexpr ParamDoc kP39[] = {{"step", "float | None", "", ""}};
constexpr string_view kA39[] = {"round_x_ticks", "x_ticks_nice", "format_x_axis"};
// These names hide both axes at once. Hiding a single axis is documented under no_x_axis and
// no_y_axis, and despine concerns the axis lines.
constexpr string_view kA40[] = {"hide_axes", "no_axis", "hide_axis", "remove_axes", "drop_axes"};
// The alias no_bg concerns the background of the chart, but bg, listed for set_bg, concerns the
// background of the page. The two are not opposites of each other.
constexpr string_view kA41[] = {"transparent_bg", "no_bg"};
constexpr string_view kA42[] = {"no_tooltip"};
constexpr string_view kA43[] = {"hide_legend"};
constexpr string_view kA44[] = {"disable_select", "prevent_select", "unselectable", "no_text_select"};
constexpr string_view kA45[] = {"hide_title"};
// More than the labels on the marks is affected: the description says the values in the tooltip
// disappear too, which a name such as no_data_labels does not reveal.
constexpr string_view kA46[] = {"hide_value", "no_values", "hide_values", "no_data_labels"};
constexpr string_view kA47[] = {"hide_x", "no_x", "remove_x", "hide_x_axis", "drop_x"};
constexpr string_view kA48[] = {"hide_y", "no_y", "remove_y", "hide_y_axis", "drop_y"};
constexpr ParamDoc kP49[] = {{"mode", "str", "", ""}};
constexpr string_view kA49[] = {"orientation3d", "tilt3d", "rotate3d"};
constexpr ParamDoc kP50[] = {{"color", "str | None", "", ""}, {"width", "float", "", ""}};
constexpr string_view kA50[] = {"border", "stroke"};
// Colours are applied to the series in list order, so rearranging the list changes which series
// gets which colour.
constexpr ParamDoc kP51[] = {{"colors", "list[str]", "", ""}};
// Index and above offer two ways to choose elements, by position or by a value threshold, and both
// may be None, in line with the description's third case where all elements pulse. Despite its
// singular name, index is a list. Duration is a float here but an int for animate.
constexpr ParamDoc kP52[] = {{"duration", "float", "", ""}, {"index", "list[int] | None", "", ""}, {"above", "float | None", "", ""}, {"color", "str | None", "", ""}};
constexpr string_view kA52[] = {"blink", "beacon"};
constexpr ParamDoc kP53[] = {{"ascending", "bool", "", ""}};
constexpr string_view kA53[] = {"rank_all", "full_ranks"};
// Low and high are values of the data that bound the band, so they fix its place directly. The
// band of sigma_bands is instead worked out from the mean and the standard deviation.
constexpr ParamDoc kP54[] = {{"low", "float", "", ""}, {"high", "float", "", ""}, {"color", "str", "", ""}, {"opacity", "float", "", ""}};
constexpr string_view kA54[] = {"ref_band", "target_zone"};
constexpr string_view kA55[] = {"fluid", "auto_size"};
constexpr ParamDoc kP56[] = {{"window", "int", "", ""}, {"color", "str", "", ""}};
constexpr string_view kA56[] = {"robust_average", "median_trend"};
// Three turning methods name their argument differently: deg here, angle for rotate_labels,
// degrees for text_angle. The text_angle spelling also appears in pTextAngle, so making them
// uniform here alone would separate the help from the declared argument.
constexpr ParamDoc kP57[] = {{"deg", "int", "", ""}};
constexpr string_view kA57[] = {"spin"};
constexpr ParamDoc kP58[] = {{"angle", "int", "", ""}};
constexpr string_view kA58[] = {"tilt_labels"};
constexpr ParamDoc kP59[] = {{"path", "str", "Destination file path (e.g. 'chart.html').", "Chemin du fichier de destination (ex: 'chart.html')."}};
constexpr string_view kA59[] = {"save_html", "write", "export_html"};
// A factor is relative while size works in pixels: 1.5 would turn a chart 400 wide into one 600
// wide. There is no kP61 or kA61 after this pair, because segment_bars has neither parameters nor
// aliases.
constexpr ParamDoc kP60[] = {{"factor", "float", "", ""}};
constexpr string_view kA60[] = {"resize"};
constexpr ParamDoc kP62[] = {{"color", "str | None", "", ""}};
constexpr string_view kA62[] = {"bg", "background"};
constexpr ParamDoc kP63[] = {{"px", "int", "", ""}};
constexpr string_view kA63[] = {"font_size"};
constexpr ParamDoc kP64[] = {{"color", "str | None", "", ""}};
constexpr string_view kA64[] = {"frame"};
constexpr ParamDoc kP65[] = {{"px", "int", "", ""}};
constexpr string_view kA65[] = {"margin"};
constexpr ParamDoc kP66[] = {{"value", "float", "", ""}};
constexpr string_view kA66[] = {"opacity", "alpha"};
constexpr ParamDoc kP67[] = {{"px", "int", "", ""}};
constexpr string_view kA67[] = {"padding"};
constexpr ParamDoc kP68[] = {{"blur", "int", "", ""}, {"color", "str | None", "", ""}};
constexpr string_view kA68[] = {"drop_shadow"};
constexpr string_view kA69[] = {"grid"};
// Only position is a plain type; labels and colors may be None, matching the description, which
// calls the texts and colours optional. The alias legend_labels belongs to this method and not to
// show_legend.
constexpr ParamDoc kP70[] = {{"position", "str", "", ""}, {"labels", "list[str] | None", "", ""}, {"colors", "list[str] | None", "", ""}};
constexpr string_view kA70[] = {"labels", "legend_labels"};
constexpr string_view kA71[] = {"leg"};
constexpr string_view kA72[] = {"title_on"};
// Here n is a float that counts standard deviations, not a number of bands. With a mean of 10, a
// deviation of 3 and n = 2, the band reaches from 4 to 16.
constexpr ParamDoc kP73[] = {{"n", "float", "", ""}, {"color", "str", "", ""}, {"opacity", "float", "", ""}};
constexpr string_view kA73[] = {"control_band", "process_band", "std_envelope"};
// Either side may be None, so one call can set only the width, only the height, or both. The
// methods width_px and height_px cover one side each and take a plain int.
constexpr ParamDoc kP74[] = {{"width", "int | None", "", ""}, {"height", "int | None", "", ""}};
// Both aliases lead to the same dashed lines, so dotted_grid does not select a second style. There
// is no parameter array, hence no kP75.
constexpr string_view kA75[] = {"dashed_grid", "dotted_grid"};
constexpr ParamDoc kP76[] = {{"color", "str", "", ""}};
constexpr string_view kA76[] = {"summary_badge", "kpi_stats", "stats_panel", "describe_badge"};
constexpr ParamDoc kP77[] = {{"text", "str", "", ""}};
constexpr string_view kA77[] = {"sub"};
constexpr ParamDoc kP78[] = {{"degrees", "int", "", ""}};
constexpr string_view kA78[] = {"rotate_text"};
constexpr ParamDoc kP79[] = {{"position", "str", "", ""}};
constexpr string_view kA79[] = {"text_pos"};
// Title is documented as replacing the text whether or not a title existed, so a caller need not
// know how the chart was built.
constexpr ParamDoc kP80[] = {{"text", "str", "New title text.", "Nouveau texte du titre."}};
constexpr ParamDoc kP81[] = {{"color", "str", "", ""}};
constexpr string_view kA81[] = {"ttl_color", "tc"};
constexpr ParamDoc kP82[] = {{"px", "int", "", ""}};
constexpr string_view kA82[] = {"ttl_size"};
constexpr string_view kA83[] = {"svg", "as_svg", "get_svg"};
constexpr ParamDoc kP84[] = {{"peak_color", "str", "", ""}, {"trough_color", "str", "", ""}};
constexpr string_view kA84[] = {"peaks_troughs", "local_extrema", "peak_finder", "swing_points"};
// The two parameters work together: min_size is the smallest size accepted, and mode decides
// whether labels that do not fit are hidden or still shown. The overlay table starts them at 8 and
// "hide".
constexpr ParamDoc kP85[] = {{"min_size", "int", "", ""}, {"mode", "str", "", ""}};
constexpr string_view kA85[] = {"uniform"};
constexpr ParamDoc kP86[] = {{"text", "str", "", ""}, {"opacity", "float", "", ""}};
constexpr string_view kA86[] = {"wm"};
constexpr ParamDoc kP87[] = {{"px", "int", "", ""}};
constexpr string_view kA87[] = {"width"};
constexpr ParamDoc kP88[] = {{"text", "str", "", ""}};
constexpr ParamDoc kP89[] = {{"text", "str", "", ""}};

// The diff pair is named after its method instead of a number, so the numbered arrays keep
// matching their records although diff comes first in the table. Its parameter is another Chart,
// not a plain value.
constexpr ParamDoc kPDiff[] = {{"other", "Chart", "The chart to set beside this one.", "Le graphique à placer à côté de celui-ci."}};
constexpr string_view kADiff[] = {"compare"};

// The fields are name, kind, page, English text, French text, parameters, aliases. The first five
// are all strings, so a swapped pair still compiles and shows up only in the help. {} means no
// entries in that position. Adjacent literals are joined without a separator, so the animate text
// needs the space kept at the end of its first piece. Four records, export_button, export_svg,
// save and to_svg, point to charts/export.md instead of charts/chart.md.
constexpr docs::DocRecord kRecords[] = {
    {"diff", "chart_method", "charts/chart.md",
     "Sets this chart beside another one on a comparison page.",
     "Place ce graphique à côté d'un autre sur une page de comparaison.",
     kPDiff, kADiff},
    {"a11y", "chart_method", "charts/chart.md",
     "Adds accessibility labels: an ARIA title and description on the chart.",
     "Ajoute des libellés d'accessibilité : un titre et une description ARIA sur le graphique.",
     kP0, kA0},
    {"animate", "chart_method", "charts/chart.md",
     "Adds a staggered entry animation of the given duration in milliseconds; a page of more than 1000 marks "
     "stays still.",
     "Ajoute une animation d'entrée échelonnée de la durée donnée en millisecondes ; une page de plus de 1000 "
     "marques reste immobile.",
     kP1, kA1},
    {"annotate_gap", "chart_method", "charts/chart.md",
     "Draws a bracket between two bars with their difference.",
     "Trace une accolade entre deux barres avec leur différence.",
     kP2, kA2},
    {"apply_color_bindings", "chart_method", "charts/chart.md",
     "Recolours the chart from the colour bindings set for its labels.",
     "Recolore le graphique à partir des liaisons de couleurs définies pour ses libellés.",
     {}, kA3},
    {"axis_label_angle", "chart_method", "charts/chart.md",
     "Rotates the tick labels of the x and/or y axis.",
     "Fait pivoter les libellés de graduation de l'axe x et/ou y.",
     kP4, kA4},
    {"border_radius", "chart_method", "charts/chart.md",
     "Rounds the corners of the chart container.",
     "Arrondit les coins du conteneur du graphique.",
     kP5, kA5},
    {"caption", "chart_method", "charts/chart.md",
     "Adds a caption below the chart.",
     "Ajoute une légende sous le graphique.",
     kP6, kA6},
    {"change_points", "chart_method", "charts/chart.md",
     "Marks points where the series jumps by more than the given number of standard deviations.",
     "Marque les points où la série saute de plus du nombre d'écarts types donné.",
     kP7, kA7},
    {"color_density", "chart_method", "charts/chart.md",
     "Colours the marks by their value, low to high.",
     "Colore les marques selon leur valeur, de la plus basse à la plus haute.",
     {}, kA8},
    {"color_hex", "chart_method", "charts/chart.md",
     "Recolours every series with one CSS colour.",
     "Recolore toutes les séries avec une seule couleur CSS.",
     kP9, {}},
    {"colorbar", "chart_method", "charts/chart.md",
     "Shows a colour bar at the given position.",
     "Affiche une barre de couleurs à la position donnée.",
     kP10, kA10},
    {"compare_ticker", "chart_method", "charts/chart.md",
     "Adds a ticker comparing the value under the pointer with the others.",
     "Ajoute un bandeau comparant la valeur sous le pointeur aux autres.",
     {}, kA11},
    {"csp_safe", "chart_method", "charts/chart.md",
     "Removes inline event handlers to make the chart compatible with strict Content-Security-Policy environments.",
     "Supprime les gestionnaires d'événements inline pour rendre le graphique compatible avec les environnements à politique de sécurité de contenu stricte.",
     {}, kA12},
    {"desaturate", "chart_method", "charts/chart.md",
     "Greys out the given elements, or all but the highlighted ones.",
     "Grise les éléments donnés, ou tous sauf ceux mis en évidence.",
     {}, kA13},
    {"despine", "chart_method", "charts/chart.md",
     "Hides the axis lines.",
     "Masque les lignes des axes.",
     {}, kA14},
    {"dim_others", "chart_method", "charts/chart.md",
     "Dims every element but the ones kept.",
     "Atténue tous les éléments sauf ceux conservés.",
     kP15, kA15},
    {"downsample", "chart_method", "charts/chart.md",
     "Thins point marks to at most n, keeping the shape of the series.",
     "Réduit les marques de points à n au plus, en gardant la forme de la série.",
     kP16, kA16},
    {"event_markers", "chart_method", "charts/chart.md",
     "Draws labelled vertical markers at the given positions.",
     "Trace des repères verticaux étiquetés aux positions données.",
     kP17, kA17},
    {"export_button", "chart_method", "charts/export.md",
     "Adds a button that downloads the chart.",
     "Ajoute un bouton qui télécharge le graphique.",
     {}, kA18},
    {"export_svg", "chart_method", "charts/export.md",
     "Writes the chart's SVG to a file at the given path.",
     "Écrit le SVG du graphique dans un fichier au chemin indiqué.",
     kP19, kA19},
    {"focus_mode", "chart_method", "charts/chart.md",
     "Dims the other slices while one is hovered.",
     "Atténue les autres secteurs pendant le survol de l'un d'eux.",
     {}, kA20},
    {"font", "chart_method", "charts/chart.md",
     "Sets the font family of the chart's texts.",
     "Définit la famille de police des textes du graphique.",
     kP21, kA21},
    {"glow", "chart_method", "charts/chart.md",
     "Adds a glow around the data elements.",
     "Ajoute un halo autour des éléments de données.",
     kP22, kA22},
    {"grid_x", "chart_method", "charts/chart.md",
     "Shows horizontal grid lines.",
     "Affiche les lignes de grille horizontales.",
     {}, kA23},
    {"grid_y", "chart_method", "charts/chart.md",
     "Shows vertical grid lines.",
     "Affiche les lignes de grille verticales.",
     {}, kA24},
    {"gridlines", "chart_method", "charts/chart.md",
     "Shows or hides the grid lines.",
     "Affiche ou masque les lignes de grille.",
     kP25, {}},
    {"height_px", "chart_method", "charts/chart.md",
     "Sets the chart height in pixels.",
     "Définit la hauteur du graphique en pixels.",
     kP26, kA26},
    {"hide_grid", "chart_method", "charts/chart.md",
     "Hides the grid lines.",
     "Masque les lignes de grille.",
     {}, kA27},
    {"highlight", "chart_method", "charts/chart.md",
     "Highlights one data element by its index.",
     "Met en évidence un élément de données par son index.",
     kP28, kA28},
    {"highlight_group", "chart_method", "charts/chart.md",
     "Highlights the elements with the given labels and dims the rest.",
     "Met en évidence les éléments portant les libellés donnés et atténue les autres.",
     {}, kA29},
    {"horizontal", "chart_method", "charts/chart.md",
     "Turns vertical bars into horizontal ones.",
     "Transforme les barres verticales en barres horizontales.",
     {}, kA30},
    {"hover", "chart_method", "charts/chart.md",
     "Turns the hover tooltip on or off.",
     "Active ou désactive l'infobulle de survol.",
     kP31, {}},
    {"hover_family", "chart_method", "charts/chart.md",
     "Highlights an element's ancestors and descendants on hover.",
     "Met en évidence les ancêtres et descendants d'un élément au survol.",
     {}, kA32},
    {"hover_slots", "chart_method", "charts/chart.md",
     "Replaces the hover tooltip data with a JSON array of slot objects. Each slot maps to the existing tooltip fields: title (header), kv (key/value rows), image (url or data-uri — supports GIFs), video (url), html (raw HTML block). Pass one slot per data point.",
     "Remplace les données de l'infobulle par un tableau JSON d'objets d'emplacement, un par point de données.",
     kP33, kA33},
    {"inject_css", "chart_method", "charts/chart.md",
     "Adds a style sheet to the page.",
     "Ajoute une feuille de style à la page.",
     kP34, kA34},
    {"inject_js", "chart_method", "charts/chart.md",
     "Adds a script to the page.",
     "Ajoute un script à la page.",
     kP35, kA35},
    {"label_position", "chart_method", "charts/chart.md",
     "Places the series labels at the given side.",
     "Place les libellés de séries du côté donné.",
     kP36, kA36},
    {"legend_position", "chart_method", "charts/chart.md",
     "Moves the legend to the given side.",
     "Déplace la légende du côté donné.",
     kP37, kA37},
    {"neon_bloom", "chart_method", "charts/chart.md",
     "Adds a neon bloom to the data elements.",
     "Ajoute un éclat néon aux éléments de données.",
     kP38, kA38},
    {"nice_x_axis", "chart_method", "charts/chart.md",
     "Rounds the x-axis tick values to a regular step.",
     "Arrondit les valeurs de graduation de l'axe x à un pas régulier.",
     kP39, kA39},
    {"no_axes", "chart_method", "charts/chart.md",
     "Hides both axes.",
     "Masque les deux axes.",
     {}, kA40},
    {"no_background", "chart_method", "charts/chart.md",
     "Makes the chart background transparent.",
     "Rend le fond du graphique transparent.",
     {}, kA41},
    {"no_hover", "chart_method", "charts/chart.md",
     "Disables the hover tooltip.",
     "Désactive l'infobulle de survol.",
     {}, kA42},
    {"no_legend", "chart_method", "charts/chart.md",
     "Hides the legend.",
     "Masque la légende.",
     {}, kA43},
    {"no_select", "chart_method", "charts/chart.md",
     "Prevents text selection on the chart.",
     "Empêche la sélection de texte sur le graphique.",
     {}, kA44},
    {"no_title", "chart_method", "charts/chart.md",
     "Hides the title.",
     "Masque le titre.",
     {}, kA45},
    {"no_value", "chart_method", "charts/chart.md",
     "Hides value labels and tooltip values.",
     "Masque les étiquettes de valeur et les valeurs de l'infobulle.",
     {}, kA46},
    {"no_x_axis", "chart_method", "charts/chart.md",
     "Hides the x axis.",
     "Masque l'axe x.",
     {}, kA47},
    {"no_y_axis", "chart_method", "charts/chart.md",
     "Hides the y axis.",
     "Masque l'axe y.",
     {}, kA48},
    {"orient3d", "chart_method", "charts/chart.md",
     "Sets the orientation of a 3D chart.",
     "Définit l'orientation d'un graphique 3D.",
     kP49, kA49},
    {"outline", "chart_method", "charts/chart.md",
     "Outlines the data elements.",
     "Entoure les éléments de données d'un contour.",
     kP50, kA50},
    {"palette", "chart_method", "charts/chart.md",
     "Recolours the series with the given colours, in order.",
     "Recolore les séries avec les couleurs données, dans l'ordre.",
     kP51, {}},
    {"pulse", "chart_method", "charts/chart.md",
     "Makes elements pulse: chosen by index, by a value threshold, or all.",
     "Fait pulser des éléments : choisis par index, par seuil de valeur, ou tous.",
     kP52, kA52},
    {"rank_labels", "chart_method", "charts/chart.md",
     "Labels every element with its rank.",
     "Étiquette chaque élément avec son rang.",
     kP53, kA53},
    {"reference_band", "chart_method", "charts/chart.md",
     "Shades a band between two values.",
     "Ombre une bande entre deux valeurs.",
     kP54, kA54},
    {"responsive", "chart_method", "charts/chart.md",
     "Makes the chart follow the width of its container.",
     "Fait suivre au graphique la largeur de son conteneur.",
     {}, kA55},
    {"rolling_median", "chart_method", "charts/chart.md",
     "Draws a rolling median over the given window.",
     "Trace une médiane mobile sur la fenêtre donnée.",
     kP56, kA56},
    {"rotate", "chart_method", "charts/chart.md",
     "Rotates the whole chart by the given degrees.",
     "Fait pivoter tout le graphique du nombre de degrés donné.",
     kP57, kA57},
    {"rotate_labels", "chart_method", "charts/chart.md",
     "Rotates the category labels.",
     "Fait pivoter les libellés de catégories.",
     kP58, kA58},
    {"save", "chart_method", "charts/export.md",
     "Saves the chart HTML to a file at the given path.",
     "Enregistre le HTML du graphique dans un fichier au chemin indiqué.",
     kP59, kA59},
    {"scale", "chart_method", "charts/chart.md",
     "Scales the chart by a factor.",
     "Met le graphique à l'échelle d'un facteur.",
     kP60, kA60},
    {"segment_bars", "chart_method", "charts/chart.md",
     "Splits bars into stacked unit segments.",
     "Découpe les barres en segments unitaires empilés.",
     {}, {}},
    {"set_bg", "chart_method", "charts/chart.md",
     "Sets the page background colour.",
     "Définit la couleur de fond de la page.",
     kP62, kA62},
    {"set_font_size", "chart_method", "charts/chart.md",
     "Sets the base font size in pixels.",
     "Définit la taille de police de base en pixels.",
     kP63, kA63},
    {"set_frame", "chart_method", "charts/chart.md",
     "Draws a frame around the chart.",
     "Trace un cadre autour du graphique.",
     kP64, kA64},
    {"set_margin", "chart_method", "charts/chart.md",
     "Sets the margin around the chart in pixels.",
     "Définit la marge autour du graphique en pixels.",
     kP65, kA65},
    {"set_opacity", "chart_method", "charts/chart.md",
     "Sets the opacity of the data elements.",
     "Définit l'opacité des éléments de données.",
     kP66, kA66},
    {"set_padding", "chart_method", "charts/chart.md",
     "Sets the padding inside the chart container in pixels.",
     "Définit la marge intérieure du conteneur en pixels.",
     kP67, kA67},
    {"shadow", "chart_method", "charts/chart.md",
     "Adds a drop shadow to the chart.",
     "Ajoute une ombre portée au graphique.",
     kP68, kA68},
    {"show_grid", "chart_method", "charts/chart.md",
     "Shows the grid lines.",
     "Affiche les lignes de grille.",
     {}, kA69},
    {"show_labels", "chart_method", "charts/chart.md",
     "Shows the series labels, with optional texts and colours.",
     "Affiche les libellés de séries, avec textes et couleurs facultatifs.",
     kP70, kA70},
    {"show_legend", "chart_method", "charts/chart.md",
     "Shows the legend.",
     "Affiche la légende.",
     {}, kA71},
    {"show_title", "chart_method", "charts/chart.md",
     "Shows the title.",
     "Affiche le titre.",
     {}, kA72},
    {"sigma_bands", "chart_method", "charts/chart.md",
     "Shades the band of n standard deviations around the mean.",
     "Ombre la bande de n écarts types autour de la moyenne.",
     kP73, kA73},
    {"size", "chart_method", "charts/chart.md",
     "Sets the chart width and/or height in pixels.",
     "Définit la largeur et/ou la hauteur du graphique en pixels.",
     kP74, {}},
    {"sparse_grid", "chart_method", "charts/chart.md",
     "Draws the grid lines dashed.",
     "Trace les lignes de grille en pointillés.",
     {}, kA75},
    {"stats_badge", "chart_method", "charts/chart.md",
     "Adds a badge with the count, mean, minimum and maximum.",
     "Ajoute un badge avec l'effectif, la moyenne, le minimum et le maximum.",
     kP76, kA76},
    {"subtitle", "chart_method", "charts/chart.md",
     "Adds a subtitle under the title.",
     "Ajoute un sous-titre sous le titre.",
     kP77, kA77},
    {"text_angle", "chart_method", "charts/chart.md",
     "Rotates the value labels.",
     "Fait pivoter les étiquettes de valeur.",
     kP78, kA78},
    {"text_position", "chart_method", "charts/chart.md",
     "Places the value labels inside, outside or at the edge of the marks.",
     "Place les étiquettes de valeur à l'intérieur, à l'extérieur ou au bord des marques.",
     kP79, kA79},
    {"title", "chart_method", "charts/chart.md",
     "Sets (or replaces) the chart's title text. Works whether or not the chart was built with an initial title.",
     "Definit (ou remplace) le texte du titre du graphique. Fonctionne que le graphique ait ete construit avec un titre initial ou non.",
     kP80, {}},
    {"title_color", "chart_method", "charts/chart.md",
     "Sets the title colour.",
     "Définit la couleur du titre.",
     kP81, kA81},
    {"title_size", "chart_method", "charts/chart.md",
     "Sets the title font size in pixels.",
     "Définit la taille de police du titre en pixels.",
     kP82, kA82},
    {"to_svg", "chart_method", "charts/export.md",
     "Returns the chart's SVG markup.",
     "Renvoie le balisage SVG du graphique.",
     {}, kA83},
    {"turning_points", "chart_method", "charts/chart.md",
     "Marks the peaks and troughs of the series.",
     "Marque les pics et les creux de la série.",
     kP84, kA84},
    {"uniform_text", "chart_method", "charts/chart.md",
     "Gives every value label one size, hiding or showing the ones that do not fit.",
     "Donne une même taille à toutes les étiquettes de valeur, en masquant ou montrant celles qui ne tiennent pas.",
     kP85, kA85},
    {"watermark", "chart_method", "charts/chart.md",
     "Adds a watermark text behind the chart.",
     "Ajoute un filigrane derrière le graphique.",
     kP86, kA86},
    {"width_px", "chart_method", "charts/chart.md",
     "Sets the chart width in pixels.",
     "Définit la largeur du graphique en pixels.",
     kP87, kA87},
    {"x_label", "chart_method", "charts/chart.md",
     "Sets the x-axis label.",
     "Définit le libellé de l'axe x.",
     kP88, {}},
    {"y_label", "chart_method", "charts/chart.md",
     "Sets the y-axis label.",
     "Définit le libellé de l'axe y.",
     kP89, {}},
};
// Registration happens through the construction of this object, so no function has to be called.
// Static objects of different source files have no guaranteed order between them, so do not expect
// these records during another file's static initialisation. The table is constexpr and therefore
// complete before this constructor runs.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::methods
