// Prints the constant page scripts so that hand-made browser fixtures carry
// exactly the text that pages carry. Usage: page_script_dump page|legend
#include <cstdio>
#include <cstring>
#include <string_view>

#include "services/plot/html/page_script.hpp"

int main(int argc, char** argv) {
  std::string_view text;
  if (argc == 2 && std::strcmp(argv[1], "page") == 0) {
    text = korv::plot::html::page_script();
  } else if (argc == 2 && std::strcmp(argv[1], "legend") == 0) {
    text = korv::plot::html::legend_placement_script();
  } else {
    std::fprintf(stderr, "usage: page_script_dump page|legend\n");
    return 2;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
