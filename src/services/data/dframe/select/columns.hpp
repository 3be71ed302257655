#pragma once
// Column and row selection: new frames that share the receiver's columns.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

FrameData drop_columns(const FrameData& f, const std::vector<std::string>& names);
// ValueError when two columns would end with one name (a column would be lost).
FrameData rename_columns(const FrameData& f, const std::vector<std::pair<std::string, std::string>>& mapping);
FrameData assign_column(const FrameData& f, const std::string& name, Column col);
FrameData insert_column(const FrameData& f, std::uint64_t loc, const std::string& name, Column col);
FrameData select_dtypes(const FrameData& f, std::string_view dtype);
// ValueError with the engine's text for a pattern that does not compile.
FrameData filter_column_names(const FrameData& f, const std::string& pattern);
FrameData head_rows(const FrameData& f, std::uint64_t n);
FrameData tail_rows(const FrameData& f, std::uint64_t n);
FrameData take_positions(const FrameData& f, const std::vector<std::int64_t>& idx);
// Labels that repeat (or equal "field") are kept reachable as "<label>.<k>".
FrameData transpose_frame(const FrameData& f, const std::optional<std::string>& label_col);

}  // namespace korv::data
