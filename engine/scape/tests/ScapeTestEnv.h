// Shared set-up of the scape tests: the renderer's tables the modules use, a
// private temp folder and a record of the engine's log lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/scape/vxscape.h"

struct LogRecorder {
  std::vector<std::pair<std::string, std::string>> lines;
  LogRecorder() {
    vxSetLogObserver([this](const char* tag, const char* text) { lines.emplace_back(tag, text); });
  }
  ~LogRecorder() { vxSetLogObserver(nullptr); }
  int count(const std::string& tag, const std::string& text = "") const {
    int n = 0;
    for (const auto& [t, x] : lines) n += t == tag && (text.empty() || x == text);
    return n;
  }
  int countText(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines) n += line.second == text;
    return n;
  }
};

class ScapeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool once = [] {
      vxResetColourFormat();
      vxInitSurfaceMode();
      vxInitTrigTables();
      return true;
    }();
    (void)once;
  }
  void SetUp() override {
    char tmpl[] = "/tmp/scape_testXXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::vector<uint8_t> readBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeBytes(const std::string& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }

  std::filesystem::path dir_;
  LogRecorder log_;
};
