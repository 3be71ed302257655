// Documentation records of the column reductions.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;


// Each record holds the qualified method name, the English text and the French text, which is
// written without accents. The names match the twelve methods bound in reduce_py.cpp; a method
// added or renamed there needs the same change here, as nothing in this table ties the two
// together at compile time.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.sum", "Sum of a numeric column.", "Somme d'une colonne numerique."),
    rec("KorvDFrame.mean", "Mean of a numeric column.", "Moyenne d'une colonne numerique."),
    rec("KorvDFrame.min", "Minimum of a numeric column.", "Minimum d'une colonne numerique."),
    rec("KorvDFrame.max", "Maximum of a numeric column.", "Maximum d'une colonne numerique."),
    rec("KorvDFrame.std", "Standard deviation of a numeric column.", "Ecart-type d'une colonne numerique."),
    rec("KorvDFrame.var", "Sample variance of a numeric column.", "Variance echantillon d'une colonne numerique."),
    rec("KorvDFrame.median", "Median of a numeric column via O(n) selection.",
        "Mediane d'une colonne numerique via selection O(n)."),
    rec("KorvDFrame.quantile", "Arbitrary quantile of a numeric column via O(n) selection and linear interpolation.",
        "Quantile arbitraire d'une colonne numerique via selection O(n) et interpolation lineaire."),
    rec("KorvDFrame.idxmax", "Row index of the maximum value.", "Index de ligne de la valeur maximale."),
    rec("KorvDFrame.idxmin", "Row index of the minimum value.", "Index de ligne de la valeur minimale."),
    rec("KorvDFrame.first", "First value of a numeric column.", "Premiere valeur d'une colonne numerique."),
    rec("KorvDFrame.last", "Last value of a numeric column.", "Derniere valeur d'une colonne numerique."),
};
// Built during static initialization, so linking this unit in is enough and no function here has
// to be called. The table it takes is constexpr at namespace scope and lasts for the whole run.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
