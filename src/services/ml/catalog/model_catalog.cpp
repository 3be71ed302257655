// Documentation records of the model classes: name, group, module and the
// documented fields with their types. Static data registered at load; no
// operation reads the list.
#include <string_view>
#include <utility>

#include "services/registry/doc_record.hpp"

namespace korv::ml {
namespace {

using F = std::pair<std::string_view, std::string_view>;

// These words are the type column of the field tables below. Each is shared, so rewording one
// changes the documented type of every field that uses it.
constexpr std::string_view kF64 = "f64";
// Used for sizes, limits and iteration numbers alike; the word itself does not say whether 0 is
// allowed.
constexpr std::string_view kCount = "count";
// Used only by the two decision tree tables, for max_features. The forest tables give the type
// name MaxFeatures for the field of the same name.
constexpr std::string_view kOptCount = "optional count";
constexpr std::string_view kU64 = "u64 count";
constexpr std::string_view kFlag = "flag";
constexpr std::string_view kText = "text";
// For fields with exactly two numbers, here quantile_range and feature_range, so that they do not
// read as lists of open length.
constexpr std::string_view kPair = "pair of f64";
// A trailing s in these names marks one level of list and ss marks two: kF64 is a single number,
// kF64s a list and kF64ss a list of lists. Picking the wrong one still compiles, as all are plain
// text.
constexpr std::string_view kI32s = "list of i32";
constexpr std::string_view kF64s = "list of f64";
constexpr std::string_view kF64ss = "list of lists of f64";
constexpr std::string_view kTexts = "list of text";
constexpr std::string_view kTextss = "list of lists of text";
// Used by one field only, powers of PolynomialFeatures.
constexpr std::string_view kCountss = "list of lists of count";

// In each pair the field name comes first and its type word second. Both are string views, so a
// swapped pair compiles and simply documents the wrong thing. The array length follows from the
// entries, so adding a field needs no other edit.
constexpr F kMultinomialNB[] = {{"classes", kI32s}, {"alpha", kF64}};
constexpr F kGaussianNB[] = {{"classes", kI32s}, {"var_smoothing", kF64}};
constexpr F kBernoulliNB[] = {{"classes", kI32s}, {"alpha", kF64}, {"binarize", kF64}};
// Here components is documented as one flat list of numbers, not a list of rows, and the same
// holds for PCA.
constexpr F kTruncatedSVD[] = {{"n_components", kCount},
                               {"components", kF64s},
                               {"singular_values", kF64s},
                               {"explained_variance", kF64s},
                               {"explained_variance_ratio", kF64s}};
constexpr F kPCA[] = {{"n_components", kCount},     {"components", kF64s},         {"explained_variance", kF64s},
                      {"explained_variance_ratio", kF64s}, {"singular_values", kF64s}, {"mean", kF64s},
                      {"whiten", kFlag},            {"svd_solver", kText}};
// n_input_features is recorded beside the options, and powers is the one field in the catalog
// documented as nested counts.
constexpr F kPolynomialFeatures[] = {{"degree", kCount},
                                     {"interaction_only", kFlag},
                                     {"include_bias", kFlag},
                                     {"n_input_features", kCount},
                                     {"powers", kCountss}};
constexpr F kPowerTransformer[] = {{"method", kText}, {"lambdas", kF64s}};
constexpr F kSimpleImputer[] = {{"strategy", kText}, {"fill_value", kF64}, {"statistics", kF64s}};
// bin_edges is a list of lists, so the inner lists may differ in length; quantiles of the next
// table has the same form.
constexpr F kKBinsDiscretizer[] = {{"n_bins", kCount}, {"strategy", kText}, {"bin_edges", kF64ss}};
constexpr F kQuantileTransformer[] = {{"n_quantiles", kCount}, {"output_distribution", kText}, {"quantiles", kF64ss}};
constexpr F kMaxAbsScaler[] = {{"max_abs", kF64s}, {"n_samples_seen", kU64}};
constexpr F kRobustScaler[] = {{"center", kF64s},
                               {"scale", kF64s},
                               {"with_centering", kFlag},
                               {"with_scaling", kFlag},
                               {"quantile_range", kPair}};
constexpr F kMinMaxScaler[] = {
    {"min", kF64s}, {"range", kF64s}, {"feature_range", kPair}, {"max", kF64s}, {"n_samples_seen", kU64}};
// Type words without a constant, such as NormType here, are names written straight into the table.
// They are text only, so the compiler does not notice when a type of that name is renamed.
constexpr F kNormalizer[] = {{"norm", "NormType"}};
constexpr F kStandardScaler[] = {{"mean", kF64s},    {"scale", kF64s},          {"with_mean", kFlag},
                                 {"with_std", kFlag}, {"n_samples_seen", kU64}, {"m2", kF64s}};
// The same single field as OrdinalEncoder, kept as a table of its own so that either record can
// gain fields without changing the other.
constexpr F kOneHotEncoder[] = {{"categories", kTextss}};
constexpr F kOrdinalEncoder[] = {{"categories", kTextss}};
// The one table whose classes are text. Elsewhere in the catalog a field named classes is a list
// of i32.
constexpr F kLabelEncoder[] = {{"classes", kTexts}};
constexpr F kLinearSVC[] = {
    {"c", kF64}, {"max_iter", kCount}, {"tol", kF64}, {"fit_intercept", kFlag}, {"classes", kI32s}};
// Differs from the LinearSVC table in two fields: epsilon is added and classes is left out.
constexpr F kLinearSVR[] = {
    {"c", kF64}, {"epsilon", kF64}, {"max_iter", kCount}, {"tol", kF64}, {"fit_intercept", kFlag}};
constexpr F kDecisionTreeRegressor[] = {{"max_depth", kCount},
                                        {"min_samples_split", kCount},
                                        {"min_samples_leaf", kCount},
                                        {"max_features", kOptCount},
                                        {"feature_importances", kF64s}};
// Carries both n_classes and classes, as the random forest classifier does; the boosting
// classifiers list only classes.
constexpr F kDecisionTreeClassifier[] = {{"max_depth", kCount},        {"min_samples_split", kCount},
                                         {"min_samples_leaf", kCount}, {"max_features", kOptCount},
                                         {"criterion", "TreeCriterion"}, {"n_classes", kCount},
                                         {"classes", kI32s},           {"feature_importances", kF64s},
                                         {"need_dist", kFlag}};
constexpr F kRandomForestRegressor[] = {{"n_estimators", kCount},      {"max_depth", kCount},
                                        {"min_samples_split", kCount}, {"min_samples_leaf", kCount},
                                        {"max_features", "MaxFeatures"}, {"feature_importances", kF64s}};
constexpr F kRandomForestClassifier[] = {{"n_estimators", kCount},      {"max_depth", kCount},
                                         {"min_samples_split", kCount}, {"min_samples_leaf", kCount},
                                         {"max_features", "MaxFeatures"}, {"n_classes", kCount},
                                         {"classes", kI32s},            {"feature_importances", kF64s}};
constexpr F kGradientBoostingRegressor[] = {{"n_estimators", kCount},
                                            {"learning_rate", kF64},
                                            {"max_depth", kCount},
                                            {"min_samples_split", kCount},
                                            {"min_samples_leaf", kCount}};
// The regressor's five fields plus classes. The two tables are separate, so a field they share has
// to be edited in both.
constexpr F kGradientBoostingClassifier[] = {{"n_estimators", kCount},      {"learning_rate", kF64},
                                             {"max_depth", kCount},         {"min_samples_split", kCount},
                                             {"min_samples_leaf", kCount}, {"classes", kI32s}};
constexpr F kAdaBoostClassifier[] = {
    {"n_estimators", kCount}, {"learning_rate", kF64}, {"max_depth", kCount}, {"classes", kI32s}};
// The same fields as the AdaBoost classifier without classes.
constexpr F kAdaBoostRegressor[] = {{"n_estimators", kCount}, {"learning_rate", kF64}, {"max_depth", kCount}};
constexpr F kElasticNet[] = {{"coef", kF64s},       {"intercept", kF64}, {"alpha", kF64},
                             {"l1_ratio", kF64},    {"max_iter", kCount}, {"tol", kF64},
                             {"fit_intercept", kFlag}, {"n_iter", kCount}};
constexpr F kLinearRegression[] = {{"coef", kF64s}, {"intercept", kF64}, {"fit_intercept", kFlag}};
// Lists a single coef and intercept as well as multi_coef and multi_intercept, as
// LogisticRegression does. The multi forms add one list level: coef is a list, multi_coef a list
// of lists, while intercept is one number and multi_intercept a list.
constexpr F kSGDClassifier[] = {{"coef", kF64s},       {"intercept", kF64},        {"multi_coef", kF64ss},
                                {"multi_intercept", kF64s}, {"alpha", kF64},     {"max_iter", kCount},
                                {"tol", kF64},         {"loss", "SGDLoss"},        {"learning_rate", kF64},
                                {"fit_intercept", kFlag}, {"n_iter", kCount},     {"classes", kI32s}};
// Has no multi fields, and names its own loss type, SGDRegLoss, where the classifier has SGDLoss.
constexpr F kSGDRegressor[] = {{"coef", kF64s},        {"intercept", kF64},   {"alpha", kF64},
                               {"max_iter", kCount},   {"tol", kF64},         {"learning_rate", kF64},
                               {"fit_intercept", kFlag}, {"n_iter", kCount},  {"loss", "SGDRegLoss"},
                               {"epsilon", kF64}};
// The ridge field is typed by the name of another class in this catalog, so its fields are found
// under the Ridge record and are not repeated here.
constexpr F kRidgeClassifier[] = {
    {"ridge", "Ridge"}, {"classes", kI32s}, {"coefs", kF64ss}, {"intercepts", kF64s}};
// Lasso has a record in kRecords but no table: its field list there is {}, so it is documented
// with no fields.
constexpr F kRidge[] = {{"coef", kF64s}, {"intercept", kF64}, {"alpha", kF64}, {"fit_intercept", kFlag}};
constexpr F kLogisticRegression[] = {{"coef", kF64s},     {"intercept", kF64},       {"c", kF64},
                                     {"max_iter", kCount}, {"tol", kF64},            {"fit_intercept", kFlag},
                                     {"n_iter", kCount},  {"classes", kI32s},       {"multi_coef", kF64ss},
                                     {"multi_intercept", kF64s}};
// The trailing underscore of threshold_ is part of the documented name; it is the only field name
// here that has one.
constexpr F kIsolationForest[] = {{"n_estimators", kCount},
                                  {"max_samples", kCount},
                                  {"contamination", kF64},
                                  {"seed", kU64},
                                  {"threshold_", kF64}};
constexpr F kKNeighborsRegressor[] = {{"k", kCount}, {"weights", "KnnWeights"}};
constexpr F kKNeighborsClassifier[] = {{"k", kCount}, {"weights", "KnnWeights"}, {"classes", kI32s}};
constexpr F kNearestCentroid[] = {{"classes", kI32s}};

using R = docs::ClassDocRecord;
// Group names are shared constants so that records of one group carry exactly the same text; a
// spelling typed by hand could split a group in two. A class in a new group needs a constant here
// first.
constexpr std::string_view kNB = "Naive Bayes", kDec = "Decomposition", kPre = "Preprocessing", kSvm = "SVM",
                           kTree = "Tree-Based", kLin = "Linear", kAnom = "Anomaly Detection", kNei = "Neighbors";

// Registration order: each record is pushed in turn at load.
const R kRecords[] = {
    {"MultinomialNB", kNB, "ml", kMultinomialNB},
    {"GaussianNB", kNB, "ml", kGaussianNB},
    {"BernoulliNB", kNB, "ml", kBernoulliNB},
    {"TruncatedSVD", kDec, "ml", kTruncatedSVD},
    {"PCA", kDec, "ml", kPCA},
    {"PolynomialFeatures", kPre, "ml", kPolynomialFeatures},
    {"PowerTransformer", kPre, "ml", kPowerTransformer},
    {"SimpleImputer", kPre, "ml", kSimpleImputer},
    {"KBinsDiscretizer", kPre, "ml", kKBinsDiscretizer},
    {"QuantileTransformer", kPre, "ml", kQuantileTransformer},
    {"MaxAbsScaler", kPre, "ml", kMaxAbsScaler},
    {"RobustScaler", kPre, "ml", kRobustScaler},
    {"MinMaxScaler", kPre, "ml", kMinMaxScaler},
    {"Normalizer", kPre, "ml", kNormalizer},
    {"StandardScaler", kPre, "ml", kStandardScaler},
    {"OneHotEncoder", kPre, "ml", kOneHotEncoder},
    {"OrdinalEncoder", kPre, "ml", kOrdinalEncoder},
    {"LabelEncoder", kPre, "ml", kLabelEncoder},
    {"LinearSVC", kSvm, "ml", kLinearSVC},
    {"LinearSVR", kSvm, "ml", kLinearSVR},
    {"DecisionTreeRegressor", kTree, "ml", kDecisionTreeRegressor},
    {"DecisionTreeClassifier", kTree, "ml", kDecisionTreeClassifier},
    {"RandomForestRegressor", kTree, "ml", kRandomForestRegressor},
    {"RandomForestClassifier", kTree, "ml", kRandomForestClassifier},
    {"GradientBoostingRegressor", kTree, "ml", kGradientBoostingRegressor},
    {"GradientBoostingClassifier", kTree, "ml", kGradientBoostingClassifier},
    {"AdaBoostClassifier", kTree, "ml", kAdaBoostClassifier},
    {"AdaBoostRegressor", kTree, "ml", kAdaBoostRegressor},
    {"ElasticNet", kLin, "ml", kElasticNet},
    {"LinearRegression", kLin, "ml", kLinearRegression},
    {"SGDClassifier", kLin, "ml", kSGDClassifier},
    {"SGDRegressor", kLin, "ml", kSGDRegressor},
    {"Lasso", kLin, "ml", {}},
    {"RidgeClassifier", kLin, "ml", kRidgeClassifier},
    {"Ridge", kLin, "ml", kRidge},
    {"LogisticRegression", kLin, "ml", kLogisticRegression},
    {"IsolationForest", kAnom, "ml", kIsolationForest},
    {"KNeighborsRegressor", kNei, "ml", kKNeighborsRegressor},
    {"KNeighborsClassifier", kNei, "ml", kKNeighborsClassifier},
    {"NearestCentroid", kNei, "ml", kNearestCentroid},
};

// Owns one list node for each record. The nodes are linked by address, so the object must stay in
// place for as long as the list is used, which is why it exists only as the static object below.
struct CatalogRegistrar {
  // Sized from kRecords, so a new row gets its node without an edit here. A new table without a
  // row in kRecords is never registered.
  reg::Node<docs::ClassDocRecord> nodes[std::size(kRecords)]{};
  CatalogRegistrar() noexcept {
    for (std::size_t i = 0; i < std::size(kRecords); ++i) {
      // The value is set before the push, so no node enters the list without its record. The first
      // pass links MultinomialNB and the last NearestCentroid.
      nodes[i].value = &kRecords[i];
      docs::class_doc_records.push(&nodes[i]);
    }
  }
};
// Its constructor does the registering during static initialization. It has to stay below
// kRecords: objects in one source file are initialized in order of definition, so the records are
// ready when their addresses are handed out.
CatalogRegistrar registrar;

}  // namespace
}  // namespace korv::ml
