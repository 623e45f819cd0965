// The demo install's text data is rewritten only where its source changed,
// and files whose source is gone leave with it.
#include "devtools/demodata/DemoText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Checks the installer on a small data tree in a scratch folder, comparing the counts it returns
// with the files it leaves behind. Each test makes its own tree, so no case sees another's
// changes. To tell a rewritten file from one left alone, a test installs once, ages and records
// the file times, makes its change, installs again and looks for times that differ. Ageing has to
// come after the first install and before the change.
struct Trees {
  testsupport::ScratchDir scratch{"demotext"};
  fs::path data = scratch.path() / "data";
  fs::path demo = scratch.path() / "install";
  Trees() {
    writeFile(data / "target/Scenario/Demo.scn", "[Chunk:Header]\r\n");
    writeFile(data / "target/DATA/AISettings.INI", "[Misc]\r\nWarningLevel=1\r\n");
    writeFile(data / "source/UnitData/Gunits.CSV", "Name;Armour\r\nPzIVH;80\r\n");
    writeFile(data / "notes.txt", "not part of the install");
  }
  // Times of every file under the install, pushed into the past first so
  // that a rewrite shows however coarse the clock.
  std::map<std::string, fs::file_time_type> agedTimes() const {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& e : fs::recursive_directory_iterator(demo)) {
      if (!e.is_regular_file()) continue;
      const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
      fs::last_write_time(e.path(), old);
      // The time is read back from the file, because the file system may store it more coarsely
      // than the value just set, and the later comparison is exact.
      times[fs::relative(e.path(), demo).generic_string()] = fs::last_write_time(e.path());
    }
    return times;
  }
  // Looks only at the recorded paths, so a file added later is not reported and one now missing is
  // skipped. A file deleted and then installed again does count, as its time is new. The result
  // follows the map's order, sorted by path.
  std::vector<std::string> rewrittenSince(const std::map<std::string, fs::file_time_type>& times) const {
    std::vector<std::string> changed;
    for (const auto& [rel, time] : times)
      if (fs::exists(demo / rel) && fs::last_write_time(demo / rel) != time) changed.push_back(rel);
    return changed;
  }
};

}  // namespace

TEST(DemoText, FirstRunCopiesBothRootsAsTheyAre) {
  Trees t;
  const DemoTextResult r = installDemoText(t.data, t.demo);
  EXPECT_EQ(r.files, 3);
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(r.removed, 0);
  for (const char* rel : {"target/Scenario/Demo.scn", "target/DATA/AISettings.INI", "source/UnitData/Gunits.CSV"})
    EXPECT_EQ(readFile(t.demo / rel), readFile(t.data / rel)) << rel;
  EXPECT_FALSE(fs::exists(t.demo / "notes.txt"));
  // The list holds one path per line relative to the install, sorted, with forward slashes and a
  // closing line end.
  EXPECT_EQ(readFile(demoTextList(t.demo)),
            "source/UnitData/Gunits.CSV\ntarget/DATA/AISettings.INI\ntarget/Scenario/Demo.scn\n");
  // Appending an empty path adds a trailing separator, which must not change where the list is
  // kept.
  EXPECT_EQ(demoTextList(t.demo / ""), demoTextList(t.demo));
}

TEST(DemoText, LaterRunsTouchOnlyWhatChanged) {
  // The changes are plain function pointers, so the lambdas cannot capture and get both folders as
  // arguments. Several expected paths in one case would have to be in sorted order, since the
  // vectors are compared element by element.
  const struct {
    const char* name;
    void (*change)(const fs::path& data, const fs::path& demo);
    std::vector<std::string> rewritten;
    int removed;
    std::vector<std::string> gone;
  } cases[] = {
      {"nothing changed", [](const fs::path&, const fs::path&) {}, {}, 0, {}},
      {"source touched, same bytes",
       [](const fs::path& data, const fs::path&) {
         fs::last_write_time(data / "target/Scenario/Demo.scn", fs::file_time_type::clock::now());
       },
       {},
       0,
       {}},
      {"one file edited, same length",
       [](const fs::path& data, const fs::path&) {
         // 80 becomes 90, so the size stays the same and only a look at the bytes or the time can
         // reveal the edit.
         writeFile(data / "source/UnitData/Gunits.CSV", "Name;Armour\r\nPzIVH;90\r\n");
       },
       {"source/UnitData/Gunits.CSV"},
       0,
       {}},
      {"installed copy damaged",
       [](const fs::path&, const fs::path& demo) { writeFile(demo / "target/DATA/AISettings.INI", "x"); },
       {"target/DATA/AISettings.INI"},
       0,
       {}},
      {"installed copy deleted",
       [](const fs::path&, const fs::path& demo) { fs::remove(demo / "target/Scenario/Demo.scn"); },
       {"target/Scenario/Demo.scn"},
       0,
       {}},
      {"source removed",
       [](const fs::path& data, const fs::path&) { fs::remove(data / "target/DATA/AISettings.INI"); },
       {},
       1,
       {"target/DATA/AISettings.INI"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trees t;
    installDemoText(t.data, t.demo);
    // Files of other writers share the roots and are never touched.
    writeFile(t.demo / "target/ITALY_OBJ/tank.vxf", "model");
    const auto times = t.agedTimes();
    c.change(t.data, t.demo);
    const DemoTextResult r = installDemoText(t.data, t.demo);
    EXPECT_EQ(t.rewrittenSince(times), c.rewritten);
    // The count is checked apart from the times, because a case that overwrites the installed copy
    // gives that file a new time by itself.
    EXPECT_EQ(r.written, int(c.rewritten.size()));
    EXPECT_EQ(r.removed, c.removed);
    for (const auto& rel : c.gone) EXPECT_FALSE(fs::exists(t.demo / rel)) << rel;
    // These two sources exist in every case; the settings file is left out because one case
    // removes it.
    for (const char* rel : {"target/Scenario/Demo.scn", "source/UnitData/Gunits.CSV"})
      EXPECT_EQ(readFile(t.demo / rel), readFile(t.data / rel)) << rel;
    EXPECT_EQ(readFile(t.demo / "target/ITALY_OBJ/tank.vxf"), "model");
  }
}

TEST(DemoText, AListNamingFilesOutsideTheRootsRemovesNothing) {
  Trees t;
  installDemoText(t.data, t.demo);
  writeFile(t.scratch.path() / "precious.txt", "keep");
  writeFile(t.demo / "target/ITALY_OBJ/tank.vxf", "model");
  // Replaces the real list with entries that must all be refused: two that climb out to the file
  // beside the install, the second by way of a valid root; one that comes back to an existing file
  // inside the root but contains a parent step; an absolute path; and one under a folder that is
  // neither root.
  writeFile(demoTextList(t.demo),
            "../precious.txt\ntarget/../../precious.txt\ntarget/ITALY_OBJ/../ITALY_OBJ/tank.vxf\n"
            "/etc/hostname\nmodels/tank.vxf\n");
  const DemoTextResult r = installDemoText(t.data, t.demo);
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(readFile(t.scratch.path() / "precious.txt"), "keep");
  EXPECT_EQ(readFile(t.demo / "target/ITALY_OBJ/tank.vxf"), "model");
}

TEST(DemoText, AnUnwritableInstallIsAnError) {
  Trees t;
  // A regular file in the place of the root folder keeps the folder from being created, and this
  // has to surface as an exception, not as a result with fewer files written.
  writeFile(t.demo / "target", "a file where the root folder goes");
  EXPECT_THROW(installDemoText(t.data, t.demo), fs::filesystem_error);
}
