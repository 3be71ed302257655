#pragma once
// Small records of the canvas store: the element-name table and custom CSS
// list of a saved canvas, the entries of the canvas index, and the unsigned
// 64-bit reader the model registry shares. Same strict rules and messages
// as the element reader; each throws a positioned json::Error.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace korv::canvas {

// Element name -> position in the element list, as stored. A position past
// the end of the list is kept as read: every user bounds-checks it.
using CanvasNames = std::unordered_map<std::string, std::uint64_t>;
// (name, css) pairs in input order.
using CanvasCustomCss = std::vector<std::pair<std::string, std::string>>;

struct CanvasIndexEntry {
  std::string path;
  std::uint64_t updated_at = 0;  // Unix seconds of the last save
  friend bool operator==(const CanvasIndexEntry&, const CanvasIndexEntry&) = default;
};
using CanvasEntries = std::unordered_map<std::string, CanvasIndexEntry>;

// Repeated names: the last occurrence wins.
CanvasNames read_canvas_names(json::Cursor& c);
CanvasCustomCss read_canvas_custom_css(json::Cursor& c);
CanvasEntries read_canvas_entries(json::Cursor& c);
// 0 .. 2^64-1 written as a plain integer ("-0" and fractions refused).
std::uint64_t read_u64(json::Cursor& c);

}  // namespace korv::canvas
