// Documentation records of the rolling, expanding and exponential windows and
// of time resampling.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;


// Each record gives a method name, an English text and a French one, in that order; swapping the
// two texts would still compile. The names repeat the entry names of the Python methods without
// the parentheses. {col} and N stand for the caller's column and window: "price" with a window of
// 3 gives price_roll3_mean. These column names are built in rolling_frame, expanding_frame and
// ewm_frame, so a changed suffix there needs a changed text here, in both languages. Likewise the
// aggregate words of resample must agree with those that resample_frame accepts.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.rolling_mean", "Adds {col}_rollN_mean, a trailing rolling mean of window N.",
        "Ajoute {col}_rollN_mean, une moyenne glissante de fenetre N."),
    rec("KorvDFrame.rolling_sum", "Adds {col}_rollN_sum, a trailing rolling sum of window N.",
        "Ajoute {col}_rollN_sum, une somme glissante de fenetre N."),
    rec("KorvDFrame.rolling_min", "Adds {col}_rollN_min, a trailing rolling minimum of window N.",
        "Ajoute {col}_rollN_min, un minimum glissant de fenetre N."),
    rec("KorvDFrame.rolling_max", "Adds {col}_rollN_max, a trailing rolling maximum of window N.",
        "Ajoute {col}_rollN_max, un maximum glissant de fenetre N."),
    rec("KorvDFrame.rolling_std", "Adds {col}_rollN_std, a trailing rolling std of window N.",
        "Ajoute {col}_rollN_std, un ecart-type glissant de fenetre N."),
    rec("KorvDFrame.expanding_mean", "Adds {col}_expanding_mean, a running mean from row 0.",
        "Ajoute {col}_expanding_mean, une moyenne cumulee depuis la ligne 0."),
    rec("KorvDFrame.expanding_sum", "Adds {col}_expanding_sum, a running total from row 0.",
        "Ajoute {col}_expanding_sum, une somme cumulee depuis la ligne 0."),
    rec("KorvDFrame.expanding_std", "Adds {col}_expanding_std, a running std (Welford) from row 0.",
        "Ajoute {col}_expanding_std, un ecart-type cumule (Welford) depuis la ligne 0."),
    rec("KorvDFrame.ewm_mean", "Adds {col}_ewm_mean, an exponentially weighted moving average (adjust=False semantics).",
        "Ajoute {col}_ewm_mean, une moyenne mobile ponderee exponentiellement (semantique adjust=False)."),
    rec("KorvDFrame.resample",
        "Buckets rows into fixed-width time windows (freq_seconds) over an epoch-second column, then aggregates one "
        "or more columns per window (sum/mean/min/max/count). One output row per non-empty window, sorted ascending "
        "by window start.",
        "Regroupe les lignes en fenetres temporelles de largeur fixe (freq_seconds) sur une colonne secondes-epoch, "
        "puis agrege une ou plusieurs colonnes par fenetre (sum/mean/min/max/count). Une ligne en sortie par fenetre "
        "non-vide, triee par ordre croissant du debut de fenetre."),
};
// Takes the whole array, so a record added above needs no further step. The object is there for
// what its constructor does, and no code here uses it by name.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
