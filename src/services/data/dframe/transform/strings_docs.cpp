// Documentation records of the string methods.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// Second name of str_slice, carried in the last field of its record so that one text documents
// both. It has to agree with the name bound in the Python method table.
constexpr sv kSlice[] = {"substr"};
// Second name of str_pad, attached to its record in the same way.
constexpr sv kPad[] = {"pad_str"};
// str_cat has two further names, and both are listed here because its record is the only one that
// mentions them.
constexpr sv kCatAl[] = {"concat_str", "str_join"};

// One record per main method, keyed by class and method name, with the English text before the
// French one; a change in behaviour means editing both. Methods without aliases go through the
// short rec form, while the three with aliases spell out every field to reach the last one. The
// French texts are written in plain ASCII, without accents.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.str_upper", "Uppercases a string column.", "Met une colonne texte en majuscules."),
    rec("KorvDFrame.str_lower", "Lowercases a string column.", "Met une colonne texte en minuscules."),
    rec("KorvDFrame.str_strip", "Trims whitespace from a string column.", "Retire les espaces d'une colonne texte."),
    rec("KorvDFrame.str_len", "Adds {col}_len, character count per value.", "Ajoute {col}_len, nombre de caracteres par valeur."),
    {"KorvDFrame.str_slice", kCat, kPage,
     "Extracts a character substring [start, end) from a string column; end defaults to the string's own length. "
     "Negative start/end count from the end, like Python slicing.",
     "Extrait une sous-chaine de caracteres [start, end) d'une colonne texte ; end vaut par defaut la longueur "
     "propre de la chaine. Les start/end negatifs comptent depuis la fin, comme le slicing Python.",
     {}, kSlice},
    {"KorvDFrame.str_pad", kCat, kPage,
     "Pads a string column to a fixed character width with fillchar; side is 'left', 'right', or 'both'. Values "
     "already at or over width are unchanged.",
     "Complete une colonne texte a une largeur fixe de caracteres avec fillchar ; side vaut 'left', 'right' ou "
     "'both'. Les valeurs deja a ou au-dessus de width sont inchangees.",
     {}, kPad},
    {"KorvDFrame.str_cat", kCat, kPage, "Concatenates several string columns row-wise into a new column, joined by sep.",
     "Concatene plusieurs colonnes texte ligne par ligne dans une nouvelle colonne, jointes par sep.", {}, kCatAl},
    rec("KorvDFrame.str_replace", "Replaces a substring in every value of a column.",
        "Remplace une sous-chaine dans chaque valeur d'une colonne."),
    rec("KorvDFrame.str_split_get", "Adds {col}_splitN, the Nth field after splitting by a separator.",
        "Ajoute {col}_splitN, le Nieme champ apres decoupage par separateur."),
    rec("KorvDFrame.str_contains", "Boolean mask of values containing a substring.",
        "Masque booleen des valeurs contenant une sous-chaine."),
    rec("KorvDFrame.str_startswith", "Boolean mask of values starting with a prefix.",
        "Masque booleen des valeurs commencant par un prefixe."),
    rec("KorvDFrame.str_endswith", "Boolean mask of values ending with a suffix.",
        "Masque booleen des valeurs finissant par un suffixe."),
    rec("KorvDFrame.str_match", "Boolean mask of values matching a regex pattern.",
        "Masque booleen des valeurs correspondant a un motif regex."),
    rec("KorvDFrame.str_extract", "Adds {col}_extract, the first regex capture group (or full match).",
        "Ajoute {col}_extract, le premier groupe capture regex (ou la correspondance complete)."),
    rec("KorvDFrame.str_count", "Adds {col}_count, the number of non-overlapping regex matches.",
        "Ajoute {col}_count, le nombre de correspondances regex non chevauchantes."),
};
// Nothing calls this object by name: its constructor receives the table during static
// initialisation, when the program or library loads. The table is constexpr, so it is complete
// before that constructor runs, and it has static storage, so references to it stay valid
// afterwards.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
