// A private install tree for tests: target and source roots in a fresh
// scratch folder, the library's directory tables built from them.
#pragma once

#include <filesystem>
#include <string>

#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "testsupport/TestSupport.h"

struct AITestEnv {
  testsupport::ScratchDir scratch{"ai_test"};
  std::filesystem::path root = scratch.path();
  std::filesystem::path target = root / "target";
  std::filesystem::path source = root / "source";

  AITestEnv() {
    for (auto* r : {&target, &source}) std::filesystem::create_directories(*r / "DATA");
    BuildDataDirs(target.c_str(), source.c_str());
  }

  static void write(const std::filesystem::path& p, const std::string& text) { testsupport::writeFile(p, text); }
  static std::string read(const std::filesystem::path& p) { return testsupport::readFile(p); }
  std::string log() const { return read(target / "DATA" / "OstrelLog.txt"); }
};

inline int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
