/*
 * Feeds raw bytes to the key decoder and the telnet filter and compares what comes out. The
 * decoder gets made-up times in milliseconds, so the wait after an ESC is tested without real
 * waiting. The filter sorts its input into two strings, caller data and protocol replies, and both
 * are checked. Both classes carry state from one call to the next, so each test builds its own
 * object and the order of its calls matters.
 */
#include <gtest/gtest.h>

#include "door/kit/key_decoder.h"
#include "door/kit/telnet.h"

namespace veldc::kit {
namespace {

// All bytes arrive at time 0 and the flush comes at 1000, which settles an ESC still held back:
// "a\x1b" gives 'a' at once and the ESC from the flush. Alt codes are dropped when alt is null.
std::string Decode(const std::string& bytes, bool altKeys = false, std::string* alt = nullptr) {
  KeyDecoder d;
  d.SetAltKeys(altKeys);
  std::deque<KeyEvent> keys;
  for (char ch : bytes) d.Feed(static_cast<uint8_t>(ch), 0, &keys);
  d.Flush(1000, &keys);  // long after the last byte
  std::string out;
  for (const KeyEvent& k : keys) {
    if (k.kind == KeyEvent::kAlt) {
      if (alt) alt->push_back(static_cast<char>(k.code));
    } else {
      out.push_back(static_cast<char>(k.code));
    }
  }
  return out;
}

// The CR NUL row passes a length of 4 because the literal would otherwise end at its zero byte. In
// the "two Enters" row the LF belongs to the second CR, so four bytes make three Enters.
TEST(KeyDecoderTest, EnterCursorKeysAndEscape) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"CR", "a\rb", "a\rb"},
      {"CR LF is one Enter", "a\r\nb", "a\rb"},
      {"CR NUL is one Enter", std::string("a\r\0b", 4), "a\rb"},
      {"LF alone is Enter", "a\nb", "a\rb"},
      {"two Enters", "\r\r\n\r", "\r\r\r"},
      {"cursor keys consumed", "x\x1b[Ay\x1b[Dz", "xyz"},
      {"function and edit keys", "\x1b[15~a\x1b[3~\x1bOPb\x1b[1;5Cc", "abc"},
      {"lone ESC is a key", "a\x1b", "a\x1b"},
      {"ESC ESC", "\x1b\x1b[B", "\x1b"},
      {"ESC then a letter (remote)", "\x1bq", "\x1bq"},
      {"broken sequence keeps its byte", "\x1b[1\r", "\r"},
      {"DEL and backspace pass", "a\x7f\b", "a\x7f\b"},
      {"CP437 bytes pass", "\x82\xff", "\x82\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.in), c.out);
  }
}

TEST(KeyDecoderTest, AltKeysOnTheLocalKeyboard) {
  std::string alt;
  // The literal is split after \x1b because 'c' and 'b' are hex digits and would become part of
  // the escape.
  EXPECT_EQ(Decode("a\x1b"
                   "cb\x1bH\x1b[A",
                   true, &alt),
            "ab");
  EXPECT_EQ(alt, "CH");
}

TEST(KeyDecoderTest, EscapeWaitsForTheRestOfItsSequence) {
  KeyDecoder d;
  std::deque<KeyEvent> keys;
  d.Feed(0x1b, 0, &keys);
  // One millisecond short of the limit the ESC must be neither delivered nor dropped.
  d.Flush(KeyDecoder::kEscapeWaitMs - 1, &keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(d.Pending());
  d.Feed('[', 10, &keys);
  d.Feed('A', 20, &keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(d.Pending());
}

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

TEST(TelnetFilterTest, CommandsAreTakenOutAndAnsweredOnce) {
  TelnetFilter t;
  std::string data, reply;
  // DO BINARY (agreed), DO ECHO (already on: no answer), DO TIMING-MARK (refused),
  // WILL NAWS (refused), a NAWS subnegotiation, NOP, a doubled 0xFF and AYT.
  t.Receive(Bytes({'a', 255, 253, 0, 255, 253, 1,   255, 253, 6,   'b', 255, 251, 31,  255, 250,
                   31,  0,   80,  0, 24,  255, 240, 255, 241, 'c', 255, 255, 'd', 255, 246}),
            &data, &reply);
  EXPECT_EQ(data,
            "abc\xff"
            "d");
  EXPECT_EQ(reply, Bytes({255, 251, 0, 255, 252, 6, 255, 254, 31}) + "\r\n[Yes]\r\n");

  reply.clear();
  data.clear();
  t.Receive(Bytes({255, 253, 0}), &data, &reply);  // again: no change, no answer
  EXPECT_EQ(reply, "");
  // Echo was on, so this is a real change and is answered with WONT (252).
  t.Receive(Bytes({255, 254, 1}), &data, &reply);  // DONT ECHO
  EXPECT_EQ(reply, Bytes({255, 252, 1}));
}

TEST(TelnetFilterTest, ACommandSplitBetweenReadsAndOutputEscaping) {
  TelnetFilter t;
  std::string data, reply;
  // The reads break a command after its 255, again before its option byte, and then break a
  // doubled 255 in the middle, which must still come out as one data byte.
  t.Receive(Bytes({'x', 255}), &data, &reply);
  t.Receive(Bytes({253}), &data, &reply);
  t.Receive(Bytes({3, 'y', 255}), &data, &reply);
  t.Receive(Bytes({255, 'z'}), &data, &reply);
  EXPECT_EQ(data, "xy\xffz");
  EXPECT_EQ(reply, "");  // suppress-go-ahead was on already
  EXPECT_EQ(TelnetFilter::Escape("a\xff"
                                 "b\xff\xff"),
            "a\xff\xff"
            "b\xff\xff\xff\xff");
}

}  // namespace
}  // namespace veldc::kit
