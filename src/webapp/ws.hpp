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
  bool masked = false;
  std::string payload;
  std::uint64_t consumed = 0;
};

enum class ParseStatus { more, frame, too_big, protocol };

// Takes one frame from the front of buf; too_big when the announced length
// exceeds `cap` (or header plus length overflows); protocol for a control
// frame that is fragmented or announces more than 125 bytes, for a reserved
// bit set or a reserved opcode (all known from the header, before anything
// is buffered for it).
ParseStatus parse_ws_frame(std::string_view buf, WsFrame& out, std::uint64_t cap = kMaxMessage);
std::string write_ws_frame(std::uint8_t opcode, std::string_view payload);

// What a client's close payload earns: 0 when sound, 1002 for a one-byte
// payload or a status code no endpoint may send, 1007 for a reason that is
// not UTF-8.
std::uint16_t close_payload_fault(std::string_view payload);

struct AppEventMessage {
  std::string id;
  std::string value;
};

enum class EventStatus { ok, not_utf8, not_json };
// The event's `id` when it is a string; its `value` as it was sent: a
// string's text, any other value's JSON text as written, null none.
// Logs a payload that is not UTF-8 or not JSON.
EventStatus decode_event(std::string_view payload, AppEventMessage& out);
// The same, none for a payload that fails.
std::optional<AppEventMessage> decode_event(std::string_view payload);
std::string update_json(std::string_view id, std::string_view html);
std::string update_frame(std::string_view id, std::string_view html);
inline std::string update_json(const AppUpdateMessage& m) { return update_json(m.id, m.html); }
inline std::string update_frame(const AppUpdateMessage& m) { return update_frame(m.id, m.html); }

}  // namespace korv::webapp
