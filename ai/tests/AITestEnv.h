// A private install tree for tests: target and source roots in a fresh temp
// folder, the library's directory tables built from them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"

struct AITestEnv {
  std::filesystem::path root;
  std::filesystem::path target, source;

  AITestEnv() {
    char tmpl[] = "/tmp/ai_testXXXXXX";
    root = ::mkdtemp(tmpl);
    target = root / "target";
    source = root / "source";
    for (auto* r : {&target, &source}) std::filesystem::create_directories(*r / "DATA");
    BuildDataDirs(target.c_str(), source.c_str());
  }
  ~AITestEnv() { std::filesystem::remove_all(root); }

  static void write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string log() const { return read(target / "DATA" / "OstrelLog.txt"); }
};

inline int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
