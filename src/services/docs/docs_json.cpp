/*
 * Writes the registered documentation records as JSON text. Records that this build does not have
 * are dropped first, the rest are sorted by name, and each is then written with the build's own
 * wording where there is one. The text is put together by hand, with strings going through the
 * JSON writer.
 */
#include "services/docs/docs_json.hpp"

#include <algorithm>
#include <vector>

#include "platform/json/json.hpp"
#include "services/registry/doc_record.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::docs {

std::string docs_json() {
  const build::Build b = build::this_build();
  // Pointers to the registered records, not copies, so sorting moves only pointers.
  std::vector<const DocRecord*> recs;
  doc_records.for_each([&](const DocRecord& r) {
    if (build::has_doc(b, r.name, r.category)) recs.push_back(&r);
  });
  // string_view compares bytes as unsigned chars, so this is byte order.
  std::stable_sort(recs.begin(), recs.end(), [](const DocRecord* a, const DocRecord* b) { return a->name < b->name; });
  std::string out;
  out.reserve(std::max<std::size_t>(128, recs.size() * 256));
  out += '[';
  bool first = true;
  for (const DocRecord* r : recs) {
    if (!first) out += ',';
    first = false;
    // A record this build words differently.
    const build::DocText* t = build::doc_text(b, r->name);
    // The build's alias list replaces the record's even when it is empty, whereas an empty en or
    // fr text falls back to the record's.
    const std::span<const std::string_view> aliases = t ? t->aliases : r->aliases;
    out += "{\"name\":";
    json::write_string(out, r->name);
    out += ",\"category\":";
    json::write_string(out, r->category);
    out += ",\"file\":";
    json::write_string(out, r->page);
    out += ",\"en\":";
    json::write_string(out, t && !t->en.empty() ? t->en : r->en);
    out += ",\"fr\":";
    json::write_string(out, t && !t->fr.empty() ? t->fr : r->fr);
    out += ",\"params\":[";
    for (std::size_t i = 0; i < r->params.size(); ++i) {
      const ParamDoc& p = r->params[i];
      if (i) out += ',';
      out += "{\"name\":";
      json::write_string(out, p.name);
      out += ",\"ty\":";
      json::write_string(out, p.ty);
      out += ",\"en\":";
      json::write_string(out, p.en);
      out += ",\"fr\":";
      json::write_string(out, p.fr);
      out += '}';
    }
    out += "],\"aliases\":[";
    for (std::size_t i = 0; i < aliases.size(); ++i) {
      if (i) out += ',';
      json::write_string(out, aliases[i]);
    }
    out += "]}";
  }
  out += ']';
  return out;
}

}  // namespace korv::docs
