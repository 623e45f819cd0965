// Linked like the editor: against SarvathAIScen and a library that is linked
// against SarvathAI. The two must keep separate state in one process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "ai/core/coMyGlobals.h"
#include "ai/SarvathAI.h"
#include "testsupport/TestSupport.h"

#include <unistd.h>

#include <filesystem>

namespace {

// Both instances find their install roots through the registry file.
struct RegistryRoots {
  testsupport::ScratchDir scratch{"ai_two"};
  std::filesystem::path root = scratch.path();
  RegistryRoots() {
    std::filesystem::create_directories(root / "DATA");
    setenv("BRANNOCH_REGISTRY", (root / "reg.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", root.c_str());
    plat::registryWrite(plat::kInstallKey, "Source", root.c_str());
  }
  ~RegistryRoots() { unsetenv("BRANNOCH_REGISTRY"); }
};

}  // namespace

extern "C" void* engineLikeAlloc(int size);
extern "C" int engineLikeTracerReady();
extern "C" void engineLikeInit(const char* dir);
extern "C" int engineLikeRead(const Ptr32<int>* slot);

TEST(TwoInstances, EditorAndEngineSeeSeparateAIState) {
  RegistryRoots env;
  ASSERT_EQ(engineLikeTracerReady(), 0);
  InitAllocTracer(env.root.c_str());  // the editor's instance
  EXPECT_NE(_Allocs, nullptr);
  EXPECT_EQ(engineLikeTracerReady(), 0) << "the engine's instance must not see the editor's tracer";

  engineLikeInit(env.root.c_str());
  EXPECT_EQ(engineLikeTracerReady(), 1);
  void* mine = myMalloc(32, "editor", 1, "mine", "char", MEMID_AIDATA);
  void* theirs = engineLikeAlloc(64);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  int editorRecords = 0;
  for (int i = 0; i < MAXALLOC; ++i) editorRecords += _Allocs[i].Address ? 1 : 0;
  EXPECT_EQ(editorRecords, 1);
  // The engine's block is unknown to the editor's table.
  EXPECT_EQ(myFree(theirs, "editor", 2, "theirs"), 0);
  myFree(mine, "editor", 3, "mine");
}

TEST(TwoInstances, BothLibraryFilesAreLoaded) {
  void* scen = dlopen("SarvathAIScen.so", RTLD_NOLOAD | RTLD_NOW);
  void* ai = dlopen("SarvathAI.so", RTLD_NOLOAD | RTLD_NOW);
  EXPECT_NE(scen, nullptr);
  EXPECT_NE(ai, nullptr);
  EXPECT_NE(scen, ai);
  EXPECT_NE(dlsym(scen, "_Allocs"), dlsym(ai, "_Allocs"));
}

TEST(TwoInstances, APtr32WrittenHereIsReadThere) {
  auto* value = static_cast<int*>(plat::arenaAlloc(sizeof(int)));
  *value = 0x5EED;
  Ptr32<int> slot = value;
  EXPECT_EQ(engineLikeRead(&slot), 0x5EED);
  plat::arenaFree(value);
}
