// WebSocket codec of the App server: length forms, masking, partial buffers,
// announced lengths past the cap, the accept value and the update JSON.
#include <gtest/gtest.h>

#include <string>

#include "webapp/ws.hpp"

using namespace korv::webapp;

TEST(WebappWs, ServerFramesUseTheShortestLengthForm) {
  struct Case {
    std::size_t n;
    std::size_t header;
    unsigned char byte1;
  } cases[] = {{0, 2, 0}, {125, 2, 125}, {126, 4, 126}, {65535, 4, 126}, {65536, 10, 127}};
  for (const auto& c : cases) {
    std::string f = write_ws_frame(1, std::string(c.n, 'x'));
    EXPECT_EQ(f.size(), c.header + c.n) << c.n;
    EXPECT_EQ(static_cast<unsigned char>(f[0]), 0x81) << c.n;
    EXPECT_EQ(static_cast<unsigned char>(f[1]), c.byte1) << c.n;
    WsFrame back;
    ASSERT_EQ(parse_ws_frame(f, back), ParseStatus::frame) << c.n;
    EXPECT_EQ(back.payload.size(), c.n);
    EXPECT_EQ(back.consumed, f.size());
  }
}

TEST(WebappWs, MaskedPayloadOfOddLengthUnmasks) {
  const unsigned char key[4] = {1, 2, 3, 4};
  std::string plain = "hello";  // 5 bytes: the last one uses key byte 0
  std::string f = {char(0x81), char(0x80 | 5), char(1), char(2), char(3), char(4)};
  for (std::size_t i = 0; i < plain.size(); ++i) f.push_back(char(plain[i] ^ key[i % 4]));
  WsFrame out;
  ASSERT_EQ(parse_ws_frame(f, out), ParseStatus::frame);
  EXPECT_EQ(out.payload, plain);
  EXPECT_EQ(out.consumed, f.size());
}

TEST(WebappWs, PartialBuffersWaitAndOneAndAHalfFramesYieldTheFirst) {
  std::string one = write_ws_frame(9, "ping");
  std::string two = one + one.substr(0, 3);
  WsFrame out;
  ASSERT_EQ(parse_ws_frame(two, out), ParseStatus::frame);
  EXPECT_EQ(out.opcode, 9);
  EXPECT_EQ(parse_ws_frame(std::string_view(two).substr(out.consumed), out), ParseStatus::more);
  for (std::size_t n = 0; n < one.size(); ++n)
    EXPECT_EQ(parse_ws_frame(std::string_view(one).substr(0, n), out), ParseStatus::more) << n;
}

TEST(WebappWs, AnnouncedLengthsPastTheCapAreRefusedBeforeBuffering) {
  for (unsigned long long len : {1ull << 63, ~0ull, ~0ull - 3, (unsigned long long)kMaxMessage + 1}) {
    std::string f = {char(0x81), char(0xFF)};
    for (int i = 7; i >= 0; --i) f.push_back(char((len >> (8 * i)) & 0xFF));
    WsFrame out;
    EXPECT_EQ(parse_ws_frame(f, out), ParseStatus::too_big) << len;
  }
}

TEST(WebappWs, AcceptValueAndUpgradeAnswer) {
  EXPECT_EQ(websocket_accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // the empty key: SHA-1 of the GUID alone
  EXPECT_EQ(websocket_accept_key(""), "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w=");
  EXPECT_EQ(upgrade_response("A"),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
            "A\r\n\r\n");
}

TEST(WebappWs, UpdateJsonHasSortedKeysAndEscapes) {
  EXPECT_EQ(update_json({"o-wrap", "a\"b\nc\xc3\xa9"}), "{\"html\":\"a\\\"b\\nc\xc3\xa9\",\"id\":\"o-wrap\",\"type\":\"update\"}");
}

// An update frame is written in one buffer, its header put before the message
// once the message's length is known: the same bytes as framing the message,
// for each length form, escapes included.
TEST(WebappWs, AnUpdateFrameIsTheFrameOfItsMessage) {
  for (std::size_t n : {0, 64, 72, 100, 52000, 53000, 70000}) {
    std::string html;
    for (std::size_t i = 0; i < n; ++i) html.push_back("ab\"c\n<\xc3\xa9"[i % 8]);
    EXPECT_EQ(update_frame("o-wrap", html), write_ws_frame(1, update_json("o-wrap", html))) << n;
  }
}

// The id is taken when it is a string; the value arrives as it was sent:
// a string's text, any other value's text as written, null none.
TEST(WebappWs, EventDecodingTakesTheIdStringAndTheValueAsSent) {
  struct Case {
    const char* text;
    const char* id;
    const char* value;
  } cases[] = {{"{\"id\":\"a\",\"value\":5}", "a", "5"},
               {"[1,2]", "", ""},
               {"{\"type\":\"event\",\"id\":\"s\",\"value\":\"5\"}", "s", "5"},
               {"{\"id\":\"s\",\"value\": 42.5 }", "s", "42.5"},
               {"{\"id\":\"s\",\"value\":1e3}", "s", "1e3"},
               {"{\"id\":\"s\",\"value\":-0}", "s", "-0"},
               {"{\"id\":\"c\",\"value\":true}", "c", "true"},
               {"{\"id\":\"t\",\"value\":null}", "t", ""},
               {"{\"id\":\"t\"}", "t", ""},
               {"{\"id\":\"t\",\"value\":[1, \"x\"]}", "t", "[1, \"x\"]"},
               {"{\"id\":7,\"value\":{\"a\":1}}", "", "{\"a\":1}"},
               // the first of repeated members, an escaped key as its name reads
               {"{\"id\":\"t\",\"\\u0076alue\":2,\"value\":3}", "t", "2"}};
  for (const auto& c : cases) {
    auto ev = decode_event(c.text);
    ASSERT_TRUE(ev.has_value()) << c.text;
    EXPECT_EQ(ev->id, c.id);
    EXPECT_EQ(ev->value, c.value);
  }
  EXPECT_FALSE(decode_event("\xff").has_value());
  EXPECT_FALSE(decode_event("{").has_value());
}

TEST(WebappWs, ControlFramesOver125BytesOrFragmentedAreRefusedFromTheHeader) {
  // Header only (with its masking key): the verdict comes before the payload.
  auto head = [](unsigned char b0, std::uint64_t len) {
    std::string f{char(b0)};
    if (len < 126) {
      f.push_back(char(0x80 | len));
    } else if (len < 65536) {
      f += {char(0x80 | 126), char(len >> 8), char(len & 0xFF)};
    } else {
      f.push_back(char(0x80 | 127));
      for (int i = 7; i >= 0; --i) f.push_back(char((len >> (8 * i)) & 0xFF));
    }
    return f + std::string(4, '\0');
  };
  struct Case {
    unsigned char b0;
    std::uint64_t len;
    ParseStatus want;
  } cases[] = {
      {0x89, 125, ParseStatus::more},       // ping of 125 bytes: waits for them
      {0x89, 126, ParseStatus::protocol},   // ping of 126
      {0x89, 1 << 20, ParseStatus::protocol},
      {0x88, 126, ParseStatus::protocol},   // close
      {0x8F, 200, ParseStatus::protocol},   // reserved control opcode
      {0x09, 1, ParseStatus::protocol},     // ping without FIN
      {0x81, 1 << 19, ParseStatus::more},   // a text frame may be long
      {0xC1, 1, ParseStatus::protocol},     // RSV1 with no extension agreed
      {0xA1, 1, ParseStatus::protocol},     // RSV2
      {0x91, 1, ParseStatus::protocol},     // RSV3
      {0x83, 1, ParseStatus::protocol},     // reserved data opcodes 3-7
      {0x87, 1, ParseStatus::protocol},
      {0x8B, 1, ParseStatus::protocol},     // reserved control opcodes 11-15
      {0x82, 1, ParseStatus::more},         // binary is a known opcode
  };
  for (const auto& c : cases) {
    WsFrame out;
    EXPECT_EQ(parse_ws_frame(head(c.b0, c.len), out), c.want) << int(c.b0) << " " << c.len;
  }
  WsFrame out;
  ASSERT_EQ(parse_ws_frame(write_ws_frame(1, "x"), out), ParseStatus::frame);
  EXPECT_FALSE(out.masked);
}

TEST(WebappWs, ClosePayloads) {
  auto code = [](unsigned c, std::string reason = {}) {
    return std::string{char(c >> 8), char(c & 0xFF)} + reason;
  };
  struct Case {
    std::string payload;
    std::uint16_t want;
  } cases[] = {
      {"", 0},           {code(1000), 0},          {code(1001, "bye"), 0}, {code(1003), 0},
      {code(1007), 0},   {code(1014), 0},          {code(3000), 0},        {code(4999, "\xc3\xa9"), 0},
      {"\x03", 1002},    {code(0), 1002},          {code(999), 1002},      {code(1004), 1002},
      {code(1005), 1002}, {code(1006), 1002},      {code(1015), 1002},     {code(1016), 1002},
      {code(2999), 1002}, {code(5000), 1002},      {code(65535), 1002},
      {code(1000, "\xff"), 1007}, {code(1000, "\xc3"), 1007},
  };
  for (const auto& c : cases) EXPECT_EQ(close_payload_fault(c.payload), c.want) << c.payload.size();
}
