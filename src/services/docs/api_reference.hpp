#pragma once
// The English API reference tree that the viewer's documentation window
// browses: five modules of documented functions, built from constant texts.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korv::docs {

struct ApiParam {
  std::string name, type, description;
};

struct ApiFunctionDoc {
  std::string name, module, description;
  std::vector<ApiParam> params;
  std::vector<std::array<std::string, 4>> examples;  // by language: Python, C#, C++, Rust
  std::array<std::string, 4> signatures;
  std::optional<std::string> returns, since;
};

struct ApiModule {
  std::string name, description;
  std::vector<ApiFunctionDoc> functions;
};

struct ApiReference {
  std::string name, version;
  std::vector<ApiModule> modules;
};

ApiParam new_doc_param(std::string name, std::string type, std::string description);
ApiFunctionDoc new_function_doc(std::string name, std::string module, std::string description,
                                std::vector<ApiParam> params, std::string returns, std::string python_signature,
                                std::string python_example);
std::optional<ApiReference> build_api_reference();

}  // namespace korv::docs
