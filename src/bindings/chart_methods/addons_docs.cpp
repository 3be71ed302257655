// Documentation records of the interactive add-on methods.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

using docs::DocRecord;
using docs::ParamDoc;
using sv = std::string_view;

// The entries keep the order of pFrames in addons_table_py.cpp, which is the order a Python caller
// passes them in. The two arrays are not linked by code, so a parameter added or renamed there has
// to be changed here by hand. The 600 in the text repeats the default held in that table.
constexpr ParamDoc kFramesParams[] = {
    {"frames", "list[list[float]]", "List of frames; each frame is a list of values with the same length as the chart data.",
     "Liste de frames ; chaque frame contient des valeurs de meme longueur que les donnees du graphique."},
    {"speed_ms", "int", "Duration between frames in milliseconds. Default: 600.",
     "Duree entre frames en millisecondes. Defaut : 600."},
    {"labels", "list[str] | None", "Optional label shown next to the slider for each frame.",
     "Etiquette optionnelle affichee pres du slider pour chaque frame."},
};
// The signature shows color as None, so the text here is where a reader learns the colour used
// when it is omitted. Only values is required; the other two entries carry None in their type.
constexpr ParamDoc kSecondaryParams[] = {
    {"values", "list[float]", "Data values for the secondary series. Must match the primary series length.",
     "Valeurs de la serie secondaire. Doit correspondre a la longueur de la serie principale."},
    {"color", "str | None", "Line and axis color. Default: #f59e0b.", "Couleur de la ligne et de l'axe. Defaut : #f59e0b."},
    {"label", "str | None", "Optional right-axis label.", "Etiquette optionnelle pour l'axe droit."},
};
// Factors are matched to bars by position, so the list for three bars needs three entries: 1.0,
// 2.0, 0.5 keeps the first height, doubles the second and halves the third.
constexpr ParamDoc kFactorParams[] = {
    {"factors", "list[float]", "Scale factor per bar in data order. Length must match the number of bars.",
     "Facteur d'echelle par barre dans l'ordre des donnees. La longueur doit correspondre au nombre de barres."},
};
// An alias listed here is documentation only. It becomes callable through its own row in kAddons,
// where these three names share edit_png with png_button.
constexpr sv kPngAliases[] = {"export_png_button", "download_png", "png_download"};
// These names select by rectangle, as lasso itself does according to its record.
constexpr sv kLassoAliases[] = {"box_select", "rect_select", "rubber_band"};
// The two date and time names lead to the same slider, which filters by element index and not by
// calendar date.
constexpr sv kSliderAliases[] = {"time_slider", "slider", "filter_range", "date_range"};
// Unlike the slider names above, these belong to the method whose buttons can filter by calendar
// range, so date_buttons and date_range must stay in separate lists.
constexpr sv kButtonAliases[] = {"time_range_buttons", "date_buttons", "range_selector", "quick_range"};
// slider_animation belongs here and not with the range slider, since its slider steps through
// frames.
constexpr sv kFramesAliases[] = {"animate_frames", "play", "frame_animation", "slider_animation"};
constexpr sv kSecondaryAliases[] = {"y2", "right_axis", "dual_axis", "twin_axis", "second_axis"};
constexpr sv kScaleAliases[] = {"visual_scale", "bar_heights", "scale_bars"};

// Each record gives the method name, category, documentation page, English text, French text,
// parameters and aliases, in that order. The two texts have the same type, so swapping them would
// compile and show the wrong language. An empty brace pair stands for a method without parameters.
// The parameter and alias arrays are named by these records and so must be defined above them.
constexpr DocRecord kDocs[] = {
    {"png_button", "chart_method", "charts/export.md",
     "Adds a PNG download button to the chart. Clicking it rasterizes the SVG to a canvas, then triggers a PNG "
     "download without a server.",
     "Ajoute un bouton de téléchargement PNG au graphique. Au clic, le SVG est rasterise dans un canvas puis "
     "telecharge en PNG sans serveur.",
     {}, kPngAliases},
    {"lasso", "chart_method", "charts/chart.md",
     "Enables box selection on scatter charts. Shift+drag to select points inside a rectangle; unselected points "
     "are dimmed. Shift+click an empty area clears the selection.",
     "Active la selection rectangulaire sur les nuages de points. Shift+drag selectionne les points dans un "
     "rectangle ; les autres points sont attenues. Shift+clic dans une zone vide efface la selection.",
     {}, kLassoAliases},
    {"range_slider", "chart_method", "charts/chart.md",
     "Appends a dual-handle range slider below the chart. Dragging the handles filters visible data elements by "
     "index.",
     "Ajoute un curseur de plage a deux poignees sous le graphique. Les poignees filtrent les elements visibles "
     "par indice.",
     {}, kSliderAliases},
    {"range_buttons", "chart_method", "charts/chart.md",
     "Appends 1M / 6M / YTD / 1Y / All preset range buttons below the chart. If data-point labels parse as dates "
     "(native Date.parse, no external dependency), buttons filter by real calendar range from the last point; "
     "otherwise they fall back to an equivalent proportional window over the index range.",
     "Ajoute des boutons de plage predefinis 1M / 6M / YTD / 1A / Tout sous le graphique. Si les etiquettes des "
     "points se parsent comme des dates (Date.parse natif, sans dependance externe), les boutons filtrent par "
     "vraie plage calendaire depuis le dernier point ; sinon ils retombent sur une fenetre proportionnelle "
     "equivalente sur la plage d'index.",
     {}, kButtonAliases},
    {"frames", "chart_method", "charts/chart.md",
     "Adds data-frame animation controls with play, pause, step and timeline slider controls. Each frame is a list "
     "of values that replaces the current bar heights with a smooth transition.",
     "Ajoute des controles d'animation par frames avec lecture, pause, pas et slider temporel. Chaque frame est "
     "une liste de valeurs qui remplace les hauteurs de barres avec une transition fluide.",
     kFramesParams, kFramesAliases},
    {"secondary_y", "chart_method", "charts/chart.md",
     "Overlays a second line series mapped to an independent right-side Y axis. Useful for comparing series with "
     "different scales on the same chart.",
     "Superpose une deuxieme serie en ligne sur un axe Y droit independant. Utile pour comparer des series avec "
     "des echelles differentes sur le meme graphique.",
     kSecondaryParams, kSecondaryAliases},
    {"bar_scale", "chart_method", "charts/chart.md",
     "Applies per-bar visual height scale factors without changing data values. A factor of 2.0 doubles the bar "
     "height; 0.5 halves it. Use dev() SCALE mode to find values interactively.",
     "Applique des facteurs d'echelle visuels par barre sans modifier les valeurs de donnees. Un facteur de 2.0 "
     "double la hauteur; 0.5 la reduit de moitie. Utilisez le mode SCALE de dev() pour trouver les valeurs.",
     kFactorParams, kScaleAliases},
};
// Nothing refers to this object by name; its constructor receives the whole table during static
// initialisation. A record added to kDocs is therefore passed along without another edit. The
// object file has to be linked in for that to happen, as a static library member that nothing
// references can be dropped by the linker.
const docs::DocRegistrars docs_reg{kDocs};

}  // namespace
}  // namespace korv::methods
