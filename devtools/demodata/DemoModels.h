// The demo's model files: landscape objects, the unit models under the names
// the unit tables give their types, the engine's fallbacks and the MouseTank.
#pragma once

#include <string>
#include <vector>

#include "ModelWriter.h"

struct DemoModelFile {
  const char* file;
  ModelWriter (*make)();
};

// Every model file of a theatre's model folder.
const std::vector<DemoModelFile>& demoModelFiles();
// Writes them all into the folder; the first file that fails is named in failed.
bool writeDemoModels(const std::string& folder, std::string* failed = nullptr);
