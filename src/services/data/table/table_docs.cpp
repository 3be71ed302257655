// Documentation records of the Table class.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::data {
namespace {

using docs::DocRecord;
using sv = std::string_view;

// Page and category are shared by all the records here, through rec or by name in the two written
// out in full.
constexpr sv kPage = "canvas/table.md";
constexpr sv kCat = "data_method";
// Another name under which the record of Table.groupby_agg is listed. It is given without the
// "Table." prefix that the record names carry, and it is an array because a record takes a list of
// aliases.
constexpr sv kGroupAliases[] = {"group_by_agg"};
constexpr sv kSortAliases[] = {"sort"};

// Fills in the category and the page and leaves parameters and aliases empty, so that most entries
// need just a name and two texts. A record with aliases cannot go through it and has to be written
// with all seven fields. Being constexpr, it lets the table below be built at compile time.
constexpr DocRecord rec(sv name, sv en, sv fr) { return {name, kCat, kPage, en, fr, {}, {}}; }

// The English text comes before the French one; both have the same type, so the compiler would not
// notice a swap. The first record is for the class itself, the others for its members under the
// "Table." prefix. groupby_agg and sort_by are spelled out field by field because they have
// aliases; their empty braces before the alias array stand for the parameters and must stay, or
// the aliases would land in the wrong field.
constexpr DocRecord kRecords[] = {
    rec("Table", "Small columnar data-shaping utility built from a dict of columns.",
        "Petit outil de mise en forme de donnees en colonnes construit depuis un dict."),
    rec("Table.columns", "Column names, in original order.", "Noms des colonnes, dans l'ordre d'origine."),
    rec("Table.select", "A subset of columns.", "Un sous-ensemble de colonnes."),
    rec("Table.head", "First n rows.", "Les n premieres lignes."),
    rec("Table.from_csv", "Reads a CSV into a Table.", "Lit un CSV en Table."),
    {"Table.groupby_agg", kCat, kPage, "Groups by a column, aggregates another.",
     "Groupe par une colonne, agrege une autre.", {}, kGroupAliases},
    rec("Table.pivot", "Reshapes long data to wide.", "Passe du format long au format large."),
    rec("Table.to_grouped_bar", "Pivots and flattens into zk.grouped_bar() inputs.",
        "Pivote et aplatit vers les entrees de zk.grouped_bar()."),
    rec("Table.describe", "count/mean/min/max/std per numeric column.", "count/mean/min/max/std par colonne numerique."),
    rec("Table.concat", "Vertical union of two tables.", "Union verticale de deux tables."),
    rec("Table.join", "Relational join on a key column.", "Jointure relationnelle sur une colonne cle."),
    rec("Table.filter_eq", "Rows where a column equals a value.", "Lignes ou une colonne vaut une valeur."),
    rec("Table.filter_gt", "Rows above a numeric value.", "Lignes au-dessus d'une valeur numerique."),
    {"Table.sort_by", kCat, kPage, "Sorted copy by a column.", "Copie triee selon une colonne.", {}, kSortAliases},
    rec("Table.top_n", "Shortcut for sort_by(desc).head(n).", "Raccourci pour sort_by(desc).head(n)."),
    rec("Table.rolling_mean", "Trailing moving average.", "Moyenne mobile arriere."),
    rec("Table.cumsum", "Running total.", "Total cumule."),
    rec("Table.pct_change", "Row-over-row percent change.", "Variation en pourcentage ligne a ligne."),
    rec("Table.rank", "1-based rank.", "Rang (base 1)."),
    rec("Table.zscore", "(x - mean) / std.", "(x - moyenne) / ecart-type."),
    rec("Table.with_column", "Adds a computed column (add/sub/mul/div).",
        "Ajoute une colonne calculee (add/sub/mul/div)."),
    rec("Table.to_scatter", "Extracts columns into zk.scatter() inputs.",
        "Extrait des colonnes vers les entrees de zk.scatter()."),
    rec("Table.to_multiline", "Extracts columns into zk.multiline() inputs.",
        "Extrait des colonnes vers les entrees de zk.multiline()."),
};

// Takes the array as a whole, so a new record needs no more than its entry above. The array has
// static storage and so outlasts any use made of it through the registrar.
const docs::DocRegistrars registrars{kRecords};

}  // namespace
}  // namespace korv::data
