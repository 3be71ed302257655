#pragma once
// User aliases: extra names for call-registry methods, kept in memory and
// saved to or loaded from the per-user file on request only.
#include <optional>
#include <string>
#include <string_view>

namespace korv {

bool alias_add(std::string_view method, std::string_view alias);
bool alias_remove(std::string_view method, std::string_view alias);
void alias_reset();
std::string alias_map_json();
std::optional<std::string> resolve_user_alias(std::string_view name);
std::string alias_config_path();
// Writes the map; answers the path written. Throws korv::OSError.
std::string alias_save(const std::optional<std::string>& path);
// Merges a file into the map; false when it is missing or malformed.
bool alias_load(const std::optional<std::string>& path);

}  // namespace korv
