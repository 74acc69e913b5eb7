/*
 * Checks how DOS-style paths are turned into host paths: drive mapping, lookup that ignores case,
 * the refusal to climb above a drive's root, wildcards, directory search and the splitting of
 * paths. Tests that touch the disk build a small tree in a temporary directory and compare the
 * resolved path or the DOS error number with what that tree calls for. Drives are mapped through
 * environment variables, which the whole process shares, so a mapping has to be taken back before
 * another test runs.
 */
#include "platform/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/dir_search.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

namespace fs = std::filesystem;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Maps a drive for one scope. The destructor unsets the variable instead of putting an earlier
// value back. Declared after the TempDir it points into, the mapping goes before the directory
// does.
class DriveMapping {
 public:
  DriveMapping(const std::string& letter, const std::string& target)
      : name_("VELDC_DRIVE_" + letter) {
    SetEnv(name_, target);
  }
  ~DriveMapping() { UnsetEnv(name_); }

 private:
  std::string name_;
};

TEST(PathTest, DriveMappingAndCaseInsensitiveResolution) {
  TempDir dir;
  fs::create_directories(dir.path() / "bbs/door");
  WriteFile(dir / "bbs/door/VDCSETUP.CFG", "cfg");
  DriveMapping c("C", dir.str());
  ResolvedPath r = ResolvePath("C:\\BBS\\DOOR\\VDCSetup.CFG");
  ASSERT_EQ(r.error, 0) << r.message;
  EXPECT_EQ(r.path, dir.str() + "/bbs/door/VDCSETUP.CFG");
  File f;
  EXPECT_EQ(f.Open("C:\\BBS\\DOOR\\VDCSetup.CFG", {}), 0);
  // A lower-case drive letter and forward slashes mean the same.
  EXPECT_EQ(ResolvePath("c:/bbs/DOOR/vdcsetup.cfg").path, r.path);
  // A trailing separator stays, so that names can be appended.
  EXPECT_EQ(ResolvePath("C:\\BBS\\DOOR\\").path, dir.str() + "/bbs/door/");
}

TEST(PathTest, UnmappedDriveAndMissingPieces) {
  TempDir dir;
  // A mapping of Q inherited from the caller's environment would let the path resolve and hide the
  // error expected here.
  UnsetEnv("VELDC_DRIVE_Q");
  ResolvedPath r = ResolvePath("Q:\\RA\\MSG\\");
  EXPECT_EQ(r.error, 3);
  EXPECT_NE(r.message.find("VELDC_DRIVE_Q"), std::string::npos);
  // A missing last component keeps its name as written: it is about to be created.
  r = ResolvePath(dir.str() + "/NewFile.DAT");
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.path, dir.str() + "/NewFile.DAT");
  r = ResolvePath(dir.str() + "/missing/NewFile.DAT");
  EXPECT_EQ(r.error, 3);
}

// The drive's root lies one level below the temporary directory, so a path that climbs out would
// land in a directory that exists and can be written to. The refusals therefore come from the
// climb itself and not from a missing directory. The last case climbs three levels from a depth of
// two and then comes back into the drive: it is refused all the same, since passing above the root
// is enough.
TEST(PathTest, ADrivePathNeverLeavesItsDrive) {
  TempDir dir;
  const std::string root = dir / "drive";
  fs::create_directories(root + "/ra/msg");
  fs::create_directories(dir / "other/sub");
  fs::create_directory_symlink(dir / "other/sub", root + "/link");
  // The host would take LINK\.. through the link and end in "other"; by name the two cancel out,
  // which leaves NEW.TXT in the drive's root.
  DriveMapping c("C", root);
  struct Case {
    const char* dosPath;
    std::string path;  // empty: refused with error 3
  } cases[] = {
      {"C:\\RA\\..\\RA\\MSG\\", root + "/ra/msg/"},
      {"C:\\.\\RA\\.\\", root + "/ra/"},
      {"C:\\RA\\..", root + "/"},
      {"C:\\", root + "/"},
      // Taken by name, as DOS does: not through the link to where it points.
      {"C:\\LINK\\..\\NEW.TXT", root + "/NEW.TXT"},
      {"C:\\..\\x\\", ""},
      {"C:\\..", ""},
      {"C:..\\x", ""},
      {"C:\\RA\\..\\..\\other\\sub\\", ""},
      {"c:/ra/msg/../../../drive/ra/", ""},
  };
  for (const Case& k : cases) {
    const ResolvedPath resolved = ResolvePath(k.dosPath);
    const ResolvedPath written = PathAsWritten(k.dosPath);
    if (k.path.empty()) {
      EXPECT_EQ(resolved.error, 3) << k.dosPath << " -> " << resolved.path;
      EXPECT_NE(resolved.message.find("leads above the root of drive C:"), std::string::npos)
          << resolved.message;
      EXPECT_EQ(written.error, 3) << k.dosPath << " -> " << written.path;
    } else {
      EXPECT_EQ(resolved.error, 0) << k.dosPath << ": " << resolved.message;
      EXPECT_EQ(resolved.path, k.path) << k.dosPath;
      EXPECT_EQ(written.error, 0) << k.dosPath;
    }
  }
  // Nothing is made where such a path points.
  File f;
  // Creation is asked for, so an open that got through would leave ESCAPE.TXT beside the drive,
  // where the checks below look for it.
  EXPECT_EQ(f.Open("C:\\..\\ESCAPE.TXT", {Access::kWrite, Share::kDenyNone, Create::kIfMissing}),
            3);
  EXPECT_EQ(MakeDirectory("C:\\..\\ESCAPED"), 3);
  EXPECT_FALSE(fs::exists(dir / "ESCAPE.TXT"));
  EXPECT_FALSE(fs::exists(dir / "ESCAPED"));
  // A host path is the host's own: its ".." stays for the host to take.
  EXPECT_EQ(ResolvePath(dir.str() + "/other/../drive/ra/").path, dir.str() + "/other/../drive/ra/");
}

// Needs a file system that tells case apart, or both writes would hit one file. "X.jhr" is spelled
// like neither name and fits both, so no choice is made.
TEST(PathTest, ExactNameWinsAndCaseTwinsAreRefused) {
  TempDir dir;
  WriteFile(dir / "X.JHR", "upper");
  WriteFile(dir / "x.jhr", "lower");
  EXPECT_EQ(ResolvePath(dir / "x.jhr").path, dir / "x.jhr");
  ResolvedPath r = ResolvePath(dir / "X.jhr");
  EXPECT_EQ(r.error, 2);
  EXPECT_NE(r.message.find("differ only in case"), std::string::npos);
}

TEST(PathTest, DosWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.MSG", "2.msg", true},
      {"*.MSG", "7.MSG", true},
      {"*.MSG", "7.MSGX", false},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"VELDCHIT.A*", "veldchit.ans", true},
      {"VELDCHIT.A*", "VELDCHIT.ASC", true},
      {"VELDCHIT.A*", "VELDCHIT.RIP", false},
      {"LEVEL1.A??", "level1.an", true},
      {"LEVEL1.A??", "LEVEL1.ANSI", false},
      {"LEVEL1.A??", "LEVEL12.ANS", false},
      {"?.MSG", "12.MSG", false},
      {"??.MSG", "1.MSG", true},
      {"CHIT10.TXT", "chit10.txt", true},
      {"*.*", "..", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(PathTest, DirectorySearchFindsRegularVisibleFiles) {
  TempDir dir;
  WriteFile(dir / "2.msg", "a");
  WriteFile(dir / "7.MSG", "bb");
  WriteFile(dir / ".9.MSG", "hidden");
  WriteFile(dir / "readme.txt", "r");
  // A directory whose name fits the pattern, to show that it is left out for its kind.
  fs::create_directory(dir.path() / "8.MSG");
  WriteFile(dir / "3.msg", "ro");
  chmod((dir / "3.msg").c_str(), 0444);

  std::vector<DirEntry> found;
  ASSERT_EQ(FindFiles(dir.str() + "\\*.MSG", kAttrReadOnly | kAttrArchive, &found), 0);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "2.msg");
  EXPECT_EQ(found[0].attributes, kAttrArchive);
  EXPECT_EQ(found[1].name, "3.msg");
  EXPECT_EQ(found[1].attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(found[2].name, "7.MSG");
  EXPECT_EQ(found[2].size, 2);

  // The same vector is passed again: four entries, not seven, show that a search replaces what it
  // held. The read-only 3.msg is found although its attribute is not asked for here.
  ASSERT_EQ(FindFiles(dir.str() + "/*.MSG", kAttrHidden, &found), 0);
  EXPECT_EQ(found.size(), 4u);  // the hidden one too, never the directory
  EXPECT_EQ(FindFiles(dir.str() + "/none/*.MSG", 0, &found), 3);

  // The names alone, by the same rules; a link counts as what it leads to.
  fs::create_symlink(dir.path() / "2.msg", dir.path() / "4.msg");
  // 5.msg leads to a directory and 6.msg to nothing, so neither is listed; 4.msg leads to a
  // regular file and is.
  fs::create_symlink(dir.path() / "8.MSG", dir.path() / "5.msg");
  fs::create_symlink(dir.path() / "gone", dir.path() / "6.msg");
  std::vector<std::string> names;
  ASSERT_EQ(FindFileNames(dir.str() + "\\*.MSG", kAttrReadOnly | kAttrArchive, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "7.MSG"}));
  ASSERT_EQ(FindFileNames(dir.str() + "/*.MSG", kAttrHidden, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{".9.MSG", "2.msg", "3.msg", "4.msg", "7.MSG"}));
  EXPECT_EQ(FindFileNames(dir.str() + "/none/*.MSG", 0, &names), 3);
}

TEST(PathTest, PathPieces) {
  EXPECT_EQ(DirectoryPart("C:\\RA\\MSG\\MSGINFO.BBS"), "C:\\RA\\MSG\\");
  EXPECT_EQ(NamePart("C:\\RA\\MSG\\MSGINFO.BBS"), "MSGINFO.BBS");
  // The colon ends the directory part when no separator follows the drive.
  EXPECT_EQ(DirectoryPart("C:FILE"), "C:");
  EXPECT_EQ(NamePart("plain"), "plain");
  EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("C:\\A\\"), "C:\\A\\");
  // An empty path stays empty, since a separator added to it would name the root.
  EXPECT_EQ(WithTrailingSeparator(""), "");
}

}  // namespace
}  // namespace veldc::platform
