#pragma once
// Distinct values and counts, moments, truth tests, correlation and
// covariance, the describe table and one-hot indicator columns.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

std::vector<std::string> column_unique(const FrameData& f, std::string_view col);
// Columns <col> and "count" (a name clash takes the repeated-name suffix).
FrameData column_value_counts(const FrameData& f, std::string_view col);
std::vector<std::string> column_mode(const FrameData& f, std::string_view col);

double column_sem(const FrameData& f, std::string_view col);
double column_skew(const FrameData& f, std::string_view col);
bool column_any(const FrameData& f, std::string_view col);
bool column_all(const FrameData& f, std::string_view col);

double pearson_r(const std::vector<double>& a, const std::vector<double>& b);
double sample_covariance(const std::vector<double>& a, const std::vector<double>& b);
double column_corr(const FrameData& f, std::string_view a, std::string_view b);
double column_cov(const FrameData& f, std::string_view a, std::string_view b);
FrameData frame_corrwith(const FrameData& f, const FrameData& other);
FrameData frame_corr_matrix(const FrameData& f);

FrameData frame_describe(const FrameData& f);
FrameData frame_get_dummies(const FrameData& f, std::string_view col);

std::vector<std::string> numeric_column_names(const FrameData& f);

}  // namespace korv::data
