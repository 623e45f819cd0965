// The final landscape data: the game-ready .dat file and its block-texture
// bitmap, built from the editor's landscape, texture set and object blocks;
// and the object-name table filled from the theatre's model folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace land {

// Fills the object-name table from a folder's ".vxf" files; null rescans the
// last folder and only adds names.
void ScanObjectDirectory(const char* folder);
void UpdateObjectIndexTab();

// Limits of the engine's reader; an export beyond them is refused.
constexpr int kMaxKeys = 16384;
constexpr int kMaxBlocks = 32768;
constexpr int kMaxPatterns = 3500;
constexpr int kMaxTextures = 4096;
constexpr int kMaxObjectTab = 1024;
constexpr int kMaxObjectNames = 512;

// Result of the last export, for the progress window and the tests.
struct FinalDataStats {
  int width = 0, height = 0;
  int textures = 0, patterns = 0, blocks = 0, tiles = 0, objectNames = 0, objectTab = 0, cmb64Loaded = 0;
  std::string datPath, bmpPath, progressText;
};
extern FinalDataStats g_finalStats;

// 1 when both files were written; 0 with a message, old files kept.
int BuildFinalData(const std::string& scenarioName, int unused = 0);
// The name the export writes for a scenario name (no folder, no suffix).
std::string FinalDataBaseName(const std::string& scenarioName);

// The export's tables read back from a final data file.
struct FinalDataTables {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> tiles;     // 4 bytes per cell
  std::vector<uint8_t> blocks;    // 8 bytes each
  std::vector<uint8_t> patterns;  // 16 bytes each
  std::vector<uint8_t> textures;  // 128 bytes each
  std::vector<uint8_t> names;     // 18 bytes each
  std::vector<uint8_t> objects;   // 16 bytes each
};
// 1 when the whole file was read; a wrong section tag is shown and reading
// goes on; counts beyond the game's limits or a short file give 0.
int LoadFinalData(const std::string& path, FinalDataTables& out);

// 64 x 64 x 3 bytes (blue, green, red, top row first) of a combination block
// of the open combination bitmap; null when it cannot be read.
const uint8_t* GetCMB64x64(int combination);
bool OpenCombinationBitmap(const std::string& path);
void CloseCombinationBitmap();

}  // namespace land
