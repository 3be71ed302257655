// WebSocket accept value, frames and messages.
#include "webapp/ws.hpp"

#include <cstdio>
#include <cstring>
#include <span>

#include "platform/json/json.hpp"
#include "platform/text/unicode.hpp"
#include "services/plot/canvas_points/canvas_points.hpp"
#include "webapp/sha1.hpp"

namespace korv::webapp {

std::string websocket_accept_key(std::string_view key) {
  std::string msg(key);
  msg += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  auto d = sha1(msg);
  std::string out;
  plot::append_base64(out, std::span<const unsigned char>(d.data(), d.size()));
  return out;
}

std::string upgrade_response(std::string_view accept) {
  std::string out =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ";
  out += accept;
  out += "\r\n\r\n";
  return out;
}

ParseStatus parse_ws_frame(std::string_view buf, WsFrame& out, std::uint64_t cap) {
  const std::size_t n = buf.size();
  if (n < 2) return ParseStatus::more;
  const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
  const std::uint8_t opcode = b[0] & 0x0F;
  const bool fin = (b[0] & 0x80) != 0;
  const bool rsv = (b[0] & 0x70) != 0;
  const unsigned L = b[1] & 0x7F;
  const bool masked = (b[1] & 0x80) != 0;
  std::uint64_t len, header;
  if (L == 127) {
    if (n < 10) return ParseStatus::more;
    len = 0;
    for (int i = 2; i < 10; ++i) len = (len << 8) | b[i];
    header = 10;
  } else if (L == 126) {
    if (n < 4) return ParseStatus::more;
    len = (std::uint64_t(b[2]) << 8) | b[3];
    header = 4;
  } else {
    len = L;
    header = 2;
  }
  if ((opcode & 0x08) && (len > 125 || !fin)) return ParseStatus::protocol;
  // No extension is ever agreed, so no reserved bit may be set; opcodes 3-7
  // and 11-15 are reserved.
  if (rsv || (opcode >= 3 && opcode <= 7) || opcode >= 11) return ParseStatus::protocol;
  // Checked before anything is buffered for it; also rules out overflow.
  if (len > cap) return ParseStatus::too_big;
  const std::uint64_t start = header + (masked ? 4 : 0);
  if (n < start) return ParseStatus::more;
  if (n - start < len) return ParseStatus::more;
  out.opcode = opcode;
  out.fin = fin;
  out.masked = masked;
  out.payload.assign(buf.data() + start, len);
  if (masked) {
    const unsigned char* key = b + header;
    for (std::uint64_t i = 0; i < len; ++i) out.payload[i] = char(static_cast<unsigned char>(out.payload[i]) ^ key[i % 4]);
  }
  out.consumed = start + len;
  return ParseStatus::frame;
}

namespace {

// The longest frame header: its first byte, its length mark and 8 length bytes.
constexpr std::size_t kFrameHead = 10;

// The header of a frame of `len` bytes, in head; its size.
std::size_t frame_head(char* head, std::uint8_t opcode, std::uint64_t len) {
  std::size_t n = 0;
  head[n++] = char(0x80 | opcode);
  if (len < 126) {
    head[n++] = char(len);
  } else if (len < 65536) {
    head[n++] = char(126);
    head[n++] = char(len >> 8);
    head[n++] = char(len & 0xFF);
  } else {
    head[n++] = char(127);
    for (int i = 7; i >= 0; --i) head[n++] = char((len >> (8 * i)) & 0xFF);
  }
  return n;
}

}  // namespace

std::string write_ws_frame(std::uint8_t opcode, std::string_view payload) {
  std::string out;
  char head[kFrameHead];
  const std::size_t n = frame_head(head, opcode, payload.size());
  out.reserve(payload.size() + n);
  out.append(head, n);
  out.append(payload);
  return out;
}

namespace {

void line(std::string s) {
  s.push_back('\n');
  std::fwrite(s.data(), 1, s.size(), stderr);
}

}  // namespace

bool is_utf8(std::string_view s) { return !text::first_utf8_fault(s); }

std::uint16_t close_payload_fault(std::string_view payload) {
  if (payload.empty()) return 0;
  if (payload.size() == 1) return 1002;
  const unsigned code = (unsigned(static_cast<unsigned char>(payload[0])) << 8) | static_cast<unsigned char>(payload[1]);
  // 1004-1006 and 1015 are reserved, 1016-2999 unassigned, 5000 and up undefined.
  const bool sendable = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
  if (!sendable) return 1002;
  if (!is_utf8(payload.substr(2))) return 1007;
  return 0;
}

namespace {

// The text of an event's value: a string's own text; a number, true, false,
// a list or an object as the client wrote it (its handler reads a number
// from it, or takes the text); null, or no value, the empty text.
std::string value_text(std::string_view payload, const json::Value& event) {
  const json::Value* v = event.find("value");
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->str();
  // The first member so named, as find() takes it, read again for its text.
  json::Cursor c(payload);
  std::string scratch;
  bool first = true;
  if (c.begin_object())
    while (c.next_member(first)) {
      const bool wanted = c.read_key(scratch) == "value";
      c.skip_ws();
      const std::size_t at = c.offset();
      c.skip_value();
      if (wanted) return std::string(payload.substr(at, c.offset() - at));
    }
  return json::to_string(*v);
}

}  // namespace

EventStatus decode_event(std::string_view payload, AppEventMessage& out) {
  if (auto f = text::first_utf8_fault(payload)) {
    line("korvanth webapp: non-utf8 ws frame: invalid utf-8 sequence of " + std::to_string(f->length) +
         " bytes from index " + std::to_string(f->at));
    return EventStatus::not_utf8;
  }
  json::Value v;
  std::string err;
  if (!json::try_parse(payload, v, &err)) {
    line("korvanth webapp: malformed ws message JSON: " + err);
    return EventStatus::not_json;
  }
  out = AppEventMessage{};
  if (const json::Value* id = v.find("id"); id && id->is_string()) out.id = id->str();
  out.value = value_text(payload, v);
  return EventStatus::ok;
}

std::optional<AppEventMessage> decode_event(std::string_view payload) {
  AppEventMessage m;
  if (decode_event(payload, m) != EventStatus::ok) return std::nullopt;
  return m;
}

namespace {

void put_update_json(std::string& out, std::string_view id, std::string_view html) {
  out += "{\"html\":";
  json::write_string(out, html);
  out += ",\"id\":";
  json::write_string(out, id);
  out += ",\"type\":\"update\"}";
}

}  // namespace

std::string update_json(std::string_view id, std::string_view html) {
  std::string out;
  out.reserve(html.size() + id.size() + 40);
  put_update_json(out, id, html);
  return out;
}

std::string update_frame(std::string_view id, std::string_view html) {
  // The message is written after room for the longest header, which is
  // then filled from its end: a page of tens of megabytes is not held twice.
  std::string out;
  out.reserve(kFrameHead + html.size() + id.size() + 40);
  out.append(kFrameHead, '\0');
  put_update_json(out, id, html);
  char head[kFrameHead];
  const std::size_t n = frame_head(head, 1, out.size() - kFrameHead);
  std::memcpy(out.data() + (kFrameHead - n), head, n);
  out.erase(0, kFrameHead - n);
  return out;
}

}  // namespace korv::webapp
