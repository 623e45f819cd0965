// Shared set-up of the scape tests: the renderer's tables the modules use, a
// private scratch folder and a record of the engine's log lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/scape/vxscape.h"
#include "testsupport/TestSupport.h"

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
  std::string path(const std::string& name) const { return scratch_.file(name); }
  static std::vector<uint8_t> readBytes(const std::string& p) { return testsupport::readBytes(p); }
  static void writeBytes(const std::string& p, const std::vector<uint8_t>& b) { testsupport::writeBytes(p, b); }

  testsupport::ScratchDir scratch_{"scape_test"};
  const std::filesystem::path& dir_ = scratch_.path();
  LogRecorder log_;
};
