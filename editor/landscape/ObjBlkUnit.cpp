/*
 * Keeps the object blocks and the object/texture table, edits one block at a time and reads and
 * writes both as one .obs file. Editing works on a copy: MakeWorking fills workingSlots from
 * ObjectBlocks, the edit methods change the copy and redraw the preview, and Close draws the
 * thumbnail and stores the copy back. Drawing thumbnails goes through the same working copy, so it
 * replaces whatever block was being edited. Loading matches objects by name against the
 * ObjectNames table already in memory, so that table has to be filled first.
 */
#include "ObjBlkUnit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LandscapeCommon.h"
#include "TexturSelektor.h"

namespace land {

ObjectNameEntry ObjectNames[kObjectNames];
ObjectBlock ObjectBlocks[kObjectBlocks];
int32_t ObjTexCombTable[16][512];
bool ObjectBlocksChanged = false;
DibImage ObjectBlockOverview;
PreviewEngine g_preview;
TObjBlkForm g_objBlkForm;

namespace {

constexpr uint16_t kWhite = 0xFFFF;

// Stops at max when there is no terminating zero, as in a name that fills its field.
std::string NameOf(const char* bytes, size_t max) {
  size_t n = 0;
  while (n < max && bytes[n]) ++n;
  return std::string(bytes, n);
}

// Compares 15 characters, the size of the stored Name field, so longer names that differ later
// count as equal.
bool SameName(const std::string& a, const std::string& b) { return Lower(a.substr(0, 15)) == Lower(b.substr(0, 15)); }

// Text without leading digits gives 0, so an emptied edit field counts as 0.
int LeadingInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// Views the 16 x 512 table as 32 runs of 256: run 2n is the grid half of base texture n, run 2n +
// 1 its entry half.
int32_t* FlatObjTex() { return &ObjTexCombTable[0][0]; }

// Reads field by field in file order, 328 bytes per block; WriteBlock must keep the same order and
// widths.
ObjectBlock ParseBlock(ByteReader& r) {
  ObjectBlock b{};
  for (auto& s : b.Slots) {
    r.i32(s.Attribute);
    r.i32(s.BorderFlags);
    r.u16(s.Object);
    r.u16(s.Rotation);
    r.i16(s.Next);
    r.u8(s.X);
    r.u8(s.Y);
  }
  r.bytes(b.GroupMarks, sizeof b.GroupMarks);
  r.i32(b.Count);
  r.i32(b.FirstObject);
  return b;
}

void WriteBlock(ByteWriter& w, const ObjectBlock& b) {
  for (const auto& s : b.Slots) {
    w.i32(s.Attribute);
    w.i32(s.BorderFlags);
    w.u16(s.Object);
    w.u16(s.Rotation);
    w.i16(s.Next);
    w.u8(s.X);
    w.u8(s.Y);
  }
  w.bytes(b.GroupMarks, sizeof b.GroupMarks);
  w.i32(b.Count);
  w.i32(b.FirstObject);
}

}  // namespace

std::string ObjectName(int index) {
  if (index < 0 || index >= kObjectNames) return "";
  return NameOf(ObjectNames[index].Name, 15);
}

void ResetObjectBlocks() {
  std::memset(ObjectNames, 0, sizeof ObjectNames);
  std::memset(ObjectBlocks, 0, sizeof ObjectBlocks);
  std::memset(ObjTexCombTable, 0, sizeof ObjTexCombTable);
  ObjectBlocksChanged = false;
  g_objBlkForm = TObjBlkForm{};
}

// ---------------------------------------------------------------- block editor

void TObjBlkForm::MakeWorking(int block) {
  block &= 255;
  std::memcpy(workingSlots, ObjectBlocks[block].Slots, sizeof workingSlots);
  workingIndex = block;
  workingCount = std::max(0, std::min<int>(ObjectBlocks[block].Count, kSlotsPerBlock));
  currentSlot = -1;
}

// Loads the meshes in slot order because RenderPreview passes the slot number as the mesh number.
// After slots are added or removed it has to run before the next render.
void TObjBlkForm::LoadBlockMeshes() {
  if (g_preview.freeScapeMesh) g_preview.freeScapeMesh();
  for (int i = 0; i < workingCount; ++i)
    if (g_preview.loadScapeMesh) g_preview.loadScapeMesh(g_folders.objectDir + "\\" + ObjectName(workingSlots[i].Object));
  if (g_preview.finalTextureLib) g_preview.finalTextureLib();
}

void TObjBlkForm::RenderPreview(bool thumbnail) {
  if (!image.valid()) CreateDib(image, 256, 16, 256);
  // Thumbnails need a background of 0, since OutlineThumbnail takes zero pixels as empty.
  FillRect16(image, 0, 0, 256, 256, thumbnail ? 0 : DesktopPixel(128, 128, 128));
  if (workingCount == 0) return;
  if (g_preview.setRenderSize) g_preview.setRenderSize(256, 256);
  if (g_preview.setBackgroundColor) thumbnail ? g_preview.setBackgroundColor(0, 0, 0) : g_preview.setBackgroundColor(128, 128, 128);
  if (g_preview.setScapeCameraPos) g_preview.setScapeCameraPos(0, 0.0f, 0.0f, -1024.0f, -0.5f, 0.0f, 0.0f);
  for (int i = 0; i < workingCount; ++i) {
    const ObjectTabEntry& s = workingSlots[i];
    // Maps 0..255 to a cell centred on 0: X = 128 gives 0, X = 0 gives 32 and X = 255 gives
    // -31.75; y runs the opposite way.
    float x = 32.0f - s.X / 4.0f, y = s.Y / 4.0f - 32.0f;
    // Rotation 65536 would be a full turn: 16384 gives an angle of -pi/2 and c = 0.5. The angle is
    // used just for the thumbnail's slight tilt, which so follows the object's rotation.
    float angle = static_cast<float>(-s.Rotation * 3.141592654 / 32768.0);
    float c = s.Rotation / 32768.0f;
    if (!g_preview.setScapePos) continue;
    // The highlighted object is moved to 6144, far outside the range of about -32 to 32 used for
    // the others.
    if (i == highlight)
      g_preview.setScapePos(i, 6144.0f, 6144.0f, -128.0f, 0, 0, c);
    else if (thumbnail)
      g_preview.setScapePos(i, x, y, 0, -0.1f * std::cos(angle), -0.1f * std::sin(angle), c);
    else
      g_preview.setScapePos(i, x, y, 0, 0, 0, c);
  }
  if (g_preview.displayRenderCamera) g_preview.displayRenderCamera(image);
}

// The flags live in slot 0 even when the block holds no object. The bars go on top of the picture,
// so they must follow RenderPreview, which fills it.
void TObjBlkForm::DrawBorderBars() {
  if (!image.valid()) CreateDib(image, 256, 16, 256);
  int flags = workingSlots[0].BorderFlags;
  if (flags & 1) FillRect16(image, 0, 0, 255, 16, kWhite);
  if (flags & 2) FillRect16(image, 0, 239, 255, 16, kWhite);
  if (flags & 4) FillRect16(image, 0, 0, 16, 255, kWhite);
  if (flags & 8) FillRect16(image, 239, 0, 16, 255, kWhite);
}

void TObjBlkForm::ShowObjectValues() {
  if (currentSlot < 0) return;
  const ObjectTabEntry& s = workingSlots[currentSlot];
  edPosX = std::to_string(s.X);
  edPosY = std::to_string(s.Y);
  edRot = std::to_string(s.Rotation / 256);
  edAtt = std::to_string(s.Attribute);
}

void TObjBlkForm::EditBlock(int block) {
  if (!image.valid()) CreateDib(image, 256, 16, 256);
  FillRect16(image, 0, 0, 256, 256, 0);
  MakeWorking(block);
  listBox.clear();
  for (int i = 0; i < workingCount; ++i) listBox.push_back(ObjectName(workingSlots[i].Object));
  LoadBlockMeshes();
  if (workingCount > 0) {
    // In an empty block currentSlot stays -1, and the edits keep their earlier text.
    currentSlot = 0;
    ShowObjectValues();
  }
  RenderPreview(false);
  int flags = workingSlots[0].BorderFlags;
  borderT = flags & 1;
  borderB = flags & 2;
  borderL = flags & 4;
  borderR = flags & 8;
  DrawBorderBars();
}

void TObjBlkForm::AddObject() {
  // Refuses a full block or a model outside the name table, before the list or the slots change.
  if (workingCount >= kSlotsPerBlock || chosenModel < 0 || chosenModel >= kObjectNames) return;
  listBox.push_back(ObjectName(chosenModel));
  currentSlot = workingCount++;
  ObjectTabEntry& s = workingSlots[currentSlot];
  s.Object = static_cast<uint16_t>(chosenModel);
  // 128 is the middle of the cell; the slot's other fields keep what they held, which for slot 0
  // includes border flags set before the first object.
  s.X = s.Y = 128;
  LoadBlockMeshes();
  ShowObjectValues();
  RenderPreview(false);
}

void TObjBlkForm::DeleteObject() {
  int k = currentSlot;
  if (k < 0 || k >= workingCount) return;
  // Closes the gap so that used slots stay contiguous: deleting slot 3 moves 12 entries down,
  // deleting slot 15 moves none. The freed last slot is zeroed.
  std::memmove(&workingSlots[k], &workingSlots[k + 1], sizeof(ObjectTabEntry) * (kSlotsPerBlock - 1 - k));
  std::memset(&workingSlots[kSlotsPerBlock - 1], 0, sizeof(ObjectTabEntry));
  if (k < static_cast<int>(listBox.size())) listBox.erase(listBox.begin() + k);
  --workingCount;
  currentSlot = -1;
  LoadBlockMeshes();
  RenderPreview(false);
}

void TObjBlkForm::SelectEntry(int k) {
  if (k < 0 || k >= workingCount) return;
  currentSlot = k;
  ShowObjectValues();
  // Renders twice: first with the chosen object moved away, then with highlight back at -1, which
  // returns it to its place.
  highlight = k;
  RenderPreview(false);
  highlight = -1;
  RenderPreview(false);
}

void TObjBlkForm::TypedPosX(const std::string& text) {
  if (currentSlot < 0) return;
  // Keeps the low byte, so 300 becomes 44 and -1 becomes 255.
  workingSlots[currentSlot].X = static_cast<uint8_t>(LeadingInt(text) & 0xFF);
  RenderPreview(false);
}

void TObjBlkForm::TypedPosY(const std::string& text) {
  if (currentSlot < 0) return;
  workingSlots[currentSlot].Y = static_cast<uint8_t>(LeadingInt(text) & 0xFF);
  RenderPreview(false);
}

void TObjBlkForm::TypedRotation(const std::string& text) {
  int v = LeadingInt(text) & 0xFF;
  // Writes the wrapped value back to the edit, even when no slot is selected.
  edRot = std::to_string(v);
  if (currentSlot < 0) return;
  // The inverse of ShowObjectValues: step 64 is stored as 16384, a quarter turn.
  workingSlots[currentSlot].Rotation = static_cast<uint16_t>(v * 256);
  RenderPreview(false);
}

void TObjBlkForm::TypedAttribute(const std::string& text) {
  if (currentSlot < 0) return;
  // Parsed as 64 bits and then cut to 32, so 4294967295 becomes -1 instead of being clamped where
  // long has 32 bits. The preview doesn't depend on the attribute, so nothing is redrawn.
  workingSlots[currentSlot].Attribute = static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

void TObjBlkForm::SetBorder(int bit, bool on) {
  if (on)
    workingSlots[0].BorderFlags |= 1 << bit;
  else
    workingSlots[0].BorderFlags &= ~(1 << bit);
  DrawBorderBars();
}

namespace {

void ThumbnailOfWorking(TObjBlkForm& form) {
  form.RenderPreview(true);
  form.DrawBorderBars();
  if (!ObjectBlockOverview.valid()) CreateDib(ObjectBlockOverview, 1024, 16, 1024);
  int b = form.workingIndex & 255;
  // Thumbnails lie 16 to a row: block 37 goes to column 5, row 2, at pixel (320, 128).
  StretchRect16(form.image, 0, 0, 256, 256, ObjectBlockOverview, (b % 16) * 64, (b / 16) * 64, 64, 64, true);
  OutlineThumbnail(ObjectBlockOverview, b);
}

}  // namespace

void TObjBlkForm::Close() {
  ThumbnailOfWorking(*this);
  ObjectBlock& block = ObjectBlocks[workingIndex & 255];
  block.Count = workingCount;
  // The comparison must come before the copy, which would make both sides equal. GroupMarks and
  // FirstObject are left as they were.
  if (std::memcmp(block.Slots, workingSlots, sizeof workingSlots) != 0) ObjectBlocksChanged = true;
  std::memcpy(block.Slots, workingSlots, sizeof workingSlots);
  RedrawMap(0);
}

void TObjBlkForm::BlockThumbnail(int block) {
  MakeWorking(block);
  LoadBlockMeshes();
  ThumbnailOfWorking(*this);
}

// Leaves the form's working copy on the last block.
void TObjBlkForm::DrawAllBlockThumbnails() {
  for (int b = 0; b < kObjectBlocks; ++b) BlockThumbnail(b);
  g_palette.DrawObjects();
  g_palette.DrawTextures();
}

void OutlineThumbnail(DibImage& overview, int block) {
  if (!overview.valid() || overview.bpp != 16) return;
  const auto& d = g_desktop;
  // Sets the lowest bit of each channel, a very dark grey that is still not 0; shifts of 11, 5 and
  // 0 give 0x0821.
  uint16_t grey = static_cast<uint16_t>((1u << d.red.shift) | (1u << d.green.shift) | (1u << d.blue.shift));
  int ox = (block % 16) * 64, oy = (block / 16) * 64;
  // Collects first and paints afterwards: painting at once would turn empty pixels non-zero, and
  // the outline would spread along the scan.
  std::vector<std::pair<int, int>> marked;
  // Leaving out the outer pixel ring keeps the neighbour tests inside this block's 64 x 64 tile.
  for (int y = 1; y <= 62; ++y)
    for (int x = 1; x <= 62; ++x) {
      auto px = [&](int dx, int dy) { return overview.row16(oy + y + dy)[ox + x + dx]; };
      if (px(0, 0) == 0 && (px(-1, 0) || px(1, 0) || px(0, -1) || px(0, 1))) marked.emplace_back(ox + x, oy + y);
    }
  for (auto [x, y] : marked) overview.row16(y)[x] = grey;
}

// ---------------------------------------------------------------- .obs file
// .obs (little-endian, no header; 128,000 bytes as written):
//   0       512 x 18 object names (older files: 256 names, later offsets 4,608 smaller)
//   9216    256 x 328 object blocks
//   93184   64 x 32 group names
//   95232   32,768 bytes object/texture combination table
int TObjBlkForm::LoadObjectBlocks(const std::string& path) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, kObsSize)) return 0;
  if (file.size() != kObsSize && file.size() != kOldObsSize) {
    Report("LoadObjectBlocks", "%s: %zu bytes is no object-block file", path.c_str(), file.size());
    return 0;
  }
  int names = file.size() == kOldObsSize ? 256 : kObjectNames;
  BusyCursor(1);
  ByteReader r(file);
  // The file's names serve just to translate its object numbers; ObjectNames itself is not
  // changed, and the last three bytes of each entry are dropped.
  std::vector<std::string> scratch(kObjectNames);
  for (int i = 0; i < names; ++i) {
    char entry[18];
    r.bytes(entry, 18);
    scratch[i] = NameOf(entry, 15);
  }
  for (auto& block : ObjectBlocks) block = ParseBlock(r);
  std::vector<std::string> groups(64);
  for (auto& g : groups) {
    char name[kGroupNameBytes];
    r.bytes(name, sizeof name);
    g = NameOf(name, 31);
  }
  for (auto& row : ObjTexCombTable)
    for (auto& v : row) r.i32(v);

  // Has to come before the loops below, which use Count as the limit for Slots.
  for (int b = 0; b < kObjectBlocks; ++b)
    if (ObjectBlocks[b].Count < 0 || ObjectBlocks[b].Count > kSlotsPerBlock) {
      Report("LoadObjectBlocks", "ObjectBlock[%d] holds %d objects; cleared", b, ObjectBlocks[b].Count);
      std::memset(&ObjectBlocks[b], 0, sizeof(ObjectBlock));
    }
  // Cancelling one question silences the later ones, but blocks with unknown objects are still
  // removed.
  bool quiet = false;
  for (int i = 0; i < kObjectNames; ++i) {
    if (scratch[i].empty()) continue;
    int found = -1;
    for (int k = 0; k < kObjectNames && found < 0; ++k)
      if (ObjectNames[k].Name[0] && SameName(ObjectName(k), scratch[i])) found = k;
    if (found < 0 && !quiet && !AskOkCancel(Format("%s not found", scratch[i].c_str()), "LoadObjectBlocks"))
      quiet = true;
    for (int b = 0; b < kObjectBlocks; ++b) {
      ObjectBlock& block = ObjectBlocks[b];
      bool uses = false;
      for (int s = 0; s < block.Count; ++s)
        if (block.Slots[s].Object == i) {
          uses = true;
          // Bit 15 marks a slot as translated, so a later pass can't match it again. If file name
          // 5 is name 9 in memory, the slot becomes 0x8009 and is passed over when i reaches 9.
          if (found >= 0) block.Slots[s].Object = static_cast<uint16_t>(found | 0x8000);
        }
      if (!uses || found >= 0) continue;
      // One unknown object clears the whole block, not just its slot.
      std::memset(&block, 0, sizeof block);
      if (!quiet && !AskOkCancel(Format("ObjectBlock[%d] removed", b), "LoadObjectBlocks")) quiet = true;
    }
  }
  int unmapped = 0;
  for (int b = 0; b < kObjectBlocks; ++b) {
    ObjectBlock& block = ObjectBlocks[b];
    bool bad = false;
    for (int s = 0; s < block.Count; ++s) {
      // A slot without the mark pointed to an empty or out-of-range file name. The mark is then
      // stripped, leaving plain table positions.
      if (!(block.Slots[s].Object & 0x8000)) {
        ++unmapped;
        bad = true;
      }
      block.Slots[s].Object &= 0x7FFF;
    }
    if (bad) {
      Report("LoadObjectBlocks", "ObjectBlock[%d] refers to an object without a name; cleared", b);
      std::memset(&block, 0, sizeof block);
    }
  }
  if (unmapped) ShowBox("Somethings wrong (Number & 0x8000 found)", "TObjBlkForm::LoadObjectBlocks");
  g_palette.groupNames.assign(64, "");
  for (int g = 0; g < 64; ++g) g_palette.groupNames[g] = groups[g].empty() ? "Group " + std::to_string(g + 1) : groups[g];
  g_palette.selectedGroup = 0;
  // Needs the translated numbers, because the meshes are loaded by ObjectName.
  DrawAllBlockThumbnails();
  g_project.obsPath = path;
  ObjectBlocksChanged = false;
  RefreshProject();
  BusyCursor(0);
  return 1;
}

// Builds the whole file in memory before writing, and writes 512 names even if the blocks came
// from the shorter format. On failure the project path and the changed flag stay as they were.
int TObjBlkForm::SaveObjectBlocks(const std::string& path) {
  ByteWriter w;
  for (const auto& n : ObjectNames) {
    w.bytes(n.Name, 15);
    w.u8(n.Used);
    w.u16(n.Index);
  }
  for (const auto& b : ObjectBlocks) WriteBlock(w, b);
  for (int g = 0; g < 64; ++g) {
    char name[kGroupNameBytes] = {};
    if (g < static_cast<int>(g_palette.groupNames.size()))
      std::strncpy(name, g_palette.groupNames[g].c_str(), kGroupNameBytes - 1);
    // The zeroed buffer and the limit of 31 characters keep a terminating zero in the field.
    w.bytes(name, sizeof name);
  }
  for (const auto& row : ObjTexCombTable)
    for (int32_t v : row) w.i32(v);
  BusyCursor(1);
  bool ok = WriteFileReplacing(path, w.out);
  BusyCursor(0);
  if (!ok) {
    Report("SaveObjectBlocks", "%s cannot be written", path.c_str());
    return 0;
  }
  g_project.obsPath = path;
  RefreshProject();
  ObjectBlocksChanged = false;
  return 1;
}

// ---------------------------------------------------------------- object/texture grid

void ShowObjTexCombine() {
  for (int k = 0; k < 16; ++k)
    for (int b = 0; b < 256; ++b) ObjTexCombTable[k][b] = k;
}

void ClickObjTexCell(int column, int row) {
  int k = column - 1;
  // Column 0 lies outside the table, and just even columns, the entry halves, can be changed.
  // Column 4, row 10 gives k = 3 and flat index 778, which is ObjTexEntry(1, 10).
  if (k < 0 || k >= 32 || !(k & 1) || row < 0 || row >= 256) return;
  int t = g_palette.currentTexture;
  // Textures below 16 are stored as 0, except in row 0, which takes them as they are: 5 becomes 0
  // in row 10 but stays 5 in row 0.
  FlatObjTex()[k * 256 + row] = t < 16 && row != 0 ? 0 : t;
}

int ObjTexCellContent(int column, int row) {
  if (column <= 0 || column > 32 || row < 0 || row >= 256) return 0;
  int32_t v = FlatObjTex()[(column - 1) * 256 + row];
  // Column 1 is the grid half of base texture 0, where 0 is a real texture number and not an empty
  // entry.
  if (v == 0 && column > 1) return -1;
  if (v == 16) return -2;
  return v;
}

}  // namespace land
