// Documentation records of the distinct-value, moment, correlation and
// summary methods.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// The Python class offers counts next to value_counts, and both run the same kernel. The name is
// carried in the value_counts record, so the text is not written twice.
constexpr sv kCounts[] = {"counts"};
// Carried by the kurt record in the same way; the record's own key stays the name the class
// registers.
constexpr sv kKurt[] = {"kurtosis"};

// Keys are the class name, a dot and the Python method name, so renaming a method means changing
// its key here too. Each record holds the English line first and the French one second, the French
// written without accents. The two records with a further name spell out their fields in braces to
// reach the last one; the others go through rec.
constexpr DocRecord kRecords[] = {
    {"KorvDFrame.value_counts", kCat, kPage, "Counts occurrences per unique value.",
     "Compte les occurrences par valeur unique.", {}, kCounts},
    rec("KorvDFrame.mode", "Most frequent value(s) of a column, ties included.",
        "Valeur(s) la/les plus frequente(s) d'une colonne, egalites incluses."),
    rec("KorvDFrame.unique", "Unique values of a column.", "Valeurs uniques d'une colonne."),
    rec("KorvDFrame.sem", "Standard error of the mean of a numeric column.",
        "Erreur standard de la moyenne d'une colonne numerique."),
    rec("KorvDFrame.skew", "Sample-adjusted (Fisher-Pearson) skewness of a numeric column.",
        "Asymetrie (Fisher-Pearson, ajustee echantillon) d'une colonne numerique."),
    {"KorvDFrame.kurt", kCat, kPage, "Sample-adjusted excess kurtosis of a numeric column.",
     "Kurtosis en exces (ajustee echantillon) d'une colonne numerique.", {}, kKurt},
    rec("KorvDFrame.any", "True if any value in a column is truthy.", "Vrai si une valeur de la colonne est vraie."),
    rec("KorvDFrame.all", "True if every value in a column is truthy.",
        "Vrai si toutes les valeurs de la colonne sont vraies."),
    rec("KorvDFrame.corr", "Pearson correlation between two columns.", "Correlation de Pearson entre deux colonnes."),
    rec("KorvDFrame.cov", "Sample covariance between two columns.", "Covariance d'echantillon entre deux colonnes."),
    rec("KorvDFrame.corrwith", "Pearson correlation of each shared numeric column against another KorvDFrame.",
        "Correlation de Pearson de chaque colonne numerique partagee avec un autre KorvDFrame."),
    rec("KorvDFrame.corr_matrix", "Full pairwise Pearson correlation matrix across numeric columns.",
        "Matrice complete de correlation de Pearson entre colonnes numeriques."),
    rec("KorvDFrame.describe", "Per-column count/mean/min/max/std.", "Count/mean/min/max/std par colonne."),
    rec("KorvDFrame.get_dummies", "One-hot encodes a categorical column into {col}_{category} flags.",
        "Encode one-hot une colonne categorielle en indicateurs {col}_{categorie}."),
};
// A namespace-scope object, so no explicit call is needed to hand over the records. kRecords is
// constexpr and therefore ready before any initialiser that runs at load time.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
