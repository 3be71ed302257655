// Documentation records of the date-time methods.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;


// One record for each method that the Python binding of these functions lists, keyed by class and
// method name, with the English text first and the French one second. A method added or renamed
// there needs the same change here, since nothing in this table is derived from the binding. {col}
// and UNIT are literal placeholders for the column's name and the unit as the caller wrote it. The
// ranges quoted, such as 0=Monday..6=Sunday and quarters 1-4, restate what date_time_fields and
// frame_dt_field compute, so they must be changed together. The French texts are kept in plain
// ASCII, without accents.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame.to_datetime", "Parses an ISO-ish date/time string column into epoch-second floats.",
        "Parse une colonne texte de date/heure ISO en flottants secondes-epoch."),
    rec("KorvDFrame.dt_year", "Adds {col}_year from an epoch-second column.", "Ajoute {col}_year depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_month", "Adds {col}_month from an epoch-second column.", "Ajoute {col}_month depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_day", "Adds {col}_day from an epoch-second column.", "Ajoute {col}_day depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_hour", "Adds {col}_hour from an epoch-second column.", "Ajoute {col}_hour depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_minute", "Adds {col}_minute from an epoch-second column.",
        "Ajoute {col}_minute depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_second", "Adds {col}_second from an epoch-second column.",
        "Ajoute {col}_second depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_weekday", "Adds {col}_weekday, 0=Monday..6=Sunday, from an epoch-second column.",
        "Ajoute {col}_weekday, 0=lundi..6=dimanche, depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_dayofyear", "Adds {col}_dayofyear (1-366) from an epoch-second column.",
        "Ajoute {col}_dayofyear (1-366) depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_quarter", "Adds {col}_quarter (1-4) from an epoch-second column.",
        "Ajoute {col}_quarter (1-4) depuis une colonne secondes-epoch."),
    rec("KorvDFrame.dt_floor", "Adds {col}_floor_UNIT, epoch rounded down to a second/minute/hour/day boundary.",
        "Ajoute {col}_floor_UNIT, secondes-epoch arrondies vers le bas a la frontiere seconde/minute/heure/jour."),
    rec("KorvDFrame.dt_ceil", "Adds {col}_ceil_UNIT, epoch rounded up to a second/minute/hour/day boundary.",
        "Ajoute {col}_ceil_UNIT, secondes-epoch arrondies vers le haut a la frontiere seconde/minute/heure/jour."),
    rec("KorvDFrame.dt_round", "Adds {col}_round_UNIT, epoch rounded to the nearest second/minute/hour/day boundary.",
        "Ajoute {col}_round_UNIT, secondes-epoch arrondies a la frontiere la plus proche seconde/minute/heure/jour."),
    rec("KorvDFrame.dt_add_seconds", "Adds {col}_shifted, the epoch column offset by a duration in seconds.",
        "Ajoute {col}_shifted, la colonne epoch decalee d'une duree en secondes."),
};
// Nothing refers to this object by name: its constructor does the work, during static
// initialization. kRecords is constexpr, so it is ready before any such constructor runs, whatever
// the order between source files.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
