// The texture set of a theatre (.txs with its bitmaps) and the palette's
// state: current texture or object block, selection groups of blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp.h"

namespace land {

constexpr int kTextureNumbers = 480;
constexpr int kMaxCombinations = 4096;
constexpr int kCombinationEntries = 65536;

struct TextureSet {
  std::vector<int32_t> CombinationTable = std::vector<int32_t>(kCombinationEntries, -1);
  int32_t N = 0;
  std::vector<int16_t> CombinationCodes;  // N x 16
  std::vector<int16_t> OverlayCodes = std::vector<int16_t>(kTextureNumbers * 16, 0);
  std::vector<int32_t> TextureLinkWord = std::vector<int32_t>(kTextureNumbers, 0);
  std::vector<int32_t> RoadTextureList;
  std::string path;  // lower-cased .txs path
  DibImage tex16, tex32, cmb16;

  int16_t combinationCode(int combination, int k) const {
    return combination >= 0 && combination < N ? CombinationCodes[static_cast<size_t>(combination) * 16 + k] : 0;
  }
  int16_t overlayCode(int texture, int k) const {
    return texture >= 0 && texture < kTextureNumbers ? OverlayCodes[static_cast<size_t>(texture) * 16 + k] : 0;
  }
  int32_t linkWord(int texture) const {
    return texture >= 0 && texture < kTextureNumbers ? TextureLinkWord[texture] : 0;
  }
  // Base name: the path without ".txs".
  std::string baseName() const;
};
extern TextureSet g_texSet;

int LoadTextureSet(const std::string& path);
void ValidateCombinationLayer();
void ValidateOverlayLayer();

constexpr int kGroups = 64;
constexpr int kBlocks = 256;

struct TSelectTexture {
  int32_t currentTexture = 0;
  int32_t currentBlock = 0;
  uint8_t objectMode = 0;
  int zoom = 4;  // blocks per row of the object view
  int scrollX = 0, scrollY = 0, scrollMax = 12;
  std::vector<std::string> groupNames;
  int selectedGroup = 0;  // item of cbSelection, -1 none
  std::vector<uint16_t> SelectedBlocks;
  DibImage textureView;  // 288 x 288
  DibImage objectView;   // 256 x 256
  DibImage preview;      // the tool window's 64 x 64 preview

  void Reset();
  void DrawTextures();
  void DrawObjects();
  void ShowCurrent();
  void ClickTextureView(int x, int y);
  void ClickObjectView(int x, int y);
  void GroupChanged();
  void ChooseSingle();  // Button1 "Single"
  void SetZoomButton(int button);  // 1, 2 or 4
  // cbSelection: a key press remembers the selected item; Enter renames it.
  void SelectionKeyPress(int selectedIndex);
  void RenameGroup(const std::string& text);
  void ShowPage(bool objects);  // "Textures" or "Objects"
  int lastGroupTyped = -1;
  int cellPixels() const { return 256 / zoom; }
};
extern TSelectTexture g_palette;

void SetPaletteTextureMode(int on);
int RandomSelectedBlock();

}  // namespace land
