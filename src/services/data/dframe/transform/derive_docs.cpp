// Documentation records of the cell-wise rewrites and derived columns.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// Second name of map_values, given as the last field of its record. The method table in
// derive_py.cpp binds both names to one template, so the two places must agree.
constexpr sv kMap[] = {"map"};
// Second name of nlargest; select_rows_py.cpp binds it with the same arguments.
constexpr sv kTop[] = {"top_k"};
// Second name of nsmallest, bound in the same way.
constexpr sv kBottom[] = {"bottom_k"};
// Second name of agg, which differs only in the name its parameter spec carries.
constexpr sv kAgg[] = {"aggregate"};

// Covers the methods bound in both derive_py.cpp and select_rows_py.cpp, so a method added there
// needs a record here. Each record holds the class-qualified name, the English text and then the
// French one. Records with a second name are written out as braces, because they end in a name
// list that the rec calls do not pass; a second name has no record of its own. {col} in the texts
// is literal and stands for the source column's name.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.round", "Rounds every numeric column to n decimals.", "Arrondit chaque colonne numerique a n decimales."),
    rec("KorvDFrame.abs", "Absolute value of every numeric column.", "Valeur absolue de chaque colonne numerique."),
    rec("KorvDFrame.mask_col", "Replaces values where a boolean column is true, keeps the rest.",
        "Remplace les valeurs ou une colonne booleenne est vraie, garde le reste."),
    rec("KorvDFrame.replace", "Replaces a scalar value in a column.", "Remplace une valeur scalaire dans une colonne."),
    rec("KorvDFrame.where_col", "Keeps values where a boolean column is true, replaces the rest with a constant.",
        "Garde les valeurs ou une colonne booleenne est vraie, remplace le reste par une constante."),
    {"KorvDFrame.map_values", kCat, kPage, "Substitutes column values via a dict mapping.",
     "Substitue les valeurs d'une colonne via un mapping dict.", {}, kMap},
    rec("KorvDFrame.cumsum", "Adds {col}_cumsum, running total.", "Ajoute {col}_cumsum, somme cumulee."),
    rec("KorvDFrame.cumprod", "Adds {col}_cumprod, running product.", "Ajoute {col}_cumprod, produit cumule."),
    rec("KorvDFrame.cummax", "Adds {col}_cummax, running maximum.", "Ajoute {col}_cummax, maximum cumule."),
    rec("KorvDFrame.cummin", "Adds {col}_cummin, running minimum.", "Ajoute {col}_cummin, minimum cumule."),
    rec("KorvDFrame.diff", "Adds {col}_diff, the row-over-row difference.", "Ajoute {col}_diff, la difference ligne a ligne."),
    rec("KorvDFrame.pct_change", "Adds {col}_pct_change, row-over-row percent change.",
        "Ajoute {col}_pct_change, variation en pourcentage ligne a ligne."),
    rec("KorvDFrame.shift", "Adds {col}_shiftN, values shifted by N periods.", "Ajoute {col}_shiftN, valeurs decalees de N periodes."),
    rec("KorvDFrame.rank", "Adds {col}_rank, average rank with ties.", "Ajoute {col}_rank, rang moyen en cas d'egalite."),
    rec("KorvDFrame.astype", "Casts a column to float/str/bool.", "Convertit une colonne en float/str/bool."),
    rec("KorvDFrame.bin", "Adds {col}_bin, an equal-width bin index in 0..n_bins.",
        "Ajoute {col}_bin, un index de bin a largeur egale entre 0 et n_bins."),
    rec("KorvDFrame.normalize", "Adds {col}_norm, min-max scaled to 0..1.", "Ajoute {col}_norm, mis a l'echelle min-max entre 0 et 1."),
    {"KorvDFrame.nlargest", kCat, kPage, "Top-n rows by column value via O(n) partial selection, no full sort.",
     "Les n plus grandes lignes selon une colonne via selection partielle O(n), sans tri complet.", {}, kTop},
    {"KorvDFrame.nsmallest", kCat, kPage, "Bottom-n rows by column value via O(n) partial selection, no full sort.",
     "Les n plus petites lignes selon une colonne via selection partielle O(n), sans tri complet.", {}, kBottom},
    rec("KorvDFrame.sample", "Random row sample via reservoir sampling.",
        "Echantillon aleatoire de lignes par reservoir sampling."),
    {"KorvDFrame.agg", kCat, kPage, "Whole-frame aggregation into a single-row KorvDFrame.",
     "Agregation de tout le frame en un KorvDFrame d'une ligne.", {}, kAgg},
    rec("KorvDFrame.with_columns", "Batch-adds or replaces several columns in one pass.",
        "Ajoute ou remplace plusieurs colonnes en un seul passage."),
};
// Hands the table over while static objects are initialized, so no function here has to be called.
// The records are constexpr and therefore complete before this constructor runs, whatever the
// order of source files.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
