// Documentation records of the layout nudge methods.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

using docs::DocRecord;
using docs::ParamDoc;
using sv = std::string_view;

// Shared by the title_offset and legend_offset records, so a wording change shows in both. The
// order dx, dy follows pOffset in the method table, where position alone decides which number is
// the horizontal shift.
constexpr ParamDoc kOffsetParams[] = {
    {"dx", "int", "Horizontal offset in SVG pixels.", "Decalage horizontal en pixels SVG."},
    {"dy", "int", "Vertical offset in SVG pixels.", "Decalage vertical en pixels SVG."},
};
// Serves both axis records. The range -90 to 90 is text only: the matching pDegrees entry holds a
// kind and the default 0, but no bounds.
constexpr ParamDoc kDegreesParams[] = {
    {"degrees", "int", "Rotation angle in degrees (-90 to 90).", "Angle de rotation en degres (-90 a 90)."},
};
// Each alias in these four lists also has its own row in kNudge. Only the spelling links the two,
// so a new alias needs an entry on both sides.
constexpr sv kTitleAliases[] = {"shift_title", "move_title"};
constexpr sv kLegendAliases[] = {"shift_legend", "move_legend"};
constexpr sv kXAliases[] = {"rotate_x_labels", "x_label_angle", "tilt_x"};
constexpr sv kYAliases[] = {"rotate_y_labels", "y_label_angle", "tilt_y"};

// Fields are matched by position: name, category, page, English text, French text, parameters,
// aliases. Adjacent literals join with nothing between them, so the space before a closing quote
// must stay: "find the " and "right value" would otherwise run together.
constexpr DocRecord kDocs[] = {
    {"x_labels_rotation", "chart_method", "charts/chart.md",
     "Rotates the X-axis tick labels by the given angle in degrees. Positive = clockwise. Use dev() to find the "
     "right value interactively.",
     "Fait pivoter les etiquettes de l'axe X de l'angle donne en degres. Positif = sens horaire. Utilisez dev() "
     "pour trouver la bonne valeur.",
     kDegreesParams, kXAliases},
    {"y_labels_rotation", "chart_method", "charts/chart.md",
     "Rotates the Y-axis tick labels by the given angle in degrees. Use dev() to find the right value "
     "interactively.",
     "Fait pivoter les etiquettes de l'axe Y de l'angle donne en degres. Utilisez dev() pour trouver la bonne "
     "valeur.",
     kDegreesParams, kYAliases},
    {"title_offset", "chart_method", "charts/chart.md",
     "Shifts the chart title by (dx, dy) pixels in SVG coordinates relative to its default position. Use dev() to "
     "find the right values interactively.",
     "Deplace le titre du graphique de (dx, dy) pixels en coordonnees SVG par rapport a sa position par defaut. "
     "Utilisez dev() pour trouver les bonnes valeurs interactivement.",
     kOffsetParams, kTitleAliases},
    {"legend_offset", "chart_method", "charts/chart.md",
     "Shifts the legend by (dx, dy) pixels in SVG coordinates relative to its default position. Use dev() to find "
     "the right values interactively.",
     "Deplace la legende de (dx, dy) pixels en coordonnees SVG par rapport a sa position par defaut. Utilisez "
     "dev() pour trouver les bonnes valeurs interactivement.",
     kOffsetParams, kLegendAliases},
};
// The constructor receives the whole array, which nothing else here uses; without this object the
// records would reach no one.
const docs::DocRegistrars docs_reg{kDocs};

}  // namespace
}  // namespace korv::methods
