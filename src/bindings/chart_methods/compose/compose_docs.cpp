// Documentation records of the composition methods, one per operation; the
// aliases are listed in table order.
#include "services/registry/doc_record.hpp"

namespace korv::methods {
namespace {

// Documentation records, one per operation.
using docs::DocRecord;
using docs::ParamDoc;
using SV = std::string_view;
// Shared by the nine records below, so changing the category or page here moves the whole group.
constexpr SV kCat = "chart_method";
constexpr SV kPage = "charts/compose.md";

// The defaults quoted in these texts are prose only. The literals that take effect stand in the
// Param arrays of compose_table_py.cpp, so a change there needs the same change here, in both
// languages. For blend the signature shows None, and 'screen' is named only in this text.
constexpr ParamDoc dCompose[] = {
    {"other", "Chart", "The chart to overlay.", "Le graphique à superposer."},
    {"blend", "str | None", "CSS mix-blend-mode (e.g. 'multiply', 'screen', 'overlay'). Default 'screen'.",
     "Mode de fusion CSS. Défaut 'screen'."},
};
// Each entry gives name, type, English text and French text. Names and order follow pImage, where
// url is required and opacity carries the literal 0.35.
constexpr ParamDoc dImage[] = {
    {"url", "str", "Image URL or base64 data URI.", "URL ou data URI base64."},
    {"opacity", "float", "Opacity 0.0–1.0. Default 0.35.", "Opacité 0.0–1.0. Défaut 0.35."},
};
// The three types read "float | None" because pCircle declares None for each: an omitted value
// reaches the builder as absent, not as a number. The figures 0.5, 0.5 and 0.48 therefore appear
// in these texts and not in the Python signature.
constexpr ParamDoc dCircle[] = {
    {"cx", "float | None", "Circle center X as fraction of width (0–1). Default 0.5.",
     "Centre X en fraction de la largeur. Défaut 0.5."},
    {"cy", "float | None", "Circle center Y as fraction of height (0–1). Default 0.5.",
     "Centre Y en fraction de la hauteur. Défaut 0.5."},
    {"r", "float | None", "Radius as fraction of min(width,height)/2. Default 0.48.",
     "Rayon en fraction de min(l,h)/2. Défaut 0.48."},
};
constexpr ParamDoc dPoly[] = {
    {"sides", "int", "Number of polygon sides (3=triangle, 6=hex, etc.).", "Nombre de côtés (3=triangle, 6=hexagone…)."},
    {"rotation", "float", "Rotation in degrees. Default 0.", "Rotation en degrés. Défaut 0."},
};
// Density and seed repeat the literals 0.4 and 42 of pFlourish. The colour is declared None there,
// so '#ffffff' is stated only here.
constexpr ParamDoc dFlourish[] = {
    {"density", "float", "Particle density 0.0–1.0. Default 0.4.", "Densité de particules 0.0–1.0. Défaut 0.4."},
    {"seed", "int", "Random seed for reproducibility. Default 42.", "Graine aléatoire. Défaut 42."},
    {"color", "str | None", "Particle color. Default '#ffffff'.", "Couleur des particules. Défaut '#ffffff'."},
};
// Six entries in the order of pStamp, which is also the order in which edit_stamp reads a[0] to
// a[5]. Here '#ffffff' is a real default literal of the signature, unlike the colour of flourish,
// hence the plain "str" type.
constexpr ParamDoc dStamp[] = {
    {"text", "str", "Text content to stamp.", "Texte à tamponner."},
    {"x", "float", "X position as percent of SVG width. Default 50.", "Position X en % de la largeur SVG. Défaut 50."},
    {"y", "float", "Y position as percent of SVG height. Default 50.", "Position Y en % de la hauteur SVG. Défaut 50."},
    {"size", "float", "Font size in px. Default 72.", "Taille de police en px. Défaut 72."},
    {"color", "str", "Text color. Default '#ffffff'.", "Couleur du texte. Défaut '#ffffff'."},
    {"opacity", "float", "Opacity 0.0–1.0. Default 0.08.", "Opacité 0.0–1.0. Défaut 0.08."},
};
constexpr ParamDoc dMorph[] = {
    {"from_color", "str", "Start color (CSS). Default '#0f172a'.", "Couleur de départ (CSS). Défaut '#0f172a'."},
    {"to_color", "str", "End color (CSS). Default '#1e1b4b'.", "Couleur d'arrivée (CSS). Défaut '#1e1b4b'."},
    {"duration", "float", "Animation duration in seconds. Default 4.0.", "Durée de l'animation en secondes. Défaut 4.0."},
};
// hstack and vstack share one Param array in the method table but need separate documentation
// arrays, because the text for other says where the second chart goes: right here, below in
// dVstack.
constexpr ParamDoc dHstack[] = {
    {"other", "Chart", "The second chart to place on the right.", "Le second graphique à placer à droite."},
    {"gap", "int", "Gap between charts in pixels. Default 16.", "Écart entre graphiques en pixels. Défaut 16."},
};
constexpr ParamDoc dVstack[] = {
    {"other", "Chart", "The second chart to place below.", "Le second graphique à placer en dessous."},
    {"gap", "int", "Gap between charts in pixels. Default 16.", "Écart entre graphiques en pixels. Défaut 16."},
};

// The alias lists hold the names that follow each primary name in kCompose, in the same order.
// Together they have 27 aliases, which with the nine primary names make the 36 rows of that table.
// Nothing in these two files compares them, so an alias added or removed on one side must be
// edited on the other as well.
constexpr SV aCompose[] = {"overlay", "blend", "layer_on"};
constexpr SV aImage[] = {"bg_image", "background_image"};
constexpr SV aCircle[] = {"circle_mask", "round_mask", "clip_circle"};
constexpr SV aPoly[] = {"polygon_mask", "hex_mask", "shape_mask"};
constexpr SV aFlourish[] = {"particles", "texture", "grain", "dots"};
constexpr SV aStamp[] = {"watermark_text", "label_stamp", "big_text"};
constexpr SV aMorph[] = {"gradient_bg", "animated_bg", "morph_gradient"};
constexpr SV aHstack[] = {"side_by_side", "columns", "two_col"};
constexpr SV aVstack[] = {"stack", "rows", "two_row"};

// Each record gives the primary name, category, page, English text, French text, parameters and
// aliases. The last two are easy to swap between neighbours: hstack and vstack, for example, have
// parameter names and types that are identical, so a mix-up would still compile and only show in
// the text.
constexpr DocRecord kDocs[] = {
    {"compose", kCat, kPage,
     "Overlays another chart's SVG on top of this chart using an SVG blend mode. Both charts must have compatible "
     "dimensions for best results.",
     "Superpose le SVG d'un autre graphique sur celui-ci avec un mode de fusion SVG.", dCompose, aCompose},
    {"image_bg", kCat, kPage, "Injects a background image (URL or data URI) behind the chart SVG content.",
     "Injecte une image de fond (URL ou data URI) derrière le contenu SVG du graphique.", dImage, aImage},
    {"mask_circle", kCat, kPage, "Masks the chart to a circle shape using an SVG clipPath.",
     "Découpe le graphique en cercle via un clipPath SVG.", dCircle, aCircle},
    {"mask_poly", kCat, kPage,
     "Masks the chart to a regular polygon (triangle, hexagon, star…) using an SVG clipPath.",
     "Découpe le graphique selon un polygone régulier via clipPath SVG.", dPoly, aPoly},
    {"flourish", kCat, kPage,
     "Adds a decorative particle texture layer over the chart — tiny scattered dots that give textural depth.",
     "Ajoute une couche de particules décoratives sur le graphique — petits points épars pour une profondeur "
     "visuelle signature.",
     dFlourish, aFlourish},
    {"stamp", kCat, kPage,
     "Stamps large artistic text over the chart — a watermark, a label or an artistic annotation.",
     "Appose un grand texte artistique sur le graphique — filigrane, étiquette ou annotation artistique.", dStamp,
     aStamp},
    {"morph_bg", kCat, kPage,
     "Animates the chart background through a gradient transition — cinematic color morphing that brings data to "
     "life.",
     "Anime le fond du graphique via une transition de dégradé — morphing cinématique qui donne vie aux données.",
     dMorph, aMorph},
    {"hstack", kCat, kPage,
     "Places two charts side by side in a single HTML container — the basic multi-panel layout.",
     "Place deux graphiques côte à côte dans un seul conteneur HTML — le layout multi-panneau fondamental.", dHstack,
     aHstack},
    {"vstack", kCat, kPage, "Stacks two charts vertically in a single HTML container.",
     "Empile deux graphiques verticalement dans un seul conteneur HTML.", dVstack, aVstack},
};
// Built from a constexpr array, so the records are complete before this object is constructed,
// whatever order the program's files initialise in.
const docs::DocRegistrars docs_reg{kDocs};

}  // namespace
}  // namespace korv::methods
