/*
 * Checks how data directories are found and joined. Each test builds a fresh AITestEnv tree, sets
 * the roots directly, through a registry file or through the set-up call, and compares the joined
 * texts. The roots are process-wide state, so every test sets the ones it depends on.
 */
#include <gtest/gtest.h>

#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "ai/tests/AITestEnv.h"

TEST(InstallPaths, TargetFirstThenSourceIgnoringCase) {
  AITestEnv env;
  AITestEnv::write(env.source / "unitdata" / "gerunits.csv", "x");
  AITestEnv::write(env.source / "unitdata" / "Both.csv", "s");
  AITestEnv::write(env.target / "UnitData" / "Both.csv", "t");
  // The folder on disk is "unitdata", yet the expected text says "UnitData": the result uses the
  // listed spelling and ignores case only when searching.
  const std::string sourceDir = env.source.string() + "\\UnitData\\";
  const std::string targetDir = env.target.string() + "\\UnitData\\";
  EXPECT_EQ(FindDataFile(4, "GERUNITS.CSV"), sourceDir);
  EXPECT_EQ(FindDataFile(4, "Both.csv"), targetDir);
  char path[512];
  ASSERT_TRUE(DataFilePath(4, "GERUNITS.CSV", path, sizeof path));
  EXPECT_TRUE(plat::fileExists(path));
  EXPECT_FALSE(DataFilePath(4, "x", path, 8));  // does not fit
  // A failed call leaves an empty text, not a cut path.
  EXPECT_STREQ(path, "");
}

TEST(InstallPaths, TrailingBackslashAndUnlistedIndices) {
  AITestEnv env;
  BuildDataDirs("/games/brannoch\\", "/cd");
  EXPECT_STREQ(GetDataDir(0), "/games/brannoch\\DATA\\");
  EXPECT_STREQ(GetSourceDataDir(35), "/cd\\");
  EXPECT_STREQ(GetDataDir(33), "/games/brannoch\\Scenario\\");
  // Registry with the key, so the rebuild of an unlisted look-up finds roots.
  setenv("BRANNOCH_REGISTRY", (env.root / "reg.ini").c_str(), 1);
  plat::registryWrite(plat::kInstallKey, "Target", "/t/");
  plat::registryWrite(plat::kInstallKey, "Source", "/s");
  EXPECT_EQ(GetDataDir(12), nullptr);
  EXPECT_EQ(FindDataFile(12, "x"), nullptr);
  EXPECT_EQ(GetDataDir(-1), nullptr);
  EXPECT_EQ(GetDataDir(50), nullptr);
  // The failed look-ups above rebuilt the table from the registry, replacing the roots given to
  // BuildDataDirs. "/t/" loses its final slash before the backslash is added.
  EXPECT_STREQ(GetDataDir(0), "/t\\DATA\\");
  unsetenv("BRANNOCH_REGISTRY");
}

TEST(InstallPaths, MissingKeyLeavesEmptyRootsAndSaysSo) {
  AITestEnv env;
  setenv("BRANNOCH_REGISTRY", (env.root / "none.ini").c_str(), 1);
  std::string box;
  plat::setMessageBoxObserver([&](const char* text, const char* caption) {
    box = std::string(caption) + ":" + text;
    return 1;
  });
  InitDataDirs();
  plat::setMessageBoxObserver(nullptr);
  EXPECT_EQ(box, "Error:RegistryKey not found");
  EXPECT_STREQ(GetDataDir(4), "\\UnitData\\");
  unsetenv("BRANNOCH_REGISTRY");
}
