#pragma once
// WebSocket handshake values, the frame codec and the two text messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webapp/messages.hpp"

namespace korv::webapp {

// Largest message a client may send, whole or assembled from fragments.
inline constexpr std::uint64_t kMaxMessage = 1u << 20;

bool is_utf8(std::string_view s);

std::string websocket_accept_key(std::string_view key);
std::string upgrade_response(std::string_view accept);

struct WsFrame {
  std::uint8_t opcode = 0;
  bool fin = true;
  std::string payload;
  std::uint64_t consumed = 0;
};

enum class ParseStatus { more, frame, too_big };

// Takes one frame from the front of buf; too_big when the announced length
// exceeds `cap` (or header plus length overflows).
ParseStatus parse_ws_frame(std::string_view buf, WsFrame& out, std::uint64_t cap = kMaxMessage);
std::string write_ws_frame(std::uint8_t opcode, std::string_view payload);

struct AppEventMessage {
  std::string id;
  std::string value;
};

// Logs and yields none for a payload that is not UTF-8 or not JSON.
std::optional<AppEventMessage> decode_event(std::string_view payload);
std::string update_json(const AppUpdateMessage& m);
std::string update_frame(const AppUpdateMessage& m);

}  // namespace korv::webapp
