#pragma once
// Parameter kinds and converted arguments of the Chart page-edit methods;
// free of the Python API so that the page edits build and test without it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv::methods {

enum class Kind : std::uint8_t {
  Number,      // 64-bit float
  Integer,     // signed 32-bit
  Long,        // signed 64-bit
  Count,       // unsigned 64-bit
  SmallCount,  // unsigned 32-bit
  Flag,
  Text,
  NumberList,
  TextList,
  CountList,
  SmallCountList,
  NumberListList,
  Chart,  // another Chart, borrowed for reading; its page is the Arg's text
};

// One parameter. `deflt` is the Python literal of the text signature
// ("None", "True", "90", "0.35", "\"#ef4444\""), nullptr when required. A
// "None" default makes the kind optional: None passed equals not passed.
struct Param {
  const char* name;
  Kind kind;
  const char* deflt;
  // None passed means the default, for parameters whose signature shows a
  // value ("width=2.0") but that take None as well.
  bool none_is_default = false;
};

// A converted argument. `present` is false only for an absent optional one.
struct Arg {
  bool present = false;
  double num = 0;
  std::int64_t integer = 0;  // Integer, Long
  std::uint64_t count = 0;   // Count, SmallCount
  bool flag = false;
  std::string_view text;  // into the Python object or the default literal (Chart: its page)
  std::vector<double> nums;
  std::vector<std::string_view> texts;
  std::vector<std::uint64_t> counts;
  std::vector<std::vector<double>> num_lists;
};

// The page edit of a method: the copied page and the converted arguments in
// parameter order; it never fails.
using EditFn = std::string (*)(std::string page, const Arg* args);

}  // namespace korv::methods
