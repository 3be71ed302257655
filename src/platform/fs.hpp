#pragma once
// Files the library writes land whole: a temporary file in the same folder is
// renamed over the target. Failures throw korv::OSError with the system text.
#include <optional>
#include <string>
#include <string_view>

namespace korv::fs {

// Creates the parent folders of path as needed (unless told not to), then
// writes data atomically.
void write_file_atomic(const std::string& path, std::string_view data, bool create_parents = true);
// Whole file; nullopt when it does not exist.
std::optional<std::string> read_file(const std::string& path);
// USERPROFILE, else HOME (set means set, even empty), else ".".
std::string home_base();
// base joined with the parts; an empty base gives a relative path.
std::string join(std::string_view base, std::initializer_list<std::string_view> parts);
bool valid_utf8(std::string_view s) noexcept;

}  // namespace korv::fs
