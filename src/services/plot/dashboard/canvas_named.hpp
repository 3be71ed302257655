#pragma once
// Files of canvases: any path, and the per-user folder of named saves.
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/fs.hpp"
#include "services/plot/dashboard/pretty.hpp"
#include "services/plot/dashboard/canvas.hpp"

namespace korv::canvas {

struct CanvasIndex {
  std::uint32_t version = 1;
  std::unordered_map<std::string, CanvasIndexEntry> canvases;
};

// ValueError unless the name can be a file name inside the folder.
void check_canvas_name(std::string_view name);
// The index of the canvas folder opened once for the call.
CanvasIndex read_canvas_index(const fs::Store& dir);
std::string canvas_save_named(const Canvas& c, std::string_view name);
// A saved canvas is read only from a regular file of at most this size.
inline constexpr std::uint64_t kMaxCanvasDocumentBytes = kMaxCanvasReadBytes;
Canvas canvas_load_path(const std::string& path);
Canvas canvas_load_named(std::string_view name);
void save_canvas_state(const Canvas& c, const std::string& path);

}  // namespace korv::canvas
