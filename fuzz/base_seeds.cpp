/*
 * Builds small message bases with the real drivers in temporary directories and passes their files
 * to the add callback as fuzz inputs. For each format it posts a few fixed letters, closes the
 * area and takes the files as one input; most formats also get damaged variants, made by copying
 * or patching those files. The order of names in each files list is the order of the parts in the
 * input, so it has to agree with the order in which the target lays them out again.
 */
#include "base_seeds.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "poster/bases/ezycom_area.h"
#include "poster/bases/ezycom_format.h"
#include "poster/bases/fido_area.h"
#include "poster/bases/jam_area.h"
#include "poster/bases/squish_area.h"
#include "poster/crc32.h"
#include "poster/settings.h"

namespace veldc::fuzz {

namespace {

namespace fs = std::filesystem;

// Input puts this before each file's bytes, so five files give five separators and six parts, and
// an empty file still keeps its place. File contents must not contain it, or the later parts would
// shift.
const std::string kSeparator = "\n--8<--\n";

// Start at message 1, user 3, last read 2, save, set the last read, wrap at 79.
const std::string kSteering{"\x01\x03\x02\x00\x00\x4e\x00\x00", 8};

// Owns one temporary directory for as long as the object lives. The seed functions declare it
// before the area that uses it, so the area is destroyed first and the directory removed after it.
class TempBase {
 public:
  TempBase() {
    std::string pattern = (fs::temp_directory_path() / "veldc-seeds-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why it needs the string's writable
    // buffer.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
  }
  ~TempBase() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
  }
  const std::string& Dir() const { return dir_; }
  // A file that does not exist reads as an empty string, so Input works for bases that have only
  // some of the named files.
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces the whole file. It does not create directories, so a name with a subdirectory needs
  // that directory made first.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ + name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // The steering bytes, then the named files' bytes.
  std::string Input(const std::vector<std::string>& names,
                    const std::string& steering = kSteering) const {
    std::string input = steering;
    for (const std::string& name : names) input += kSeparator + Read(name);
    return input;
  }

 private:
  std::string dir_;
};

struct Letter {
  const char* to;
  std::vector<const char*> lines;
};

// Sysop and Walk Reader are the names WalkBase searches for, so its addressed search has letters
// one, two and four to find and the third to pass over. Lines that start with \001 go in as
// kludges.
const std::vector<Letter> kLetters = {
    {"Sysop", {"\001MSGID: 1:2/3 12345678", "Hello there,", "", "a first message."}},
    {"Walk Reader",
     {"A second one, with a line long enough to be wrapped somewhere along its "
      "way to the end of the screen and beyond it.",
      "--- tail"}},
    {"Jane Sample", {"Third."}},
    {"Sysop", {"\001PID: Test 1.0", "Fourth, to the sysop again."}},
};

// Saves one letter through the driver's calls: BeginMessage, the text, the header fields, then
// Save. The number n only shapes the subject and makes even letters private.
void Post(poster::MessageArea& area, const Letter& letter, int n) {
  area.BeginMessage();
  for (const char* line : letter.lines) {
    if (line[0] == '\001') {
      area.WriteKludge(line);
    } else {
      area.WriteLine(line);
    }
  }
  area.SetFrom("Pieter Smit");
  area.SetTo(letter.to);
  area.SetSubject("Letter " + std::to_string(n));
  area.SetPrivate(n % 2 == 0);
  area.SetDate("06-15-95");
  area.SetTime("14:30");
  area.SetLocal(true);
  area.SetEcho(true);
  area.SetOrigAddress({1, 2, 3, 0});
  area.SetDestAddress({1, 2, 4, 0});
  // Stops the whole program, since going on would yield seeds that lack the messages they are
  // meant to hold.
  if (area.Save() != 0) {
    std::fprintf(stderr, "seed_writer: a seed base refused a message\n");
    std::exit(1);
  }
}

// Posts the first count letters in order, at most the four there are.
void PostAll(poster::MessageArea& area, size_t count) {
  for (size_t i = 0; i < count && i < kLetters.size(); ++i)
    Post(area, kLetters[i], static_cast<int>(i + 1));
}

// Lowest byte first, whatever the host's byte order: 258 becomes 02 01 00 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A save journal holding the state of the base's files before a save.
std::string JamJournal(const TempBase& base, uint32_t active, uint32_t modCounter,
                       uint32_t number) {
  // A four-byte tag, six 32-bit numbers and a checksum, 32 bytes in all. The index length is
  // counted in records of 8 bytes, the other two lengths in bytes.
  std::string bytes = "VJS1" + Le32(static_cast<uint32_t>(base.Read("area.jdt").size())) +
                      Le32(static_cast<uint32_t>(base.Read("area.jhr").size())) +
                      Le32(static_cast<uint32_t>(base.Read("area.jdx").size() / 8)) + Le32(active) +
                      Le32(modCounter) + Le32(number);
  // The checksum covers the tag and all six numbers; it starts at all ones and is stored inverted.
  uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) crc = poster::Crc32Update(static_cast<uint8_t>(c), crc);
  return bytes + Le32(~crc);
}

void JamSeeds(const AddSeed& add) {
  const std::vector<std::string> files = {"area.jhr", "area.jdt", "area.jdx", "area.jlr",
                                          "area.jsv"};
  {
    TempBase base;
    auto area = poster::JamArea::Make();
    area->SetLocation(base.Dir() + "area");
    area->Create(0, 0);
    area->Open();
    add("jam", base.Input(files));  // empty
    PostAll(*area, 3);
    area->SetLastRead(3, 2);
    area->SetLastRead(7, 1);
    area->Close();
    add("jam", base.Input(files));
    // A torn index record and a torn header at the ends.
    TempBase torn;
    // Both tails are three bytes, too short for a whole record. The last-read and journal files
    // are not copied, so their parts are empty.
    torn.Write("area.jhr", base.Read("area.jhr") + "JAM");
    torn.Write("area.jdx", base.Read("area.jdx") + "\x01\x02\x03");
    torn.Write("area.jdt", base.Read("area.jdt"));
    add("jam", torn.Input(files));
  }
  // A writer that died in a save: before its index record, and after it but before
  // the counters.
  for (bool indexed : {false, true}) {
    TempBase base;
    auto area = poster::JamArea::Make();
    area->SetLocation(base.Dir() + "area");
    area->Create(0, 0);
    area->Open();
    PostAll(*area, 2);
    // These values, the journal and the two copies below must be taken before the third letter is
    // posted, because they describe the base as it was with two.
    const uint32_t active = static_cast<uint32_t>(area->CountMessages());
    const uint32_t modCounter = area->ModificationCounter();
    const std::string journal = JamJournal(base, active, modCounter, area->BaseNumber() + 2);
    // The first 1024 bytes of a JAM header file are its fixed block with the counters; message
    // headers follow.
    const std::string info = base.Read("area.jhr").substr(0, 1024);
    const std::string index = base.Read("area.jdx");
    Post(*area, kLetters[3], 3);
    area->Close();
    // Written after Close, so the area can no longer change what the seed holds.
    base.Write("area.jsv", journal);
    std::string jhr = base.Read("area.jhr");
    // The third header stays in the file while the block in front still has the counters for two
    // messages. When indexed is false the old index goes back too, so that the third message has
    // no index record either.
    base.Write("area.jhr", info + jhr.substr(1024));
    if (!indexed) base.Write("area.jdx", index);
    add("jam", base.Input(files));
  }
}

void SquishSeeds(const AddSeed& add) {
  const std::vector<std::string> files = {"area.sqd", "area.sqi", "area.sql"};
  TempBase base;
  auto area = poster::SquishArea::Make();
  area->SetLocation(base.Dir() + "area");
  area->Create(3, 0);
  area->Open();
  add("squish", base.Input(files));  // empty
  PostAll(*area, 4);                 // the fourth purges the first
  area->SetLastRead(3, 2);
  // Delete acts on the message the search stands on, so it runs only when one was found.
  area->FindFrom(3);
  if (area->Found()) area->Delete();  // a free frame
  area->Close();
  add("squish", base.Input(files));
  // A torn index entry, and an index that lost its last entry.
  TempBase torn;
  torn.Write("area.sqd", base.Read("area.sqd"));
  torn.Write("area.sqi", base.Read("area.sqi") + "\x07\x00\x00");
  add("squish", torn.Input(files));
  std::string sqi = base.Read("area.sqi");
  // One index entry is 12 bytes. The size test keeps the unsigned subtraction from wrapping round
  // when the file is shorter, and gives an empty index then.
  torn.Write("area.sqi", sqi.substr(0, sqi.size() >= 12 ? sqi.size() - 12 : 0));
  add("squish", torn.Input(files));
}

// Area 7, and area 999 (picked by the steering bytes' eighth byte).
void EzycomSeeds(const AddSeed& add) {
  for (auto [number, pick] : {std::pair{7, 0}, std::pair{999, 4}}) {
    std::string steering = kSteering;
    steering[7] = static_cast<char>(pick);
    const std::string dir = poster::ezycom::AreaDirName(number);
    const std::vector<std::string> files = {dir + "/" + poster::ezycom::HeaderFileName(number),
                                            dir + "/" + poster::ezycom::TextFileName(number),
                                            "msgfast.bbs",
                                            "msgexprt.bbs",
                                            "msgcount.bbs",
                                            "lastcomb.bbs"};
    char prefix[8];
    // Gives "0007" or "0999", which goes directly in front of the directory in the location
    // string.
    std::snprintf(prefix, sizeof prefix, "%04d", number);
    TempBase base;
    fs::create_directory(base.Dir() + dir);
    auto area = poster::EzycomArea::Make();
    area->SetLocation(prefix + base.Dir());
    area->Open();
    add("ezycom", base.Input(files, steering));  // empty
    PostAll(*area, 4);
    area->SetLastRead(3, 2);
    area->Close();
    add("ezycom", base.Input(files, steering));
    // A torn header record at the end, and text cut short.
    TempBase torn;
    fs::create_directory(torn.Dir() + dir);
    // All files are copied whole first; then the header and text files are overwritten with their
    // damaged forms.
    for (const std::string& name : files) torn.Write(name, base.Read(name));
    torn.Write(files[0], base.Read(files[0]) + "torn");
    std::string text = base.Read(files[1]);
    torn.Write(files[1], text.substr(0, text.size() / 2));
    add("ezycom", torn.Input(files, steering));
  }
}

}  // namespace

// An empty directory, and three messages (2.msg to 4.msg) with a last-read record.
void FidoSeeds(const AddSeed& add) {
  const std::vector<std::string> files = {"1.msg", "2.msg", "3.msg", "4.msg", "lastread"};
  TempBase base;
  auto area = poster::FidoArea::Make();
  area->SetLocation(base.Dir());
  add("fido", base.Input(files));
  area->Open();
  PostAll(*area, 3);
  area->SetLastRead(3, 3);
  area->Close();
  add("fido", base.Input(files));
}

// The settings object has to outlive all four calls, so that every seed is made without commits to
// disk.
void WriteBaseSeeds(const AddSeed& add) {
  poster::PosterSettings settings;
  settings.commitAfterSave = false;
  poster::ScopedPosterSettings scoped(settings);
  JamSeeds(add);
  SquishSeeds(add);
  EzycomSeeds(add);
  FidoSeeds(add);
}

}  // namespace veldc::fuzz
