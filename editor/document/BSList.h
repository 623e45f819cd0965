// The list-form behaviour sets: named lists of condition rows kept in memory
// only. Their list lines, the row grid of their editor, and the row commands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ScenarioDocument.h"

namespace scn {

constexpr uint32_t BSNoLineTag = 0x7FFF7FFF;
constexpr int BSNoField = 0x7FFF;
inline int BSTagSet(uint32_t tag) { return static_cast<int>(tag >> 16); }
inline int BSTagRow(uint32_t tag) { return static_cast<int>(tag & 0xFFFF); }
inline uint32_t BSTag(int set, int row) {
  return static_cast<uint32_t>(set) * 0x10000u + static_cast<uint32_t>(row & 0xFFFF);
}
constexpr const char* NewBehSetLine = "-- New Behaviour Set --";

struct BSLine {
  std::string Text;
  uint32_t Tag = BSNoLineTag;
};
std::vector<BSLine> RebuildBSList();

enum BSLineKind : uint8_t { bkNone = 0, bkRow = 1, bkSet = 2 };
struct BSSelection {
  uint8_t Kind = bkNone;
  std::vector<uint32_t> Tags;
};
BSSelection ClassifyBSSelection(const std::vector<uint32_t>& selectedTags);
void DeleteBSRows(const BSSelection& selection);
void DeleteBehaviourSets(const BSSelection& selection);
int PasteBSRows(uint32_t anchorTag, const BSSelection& clipboard);

constexpr int BSGridLines = 20, BSGridColumns = 4, BSGridButtons = 80, BSMaxRows = 19;
struct BSGrid {
  std::array<std::string, BSGridButtons> Captions{};
  std::array<bool, BSGridButtons> Visible{};
  std::array<int, BSGridLines> GridRowMap{};
  int Rows = 0;
};
BSGrid ShowListBehaviourSet(int set);
int AppendBehSetRow(int set);
bool DeleteLastBehSetRow(int set);
// A set left without a name is called "empty N" when its editor closes.
void CloseBehSet(int set);

}  // namespace scn
