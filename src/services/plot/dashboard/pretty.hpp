#pragma once
// The pretty layout of canvas documents and indexes: two spaces per level,
// every member and item on its own line, ": " after keys, empty [] and {}
// inline, no final line break.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"
#include "services/canvas/elements/element.hpp"
#include "services/canvas/elements/store_records.hpp"

namespace korv::canvas {

// A number JSON cannot hold; written as null it could never be read back,
// so the writers refuse it, naming where it stands.
struct NonFinite : ValueError {
  using ValueError::ValueError;
};

class Pretty {
 public:
  explicit Pretty(std::string& out) : out_(out) {}
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);
  void str(std::string_view s);
  void num(double v);  // shortest round-trip form with a signed exponent
  void uint(std::uint64_t v);
  // One element as an item; throws NonFinite naming element `index`.
  void element(const El& e, std::size_t index);

 private:
  void item();
  void open(char c);
  void close(char c);
  std::string& out_;
  int depth_ = 0;
  bool empty_ = false;  // the container just opened holds nothing yet
  bool after_key_ = false;
};

}  // namespace korv::canvas
