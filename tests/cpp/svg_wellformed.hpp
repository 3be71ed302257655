/*
 * Scans a string once from left to right and reports the first break of the XML rules it knows.
 * Open elements wait on a stack: a start tag pushes its name, a self-closed one does not, and an
 * end tag must match the top. An empty string passes.
 */
#pragma once
// A small XML well-formedness check for the SVG the renderers write.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace korv_test {

// Well-formed XML: balanced tags, quoted attributes, no raw "<" or stray "&".
inline ::testing::AssertionResult well_formed(const std::string& s) {
  std::vector<std::string> stack;
  std::size_t i = 0;
  // Takes the position of an ampersand and wants a semicolon at most 8 characters on, with at
  // least one letter, digit or # between and nothing else. Names are not looked up.
  auto entity_ok = [&](std::size_t p) {
    const auto semi = s.find(';', p);
    if (semi == std::string::npos || semi - p > 8) return false;
    for (std::size_t k = p + 1; k < semi; ++k)
      if (!std::isalnum(static_cast<unsigned char>(s[k])) && s[k] != '#') return false;
    return semi > p + 1;
  };
  while (i < s.size()) {
    if (s[i] == '&') {
      if (!entity_ok(i)) return ::testing::AssertionFailure() << "bad entity at " << i;
      ++i;
    } else if (s[i] != '<') {
      ++i;
    } else if (s.compare(i, 2, "</") == 0) {
      const auto e = s.find('>', i);
      const std::string name = s.substr(i + 2, e - i - 2);
      if (stack.empty() || stack.back() != name)
        return ::testing::AssertionFailure() << "unbalanced </" << name << "> at " << i;
      stack.pop_back();
      i = e + 1;
    } else {
      // Only letters, digits and hyphens form a name, so a comment or an XML declaration gives an
      // empty name and is reported as a raw <.
      std::size_t k = i + 1;
      while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '-')) ++k;
      const std::string name = s.substr(i + 1, k - i - 1);
      if (name.empty()) return ::testing::AssertionFailure() << "raw < at " << i;
      for (;;) {
        while (k < s.size() && s[k] == ' ') ++k;
        if (s.compare(k, 2, "/>") == 0) {
          k += 2;
          break;
        }
        if (s[k] == '>') {
          stack.push_back(name);
          ++k;
          break;
        }
        std::size_t a = k;
        while (k < s.size() && s[k] != '=' && s[k] != ' ' && s[k] != '>') ++k;
        // At the end of the string s[k] is the null character, so a tag cut short fails here.
        // Single quotes and attributes without a value fail too.
        if (k == a || s[k] != '=' || s[k + 1] != '"')
          return ::testing::AssertionFailure() << "bad attribute in <" << name << "> at " << a;
        const auto q = s.find('"', k + 2);
        for (std::size_t p = k + 2; p < q; ++p) {
          if (s[p] == '<') return ::testing::AssertionFailure() << "< in attribute at " << p;
          if (s[p] == '&' && !entity_ok(p)) return ::testing::AssertionFailure() << "bad entity at " << p;
        }
        k = q + 1;
      }
      i = k;
    }
  }
  if (!stack.empty()) return ::testing::AssertionFailure() << "unclosed <" << stack.back() << ">";
  return ::testing::AssertionSuccess();
}

}  // namespace korv_test
