// A private install holding a copy of the demo data (data/source and
// data/target of the repository), for the table and scenario readers' tests.
#pragma once

#include <filesystem>
#include <string>

#include "ai/tests/AITestEnv.h"
#include "testsupport/TestSupport.h"

struct DemoDataEnv : AITestEnv {
  DemoDataEnv() {
    namespace fs = std::filesystem;
    const fs::path data = testsupport::demoDataDir();
    fs::copy(data / "source", source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(data / "target", target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // Replaces (or adds) a UnitData file; the target root wins over the source.
  void unitData(const std::string& name, const std::string& text) const {
    write(target / "UnitData" / name, text);
  }
  std::string demoUnitData(const std::string& name) const { return read(source / "UnitData" / name); }
};
