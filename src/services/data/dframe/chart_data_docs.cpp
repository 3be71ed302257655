// Documentation records of the chart-data down-sampling methods.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;


// Each record holds the method name, the English text and the French text. Adjacent literals join
// into one string with nothing between them, so each piece but the last must end in its own space.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.to_chart_data",
        "Downsamples this frame into chart-ready x/y arrays via parallel bucket aggregation "
        "(mean/sum/min/max/first/last/median), capping the output at max_points regardless of input size. Feed the "
        "result straight into zk.line(**d) / zk.bar(**d) / zk.scatter(**d).",
        "Sous-echantillonne ce frame en tableaux x/y prets pour un graphique via agregation par buckets parallele "
        "(mean/sum/min/max/first/last/median), plafonnant la sortie a max_points quelle que soit la taille "
        "d'entree. Passez le resultat directement a zk.line(**d) / zk.bar(**d) / zk.scatter(**d)."),
    rec("KorvDFrame.to_chart_data_multi",
        "Same as to_chart_data but downsamples several y columns at once against shared x buckets, for multi-series "
        "charts.",
        "Comme to_chart_data mais sous-echantillonne plusieurs colonnes y d'un coup sur des buckets x partages, pour "
        "les graphiques multi-series."),
};
// Its constructor runs during static initialization, which is why no function here uses the
// object. The table it takes has static storage and so outlives that call.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
