/*
 * Builds the documentation tree from constant text tables. The module rows come first and fix the
 * position of each module; then every entry row is turned into a function record and appended to
 * the module its index points at. The parameters of an entry sit in one packed string, which is
 * split on the way. Nothing is cached, so each call builds a fresh tree.
 */
#include "services/docs/api_reference.hpp"

#include <string>
#include <string_view>

#include "services/registry/build_facts.hpp"

namespace korv::docs {
namespace {

struct EntryRow {
  // Zero-based position in kModules; it is used as an index without a range check.
  int module;
  const char* name;
  const char* description;
  const char* signature;
  const char* returns;
  const char* params;  // "name|type|description" joined by ';'
  const char* example;
};
struct ModuleRow {
  const char* name;
  const char* description;
};

#include "services/docs/api_reference_data.inc"

// "n|int|Row count;x|float|Value" gives two parameters. Each part needs its two bars; a further
// bar stays in the description, but a ';' there would start a new parameter. An empty string gives
// none.
std::vector<ApiParam> split_params(std::string_view s) {
  std::vector<ApiParam> out;
  while (!s.empty()) {
    const std::size_t end = s.find(';');
    std::string_view one = s.substr(0, end);
    const std::size_t a = one.find('|'), b = one.find('|', a + 1);
    out.push_back(new_doc_param(std::string(one.substr(0, a)), std::string(one.substr(a + 1, b - a - 1)),
                                std::string(one.substr(b + 1))));
    if (end == std::string_view::npos) break;
    s.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

ApiParam new_doc_param(std::string name, std::string type, std::string description) {
  return {std::move(name), std::move(type), std::move(description)};
}

ApiFunctionDoc new_function_doc(std::string name, std::string module, std::string description,
                                std::vector<ApiParam> params, std::string returns, std::string python_signature,
                                std::string python_example) {
  ApiFunctionDoc f;
  f.name = std::move(name);
  f.module = std::move(module);
  f.description = std::move(description);
  f.params = std::move(params);
  // Four places, one per language in the order Python, C#, C++, Rust; only the Python one is
  // filled.
  f.signatures = {std::move(python_signature), "", "", ""};
  f.examples.push_back({std::move(python_example), "", "", ""});
  f.returns = std::move(returns);
  f.since = "2.0.0";
  return f;
}

std::optional<ApiReference> build_api_reference() {
  ApiReference r{"Korvanth", std::string(build::version()), {}};
  for (const ModuleRow& m : kModules) r.modules.push_back({m.name, m.description, {}});
  for (const EntryRow& e : kEntries) {
    // The reference stays valid because r.modules no longer grows in this loop.
    ApiModule& m = r.modules[static_cast<std::size_t>(e.module)];
    m.functions.push_back(
        new_function_doc(e.name, m.name, e.description, split_params(e.params), e.returns, e.signature, e.example));
  }
  return r;
}

}  // namespace korv::docs
