// Documentation records of grouping.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// The second name Python callers may use for groupby. The same word is spelled again in the method
// table and in the kNames array of groupby_py.cpp, so a change here must be made there too.
constexpr sv kGroupAliases[] = {"group_by"};


// Written out in full rather than through rec because it carries the alias list, which the rec
// calls below do not pass.
constexpr DocRecord kGroupBy{"KorvDFrame.groupby", kCat, kPage, "Groups rows by one or more columns for aggregation.",
                             "Groupe les lignes par une ou plusieurs colonnes pour agregation.", {}, kGroupAliases};
// Each record gives the class and method name, then the English text, then the French one, which
// is kept in plain ASCII without accents.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrameGroupBy.mean", "Mean of every numeric column per group.",
        "Moyenne de chaque colonne numerique par groupe."),
    rec("KorvDFrameGroupBy.sum", "Sum of every numeric column per group.", "Somme de chaque colonne numerique par groupe."),
    rec("KorvDFrameGroupBy.size", "Row count per group.", "Nombre de lignes par groupe."),
    rec("KorvDFrameGroupBy.agg", "Per-column aggregation spec.", "Specification d'agregation par colonne."),
    rec("KorvDFrameGroupBy.transform", "Broadcasts a per-group aggregate back onto every original row.",
        "Diffuse une agregation par groupe sur chaque ligne d'origine."),
    rec("KorvDFrameGroupBy.head", "First n rows of every group.", "Les n premieres lignes de chaque groupe."),
    rec("KorvDFrameGroupBy.tail", "Last n rows of every group.", "Les n dernieres lignes de chaque groupe."),
    rec("KorvDFrameGroupBy.nth", "The nth row of every group (negative indexes from the end).",
        "La n-ieme ligne de chaque groupe (index negatif depuis la fin)."),
};

// Registered apart from the array below, since this is a single record. Both registrars take
// constexpr data, which is complete before any dynamic initialization starts.
const docs::DocRegistrar r0{kGroupBy};
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
