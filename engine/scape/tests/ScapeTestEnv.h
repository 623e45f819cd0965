// Shared set-up of the scape tests: the renderer's tables the modules use, a
// private scratch folder and a record of the engine's log lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scape/vxscape.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

using LogRecorder = testsupport::EngineLogRecord;

class ScapeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::renderCoreReady()); }
  std::string path(const std::string& name) const { return scratch_.file(name); }
  static std::vector<uint8_t> readBytes(const std::string& p) { return testsupport::readBytes(p); }
  static void writeBytes(const std::string& p, const std::vector<uint8_t>& b) { testsupport::writeBytes(p, b); }

  testsupport::ScratchDir scratch_{"scape_test"};
  const std::filesystem::path& dir_ = scratch_.path();
  LogRecorder log_;
};
