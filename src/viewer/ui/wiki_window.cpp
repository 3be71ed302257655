// The API documentation window: a searchable list of modules and functions
// with signatures and examples in one of four languages.
#include <imgui.h>

#include "platform/text/unicode.hpp"
#include "viewer/ui/viewer_ui.hpp"

namespace korv::viewer {
namespace {

// The position in this list is the ExampleLanguage value: button i selects
// static_cast<ExampleLanguage>(i), and the same number indexes a function's signatures and each of
// its examples, so the order here must match both.
constexpr const char* kLanguages[4] = {"Python", "C#", "C++", "Rust"};

// Lowers only hay, so needle must already be lower case. An empty needle is found at position 0
// and matches everything.
bool contains(const std::string& hay, const std::string& needle) {
  return text::to_lower(hay).find(needle) != std::string::npos;
}

void show_method_content(const ApiFunctionDoc& f, ExampleLanguage lang) {
  const std::size_t l = static_cast<std::size_t>(lang);
  gui::mono_label(f.signatures[l]);
  gui::label(f.description);
  if (!f.params.empty()) {
    gui::label("Parameters:");
    ImGui::PushID("params");
    ImGui::Indent();
    for (const ApiParamDoc& p : f.params) gui::label("• " + p.name + " (" + p.type + "): " + p.description);
    ImGui::Unindent();
    ImGui::PopID();
  }
  if (f.returns) gui::label("Returns: " + *f.returns);
  if (!f.examples.empty()) {
    gui::label("Examples:");
    ImGui::PushID("examples");
    ImGui::Indent();
    for (const auto& ex : f.examples) gui::mono_label(ex[l]);
    ImGui::Unindent();
    ImGui::PopID();
  }
  gui::separator();
}

}  // namespace

// Edits the search text, language and open flags in place, and draws nothing without a state and
// its reference. A row's open flag is read before its click is handled, so a click shows or hides
// the content from the next frame on.
void show_wiki_window(std::optional<WikiViewerState>& wiki) {
  if (!wiki || !wiki->reference) return;
  WikiViewerState& w = *wiki;
  const ApiReference& ref = *w.reference;
  gui::heading(ref.name + " v" + ref.version + " - API Documentation");
  gui::label("🔍");
  gui::same_line();
  ImGui::SetNextItemWidth(240);
  gui::input_text("##search", w.search);
  gui::same_line();
  if (gui::button("🗑️")) w.search.clear();
  gui::label("Language:");
  for (std::size_t i = 0; i < 4; ++i) {
    gui::same_line();
    ImGui::PushID(static_cast<int>(i));
    if (gui::selectable(kLanguages[i], static_cast<std::size_t>(w.language) == i) &&
        static_cast<std::size_t>(w.language) != i)
      w.language = static_cast<ExampleLanguage>(i);
    ImGui::PopID();
  }
  gui::separator();
  // Taken after the search box and the clear button, so an edit filters the list in the same
  // frame.
  const std::string needle = text::to_lower(w.search);
  // ImGui wants EndChild called whatever BeginChild returns, so the result isn't tested.
  ImGui::BeginChild("##modules");
  for (std::size_t m = 0; m < ref.modules.size(); ++m) {
    const ApiModuleDoc& mod = ref.modules[m];
    const bool mod_match = contains(mod.name, needle);
    std::vector<bool> fn_match(mod.functions.size());
    bool any = false;
    for (std::size_t i = 0; i < mod.functions.size(); ++i) {
      fn_match[i] = contains(mod.functions[i].name, needle) || contains(mod.functions[i].description, needle);
      any = any || fn_match[i];
    }
    // A module stays if its own name matches or if one of its functions does by name or
    // description. Its functions are still filtered one by one when it is open.
    if (!w.search.empty() && !mod_match && !any) continue;
    const bool open = m < w.module_open.size() && w.module_open[m];
    ImGui::PushID(static_cast<int>(m));
    // The row is drawn first and the range tested after it: a module past the end of module_open
    // shows as closed, and clicks on it change nothing.
    if (gui::selectable("📦 " + mod.name, open) && m < w.module_open.size()) w.module_open[m] = !w.module_open[m];
    if (open) {
      ImGui::PushID("module_content");
      ImGui::Indent();
      gui::label(mod.description);
      gui::separator();
      for (std::size_t i = 0; i < mod.functions.size(); ++i) {
        if (!w.search.empty() && !fn_match[i]) continue;
        // The module index is tested before function_open[m] is touched. A function without a flag
        // is listed, but stays closed.
        const bool in_range = m < w.function_open.size() && i < w.function_open[m].size();
        const bool fopen = in_range && w.function_open[m][i];
        ImGui::PushID(static_cast<int>(i));
        if (gui::selectable("🔧 " + mod.functions[i].name, fopen) && in_range)
          w.function_open[m][i] = !w.function_open[m][i];
        if (fopen) {
          ImGui::PushID("method_content");
          ImGui::Indent();
          show_method_content(mod.functions[i], w.language);
          ImGui::Unindent();
          ImGui::PopID();
        }
        ImGui::PopID();
      }
      ImGui::Unindent();
      ImGui::PopID();
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

}  // namespace korv::viewer
