/*
 * Feeds byte strings to the decoder and compares the keys that come out. The two tables use
 * DecodeAll, which ends with the escape wait run out, so unfinished input shows up as keys as
 * well. The later tests call Feed, Expire and WaitMs with times of their own, to check the wait,
 * the added sequences and input that is not UTF-8. Times are plain numbers passed in, so no test
 * has to sleep.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldc::console {
namespace {

// Empties the decoder's queue, so a second call returns only keys that came after the first.
std::vector<KeyEvent> Decode(KeyDecoder& d) {
  std::vector<KeyEvent> keys;
  while (d.HasKey()) keys.push_back(d.NextKey());
  return keys;
}

// Feeds all bytes at once, then lets the escape wait run out.
std::vector<KeyEvent> DecodeAll(const std::string& bytes) {
  // The wait is 100 and the bytes arrive at time 0, so Expire at 1000 is well past it.
  KeyDecoder d(100);
  d.Feed(bytes, 0);
  d.Expire(1000);
  return Decode(d);
}

KeyEvent X(uint8_t scanCode) {
  return ExtendedKey(scanCode);
}
KeyEvent C(uint8_t c) {
  return CharKey(c);
}

TEST(KeyDecoder, TerminalSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  // In the xterm forms the number after the semicolon is the modifier: 2 is Shift, 3 Alt, 5 Ctrl.
  // "\x1b[1;5D" is thus Ctrl with D, the letter for Left.
  const Case cases[] = {
      {"cursor keys, normal mode",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {X(scan::kUp), X(scan::kDown), X(scan::kRight), X(scan::kLeft)}},
      {"cursor keys, application mode",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {X(scan::kUp), X(scan::kDown), X(scan::kRight), X(scan::kLeft)}},
      {"Home and End, every form",
       "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~",
       {X(scan::kHome), X(scan::kHome), X(scan::kHome), X(scan::kHome), X(scan::kEnd),
        X(scan::kEnd), X(scan::kEnd), X(scan::kEnd)}},
      {"Ins and Del", "\x1b[2~\x1b[3~", {X(scan::kIns), X(scan::kDel)}},
      {"F10 and F1", "\x1b[21~\x1bOP\x1b[11~", {X(scan::kF10), X(scan::kF1), X(scan::kF1)}},
      {"Linux console F1", "\x1b[[A", {X(scan::kF1)}},
      {"xterm Ctrl cursor keys",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
       {X(scan::kCtrlLeft), X(scan::kCtrlRight), X(scan::kCtrlHome), X(scan::kCtrlEnd)}},
      {"Alt forms count as Ctrl", "\x1b[1;3D\x1b[1;3C", {X(scan::kCtrlLeft), X(scan::kCtrlRight)}},
      {"Ctrl Home and End as tilde keys",
       "\x1b[1;5~\x1b[4;5~",
       {X(scan::kCtrlHome), X(scan::kCtrlEnd)}},
      {"older xterm and rxvt",
       "\x1b[5D\x1bOd\x1bOc\x1b[7^\x1b[8^",
       {X(scan::kCtrlLeft), X(scan::kCtrlLeft), X(scan::kCtrlRight), X(scan::kCtrlHome),
        X(scan::kCtrlEnd)}},
      {"Shift changes nothing", "\x1b[1;2D\x1b[3;2~", {X(scan::kLeft), X(scan::kDel)}},
      {"Ctrl with Up stays Up", "\x1b[1;5A", {X(scan::kUp)}},
      {"unknown and mouse sequences are dropped",
       "\x1b[200~a\x1b[Ib\x1b[<0;3;4M",
       {C('a'), C('b')}},
      {"keypad Enter and digits", "\x1bOM\x1bOq\x1bOn", {C(13), C('1'), C('.')}},
  };
  // The name tells which row failed, since the loop goes on after a mismatch.
  for (const Case& k : cases) EXPECT_EQ(DecodeAll(k.bytes), k.keys) << k.name;
}

TEST(KeyDecoder, CharactersAndAlternatives) {
  struct Case {
    const char* name;
    // A std::string, not a char pointer, so that a case can hold a NUL byte.
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  // Some literals are split after "\x1b" because a hex escape takes in as many hex digits as
  // follow: "\x1bb" would be one escape, not Esc and b. In the UTF-8 case C3 A9 is U+00E9, which
  // is 0x82 in CP437, and E2 96 92 is U+2592, which is 0xB1.
  const Case cases[] = {
      {"letters with scan code values stay letters",
       "HKMPGODS",
       {C('H'), C('K'), C('M'), C('P'), C('G'), C('O'), C('D'), C('S')}},
      {"Enter as CR or LF", "\r\n", {C(13), C(13)}},
      {"Backspace as DEL or BS", "\x7f\x08", {C(8), C(8)}},
      {"tab and other control characters", "\t\x01", {C('\t'), C(1)}},
      {"a lone Esc after its wait", "\x1b", {C(27)}},
      {"Esc 0 is F10",
       "\x1b"
       "0",
       {X(scan::kF10)}},
      {"Esc 1 is F1",
       "\x1b"
       "1",
       {X(scan::kF1)}},
      {"Alt-B and Alt-F",
       "\x1b"
       "b\x1b"
       "f\x1b"
       "B",
       {X(scan::kCtrlLeft), X(scan::kCtrlRight), X(scan::kCtrlLeft)}},
      {"Esc < and Esc >", "\x1b<\x1b>", {X(scan::kCtrlHome), X(scan::kCtrlEnd)}},
      {"Alt-I is Ins", "\x1bi", {X(scan::kIns)}},
      {"Esc and a plain letter", "\x1by", {C(27), C('y')}},
      {"two Escs", "\x1b\x1b", {C(27), C(27)}},
      {"Esc then Enter", "\x1b\r", {C(27), C(13)}},
      {"UTF-8 to CP437", "\xc3\xa9\xe2\x96\x92", {C(0x82), C(0xB1)}},
      {"a character CP437 lacks is dropped",
       "\xe2\x82\xac"
       "a",
       {C('a')}},
      {"broken UTF-8 is dropped",
       "\xc3"
       "a\x80"
       "b",
       {C('a'), C('b')}},
      {"NUL is nothing", std::string("\0a", 2), {C('a')}},
  };
  for (const Case& k : cases) EXPECT_EQ(DecodeAll(k.bytes), k.keys) << k.name;
}

TEST(KeyDecoder, EscapeWaitsForTheRest) {
  KeyDecoder d(100);
  d.Feed("\x1b", 1000);
  EXPECT_FALSE(d.HasKey());
  // The Esc came at 1000 and may wait until 1100, so 70 are left at 1030.
  EXPECT_EQ(d.WaitMs(1030), 70);
  // Still before 1100, so the Esc is held and can begin the sequence that follows.
  d.Expire(1050);
  EXPECT_FALSE(d.HasKey());
  // A sequence split between two reads is one key.
  d.Feed("[1;", 1060);
  EXPECT_FALSE(d.HasKey());
  d.Feed("5D", 1080);
  EXPECT_EQ(Decode(d), std::vector<KeyEvent>{X(scan::kCtrlLeft)});
  // With nothing half read there is no time limit, which -1 stands for.
  EXPECT_EQ(d.WaitMs(1080), -1);

  // Past the wait the Esc stands alone and what follows is typed.
  d.Feed("\x1b", 2000);
  // Exactly 100 after the Esc, which already counts as run out; the "0" that follows is a digit
  // and not part of Esc 0, the F10 form.
  d.Expire(2100);
  d.Feed("0", 2200);
  EXPECT_EQ(Decode(d), (std::vector<KeyEvent>{C(27), C('0')}));

  // A sequence cut short: Esc, then the rest as characters.
  d.Feed("\x1b[1", 3000);
  d.Expire(3100);
  EXPECT_EQ(Decode(d), (std::vector<KeyEvent>{C(27), C('['), C('1')}));
}

TEST(KeyDecoder, TerminfoSequencesWin) {
  KeyDecoder d(100);
  d.AddSequence("\x1b[21~", X(scan::kF10));
  d.AddSequence("\x1b[Z", X(scan::kF10));  // a terminal's own form
  d.AddSequence("\x1b[11^", X(scan::kF1));
  d.AddSequence("x", X(scan::kF1));  // not an escape sequence: ignored
  // All in one feed, so the decoder must find by itself where one sequence ends and the next
  // begins.
  d.Feed("\x1b[Z\x1b[11^x", 0);
  EXPECT_EQ(Decode(d), (std::vector<KeyEvent>{X(scan::kF10), X(scan::kF1), C('x')}));
  // A table entry that is a prefix of a longer one waits for the longer.
  d.AddSequence("\x1b[2", X(scan::kF1));
  // Sequences can be added after keys have been decoded, not just at the start.
  d.AddSequence("\x1b[2;9~", X(scan::kIns));
  d.Feed("\x1b[2", 0);
  // "\x1b[2" is complete as an entry, but "\x1b[2;9~" may still follow, so no key is given yet.
  EXPECT_FALSE(d.HasKey());
  d.Feed(";9~", 1);
  EXPECT_EQ(Decode(d), std::vector<KeyEvent>{X(scan::kIns)});
}

TEST(KeyDecoder, WithoutUtf8BytesAreCp437) {
  KeyDecoder d(100, false);
  // In UTF-8 mode these would be stray continuation bytes and dropped; here each byte is a
  // character already.
  d.Feed("\x82\xb1", 0);
  EXPECT_EQ(Decode(d), (std::vector<KeyEvent>{C(0x82), C(0xB1)}));
}

}  // namespace
}  // namespace veldc::console
