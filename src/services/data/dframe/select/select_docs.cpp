// Documentation records of column and row selection, row masks, the query
// language, row filters, missing values and sorting.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// These arrays list the further names under which a documented method can be called. They have
// static storage, so a record can refer to them for the whole run. A name here has to match an
// entry in a method table, or the record would describe a method that cannot be called.
constexpr sv kColumnsLike[] = {"columns_like"};
// row_at is registered on the same template as iloc and returns one row as a dict, not a frame.
constexpr sv kRowAt[] = {"row_at"};
// T is registered as a method, so it is called as T() and accepts label_col just as transpose
// does; it is not an attribute.
constexpr sv kT[] = {"T"};
// Both names run the same isna instantiation as the main entry, with the negate flag off.
constexpr sv kIsna[] = {"is_null", "isnull"};
// These share the instantiation with the negate flag on, so the inverse mask comes straight from
// the kernel and not from a second pass over an isna result.
constexpr sv kNotna[] = {"is_not_null", "notnull"};
// is_in returns a mask with one bool per row. The similarly named filter_in is a separate method
// that returns the rows themselves, so it has its own record.
constexpr sv kIsin[] = {"is_in"};
// The mask leaves the first occurrence unmarked: keys a, b, a give False, False, True.
constexpr sv kDuplicated[] = {"is_duplicated"};
// filter takes a query expression and works on rows. Selecting columns by a name pattern is
// filter_columns, whose text points out the difference.
constexpr sv kQuery[] = {"filter"};
// where_eq accepts bool, number or text, like filter_eq.
constexpr sv kWhereEq[] = {"where_eq"};
// dedupe belongs to drop_duplicates, which returns a frame, and not to the duplicated mask.
constexpr sv kDedupe[] = {"dedupe"};
// sort takes the same cols and ascending arguments as sort_values, with ascending order as the
// default.
constexpr sv kSort[] = {"sort"};

// A record holds the qualified method name, an English text, the French text with the same content
// and, where there are any, the alias array. The French is written without accents, which keeps
// the literals plain ASCII. When the behaviour of a method changes, both texts need the same edit,
// and a new alias needs an entry in its array as well as in the method table.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.select", "Keeps only the given columns.", "Ne garde que les colonnes donnees."),
    rec("KorvDFrame.drop", "Drops the given columns.", "Supprime les colonnes donnees."),
    rec("KorvDFrame.rename", "Renames columns via a mapping.", "Renomme des colonnes via un mapping."),
    rec("KorvDFrame.assign", "Adds or replaces a column.", "Ajoute ou remplace une colonne."),
    rec("KorvDFrame.insert", "Inserts a column at a specific position, unlike assign() which always appends at the end.",
        "Insere une colonne a une position precise, contrairement a assign() qui ajoute toujours a la fin."),
    rec("KorvDFrame.select_dtypes", "Keeps only columns matching a dtype.",
        "Ne garde que les colonnes correspondant a un dtype."),
    rec("KorvDFrame.filter_columns",
        "Keeps only columns whose name matches a regex pattern (distinct from query()/filter(), which filter rows).",
        "Ne garde que les colonnes dont le nom correspond a un motif regex (distinct de query()/filter(), qui "
        "filtrent les lignes).",
        kColumnsLike),
    rec("KorvDFrame.head", "First n rows.", "Les n premieres lignes."),
    rec("KorvDFrame.tail", "Last n rows.", "Les n dernieres lignes."),
    rec("KorvDFrame.take",
        "Selects rows by position, in the given order (duplicates and reordering allowed); negative indices count "
        "from the end, like Python indexing.",
        "Selectionne des lignes par position, dans l'ordre donne (doublons et reordonnancement autorises) ; les "
        "indices negatifs comptent depuis la fin, comme l'indexation Python."),
    rec("KorvDFrame.iloc",
        "Returns one row as a dict, by position; negative indices count from the end, like Python indexing.",
        "Retourne une ligne sous forme de dict, par position ; les indices negatifs comptent depuis la fin, comme "
        "l'indexation Python.",
        kRowAt),
    rec("KorvDFrame.transpose",
        "Swaps rows and columns: former column names become the first column (or values from `label_col` if "
        "given), and each row becomes a new column named row0, row1, ... Cells are coerced to string since a "
        "transposed row can mix the original per-column types.",
        "Echange lignes et colonnes : les anciens noms de colonnes deviennent la premiere colonne (ou les valeurs "
        "de `label_col` si fourni), et chaque ligne devient une nouvelle colonne nommee row0, row1, ... Les "
        "cellules sont converties en chaine car une ligne transposee peut melanger les types des colonnes "
        "d'origine.",
        kT),
    rec("KorvDFrame.isna", "Per-cell missing-value boolean mask.", "Masque booleen par cellule des valeurs manquantes.",
        kIsna),
    rec("KorvDFrame.notna", "Inverse of isna.", "Inverse de isna.", kNotna),
    rec("KorvDFrame.isin", "Boolean mask of rows whose value is in a set.",
        "Masque booleen des lignes dont la valeur est dans un ensemble.", kIsin),
    rec("KorvDFrame.duplicated", "Boolean mask of rows that repeat an earlier row.",
        "Masque booleen des lignes qui repetent une ligne precedente.", kDuplicated),
    rec("KorvDFrame.equals", "Structural equality with another KorvDFrame.",
        "Egalite structurelle avec un autre KorvDFrame."),
    rec("KorvDFrame.query",
        "Filters rows via a bounded expression string (single 'and'/'or' combinator, comparisons only).",
        "Filtre les lignes via une expression textuelle bornee (un seul combinateur 'and'/'or', comparaisons "
        "uniquement).",
        kQuery),
    rec("KorvDFrame.filter_eq", "Keeps rows where a column equals a value.",
        "Garde les lignes ou une colonne vaut une valeur.", kWhereEq),
    rec("KorvDFrame.filter_gt", "Keeps rows greater than a value.", "Garde les lignes superieures a une valeur."),
    rec("KorvDFrame.filter_lt", "Keeps rows lesser than a value.", "Garde les lignes inferieures a une valeur."),
    rec("KorvDFrame.between", "Keeps rows within an inclusive numeric range.",
        "Garde les lignes dans un intervalle numerique inclusif."),
    rec("KorvDFrame.filter_in", "Keeps rows whose value is in a set.",
        "Garde les lignes dont la valeur est dans un ensemble."),
    rec("KorvDFrame.dropna", "Drops rows with missing values.", "Supprime les lignes avec valeurs manquantes."),
    rec("KorvDFrame.fillna", "Fills missing values with a constant.", "Remplit les valeurs manquantes par une constante."),
    rec("KorvDFrame.ffill", "Forward-fills missing values with the last valid observation.",
        "Propage vers l'avant la derniere valeur valide pour combler les manquants."),
    rec("KorvDFrame.bfill", "Back-fills missing values with the next valid observation.",
        "Propage vers l'arriere la prochaine valeur valide pour combler les manquants."),
    rec("KorvDFrame.drop_duplicates", "Drops duplicate rows.", "Supprime les lignes dupliquees.", kDedupe),
    rec("KorvDFrame.sort_values", "Sorts rows by one or more columns, lexicographic tie-break.",
        "Trie les lignes selon une ou plusieurs colonnes, egalites departagees lexicographiquement.", kSort),
};
// The template arguments are deduced from kRecords, so adding a record needs no change here. The
// object exists for the effect of its constructor, which runs during static initialisation.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
