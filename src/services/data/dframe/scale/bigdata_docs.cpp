// Documentation records of the large-frame helpers.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;


// Each record holds a dotted public name, an English text and a French text, in that order.
// Adjacent string literals are joined into one argument, so a piece that continues on the next
// line must end with its own space, and only the comma after the last piece starts the next text.
// A missing comma would therefore merge the two languages into a single argument. When behaviour
// described here changes, both texts have to change together.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.histogram",
        "Single-pass, fixed-bin-count histogram of a numeric column: returns a KorvDFrame with bin_low, bin_high and "
        "count columns. O(n) counting rather than sorting, so it stays cheap regardless of column size.",
        "Histogramme a nombre de bins fixe, en une seule passe, d'une colonne numerique : retourne un KorvDFrame avec "
        "les colonnes bin_low, bin_high et count. Comptage O(n) plutot qu'un tri, donc le cout reste faible quelle "
        "que soit la taille de la colonne."),
    rec("KorvDFrame.approx_quantile",
        "Approximate quantile via reservoir sampling: on columns larger than max_samples, computes the exact quantile "
        "of a fixed-size random sample instead of the full O(n) selection quantile() does on every call — a "
        "bounded-cost estimate for repeated quantile queries on very large columns.",
        "Quantile approximatif par reservoir sampling : sur les colonnes plus grandes que max_samples, calcule le "
        "quantile exact d'un echantillon aleatoire de taille fixe plutot que la selection O(n) complete que fait "
        "quantile() a chaque appel — un cout borne pour des requetes de quantile repetees sur de tres grandes "
        "colonnes."),
    rec("KorvDFrame.nunique_all",
        "Distinct-value count for every column at once, computed in parallel across columns — a one-call "
        "data-profiling summary instead of one nunique(col) per column.",
        "Nombre de valeurs distinctes pour toutes les colonnes a la fois, calcule en parallele sur les colonnes — un "
        "resume de profilage en un seul appel plutot qu'un nunique(col) par colonne."),
    rec("KorvDFrame.sample_frac",
        "Random row sample sized by fraction (0.0-1.0) rather than a fixed count like sample().",
        "Echantillon aleatoire de lignes dimensionne par fraction (0.0-1.0) plutot qu'un nombre fixe comme "
        "sample()."),
    rec("KorvDFrame.chunks",
        "Splits the frame into a list of row-chunked frames of at most `size` rows each, for streaming/batched "
        "processing of datasets too large to transform in one pass.",
        "Decoupe le frame en une liste de frames de `size` lignes maximum chacun, pour un traitement en flux/par lots "
        "de datasets trop volumineux pour etre transformes en une seule passe."),
    rec("KorvDFrame.pipe", "Passes self into a Python function, chainable.",
        "Passe self dans une fonction Python, chainable."),
    rec("KorvDFrame.clip", "Clamps a numeric column between two bounds.",
        "Borne une colonne numerique entre deux limites."),
};
// Nothing refers to this object by name; it exists for its constructor, which receives the whole
// table during static initialization, without a call from other code in this file. The table is
// constexpr and so is ready before any constructor runs. A new record only has to be added to the
// array, since the array itself is passed.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
