/*
 * Builds sample drop files in memory, as values a test may change before it writes them out. The
 * text forms are lists of lines in which the index is the field's position, so a caller overwrites
 * a line and then joins the list; the binary form is a byte image whose size chooses its layout.
 * DropFilesOfKind starts from these samples, puts in the given name and text, sets the graphics
 * field of the text files to no ANSI, and pairs the bytes with file names. Nothing here touches
 * the disk or keeps state between calls.
 */
#pragma once

// Small drop files for the tests, as the BBSes write them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "door/kit/kit.h"

namespace veldc::kit::fixtures {

// Lines joined with CR LF after each.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  // An empty element still gets its line end, so the fields after it keep their positions
  // (ChainTxt has one at index 3). The last line is ended too, and an empty list gives an empty
  // string.
  for (const std::string& l : lines) out += l + end;
  return out;
}

inline std::vector<std::string> Dorinfo() {
  return {"HARBOUR LIGHT BBS",
          "PIETER",
          "SMIT",
          "COM2",
          "19200 BAUD,N,8,1",
          "0",
          "JANE",
          "SAMPLE",
          "DUNEDIN, NZ",
          "1",
          "50",
          "45",
          "-1"};
}

// 52 lines, index 0 to 51. The time left stands twice, as 2700 seconds at index 17 and 45 minutes
// at index 18, so a test that changes it must set both. The short form is the first 31 of these
// lines.
inline std::vector<std::string> DoorSysLong() {
  return {"COM2:",
          "19200",
          "8",
          "3",
          "38400",
          "Y",
          "N",
          "Y",
          "Y",
          "Jane Sample",
          "Dunedin, NZ",
          "03 555-0142",
          "03 555-0199",
          "SECRET",
          "50",
          "212",
          "05/14/95",
          "2700",
          "45",
          "GR",
          "24",
          "N",
          "1,2,3",
          "1",
          "12/31/95",
          "37",
          "Z",
          "12",
          "140",
          "0",
          "8192",
          "04/22/68",
          "C:\\BBS\\MAIN",
          "C:\\BBS\\GEN",
          "Pieter",
          "Jinx",
          "03:00",
          "Y",
          "N",
          "Y",
          "7",
          "0",
          "05/10/95",
          "20:15",
          "19:02",
          "20",
          "0",
          "1450",
          "9870",
          "Regular caller",
          "31",
          "118"};
}

// Index 13 is the ANSI flag. Times here are in seconds: 2700.00 is the 45 minutes of the other
// samples, and 72900 is 20:15, the time DoorSysLong writes as text.
inline std::vector<std::string> ChainTxt() {
  return {"37",
          "JINX",
          "JANE SAMPLE",
          "",
          "27",
          "F",
          "100.00",
          "05/14/95",
          "80",
          "24",
          "50",
          "0",
          "0",
          "1",
          "1",
          "2700.00",
          "C:\\WWIV\\GFILES\\",
          "C:\\WWIV\\DATA\\",
          "950514.LOG",
          "19200",
          "2",
          "Harbour Light BBS",
          "Pieter Smit",
          "72900",
          "300",
          "1450",
          "12",
          "9870",
          "140",
          "8N1",
          "38400",
          "0"};
}

inline std::vector<std::string> SfDoors() {
  return {"37",    "JANE SAMPLE", "SECRET",      "JANE",       "19200", "2",       "45",
          "73200", "C:\\SF\\",    "TRUE",        "50",         "12",    "140",     "60",
          "72900", "0",           "FALSE",       "FALSE",      "FALSE", "38400",   "TRUE",
          "1",     "3",           "3",           "20",         "0",     "1048576", "0",
          "1450",  "9870",        "03 555-0142", "Dunedin, NZ"};
}

inline std::vector<std::string> CallInfo() {
  return {"JANE SAMPLE",
          "4",
          "DUNEDIN, NZ",
          "50",
          "45",
          "COLOR",
          "SECRET",
          "37",
          "5",
          "20:20",
          "20:20 05/14/95",
          "ABCD",
          "0",
          "20",
          "0",
          "1024",
          "03 555-0142",
          "05/14/95 19:02",
          "NOVICE",
          "All",
          "05/10/95",
          "212",
          "24",
          "1180",
          "12",
          "140",
          "8",
          "REMOTE",
          "COM2",
          "04/22/68",
          "38400",
          "FALSE",
          "MNP/ARQ Connection",
          "05/14/95 20:20",
          "3",
          "1"};
}

// The default handle is only a number in the text; a test with a real connection passes its own
// descriptor. This form has a handle but no location line.
inline std::vector<std::string> Door32(const std::string& commType = "2",
                                       const std::string& handle = "7") {
  return {commType, handle, "19200", "Example BBS 2.10", "37", "Jane Sample", "Jinx", "50",
          "45",     "1",    "3"};
}

// An EXITINFO.BBS image of `size` bytes: filler that is not zero (so that a write which
// should not happen shows), and the caller's record at the offsets of its form.
inline std::vector<uint8_t> ExitInfo(size_t size) {
  std::vector<uint8_t> b(size);
  // The filler runs from 0x41 to 0x57 and starts again after 23 bytes, so it is never zero.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(0x41 + i % 23);
  // Low byte first, whatever the host's byte order: 9600 is 0x2580 and is stored as 0x80, 0x25.
  auto u16 = [&](size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto i32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  };
  // A Pascal string; the bytes after the text keep the filler, as real files do.
  auto pstr = [&](size_t at, const std::string& s) {
    // The length byte comes first and no terminator follows: "Jinx" at 507 stores 4 there and its
    // letters at 508 to 511.
    b[at] = static_cast<uint8_t>(s.size());
    for (size_t k = 0; k < s.size(); ++k) b[at + 1 + k] = static_cast<uint8_t>(s[k]);
  };
  u16(0, 9600);
  // The size alone picks the layout. From 2363 bytes up the fields stand at one set of offsets;
  // below that they stand at another, and some of them appear only from 1493 bytes up.
  bool ra2 = size >= 2363;
  pstr(241, "Jane Sample");
  pstr(277, "Dunedin, NZ");
  if (ra2) {
    pstr(507, "Jinx");
    pstr(628, "03 555-0199");
    pstr(644, "03 555-0142");
    b[675] = 0x08;
    b[676] = 0x02;  // AVATAR
    b[677] = 0x05;
    b[678] = 0;
    b[679] = 0;
    b[680] = 0x80;
    i32(681, 250);
    u16(691, 50);
    u16(726, 2);
    pstr(1128, "01-02-90");
    pstr(1137, "04-22-68");
    pstr(1146, "12-31-95");
    b[1235] = 2;
    b[1236] = '1';
    b[1237] = '9';
    u16(1293, 44);
    u16(1299, 37);
    b[2275] = 0;
    b[2276] = 0;
  } else {
    // The number takes 12 bytes with its length, 319 to 330, which leaves one filler byte before
    // the next field at 332.
    pstr(319, "03 555-0199");
    pstr(332, "03 555-0142");
    b[360] = 0x08;
    b[361] = 0x05;
    b[362] = 0;
    b[363] = 0;
    b[364] = 0x80;
    u16(365, 250);
    u16(373, 50);
    b[393] = 2;
    u16(435, 44);
    // Four bytes here, 441 to 444, ending just before the next field at 445. The same value took
    // two bytes at 365.
    i32(441, 250);
    u16(445, 37);
    // These fields lie beyond the end of a 452-byte image, so writing them without this test would
    // run past the vector. A 1000-byte image has no handle written either.
    if (size >= 1493) {
      pstr(929, "Jinx");
      pstr(1046, "01-02-90");
      pstr(1080, "04-22-68");
      pstr(1089, "12-31-95");
    }
  }
  return b;
}

// Every kind of drop file the kit reads, by the kind it is read as.
inline std::vector<DropFileKind> EveryDropFileKind() {
  // kLocal is left out because it has no files. A new kind needs an entry here and a case in
  // DropFilesOfKind, or tests that walk this list will pass it by.
  return {DropFileKind::kDorinfo,     DropFileKind::kExitInfoS,      DropFileKind::kExitInfoQ,
          DropFileKind::kExitInfoR1,  DropFileKind::kExitInfoR2,     DropFileKind::kDoorSysShort,
          DropFileKind::kDoorSysLong, DropFileKind::kDoorSysWildcat, DropFileKind::kChainTxt,
          DropFileKind::kSfDoors,     DropFileKind::kCallInfo,       DropFileKind::kDoor32};
}

// The files (name, bytes) of a drop file of this kind for a remote caller without
// ANSI whose name, location and handle are as given, where the kind holds them. A
// text line holds any byte but LF (a CR alone does not end it); DORINFO adds its last
// name "Smit" to the first name it is given.
inline std::vector<std::pair<std::string, std::string>> DropFilesOfKind(DropFileKind kind,
                                                                        const std::string& name,
                                                                        const std::string& text) {
  auto join = [](const std::vector<std::string>& lines) { return Lines(lines); };
  auto dorinfo = [&] {
    auto lines = Dorinfo();
    // The given name goes into the first name field alone, so "Ann" is read together with "Smit"
    // from the next line.
    lines[6] = name;
    lines[7] = "Smit";
    lines[8] = text;
    lines[9] = "0";
    return join(lines);
  };
  auto exitInfo = [&](size_t size) {
    std::vector<uint8_t> b = ExitInfo(size);
    auto pstr = [&](size_t at, size_t max, const std::string& s) {
      // Cutting to the field's width keeps a long text out of the next field: the name at 241 has
      // a length byte and 35 characters, and the location starts right after, at 277. A shorter
      // text leaves the tail of the sample's text behind it, which the length byte hides.
      size_t n = std::min(s.size(), max);
      b[at] = static_cast<uint8_t>(n);
      for (size_t k = 0; k < n; ++k) b[at + 1 + k] = static_cast<uint8_t>(s[k]);
    };
    pstr(241, 35, name);
    pstr(277, 25, text);
    if (size >= 2363)
      pstr(507, 35, text);
    else if (size >= 1493)
      pstr(929, 35, text);
    // DORINFO1.DEF goes along with the image but keeps the sample's own name and location. A
    // reader that took them from there would show JANE SAMPLE and not the name given.
    auto lines = Dorinfo();
    lines[9] = "0";
    return std::vector<std::pair<std::string, std::string>>{
        {"DORINFO1.DEF", join(lines)}, {"EXITINFO.BBS", std::string(b.begin(), b.end())}};
  };
  auto doorSys = [&](size_t lineCount, bool wildcat) {
    auto lines = DoorSysLong();
    lines[9] = name;
    lines[10] = text;
    lines[19] = "NG";
    lines[35] = text;
    // The cut must come after the assignments, since index 35 does not exist once the list has 31
    // lines. The short form thus loses the handle and carries the text only as the location.
    lines.resize(lineCount);
    // The Wildcat form is the long one with a 53rd line after it.
    if (wildcat) lines.push_back("WILDCAT DATA");
    return join(lines);
  };
  // The image sizes stand on both sides of ExitInfo's limits: 452 and 1000 get the basic fields,
  // 1493 is the smallest with a handle in the older layout, and 2363 the smallest with the other
  // layout.
  switch (kind) {
    case DropFileKind::kDorinfo:
      return {{"DORINFO1.DEF", dorinfo()}};
    case DropFileKind::kExitInfoS:
      return exitInfo(452);
    case DropFileKind::kExitInfoQ:
      return exitInfo(1000);
    case DropFileKind::kExitInfoR1:
      return exitInfo(1493);
    case DropFileKind::kExitInfoR2:
      return exitInfo(2363);
    case DropFileKind::kDoorSysShort:
      return {{"DOOR.SYS", doorSys(31, false)}};
    case DropFileKind::kDoorSysLong:
      return {{"DOOR.SYS", doorSys(52, false)}};
    case DropFileKind::kDoorSysWildcat:
      return {{"DOOR.SYS", doorSys(52, true)}};
    case DropFileKind::kChainTxt: {
      auto lines = ChainTxt();
      lines[1] = text;
      lines[2] = name;
      lines[13] = "0";
      return {{"CHAIN.TXT", join(lines)}};
    }
    case DropFileKind::kSfDoors: {
      auto lines = SfDoors();
      lines[1] = name;
      lines[9] = "FALSE";
      lines[31] = text;
      return {{"SFDOORS.DAT", join(lines)}};
    }
    case DropFileKind::kCallInfo: {
      auto lines = CallInfo();
      lines[0] = name;
      lines[2] = text;
      lines[5] = "MONO";
      return {{"CALLINFO.BBS", join(lines)}};
    }
    case DropFileKind::kDoor32: {
      // A connection that is not open: the caller is on standard input and output.
      auto lines = Door32("1", "99");
      lines[5] = name;
      lines[6] = text;
      lines[9] = "0";
      return {{"DOOR32.SYS", join(lines)}};
    }
    case DropFileKind::kLocal:
      break;
  }
  // Reached for kLocal, which gives an empty list and not an error.
  return {};
}

}  // namespace veldc::kit::fixtures
