// Every driver whose new message has a limit tells when what was written did not fit:
// the saved message is then cut short, and the poster says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "poster/bases/ezycom_area.h"
#include "poster/bases/hudson_area.h"
#include "poster/bases/jam_area.h"
#include "poster/bases/squish_area.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

// An opened area of the kind in an empty directory.
using Opener = std::function<std::unique_ptr<MessageArea>(const std::string& dir)>;

template <typename Area>
std::unique_ptr<MessageArea> Opened(const std::string& location, bool create) {
  std::unique_ptr<MessageArea> area = Area::Make();
  area->SetLocation(location);
  if (create) {
    EXPECT_EQ(area->Create(0, 0), 0);
  }
  EXPECT_EQ(area->Open(), 0);
  return area;
}

// `count` characters of text: lines of 70 and a return, the last one perhaps shorter.
std::string TextOf(size_t count) {
  std::string text;
  while (text.size() < count)
    text += text.size() % 71 == 70 ? '\r' : static_cast<char>('a' + text.size() % 26);
  return text;
}

// The text of the only message in the area, as a reader gets it.
std::string StoredText(MessageArea& area) {
  area.FindFrom(0);
  EXPECT_TRUE(area.Found());
  area.ReadHeader();
  area.ReadText();
  std::string text;
  while (!area.AtTextEnd()) text += static_cast<char>(area.ReadChar());
  return text;
}

uint16_t SaveAsThePosterDoes(MessageArea& area) {
  area.SetFrom("Sysop");
  area.SetTo("All");
  area.SetSubject("Subject");
  area.SetDate("06-15-95");
  area.SetTime("14:30");
  area.SetLocal(true);
  area.SetEcho(true);
  area.SetOrigAddress({});
  area.SetDestAddress({});
  return area.Save();
}

TEST(TextCutTest, EachDriverWithALimitTellsWhenTheTextWasCutAndForgetsItAtTheNextMessage) {
  PosterSettings quick;
  quick.commitAfterSave = false;
  ScopedPosterSettings scoped(quick);
  const Opener hudson = [](const std::string& d) {
    return Opened<HudsonArea>("001" + d + "/", false);
  };
  const Opener ezycom = [](const std::string& d) {
    std::filesystem::create_directory(d + "/AREA1");
    return Opened<EzycomArea>("0007" + d + "/", false);
  };
  const Opener squish = [](const std::string& d) { return Opened<SquishArea>(d + "/area", true); };
  const Opener jam = [](const std::string& d) { return Opened<JamArea>(d + "/area", true); };
  // A JAM message keeps its control lines apart from the text, in a buffer of 4000
  // bytes that also holds the names and the subject: 8 bytes of head per line.
  const std::string fits = "\x01" + std::string(3900, 'k');
  const std::string tooLong = "\x01" + std::string(3992, 'k');
  const std::string crowdsOutTheNames = "\x01" + std::string(3980, 'k');
  struct Case {
    const char* kind;
    const Opener* open;
    size_t textChars;     // written as text
    std::string kludge;   // written as a control line before the text
    bool cutWhenWritten;  // seen before Save already
    bool cut;
    size_t storedChars;   // of the text, as a reader gets it back
    const char* closing;  // what Save adds after the text of an open last line
  } cases[] = {
      // Hudson and Ezycom leave out the closing return when the buffer is full.
      {"Hudson", &hudson, 64 * 255, "", false, false, 64 * 255, ""},
      {"Hudson", &hudson, 64 * 255 - 1, "", false, false, 64 * 255 - 1, "\r"},
      {"Hudson", &hudson, 64 * 255 + 1, "", true, true, 64 * 255, ""},
      {"Squish", &squish, 34000, "", false, false, 34000, ""},
      {"Squish", &squish, 34001, "", true, true, 34000, ""},
      {"Ezycom", &ezycom, 16001, "", false, false, 16000, ""},  // a reader takes 16000
      {"Ezycom", &ezycom, 16002, "", true, true, 16000, ""},
      {"Jam", &jam, 100, fits, false, false, 100, "\r\n"},
      {"Jam", &jam, 100, tooLong, true, true, 100, "\r\n"},
      // The names and subject that no longer fit behind the control line are left out.
      {"Jam", &jam, 100, crowdsOutTheNames, false, true, 100, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.textChars) + " characters, a " +
                 std::to_string(c.kludge.size()) + "-character control line");
    testing::TempDir dir;
    std::unique_ptr<MessageArea> area = (*c.open)(dir.str());
    ASSERT_TRUE(area);
    const std::string text = TextOf(c.textChars);
    area->BeginMessage();
    if (!c.kludge.empty()) area->WriteKludge(c.kludge);
    area->WriteText(text);
    EXPECT_EQ(area->TextWasCut(), c.cutWhenWritten) << "before Save";
    ASSERT_EQ(SaveAsThePosterDoes(*area), 0);
    EXPECT_EQ(area->TextWasCut(), c.cut);
    EXPECT_EQ(StoredText(*area), text.substr(0, c.storedChars) + c.closing);

    // The next message starts uncut.
    area->BeginMessage();
    EXPECT_FALSE(area->TextWasCut());
    area->WriteLine("short");
    ASSERT_EQ(SaveAsThePosterDoes(*area), 0);
    EXPECT_FALSE(area->TextWasCut());
    EXPECT_EQ(area->Close(), 0);
  }
}

}  // namespace
}  // namespace veldc::poster
