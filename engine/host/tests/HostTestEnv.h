// What the host tests share: an install of their own (registry store and
// target root in a scratch folder), exits that throw instead of ending the
// test program, and a log recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/DataPaths.h"
#include "engine/core/EngineLog.h"
#include "engine/host/EngineExit.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

struct ProcessExit {
  int code;
};

struct LogRecorder {
  std::vector<std::pair<std::string, std::string>> lines;
  LogRecorder() {
    vxSetLogObserver([this](const char* tag, const char* text) { lines.emplace_back(tag, text); });
  }
  ~LogRecorder() { vxSetLogObserver(nullptr); }
  bool has(const std::string& tag, const std::string& text) const {
    for (const auto& l : lines)
      if (l.first == tag && l.second == text) return true;
    return false;
  }
  bool hasTag(const std::string& tag) const {
    for (const auto& l : lines)
      if (l.first == tag) return true;
    return false;
  }
};

class ScratchInstall : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"br_host"};
  std::string savedRegistry;
  bool hadRegistry = false;

  void SetUp() override {
    if (const char* old = std::getenv("BRANNOCH_REGISTRY")) hadRegistry = true, savedRegistry = old;
    ::setenv("BRANNOCH_REGISTRY", dir.file("registry.ini").c_str(), 1);
    const std::string root = dir.file("game");
    plat::registryWrite(plat::kInstallKey, "Target", root.c_str());
    plat::registryWrite(plat::kInstallKey, "Source", root.c_str());
    vxFreePaths();
    vxExitArmed = 1;
    plat::setExitHook([](int code) { throw ProcessExit{code}; });
  }
  void TearDown() override {
    plat::setExitHook(nullptr);
    vxExitArmed = 1;
    vxFreePaths();
    if (hadRegistry) ::setenv("BRANNOCH_REGISTRY", savedRegistry.c_str(), 1);
    else ::unsetenv("BRANNOCH_REGISTRY");
  }
  // A path under the install's root, as a file system path.
  std::filesystem::path under(const std::string& relative) const { return dir.path() / "game" / relative; }
};
