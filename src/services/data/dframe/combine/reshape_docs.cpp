// Documentation records of the reshaping and row-matching methods.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// Holds a constant table of bilingual help texts, English first and then French, for the methods
// that reshape one frame or match two frames row by row. Entries are keyed by the qualified Python
// name, such as KorvDFrame.pivot. The whole table goes to the registrar at the end during static
// initialisation, so a new entry needs no further call.
constexpr sv kMelt[] = {"unpivot"};

// The melt entry is written out as a full record because it also carries the alias list kMelt; the
// rec calls pass just a name and two texts. Adjacent literals are joined without a separator, so a
// split text needs its own space at the break. The French is kept in plain ASCII, without accents.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.align", "Aligns two KorvDFrames onto the union of their columns, filling gaps.",
        "Aligne deux KorvDFrames sur l'union de leurs colonnes, comble les trous."),
    rec("KorvDFrame.update", "Overwrites shared columns with the other frame's non-missing values, row by row.",
        "Remplace les colonnes partagees par les valeurs non manquantes de l'autre frame, ligne par ligne."),
    rec("KorvDFrame.combine_first", "Fills this frame's missing values from the other frame, row by row.",
        "Comble les valeurs manquantes de ce frame avec l'autre frame, ligne par ligne."),
    rec("KorvDFrame.compare", "Boolean mask of shared columns showing where two KorvDFrames differ.",
        "Masque booleen des colonnes partagees indiquant ou deux KorvDFrames different."),
    rec("KorvDFrame.factorize", "Encodes a column as (integer codes, unique values).",
        "Encode une colonne en (codes entiers, valeurs uniques)."),
    rec("KorvDFrame.pivot",
        "Reshapes long data into wide form: unique `index` values become rows, unique `columns` values become new "
        "columns, cells hold `values` aggregated by `agg` ('mean', 'sum', 'count', 'min', or 'max'). The inverse of "
        "melt()/unpivot().",
        "Transforme des donnees longues en format large : les valeurs uniques de `index` deviennent des lignes, celles "
        "de `columns` deviennent de nouvelles colonnes, les cellules contiennent `values` agregees par `agg` ('mean', "
        "'sum', 'count', 'min' ou 'max'). L'inverse de melt()/unpivot()."),
    rec("KorvDFrame.crosstab", "Frequency cross-tabulation of two columns.", "Tableau croise de frequences de deux colonnes."),
    rec("KorvDFrame.qcut", "Adds {col}_qbin, equal-frequency quantile bin index.",
        "Ajoute {col}_qbin, index de bin par quantile a frequence egale."),
    rec("KorvDFrame.interpolate", "Fills NaN gaps in a column by linear interpolation.",
        "Comble les trous NaN d'une colonne par interpolation lineaire."),
    {"KorvDFrame.melt", kCat, kPage, "Unpivots id/value columns into long variable/value rows.",
     "Depivote des colonnes id/value en lignes longues variable/value.", {}, kMelt},
};
// The construction records use the names kRecords and rs too; the unnamed namespace keeps the two
// sets apart at link time.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
