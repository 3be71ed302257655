#pragma once
// Loading a CSV file into a frame: a fast parallel splitter for files without
// quotes, the strict reader for the rest, then per-column type inference.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// The frame of the file at path; OSError with the failing step's text.
FrameData read_csv_columns(const std::string& path);
// Bytes in memory and what keeps them alive (the text columns of a file
// with quotes hold it; the others copy their texts).
struct CsvBytes {
  std::shared_ptr<const void> keep;
  std::string_view view;
};
// The same from bytes already in memory.
FrameData read_csv_bytes(const CsvBytes& bytes);

// Typed columns from text columns, one inference task per column. A name
// that repeats is kept reachable under "<name>.<k>" (the first free k from 1).
FrameData frame_from_text_columns(std::vector<std::string> names, std::vector<TextData> cols, std::uint64_t nrows);

// The same from typed columns.
FrameData frame_from_columns(std::vector<std::string> names, std::vector<Column> typed, std::uint64_t nrows);

// Header names made unique as above.
std::vector<std::string> unique_names(std::vector<std::string> names);

}  // namespace korv::data
