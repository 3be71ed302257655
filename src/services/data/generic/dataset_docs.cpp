// Documentation records of the Dataset methods.
#include <string_view>

#include "services/registry/doc_record.hpp"

namespace korv::data {
namespace {

using docs::DocRecord;
using docs::ParamDoc;
using sv = std::string_view;

// Shared by the records below, so that they land on one page under one category.
constexpr sv kPage = "api/dataset.md";
constexpr sv kCat = "data";
// A parameter entry holds the name, the type, then the English and the French text. The record
// refers to this array, which therefore has static storage.
constexpr ParamDoc kFromList[] = {
    {"values", "list[float]", "List of numeric values.", "Liste de valeurs numériques."},
};
constexpr ParamDoc kIntoChunks[] = {
    {"n", "int", "Number of chunks to split into.", "Nombre de morceaux en lesquels diviser."},
};

// Fields go by position: name, category, page, English, French, parameters, aliases. Empty braces
// mean none, as for par_stats, which takes no argument.
constexpr DocRecord kRecords[] = {
    {"from_list", kCat, kPage, "Creates a Dataset from a Python list of float values.",
     "Crée un Dataset à partir d'une liste Python de valeurs float.", kFromList, {}},
    {"par_stats", kCat, kPage, "Computes descriptive statistics in parallel: min, max, mean, variance, std_dev, sum, count.",
     "Calcule des statistiques descriptives en parallèle: min, max, mean, variance, std_dev, sum, count.", {}, {}},
    {"into_chunks", kCat, kPage, "Splits the dataset into n equal-sized chunks and returns them as a list of Dataset objects.",
     "Divise le dataset en n morceaux de taille égale et les retourne sous forme de liste d'objets Dataset.", kIntoChunks,
     {}},
};
// Registers the whole array through its constructor.
const docs::DocRegistrars rs{kRecords};

}  // namespace
}  // namespace korv::data
