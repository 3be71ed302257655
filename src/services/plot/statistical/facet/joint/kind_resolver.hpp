#pragma once
// Chart-kind words of the composite pages turned into chart builders, and
// the pieces the facet grid and the joint chart share.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "platform/json/json.hpp"

namespace korv::plot {

// The builder of an exact chart-kind word (no case folding, no prefixes);
// null for a word outside the table or a family that is not built.
CallHandler build_fn_for_kind(std::string_view word) noexcept;

// How the builder of a chart-kind word thins a page past its budget
// (services/registry/page_thinning.hpp): kLeadingCut for a word outside the
// table or a builder that declares no form.
unsigned thinning_forms_for_kind(std::string_view word) noexcept;

// One page from a builder.
std::string run_builder(CallHandler fn, std::string_view payload);

// Composite pages can hold composite pages; nesting deeper than this gives
// an empty page, so no payload can make the recursion run away.
class CompositeDepth {
 public:
  static constexpr int kMax = 8;
  CompositeDepth() noexcept;
  ~CompositeDepth();
  CompositeDepth(const CompositeDepth&) = delete;
  CompositeDepth& operator=(const CompositeDepth&) = delete;
  bool ok() const noexcept;
};

// The payload after the number pre-pass as an object whose keys are unique
// (a repeated key keeps its last value) and in byte order; false when it
// is no JSON object.
bool read_payload_object(std::string_view json, json::Value& out);

// The first member of that key; null when absent.
const json::Value* member(const json::Value& obj, std::string_view key) noexcept;
void set_member(json::Value& obj, std::string_view key, json::Value v);
void drop_member(json::Value& obj, std::string_view key);

// The head shared by the facet and joint pages, up to and including the
// `.zk-<kind>-title` rule: the escaped title, the content size W x H.
void append_composite_head(std::string& out, std::string_view escaped_title, std::int64_t W, std::int64_t H,
                           std::string_view kind);

}  // namespace korv::plot
