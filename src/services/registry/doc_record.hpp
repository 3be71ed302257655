#pragma once
// Bilingual documentation records, compiled in and registered at load by the
// code they document. `_docs_json` serves the list; nothing else reads it.
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "platform/registry/registry.hpp"

namespace korv::docs {

struct ParamDoc {
  std::string_view name;
  std::string_view ty;
  std::string_view en;
  std::string_view fr;
};

struct DocRecord {
  std::string_view name;
  std::string_view category;
  std::string_view page;  // JSON key "file"
  std::string_view en;
  std::string_view fr;
  std::span<const ParamDoc> params;
  std::span<const std::string_view> aliases;
};

struct ClassDocRecord {
  std::string_view class_name;
  std::string_view group;
  std::string_view module;  // "plot" or "ml"
  std::span<const std::pair<std::string_view, std::string_view>> fields;
};

inline constinit reg::List<DocRecord> doc_records{};
inline constinit reg::List<ClassDocRecord> class_doc_records{};

// One static object per record: `const docs::DocRegistrar r{kRecord};`, or
// `const docs::DocRegistrars r{kRecords};` for an array.
class DocRegistrar {
 public:
  explicit DocRegistrar(const DocRecord& r) noexcept : r_(doc_records, r) {}

 private:
  reg::Registrar<DocRecord> r_;
};

// One static object for a whole array of records.
template <std::size_t N>
class DocRegistrars {
 public:
  explicit DocRegistrars(const DocRecord (&records)[N]) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
      nodes_[i].value = &records[i];
      doc_records.push(&nodes_[i]);
    }
  }
  DocRegistrars(const DocRegistrars&) = delete;
  DocRegistrars& operator=(const DocRegistrars&) = delete;

 private:
  reg::Node<DocRecord> nodes_[N]{};
};

class ClassDocRegistrar {
 public:
  explicit ClassDocRegistrar(const ClassDocRecord& r) noexcept : r_(class_doc_records, r) {}

 private:
  reg::Registrar<ClassDocRecord> r_;
};

}  // namespace korv::docs
