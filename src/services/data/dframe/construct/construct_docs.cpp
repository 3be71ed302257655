// Documentation records of the frame classes, their accessors, CSV input,
// interchange and display methods.
#include <string_view>

#include "services/data/dframe/frame_docs.hpp"

namespace korv::data {
namespace {

using namespace frame_docs;

// Holds the bilingual help texts, English first and then French, for the two frame classes and for
// the construction, accessor, interchange and display methods. Entries are keyed by the Python
// name: a bare class name for a class, and class, dot, method for a member. The table is constant
// data that one static registrar receives at start-up. Only the texts live here, so a change of
// behaviour in a method has to be carried over into both languages by hand.
constexpr sv kMemory[] = {"estimated_size"};

// Most entries need just a name and two texts and go through rec. memory_usage is spelled out
// field by field because it also has the alias list kMemory, placed last after an empty field.
// Long texts are split into adjacent literals, which the compiler joins with nothing between them,
// so each break inside a sentence keeps its space at the end of the upper piece. The French is
// written without accents, which keeps the table plain ASCII.
constexpr DocRecord kRecords[] = {
    rec("KorvDFrame", "Columnar native data frame built from a dict of columns.",
        "Data frame natif en colonnes construit a partir d'un dict de colonnes."),
    rec("DFrameBuilder", "Chainable column-by-column dataframe builder.",
        "Constructeur de dataframe chainable colonne par colonne."),
    rec("KorvDFrame.columns", "Lists column names in order.", "Liste les noms de colonnes dans l'ordre."),
    rec("KorvDFrame.copy", "Returns an independent copy of the frame.", "Retourne une copie independante du frame."),
    rec("KorvDFrame.empty", "True if the frame has no rows or no columns.",
        "Vrai si le frame n'a aucune ligne ou aucune colonne."),
    rec("KorvDFrame.ndim", "Always 2 for a KorvDFrame.", "Toujours 2 pour un KorvDFrame."),
    rec("KorvDFrame.shape", "Returns (rows, columns).", "Renvoie (lignes, colonnes)."),
    rec("KorvDFrame.size", "Total cell count (rows times columns).", "Nombre total de cellules (lignes fois colonnes)."),
    rec("KorvDFrame.values", "Row-major list-of-lists view of every cell.",
        "Vue ligne par ligne, liste de listes, de chaque cellule."),
    rec("KorvDFrame.from_csv", "Reads a CSV into a KorvDFrame with parallel per-column type inference.",
        "Lit un CSV en KorvDFrame avec inference de type parallele par colonne."),
    rec("KorvDFrame.from_records",
        "Builds a KorvDFrame from a list of row dicts -- the row-oriented counterpart to the dict-of-columns "
        "constructor. Missing keys in a row become NaN (numeric column) or an empty string (text column).",
        "Construit un KorvDFrame depuis une liste de dicts-ligne -- le pendant oriente-ligne du constructeur "
        "dict-de-colonnes. Les cles absentes d'une ligne deviennent NaN (colonne numerique) ou une chaine vide "
        "(colonne texte)."),
    rec("KorvDFrame.from_pandas", "Builds a KorvDFrame from an existing pandas.DataFrame.",
        "Construit un KorvDFrame depuis un pandas.DataFrame existant."),
    rec("KorvDFrame.to_pandas", "Converts to a pandas.DataFrame, losslessly.",
        "Convertit vers un pandas.DataFrame, sans perte."),
    rec("KorvDFrame.to_table", "Bridges into Korvanth's Table so chart-export helpers apply.",
        "Passerelle vers le Table de Korvanth pour les aides d'export chart."),
    rec("KorvDFrame.to_markdown", "Renders the frame as a GitHub-flavored markdown table string.",
        "Rend le frame sous forme de tableau markdown au format GitHub."),
    rec("KorvDFrame.to_html", "Renders the frame as a standalone HTML table string.",
        "Rend le frame sous forme de chaine de tableau HTML autonome."),
    rec("KorvDFrame.dtypes", "Maps column name to inferred dtype.", "Associe chaque colonne a son dtype inferre."),
    {"KorvDFrame.memory_usage", kCat, kPage, "Estimated bytes held per column.",
     "Estimation des octets occupes par colonne.", {}, kMemory},
    rec("KorvDFrame.glimpse", "Prints row/column counts and a per-column dtype + value preview.",
        "Affiche le nombre de lignes/colonnes et un apercu dtype + valeurs par colonne."),
    rec("KorvDFrame.info",
        "Human-readable summary: row/column count, each column's dtype, and estimated memory usage.",
        "Resume lisible : nombre de lignes/colonnes, type de chaque colonne, et memoire estimee."),
};
// Takes the array as a whole, so an added record is picked up without a count to maintain.
// kRecords has static storage, so references into it stay valid for the life of the program.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
