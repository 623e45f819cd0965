// Object blocks: up to 16 placed models inside one map cell, 256 blocks, the
// object-name table, the .obs file, the block editor's logic with its engine
// preview, the thumbnails, and the object/texture combination table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bmp.h"

namespace land {

struct ObjectNameEntry {
  char Name[15];   // model file name, zero-padded
  uint8_t Used;    // byte 15: 0 = used on the map, 1 = not used (final data); NUL of the editor's name
  uint16_t Index;  // the entry's own position
};
static_assert(sizeof(ObjectNameEntry) == 18);
static_assert(offsetof(ObjectNameEntry, Used) == 15);
static_assert(offsetof(ObjectNameEntry, Index) == 16);

struct ObjectTabEntry {
  int32_t Attribute;
  int32_t BorderFlags;  // first slot only: bit 0 top, 1 bottom, 2 left, 3 right
  uint16_t Object;      // position in the object-name table
  uint16_t Rotation;    // step x 256
  int16_t Next;         // chain link in the final data
  uint8_t X, Y;
};
static_assert(sizeof(ObjectTabEntry) == 16);
static_assert(offsetof(ObjectTabEntry, BorderFlags) == 4);
static_assert(offsetof(ObjectTabEntry, Object) == 8);
static_assert(offsetof(ObjectTabEntry, Rotation) == 10);
static_assert(offsetof(ObjectTabEntry, Next) == 12);
static_assert(offsetof(ObjectTabEntry, X) == 14);
static_assert(offsetof(ObjectTabEntry, Y) == 15);

constexpr int kSlotsPerBlock = 16;
struct ObjectBlock {
  ObjectTabEntry Slots[kSlotsPerBlock];
  uint8_t GroupMarks[64];
  int32_t Count;
  int32_t FirstObject;
};
static_assert(sizeof(ObjectBlock) == 328);
static_assert(offsetof(ObjectBlock, GroupMarks) == 256);
static_assert(offsetof(ObjectBlock, Count) == 320);
static_assert(offsetof(ObjectBlock, FirstObject) == 324);

constexpr int kObjectNames = 512;
constexpr int kObjectBlocks = 256;
constexpr int kGroupNameBytes = 32;
constexpr size_t kObsSize = 128000;
constexpr size_t kOldObsSize = 123392;
constexpr size_t kObjTexCombBytes = 32768;

extern ObjectNameEntry ObjectNames[kObjectNames];
extern ObjectBlock ObjectBlocks[kObjectBlocks];
// 16 rows by base texture: 256 int32 shown in the grid, then 256 int32 entries.
extern int32_t ObjTexCombTable[16][512];
extern bool ObjectBlocksChanged;
extern DibImage ObjectBlockOverview;  // 1024 x 1024, 64 x 64 per block

inline int32_t& ObjTexEntry(int baseTexture, int block) { return ObjTexCombTable[baseTexture & 15][256 + (block & 255)]; }
std::string ObjectName(int index);  // name of a name-table slot ("" when free or out of range)
void ResetObjectBlocks();

// The engine's preview calls; unset ones are skipped (the shell binds them to
// the engine library).
struct PreviewEngine {
  std::function<void()> freeScapeMesh;
  std::function<void(const std::string& path)> loadScapeMesh;
  std::function<void()> finalTextureLib;
  std::function<void(int w, int h)> setRenderSize;
  std::function<void(int r, int g, int b)> setBackgroundColor;
  std::function<void(int, float, float, float, float, float, float)> setScapeCameraPos;
  std::function<void(int mesh, float x, float y, float z, float a, float b, float c)> setScapePos;
  // Renders into the 256 x 256 preview picture (16 bits).
  std::function<void(DibImage& target)> displayRenderCamera;
};
extern PreviewEngine g_preview;

// TObjBlkForm: the block editor's state and controls, headless.
struct TObjBlkForm {
  ObjectTabEntry workingSlots[kSlotsPerBlock] = {};
  int workingIndex = 0;
  int workingCount = 0;
  int currentSlot = -1;  // none
  int highlight = -1;
  std::vector<std::string> listBox;  // ListBox1
  int chosenModel = -1;              // ComboBox1's name-table position
  DibImage image;                    // Image1, 256 x 256
  bool borderT = false, borderB = false, borderL = false, borderR = false;

  void MakeWorking(int block);
  void LoadBlockMeshes();
  void RenderPreview(bool thumbnail);
  void DrawBorderBars();
  void ShowObjectValues();
  void EditBlock(int block);  // opens on a block (the shell shows it modally)
  void AddObject();
  void DeleteObject();
  void SelectEntry(int k);
  void TypedPosX(const std::string& text);
  void TypedPosY(const std::string& text);
  void TypedRotation(const std::string& text);
  void TypedAttribute(const std::string& text);
  void SetBorder(int bit, bool on);
  void Close();  // thumbnail, store the block, set the changed flag
  void BlockThumbnail(int block);
  void DrawAllBlockThumbnails();
  int LoadObjectBlocks(const std::string& path);
  int SaveObjectBlocks(const std::string& path);
  // Text shown in the edits after ShowObjectValues.
  std::string edPosX, edPosY, edRot, edAtt;
  // The models the combo offers: names beginning with "a", with their positions.
  std::vector<std::pair<std::string, int>> models;
};
extern TObjBlkForm g_objBlkForm;

void OutlineThumbnail(DibImage& overview, int block);

// The object/texture combination grid (TObjTexComb).
void ShowObjTexCombine();
void ClickObjTexCell(int column, int row);
// What a grid cell shows: 0 thumbnail, -1 "-", -2 "ign.", else the texture v.
int ObjTexCellContent(int column, int row);

}  // namespace land
