// vdcread on bases that another program, a crash or a bad disk has damaged: it shows
// what can be read, says what is damaged, and leaves every byte as it found it. A
// repair belongs to the writers, under their lock, never to a reader.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lister/lister_run.h"
#include "lister_bases.h"
#include "poster/bases/ezycom_format.h"
#include "poster/bases/fido_area.h"
#include "poster/bases/hudson_format.h"
#include "poster/bases/jam_format.h"
#include "poster/bases/squish_format.h"
#include "poster/buffered_file.h"

namespace veldc::lister {
namespace {

using namespace testbases;

const std::vector<Message> kTwo = {
    {"Sysop", "Jane Sample", "First one", {"The first text."}},
    {"Sysop", "All", "Second one", {"The second text,", "two lines."}},
};

struct Damage {
  const char* what;
  const Kind* kind;
  // Damages the base of the kind in dir (its area text given).
  void (*apply)(const std::string& dir);
  // The driver can tell: a line must say what is damaged. A *.MSG directory holds
  // nothing that one file could make wrong for the others.
  bool noticed = true;
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.kind->name << ": " << d.what;
}

std::string Jam(const std::string& dir, const char* ext) {
  return dir + "/general" + ext;
}

std::string Squish(const std::string& dir, const char* ext) {
  return dir + "/general" + ext;
}

const Damage kDamages[] = {
    {"msgidx.bbs one record short", &kHudson,
     [](const std::string& d) { CutShort(d + "/msgidx.bbs", poster::hudson::kIndexSize); }},
    {"msgtoidx.bbs one record short", &kHudson,
     [](const std::string& d) { CutShort(d + "/msgtoidx.bbs", poster::hudson::kToIndexSize); }},
    {"msginfo.bbs counts more messages than there are", &kHudson,
     [](const std::string& d) { PutLe16At(d + "/msginfo.bbs", poster::hudson::kInfoTotal, 8); }},
    {".jdx one record short", &kJam, [](const std::string& d) { CutShort(Jam(d, ".jdx"), 8); }},
    {".jdt cut by 10 bytes", &kJam, [](const std::string& d) { CutShort(Jam(d, ".jdt"), 10); }},
    {"the second header's signature zeroed", &kJam,
     [](const std::string& d) {
       // An index record: the addressee's CRC, then the header's offset.
       PutLe32At(Jam(d, ".jhr"), Le32At(Jam(d, ".jdx"), 8 + 4), 0);
     }},
    {"the last frame pointing at the first message", &kSquish,
     [](const std::string& d) {
       const std::string sqd = Squish(d, ".sqd");
       PutLe32At(sqd, poster::squish::kBhLastFrame, Le32At(sqd, poster::squish::kBhFirstFrame));
     }},
    {".sqi one entry short", &kSquish,
     [](const std::string& d) { CutShort(Squish(d, ".sqi"), poster::squish::kIndexEntrySize); }},
    {"an index entry past the end of the data file", &kSquish,
     [](const std::string& d) {
       // An index entry starts with its frame's offset.
       PutLe32At(Squish(d, ".sqi"), poster::squish::kIndexEntrySize,
                 static_cast<uint32_t>(fs::file_size(Squish(d, ".sqd")) + 1000));
     }},
    {"the text file cut by 10 bytes", &kEzycom,
     [](const std::string& d) { CutShort(d + "/AREA1/" + poster::ezycom::TextFileName(7), 10); }},
    {"msgcount.bbs counts more messages than there are", &kEzycom,
     [](const std::string& d) {
       PutLe16At(d + "/" + poster::ezycom::kCountFile, (7 - 1) * poster::ezycom::kCountSize, 9);
     }},
    {"an empty message file and one whose name is no number", &kFido,
     [](const std::string& d) {
       testing::WriteFile(d + "/netmail/7.msg", "");
       testing::WriteFile(d + "/netmail/notes.msg", "not a message");
     },
     false},
};

class ListerDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(ListerDamageTest, ShowsWhatCanBeReadAndChangesNoByte) {
  const Damage& damage = GetParam();
  testing::TempDir dir;
  const std::string areaText = MakeBase(*damage.kind, dir.str(), kTwo);
  ASSERT_FALSE(HasFailure());
  damage.apply(dir.str());
  const auto before = Snapshot(dir.str());

  for (const std::vector<std::string>& args : {std::vector<std::string>{"-A" + areaText},
                                               {"-A" + areaText, "--all"},
                                               {"-A" + areaText, "1", "2"}}) {
    std::vector<std::string> argv = {testing::BinPath("vdcread")};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::ProcessResult r = testing::RunProcess(argv, "");
    EXPECT_NE(r.exitStatus, kExitUsage) << r.errors;
    EXPECT_NE(r.exitStatus, kExitNoBase) << r.errors;
    // The first message lies before every damage: it is shown whole.
    EXPECT_NE(r.output.find("First one"), std::string::npos) << args.back() << ":\n" << r.output;
    if (args.size() > 1) {
      EXPECT_NE(r.output.find("The first text.\n"), std::string::npos) << r.output;
    }
    if (damage.noticed) {
      EXPECT_NE(r.errors.find("vdcread: " + areaText + ": the base is damaged: "),
                std::string::npos)
          << args.back() << ": " << r.errors;
    }
    EXPECT_EQ(Changed(before, Snapshot(dir.str())), std::vector<std::string>{})
        << "after vdcread " << args.back();
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, ListerDamageTest, ::testing::ValuesIn(kDamages));

// A *.MSG directory whose driver reports damage as any driver may: at Open, or while
// the messages are read. It notes whether the lister asked for read-only in time.
class DamageReportingArea : public poster::FidoArea {
 public:
  DamageReportingArea(std::string damage, uint16_t openCode)
      : FidoArea(poster::BufferedFile::Make(kBufferSize), poster::BufferedFile::Make(kBufferSize)),
        damage_(std::move(damage)),
        openCode_(openCode) {}
  uint16_t Open() override {
    readOnlyAtOpen = IsReadOnly();
    if (!damage_.empty()) NoteDamage(damage_);
    return openCode_;
  }
  bool readOnlyAtOpen = false;

 private:
  std::string damage_;
  uint16_t openCode_;
};

TEST(ListerDamageReportTest, SaysWhatTheDriverFoundAfterWhatItShows) {
  testing::TempDir dir;
  const std::string areaText = MakeBase(kFido, dir.str(), kTwo);
  ASSERT_FALSE(HasFailure());
  const std::string tail =
      "; shown as far as it can be read (run your message base's repair tool)\n";
  struct Case {
    const char* damage;
    uint16_t openCode;
    int status;
    std::string errors;  // after "vdcread: <area>: "
  } cases[] = {
      {"", 0, kExitShown, ""},
      {"3.msg is cut short", 0, kExitShown, "the base is damaged: 3.msg is cut short" + tail},
      // What the driver says may quote the base: it reaches the terminal cleaned.
      {"header \x1b[2J\a of 3.msg", 0, kExitShown,
       "the base is damaged: header ?[2J? of 3.msg" + tail},
      {"the index is unreadable", 5, kExitNoBase,
       "cannot open the message base: access denied, or another program holds the base locked "
       "(5)\nvdcread: F" +
           dir.str() + "/netmail/: the base is damaged: the index is unreadable" + tail},
  };
  for (const Case& c : cases) {
    DamageReportingArea area(c.damage, c.openCode);
    area.SetLocation(areaText.substr(1));
    ListRequest request;
    request.areaText = areaText;
    std::ostringstream out, err;
    EXPECT_EQ(ListArea(area, request, out, err), c.status) << c.damage;
    EXPECT_TRUE(area.readOnlyAtOpen) << c.damage;
    EXPECT_EQ(err.str(), c.errors.empty() ? "" : "vdcread: " + areaText + ": " + c.errors);
    if (c.status == kExitShown) {
      EXPECT_NE(out.str().find("First one"), std::string::npos) << out.str();
    }
  }
}

}  // namespace
}  // namespace veldc::lister
