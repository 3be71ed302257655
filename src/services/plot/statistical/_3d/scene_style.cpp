/*
 * Turns a scene word into a style number and its key, and lists the styles with their descriptions
 * as JSON. Parsing searches the rows of one table and returns the row's index, which then picks
 * the key from a second list, so both must keep the order of the Bar3dStyle numbers. The
 * descriptions live apart from them, in a list filled during static initialisation and searched by
 * name. scenes3d_json joins table and descriptions on that name, so a new style needs an entry in
 * each place and a higher bound in the two functions that test against 5.
 */
#include "services/plot/statistical/_3d/scene_style.hpp"

#include "platform/json/json.hpp"

namespace korv::plot {
namespace {

constexpr std::string_view kKeys[] = {"default", "terrain", "tower", "radial", "podium"};

// Row index equals style number: "skyline" is found in row 2, and kKeys[2] is "tower".
constexpr SceneStyleRow kTable[] = {
    {"default", {"classic", "categorical"}}, {"terrain", {"mountain", "dense"}},
    {"tower", {"cylinder", "skyline"}},      {"radial", {"circular", "polar"}},
    {"podium", {"stepped", "amphitheater"}},
};

// Pushed in this order, so readers meet default, tower, radial, terrain, podium.
const Bar3dStyleDoc kPodium{
    "podium",
    "The data is resampled onto a dense grid and quantized into stepped terrace levels, like a rice-terrace contour "
    "map, to read value bands at a glance.",
    "Les données sont réinterpolées sur une grille dense et quantifiées en paliers étagés, façon rizière en "
    "terrasses, pour lire les tranches de valeurs d'un coup d'oeil."};
const Bar3dStyleDoc kTerrain{
    "terrain",
    "The data is resampled onto a dense grid and rendered as hundreds of thin colormap-colored columns, forming a "
    "continuous mountain-of-bars terrain.",
    "Les données sont réinterpolées sur une grille dense et rendues en centaines de fines colonnes colorées par "
    "hauteur, formant un terrain continu en montagne de barres."};
const Bar3dStyleDoc kRadial{
    "radial",
    "The data is resampled onto a dense polar grid of rings and wedges radiating from the center, like a 3D "
    "radar/sonar sweep of the value field.",
    "Les données sont réinterpolées sur une grille polaire dense d'anneaux et de secteurs partant du centre, comme "
    "un balayage radar/sonar 3D du champ de valeurs."};
const Bar3dStyleDoc kTower{
    "tower",
    "The data is resampled onto a dense field of round skyscraper-like towers instead of boxes, for a city-skyline "
    "reading of magnitude.",
    "Les données sont réinterpolées sur un champ dense de tours cylindriques façon gratte-ciel au lieu de boites, "
    "pour une lecture des magnitudes en skyline urbaine."};
const Bar3dStyleDoc kDefault{
    "default",
    "Each series keeps its own categorical palette color, rendered as shaded 3D bars on a flat grid.",
    "Chaque série garde sa propre couleur de palette catégorielle, rendue en barres 3D ombrées sur une grille "
    "plate."};

// Objects in one source file are initialised from top to bottom, so moving these lines changes the
// order in which the list is walked. The documents have static storage, which matters because
// lookups hand out pointers to them.
reg::Registrar<Bar3dStyleDoc> r_podium(bar3d_style_docs, kPodium);
reg::Registrar<Bar3dStyleDoc> r_terrain(bar3d_style_docs, kTerrain);
reg::Registrar<Bar3dStyleDoc> r_radial(bar3d_style_docs, kRadial);
reg::Registrar<Bar3dStyleDoc> r_tower(bar3d_style_docs, kTower);
reg::Registrar<Bar3dStyleDoc> r_default(bar3d_style_docs, kDefault);

}  // namespace

// Matching is case-sensitive and drops a single prefix: "fr-skyline" gives 2, while "fr_en_tower"
// becomes "en_tower", matches nothing and gives 0.
std::uint8_t parse_bar3d_style(std::string_view w) noexcept {
  if (w.size() >= 3)
    for (std::string_view p : {"fr_", "en_", "fr-", "en-"})
      if (w.substr(0, 3) == p) {
        w.remove_prefix(3);
        break;
      }
  // Row 0 is skipped because its words give 0 anyway through the fall-through below.
  for (std::uint8_t s = 1; s < 5; ++s) {
    const SceneStyleRow& row = kTable[s];
    if (w == row.key || w == row.aliases[0] || w == row.aliases[1]) return s;
  }
  return 0;
}

// Numbers of 5 and above would index past the list, so they read the first key instead.
std::string_view bar3d_style_key(std::uint8_t style) noexcept { return style < 5 ? kKeys[style] : kKeys[0]; }

std::span<const SceneStyleRow> scene_style_table() noexcept { return kTable; }

// Walks the list to the first equal name and returns null when there is none; callers have to test
// for it.
const Bar3dStyleDoc* find_bar3d_style_doc(std::string_view name) noexcept {
  for (const reg::Node<Bar3dStyleDoc>* n = bar3d_style_docs.head(); n; n = n->next)
    if (n->value->name == name) return n->value;
  return nullptr;
}

// Written as walked: the keys of each object come in byte order.
std::string scenes3d_json() {
  std::string text;
  text.reserve(2048);
  json::Writer w(text);
  w.begin_object().key("default").value("default").key("scenes").begin_array();
  for (const SceneStyleRow& row : kTable) {
    w.begin_object().key("aliases").strings(row.aliases);
    // A style without a registered description still gets its object, only without "en" and "fr".
    // The order aliases, en, fr, key is the sorted order the text promises, so a new key has to be
    // written at its sorted place.
    if (const Bar3dStyleDoc* d = find_bar3d_style_doc(row.key)) w.key("en").value(d->en).key("fr").value(d->fr);
    w.key("key").value(row.key).end_object();
  }
  w.end_array().end_object();
  return text;
}

}  // namespace korv::plot
