// Prints the page of the native viewer's "Export to HTML" for a fixed chart
// (bar type, hover rows), for the browser tests.
#include <cstdio>
#include <string>

#include "services/plot/html/export_page.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/export.hpp"

using namespace korv;

int main() {
  auto& r = plot::chart_registries();
  plot::init_group_loaders(r);
  plot::load_group(r, "default");
  viewer::ExportSnapshot s;
  s.title = "Export <fixture> & co";
  s.labels = {"A", "<img src=x onerror=alert(1)>", "C", "D"};
  s.values = {5, 15, 8, 11};
  s.hover_data = {{{"Team", "North"}, {"Note", std::string(81, 'n')}}, {{"Team", "<b>bold</b>"}}, {}, {}};
  s.visible = {true, true, true, false};
  s.chart_kind = 2;
  const viewer::ExportDocument d = viewer::export_document(s);
  plot::HtmlExport e;
  e.title = s.title;
  e.svg = d.svg;
  e.page_state = json::parse(d.state_json);
  const std::string page = plot::build_export_page(e, "export page");
  std::fwrite(page.data(), 1, page.size(), stdout);
}
