/*
 * Checks the folder tables against a scratch registry and real files in a scratch directory. The
 * tables under test are process-wide, so the fixture empties them around each test and points the
 * registry at a file of its own. Each test then writes roots or overrides and looks folders up,
 * which triggers the builds. Order matters within a test, because a lookup can fill the tables or
 * replace overrides.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/core/DataPaths.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

// A registry store of its own for each test, restored afterwards.
struct RegistryFixture : ::testing::Test {
  testsupport::ScratchDir dir{"br_paths"};
  std::string saved;
  // Tells a variable that was set but empty from one that was not set, so TearDown can restore
  // either case.
  bool hadSaved = false;
  void SetUp() override {
    // The value is copied into a string because the setenv that follows may invalidate the pointer
    // from getenv.
    if (const char* old = std::getenv("BRANNOCH_REGISTRY")) hadSaved = true, saved = old;
    ::setenv("BRANNOCH_REGISTRY", dir.file("registry.ini").c_str(), 1);
    // Drops entries left by earlier code, so the first lookup must read this test's registry.
    vxFreePaths();
  }
  void TearDown() override {
    vxFreePaths();
    if (hadSaved) ::setenv("BRANNOCH_REGISTRY", saved.c_str(), 1);
    else ::unsetenv("BRANNOCH_REGISTRY");
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void roots(const char* target, const char* source) {
    ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Target", target));
    ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Source", source));
  }
};

TEST_F(RegistryFixture, FoldersAreRootPlusSuffixWithOneTrailingBackslashRemoved) {
  // One root ends in a backslash and the other does not, yet both must give the same form of path.
  roots("C:\\Game\\", "D:\\CD");
  struct Case {
    int index;
    const char* target;
    const char* source;
  };
  // Folder 35 has a bare backslash as its suffix and so gives the root itself. 10 and 49 are valid
  // numbers without a row, while -1 and 50 lie just outside the range.
  for (const Case c : {Case{0, "C:\\Game\\DATA\\", "D:\\CD\\DATA\\"},
                       Case{3, "C:\\Game\\NORMANDY_OBJ\\", "D:\\CD\\NORMANDY_OBJ\\"},
                       Case{8, "C:\\Game\\SCENARIO\\SCAPES\\", "D:\\CD\\SCENARIO\\SCAPES\\"},
                       Case{31, "C:\\Game\\SARVATH\\Savegames\\Debriefings\\", "D:\\CD\\SARVATH\\Savegames\\Debriefings\\"},
                       Case{35, "C:\\Game\\", "D:\\CD\\"}, Case{10, "", ""}, Case{49, "", ""},
                       Case{-1, "", ""}, Case{50, "", ""}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(vxDataPath(c.index), c.target);
    EXPECT_EQ(vxSourcePath(c.index), c.source);
  }
}

TEST_F(RegistryFixture, MissingKeyOrValueTakesTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(vxDataPath(0), std::string(cwd) + "\\DATA\\");
  ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Target", "C:\\Only"));
  // The lookup above filled the tables; without emptying them the new Target value would never be
  // read.
  vxFreePaths();
  EXPECT_EQ(vxDataPath(0), std::string(cwd) + "\\DATA\\") << "a key without Source counts as missing";
}

TEST_F(RegistryFixture, OverridesServeUntilAnUnlistedFolderRebuildsFromTheRegistry) {
  roots("/reg", "/src");
  const std::string ini = dir.file("BR_Velkarnfiles.INI");
  ASSERT_TRUE(plat::iniWriteString("5", "Path", "/over/tex/", ini.c_str()));
  // Matches the "Not Found" default apart from case, so folder 6 counts as unlisted.
  ASSERT_TRUE(plat::iniWriteString("6", "Path", "not found", ini.c_str()));  // any case of the default
  vxReadPathOverrides(ini.c_str());
  EXPECT_EQ(vxPathRecordName(), ini);
  EXPECT_EQ(vxDataPath(5), "/over/tex/");
  EXPECT_EQ(vxDataPath(5), "/over/tex/") << "a listed folder keeps serving";
  // Folder 8 is not in the override file, so this lookup rebuilds both tables. The next two checks
  // depend on it having run: the override of 5 and the file name are gone.
  EXPECT_EQ(vxDataPath(8), "/reg\\SCENARIO\\SCAPES\\");
  EXPECT_EQ(vxDataPath(5), "/reg\\TEXTURE\\") << "the rebuild replaced the override";
  EXPECT_EQ(vxPathRecordName(), "");
}

TEST_F(RegistryFixture, PickTakesTargetWhenTheFileOpensElseSource) {
  const std::string target = dir.file("t"), source = dir.file("s");
  roots(target.c_str(), source.c_str());
  // Each file exists under one root only, so the folder or content that comes back shows which
  // root served it.
  ASSERT_TRUE(testsupport::writeFile(dir.path() / "t" / "DATA" / "Setting.HAL", "x"));
  ASSERT_TRUE(testsupport::writeFile(dir.path() / "s" / "DATA" / "only.txt", "y"));
  EXPECT_EQ(vxPickDataPath(0, "Setting.HAL"), target + "\\DATA\\");
  EXPECT_EQ(vxPickDataPath(0, "only.txt"), source + "\\DATA\\");
  EXPECT_EQ(vxPickDataPath(0, "nowhere.txt"), source + "\\DATA\\") << "Source without a test";
  FILE* f = vxOpenDataFile("only.txt", "rb", 0);
  ASSERT_NE(f, nullptr);
  // The 'y' was written only under Source, which proves that the open fell through from Target.
  EXPECT_EQ(std::fgetc(f), 'y');
  std::fclose(f);
  EXPECT_EQ(vxOpenDataFile("nowhere.txt", "rb", 0), nullptr);
  // The file exists for folder 0, so null here comes from the range check on 77.
  EXPECT_EQ(vxOpenDataFile("only.txt", "rb", 77), nullptr);
}

}  // namespace
