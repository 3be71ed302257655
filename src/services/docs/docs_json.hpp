#pragma once
#include <string>

namespace korv::docs {

// Every registered documentation record as one JSON array, sorted by name in
// byte order, no white space between tokens.
std::string docs_json();

}  // namespace korv::docs
