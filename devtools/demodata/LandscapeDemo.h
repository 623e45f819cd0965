// The editor's demo landscape inputs: the theatre's texture set with its
// bitmaps, the default height map and scan, the map-generator settings, the
// object models and blocks, and the map-label settings. Written into an
// install's target folder (EditDirs\ScnEdDat\... and the object folder).
#pragma once

#include <string>

namespace demoland {

// Texture numbers of the demo set.
constexpr int kGrass = 1, kField = 2, kForest = 3;
constexpr int kPond = 17;
constexpr int kRoadFamily = 145;
constexpr int kCombinations = 21;
// Ground words of the sub-cell codes (type in bits 12-15, dent in 4-7).
constexpr int kRoadCode = 0x1000, kPondCode = 0x8030, kSoftCode = 0x9000;

// Writes every input under target; objectDir gets the block models. False
// with a message on stderr when a file cannot be written.
bool WriteDemoEditorFiles(const std::string& target, const std::string& objectDir);

}  // namespace demoland
