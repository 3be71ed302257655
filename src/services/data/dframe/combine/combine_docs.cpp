// Documentation records of the joins, concatenation, row export and the
// Python callbacks over cells.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// Aliases go in as the last argument of rec, so one record, with one English and one French text,
// serves each of these names.
constexpr sv kMerge[] = {"join"};
constexpr sv kAsof[] = {"merge_asof", "asof_join"};
// to_dicts shares the to_records text because both method entries run the same function; giving
// one of them different behaviour means splitting this record.
constexpr sv kRecordsAlias[] = {"to_dicts"};

// These texts state behaviour that the code elsewhere decides, so they have to change with it:
// 'records' is what to_json falls back on when orient is omitted, and join_asof raises ValueError
// when a key in other is greater than the one after it. Equal neighbours such as 1, 2, 2 pass that
// check.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.merge", "Relational join with another KorvDFrame on one or more keys.",
        "Jointure relationnelle avec un autre KorvDFrame sur une ou plusieurs cles.", kMerge),
    rec("KorvDFrame.join_asof",
        "Nearest-key join against a numeric column, like pandas.merge_asof: for each row, matches the closest row in "
        "other whose key is <= (direction='backward'), >= (direction='forward'), or nearest either way "
        "(direction='nearest'). other's key column must already be sorted ascending.",
        "Jointure par cle la plus proche sur une colonne numerique, comme pandas.merge_asof : pour chaque ligne, "
        "associe la ligne la plus proche de other dont la cle est <= (direction='backward'), >= "
        "(direction='forward'), ou la plus proche dans les deux sens (direction='nearest'). La colonne cle de other "
        "doit deja etre triee en ordre croissant.",
        kAsof),
    rec("KorvDFrame.concat", "Vertical union with another KorvDFrame.", "Union verticale avec un autre KorvDFrame."),
    rec("KorvDFrame.to_records", "Row-oriented list of dicts.", "Vue orientee ligne, liste de dicts.", kRecordsAlias),
    rec("KorvDFrame.to_json",
        "Serializes to a JSON string. orient='records' (default) is a list of row objects; orient='columns' is a "
        "dict of column name to value list.",
        "Serialise en chaine JSON. orient='records' (defaut) est une liste d'objets par ligne ; orient='columns' est "
        "un dict nom de colonne vers liste de valeurs."),
    rec("KorvDFrame.to_csv", "Writes to a CSV file.", "Ecrit dans un fichier CSV."),
    rec("KorvDFrame.apply", "Calls a Python function per value in a column.",
        "Appelle une fonction Python pour chaque valeur d'une colonne."),
    rec("KorvDFrame.applymap", "Calls a Python function on every cell of every column.",
        "Appelle une fonction Python sur chaque cellule de chaque colonne."),
};
// Registration happens in this object's constructor, during static initialization. kRecords is
// constexpr, so it is complete before that constructor reads it.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
