/*
 * Turns the briefing BMP files into 16-bit pictures and keeps the unit markers and cursors that
 * the AI's vector display draws over the map. vxInitVectorMap prepares the display and must run
 * before markers are made; after that vxMapUnitSummary brings the markers in line with the unit
 * records, and vxShutdownVectorMap takes everything down. The AI's functions are reached through
 * the mapai wrappers, which look them up by name. Display objects are handed the addresses of data
 * inside mapMarkers and mapCursors, so those records must stay where they are. The current
 * briefing picture depends on the size set by vxLoadBriefingMap.
 */
#include "BriefingMap.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "MapScreen.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineLog.h"
#include "engine/host/EngineHost.h"
#include "engine/render/ColourTables.h"
#include "ext/velcomp/velcomp.h"

// Both pictures are new[] arrays owned here and null when absent. The width and height change only
// after a successful decode and outlive the picture, so test the pointer to learn whether there is
// one.
uint16_t* briefingPicture = nullptr;
uint16_t* currentBriefingPicture = nullptr;
int32_t briefingWidth = 0, briefingHeight = 0;

MapMarker* mapMarkers = nullptr;
MapCursor* mapCursors = nullptr;
VECTORDISPLAY* vectorDisplay = nullptr;
VectorMapTarget vectorMapTarget{};

namespace {

constexpr const char* kLoadTag = "Error vxLoadBriefingMap";
constexpr int kBriefingFolder = 33;
constexpr int32_t kMaxPictureSide = 16384;
constexpr int kDisplayObjects = 256;

// The records the display points into live in the arena, made on first use.
[[maybe_unused]] const bool arenaRecords = [] {
  // C++ leaves the order of initialisers in different source files open, so this one prepares the
  // arena itself before allocating from it.
  plat::arenaInit();
  mapMarkers = static_cast<MapMarker*>(plat::arenaCalloc(sizeof(MapMarker) * kMapMarkers));
  mapCursors = static_cast<MapCursor*>(plat::arenaCalloc(sizeof(MapCursor) * kMapCursors));
  vectorDisplay = static_cast<VECTORDISPLAY*>(plat::arenaCalloc(sizeof(VECTORDISPLAY)));
  // The zeroed memory would read as object 0; -1 is the mark for no object.
  for (int i = 0; i < kMapMarkers; ++i) mapMarkers[i].firstObject = mapMarkers[i].secondObject = -1;
  for (int j = 0; j < kMapCursors; ++j) mapCursors[j].object = -1;
  return true;
}();

// ---------------------------------------------------------------- BMP files

// Windows BMP, little-endian:
//   0   "BM"
//   10  u32 pixel offset
//   14  u32 info header size (40 or more)
//   18  i32 width, 22 i32 height (positive: rows bottom-up)
//   28  u16 bits per pixel (8 or 24), 30 u32 compression (0)
//   46  u32 colours used (0: 256)
//   54  the colour table at 8 bits: blue, green, red, reserved
// Rows are padded to 4 bytes.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Drops the low bits of each channel and moves the rest into place: with redRight 3 and redLeft
// 11, red 255 becomes 31 << 11 = 0xF800. Pictures are converted when loaded, so a new colourFormat
// does not reach those already decoded.
uint16_t packPixel(uint32_t red, uint32_t green, uint32_t blue) {
  const ColourFormat& f = colourFormat;
  return static_cast<uint16_t>((red >> f.redRight) << f.redLeft | (green >> f.greenRight) << f.greenLeft |
                               (blue >> f.blueRight) << f.blueLeft);
}

// Opens at the end to learn the size, then rewinds; a short read counts as failure. An empty file
// succeeds with an empty buffer, which the decoder then refuses as shorter than its headers.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(plat::resolvePath(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > 0x7FFFFFFF) return false;
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<size_t>(in.gcount()) == out.size();
}

// The scenario supplies the name, so only a plain file name passes: no path separator, no drive
// colon and no two dots in a row.
bool safeFileName(const char* name) {
  return *name && !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

void storePicture(uint16_t*& slot, const std::vector<uint16_t>& pixels) {
  delete[] slot;
  slot = new uint16_t[pixels.size()];
  std::copy(pixels.begin(), pixels.end(), slot);
}

// ---------------------------------------------------------------- symbol shapes

struct V {
  int16_t x, y;
};
// Vertex numbers within the shape itself; vxInitMapShapes adds firstVertex to reach the display's
// shared point table.
struct E {
  int8_t a, b;
};
// firstVertex and firstEdge are the shape's starts in tables shared by all shapes. Gaps are
// harmless, but ranges must not overlap: shape 3 fills points 38 to 57 and shape 4 starts at 58,
// so one more vertex in shape 3 means moving the later starts.
struct ShapeDef {
  int16_t firstVertex, firstEdge;
  std::initializer_list<V> vertices;
  std::initializer_list<E> edges;
};

// The entry's position is the shape number used by mapSymbolShapes and createObject; the square at
// the end, number 8, is the cursor.
const ShapeDef kShapes[9] = {
    {0, 0, {{-256, 512}, {256, 512}, {512, 256}, {512, -512}, {128, -896}, {128, -1792}, {256, -2048},
            {128, -2560}, {-128, -2560}, {-256, -2048}, {-128, -1792}, {-128, -896}, {-512, -512}, {-512, 256}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 13},
      {13, 0}}},
    {14, 14, {{-896, -1280}, {-512, -1280}, {-512, -1024}, {512, -1024}, {512, -1280}, {896, -1280}, {896, 1280},
              {512, 1280}, {512, 1024}, {-512, 1024}, {-512, 1280}, {-896, 1280}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 0}}},
    {26, 34, {{-768, -768}, {768, 768}, {768, -768}, {-768, 768}, {-1280, -1280}, {1280, -1280}, {1280, 1280},
              {-1280, 1280}},
     {{0, 1}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 4}}},
    {38, 40, {{-1280, -1280}, {-768, -1280}, {-768, -768}, {-1280, -768}, {768, -1280}, {1280, -1280}, {1280, -768},
              {768, -768}, {-256, -256}, {256, -256}, {256, 256}, {-256, 256}, {-1280, 768}, {-768, 768}, {-768, 1280},
              {-1280, 1280}, {768, 768}, {1280, 768}, {1280, 1280}, {768, 1280}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {8, 9}, {9, 10}, {10, 11}, {11, 8}, {12, 13},
      {13, 14}, {14, 15}, {15, 12}, {16, 17}, {17, 18}, {18, 19}, {19, 16}}},
    {58, 60, {{-256, -1280}, {256, -1280}, {384, -256}, {-384, -256}, {-768, -256}, {-384, 1280}, {-768, 1280},
              {768, -256}, {768, 1280}, {384, 1280}, {-512, -256}, {512, -256}},
     {{0, 1}, {1, 11}, {0, 10}, {4, 7}, {7, 8}, {8, 6}, {6, 4}, {3, 5}, {2, 9}}},
    {70, 69, {{-256, -1280}, {256, -1280}, {512, -256}, {-512, -256}, {-640, -256}, {640, -256}, {640, 1280},
              {-640, 1280}},
     {{0, 1}, {1, 2}, {0, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 4}}},
    {78, 76, {{-256, -1280}, {256, -1280}, {256, -128}, {-256, -128}, {-896, -128}, {896, -128}, {896, 128},
              {-896, 128}, {-384, 128}, {-128, 128}, {-384, 1280}, {-640, 1280}, {128, 128}, {384, 128}, {640, 1280},
              {384, 1280}},
     {{0, 1}, {1, 2}, {0, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {9, 10}, {10, 11}, {11, 8}, {13, 14}, {14, 15},
      {15, 12}}},
    {94, 89, {{-896, -1280}, {-512, -1280}, {-512, -1024}, {512, -1024}, {512, -1280}, {896, -1280}, {896, 1280},
              {512, 1280}, {512, 1024}, {-512, 1024}, {-512, 1280}, {-896, 1280}, {128, -384}, {128, -1280},
              {256, -1536}, {128, -2048}, {-128, -2048}, {-256, -1536}, {-128, -1280}, {-128, -384}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 0}, {12, 13},
      {13, 14}, {14, 15}, {15, 16}, {16, 17}, {17, 18}, {18, 19}}},
    {114, 108, {{-2560, -2560}, {2560, -2560}, {2560, 2560}, {-2560, 2560}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
};

// Nation 1 takes the second colour row, every other value the first.
void colourBytes(int nation, int c[4]) {
  const uint8_t* n = _NatColor[nation == 1 ? 1 : 0];
  c[0] = n[0], c[1] = n[1], c[2] = n[2], c[3] = n[4];
}

// The display's object of that id; null without a pool.
VDOBJECT* displayObject(VECTORDISPLAY* block, int object) {
  // Object numbers start at 1, so the 0 that createObject returns without the AI's function finds
  // nothing here.
  if (!block || object < 1 || object > kDisplayObjects || !block->vdObject) return nullptr;
  return block->vdObject.get() + object;
}

bool validUnit(int unit) { return unit >= 0 && unit < kMapMarkers; }
bool validCursor(int cursor) { return cursor >= 0 && cursor < kMapCursors; }

}  // namespace

// ---------------------------------------------------------------- the AI's display

namespace mapai {
namespace {
// Typed as the export itself is declared.
template <auto& Export>
auto entry(const char* name) {
  // The type comes from the declaration but the lookup uses the string, so the compiler does not
  // notice when the two name different functions. The lookup is repeated on every call, and a null
  // result makes the wrapper do nothing.
  return vxAIFunction<decltype(&Export)>(name);
}
}  // namespace

int initDisplay(VECTORDISPLAY* block, int count) {
  // The comma runs the call and then returns 1, so the result tells only that the function was
  // found.
  if (auto f = entry<_InitVectorDisplay>("_InitVectorDisplay")) return f(block, count), 1;
  return 0;
}
void shutDown(VECTORDISPLAY* block) {
  if (auto f = entry<_ShutDownVectorDisplay>("_ShutDownVectorDisplay")) f(block);
}
void initColours(VECTORDISPLAY* block, const char* file) {
  if (auto f = entry<_InitVDColorPal>("_InitVDColorPal")) f(block, file);
}
int createObject(VECTORDISPLAY* block, int shape, VDPOSITION* data, int parent, int c0, int c1, int c2, int c3,
                 int flags) {
  if (auto f = entry<_CreateVDObject>("_CreateVDObject")) return f(block, shape, data, parent, c0, c1, c2, c3, flags);
  return 0;
}
void destroyObject(VECTORDISPLAY* block, int object) {
  if (auto f = entry<_DestroyVDObject>("_DestroyVDObject")) f(block, object);
}
void render(VECTORDISPLAY* block) {
  if (auto f = entry<_RenderVectorDisplay>("_RenderVectorDisplay")) f(block);
}
void setObjectScale(VECTORDISPLAY* block, int object, int32_t scale) {
  VDOBJECT* o = displayObject(block, object);
  if (!o) return;
  // The display stores 16-bit scales; clamping turns 40000 into 32767 instead of letting it wrap
  // to a negative scale.
  o->ScaleX = o->ScaleY = static_cast<int16_t>(std::clamp<int32_t>(scale, INT16_MIN, INT16_MAX));
}
// Tries the export name with the underscore first, then without. A missing function or a null text
// becomes an empty string, so callers need no null check.
const char* text(int id) {
  using Get = const char* (*)(int);
  Get get = vxAIFunction<Get>("_GetMsgString");
  if (!get) get = vxAIFunction<Get>("GetMsgString");
  const char* t = get ? get(id) : nullptr;
  return t ? t : "";
}
}  // namespace mapai

// ---------------------------------------------------------------- scenario values

uint32_t vxMissionTime() { return static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]); }
int32_t vxOrderDelay() { return engineHost.options.artilleryDelay; }

void vxScenarioSize(int32_t* width, int32_t* height) {
  if (width) *width = _mg.ScenarioWidth;
  if (height) *height = _mg.ScenarioHeight;
}

// ---------------------------------------------------------------- pictures

bool vxDecodeBriefingBmp(const uint8_t* data, size_t size, std::vector<uint16_t>& pixels, int32_t& width,
                         int32_t& height, std::string& why) {
  // Each refusal sets why and returns false through the comma operator. The 54 bytes are the
  // 14-byte file header and the smallest info header of 40, so the fixed header reads below stay
  // inside the data.
  if (!data || size < 54) return why = "shorter than its headers", false;
  if (data[0] != 'B' || data[1] != 'M') return why = "not a BMP file", false;
  const uint32_t offset = le32(data + 10), infoSize = le32(data + 14);
  const auto w = static_cast<int32_t>(le32(data + 18)), h = static_cast<int32_t>(le32(data + 22));
  const uint16_t bits = le16(data + 28);
  if (infoSize < 40 || infoSize > size - 14) return why = "bad info header", false;
  if (bits != 8 && bits != 24) return why = "only 8 and 24 bits per pixel are read", false;
  if (le32(data + 30) != 0) return why = "compressed pictures are not read", false;
  if (h < 0) return why = "top-down pictures are not read", false;
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) return why = "bad picture size", false;
  // Rounds up to a multiple of 4: 5 pixels at 24 bits are 15 bytes, stored as 16. The 64-bit
  // arithmetic keeps the size check below from overflowing.
  const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(w)} * (bits / 8) + 3) & ~uint64_t{3};
  // Checked before the pixels are allocated, so the header cannot ask for a picture larger than
  // the file's data covers.
  if (offset < 54 || uint64_t{offset} + rowBytes * static_cast<uint32_t>(h) > size)
    return why = "pixels beyond the end of the file", false;
  uint32_t entries = 0;
  if (bits == 8) {
    entries = le32(data + 46);
    if (entries == 0 || entries > 256) entries = 256;
    // Limits the table to what fits before the pixels: an offset of 1078 leaves room for 256
    // entries, an offset of 118 for 16, and then index 16 is refused.
    entries = std::min<uint32_t>(entries, (offset - 54) / 4);
  }
  pixels.assign(size_t(w) * size_t(h), 0);
  for (int32_t r = 0; r < h; ++r) {
    // File rows run bottom-up while the picture is stored top-down: with h = 3, row 0 is read from
    // file row 2.
    const uint8_t* src = data + offset + rowBytes * static_cast<uint32_t>(h - 1 - r);
    uint16_t* dst = pixels.data() + size_t(r) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 24) {
        dst[x] = packPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        continue;
      }
      const uint32_t index = src[x];
      if (index >= entries) return why = "palette index beyond the colour table", false;
      const uint8_t* c = data + 54 + 4 * index;
      dst[x] = packPixel(c[2], c[1], c[0]);
    }
  }
  // The size is handed over only on success; after a failure pixels may be partly filled and must
  // not be used.
  width = w, height = h;
  return true;
}

// Every failure frees the previous picture, so an old map is not left showing for a new scenario.
void vxLoadBriefingMap() {
  const char* field = _mg.BriefMapFile;
  // The field may fill its array without a terminating zero, hence the bounded length.
  std::string name(field, strnlen(field, sizeof _mg.BriefMapFile));
  // A name without a dot gets the extension, so north becomes north.bmp; any dot leaves the name
  // as it is.
  if (name.find('.') == std::string::npos) name += ".bmp";
  if (!safeFileName(name.c_str())) {
    delete[] briefingPicture;
    briefingPicture = nullptr;
    vxAddToLog(kLoadTag, ("briefing map name refused: " + name).c_str());
    return;
  }
  void* image = nullptr;
  int32_t size = 0;
  if (!_zipLoadFile(name.c_str(), kBriefingFolder, &image, &size)) {
    delete[] briefingPicture;
    briefingPicture = nullptr;
    vxAddToLog(kLoadTag, name.c_str());
    return;
  }
  std::vector<uint16_t> pixels;
  int32_t w = 0, h = 0;
  std::string why;
  if (vxDecodeBriefingBmp(static_cast<const uint8_t*>(image), static_cast<size_t>(size), pixels, w, h, why)) {
    storePicture(briefingPicture, pixels);
    briefingWidth = w, briefingHeight = h;
  } else {
    delete[] briefingPicture;
    briefingPicture = nullptr;
    vxAddToLog(kLoadTag, (name + ": " + why).c_str());
  }
  // Reached after good and bad decodes alike, because the image buffer has to go back once the
  // load has succeeded.
  _zipFree(image);
}

// Call it after vxLoadBriefingMap, whose size it compares against. A file that cannot be read
// returns without a log entry and leaves no current picture; a bad or wrongly sized one is logged.
void vxLoadCurrentBriefingMap() {
  constexpr const char* kName = "current_briefingmap.bmp";
  delete[] currentBriefingPicture;
  currentBriefingPicture = nullptr;
  std::vector<uint8_t> file;
  if (!readWholeFile(vxPickDataPath(0, kName) + kName, file)) return;
  std::vector<uint16_t> pixels;
  int32_t w = 0, h = 0;
  std::string why;
  if (!vxDecodeBriefingBmp(file.data(), file.size(), pixels, w, h, why)) {
    vxAddToLog("Error vxLoadCurrentBriefingMap", (std::string(kName) + ": " + why).c_str());
    return;
  }
  // It is drawn with the briefing picture's size: any other size is not used.
  if (w != briefingWidth || h != briefingHeight) {
    vxAddToLog("Error vxLoadCurrentBriefingMap", (std::string(kName) + ": not the briefing map's size").c_str());
    return;
  }
  storePicture(currentBriefingPicture, pixels);
}

// The pointers become null, so a second call does nothing.
void vxFreeBriefingMaps() {
  delete[] briefingPicture;
  delete[] currentBriefingPicture;
  briefingPicture = currentBriefingPicture = nullptr;
}

// ---------------------------------------------------------------- markers and cursors

void vxInitMapMarkers() {
  // The records are only cleared, not their display objects; those must be destroyed first or
  // vanish with the display that is being replaced.
  for (int i = 0; i < kMapMarkers; ++i) {
    mapMarkers[i] = MapMarker{};
    mapMarkers[i].firstObject = mapMarkers[i].secondObject = -1;
  }
}

void vxInitMapCursors() {
  for (int j = 0; j < kMapCursors; ++j) {
    mapCursors[j].active = 0;
    mapCursors[j].object = -1;
    mapCursors[j].data.Flags = 0;
  }
}

// kShapes must have an entry for each of the VD_MAXSHAPE shapes.
void vxInitMapShapes(VECTORDISPLAY* block) {
  if (!block) return;
  for (int s = 0; s < VD_MAXSHAPE; ++s) {
    const ShapeDef& d = kShapes[s];
    block->Shape[s] = {d.firstVertex, d.firstEdge, static_cast<int16_t>(d.vertices.size()),
                       static_cast<int16_t>(d.edges.size())};
    int v = d.firstVertex;
    for (const V& p : d.vertices) block->Point[v++] = {p.x, p.y, 0, 0};
    int e = d.firstEdge;
    // Turns the shape's own numbers into shared ones: in shape 4, which starts at point 58 and
    // segment 60, the pair {1, 11} becomes segment 61 from point 59 to point 69.
    for (const E& pair : d.edges)
      block->Segment[e++] = {static_cast<int16_t>(d.firstVertex + pair.a), static_cast<int16_t>(d.firstVertex + pair.b)};
  }
}

// pitch and height are in pixels. Shut down a running display first, since the zeroing below also
// forgets its object pool. Cursor records are left alone so that active ones can be given new
// objects at the end.
void vxInitVectorMap(int32_t pitch, int32_t height, uint16_t* pixels) {
  vxInitMapMarkers();
  VECTORDISPLAY* b = vectorDisplay;
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  // The display reaches the pixels through a 32-bit slot: arena memory only.
  b->FrameBuffer = plat::inArena(pixels) ? reinterpret_cast<uint8_t*>(pixels) : nullptr;
  vectorMapTarget = {pitch, height};
  // Two bytes a pixel, so a pitch of 640 gives 1280; the clip edges are inclusive and end at 639.
  b->RowBytes = 2 * pitch;
  b->BitsPerPixel = 16;
  b->ClipLeft = 0, b->ClipTop = 0, b->ClipRight = pitch - 1, b->ClipBottom = height - 1;
  const ColourFormat& f = colourFormat;
  b->LeftShift[0] = f.redLeft, b->LeftShift[1] = f.greenLeft, b->LeftShift[2] = f.blueLeft, b->LeftShift[3] = 0;
  b->RightShift[0] = f.redRight, b->RightShift[1] = f.greenRight, b->RightShift[2] = f.blueRight;
  b->RightShift[3] = 31;  // no alpha bits
  mapai::initDisplay(b, kDisplayObjects);
  vxInitMapShapes(b);
  mapai::initColours(b, "VDColorP.bmp");
  // Comes last because it creates objects, which need the initialised display.
  vxRestoreMapCursors();
}

// Cursors lose their object but stay active, which lets vxRestoreMapCursors bring them back on the
// next display.
void vxDestroyMapObjects() {
  for (int i = 0; i < kMapMarkers; ++i) {
    if (mapMarkers[i].firstObject != -1) mapai::destroyObject(vectorDisplay, mapMarkers[i].firstObject);
    if (mapMarkers[i].secondObject != -1) mapai::destroyObject(vectorDisplay, mapMarkers[i].secondObject);
  }
  for (int j = 0; j < kMapCursors; ++j) vxRemoveCursorObject(j);
}

void vxShutdownVectorMap() {
  vxDestroyMapObjects();
  mapai::shutDown(vectorDisplay);
}

// Overwrites the record without destroying objects it may hold, so call it only for a unit that
// has no marker. Shapes and colours are fixed here; a later change of kind or nation does not
// reach the objects.
void vxCreateMarker(int unit, int nation, int kind, int flags) {
  if (!validUnit(unit)) return;
  MapMarker& m = mapMarkers[unit];
  m = MapMarker{};
  m.firstObject = m.secondObject = -1;
  // A symbol kind the table does not have draws as kind 0.
  if (kind < 0 || kind >= kSymbolKinds) kind = 0;
  m.nation = nation;
  m.kind = kind;
  const int shape1 = mapSymbolShapes[kind][0], shape2 = mapSymbolShapes[kind][1];
  int c[4];
  // Bit 0 of flags replaces the nation's colours with colour 12, and bit 1 marks the player's own
  // unit, so flags 3 does both.
  if (flags & 1) c[0] = c[1] = c[2] = c[3] = 12;
  else colourBytes(nation, c);
  m.isPlayer = (flags >> 1) & 1;
  m.firstObject = mapai::createObject(vectorDisplay, shape1, &m.firstData, -1, c[0], c[1], c[2], c[3], 1);
  // The second part names the first as its parent, so the first must exist already. A shape of -1
  // means the symbol has one part only.
  m.secondObject = shape2 != -1
                       ? mapai::createObject(vectorDisplay, shape2, &m.secondData, m.firstObject, c[0], c[1], c[1], c[3], 1)
                       : -1;
  m.state = 1;
}

// Only stores values in the record; no display object is created or altered here.
void vxUpdateMarker(int unit, int state, int kind, int32_t worldX, int32_t worldY, int32_t hullAngle,
                    int32_t turretAngle, int excluded) {
  if (!validUnit(unit)) return;
  MapMarker& m = mapMarkers[unit];
  m.state = state;
  m.kind = kind >= 0 && kind < kSymbolKinds ? kind : 0;
  m.worldX = worldX, m.worldY = worldY;
  m.hullAngle = hullAngle, m.turretAngle = turretAngle;
  m.excluded = excluded;
}

void vxRemoveMarker(int unit) {
  if (!validUnit(unit)) return;
  MapMarker& m = mapMarkers[unit];
  if (m.firstObject != -1) mapai::destroyObject(vectorDisplay, m.firstObject);
  if (m.secondObject != -1) mapai::destroyObject(vectorDisplay, m.secondObject);
  // With the numbers back at -1, a repeated removal destroys nothing.
  m.firstObject = m.secondObject = -1;
  m.state = 0;
}

int vxMarkerActive(int unit) { return validUnit(unit) ? mapMarkers[unit].state : 0; }

// Clears the whole record, position and time included, so callers must set or restore those
// afterwards.
void vxCreateCursorObject(int cursor) {
  if (!validCursor(cursor)) return;
  MapCursor& c = mapCursors[cursor];
  c = MapCursor{};
  int colour[4];
  colourBytes(vxPlayerSide(), colour);
  c.object = mapai::createObject(vectorDisplay, 8, &c.data, -1, colour[0], colour[1], colour[2], colour[3], 3);
  c.active = 1;
}

// Leaves active as it was; vxRemoveCursor is the one that also switches the cursor off.
void vxRemoveCursorObject(int cursor) {
  if (!validCursor(cursor)) return;
  MapCursor& c = mapCursors[cursor];
  if (c.object != -1) mapai::destroyObject(vectorDisplay, c.object);
  c.object = -1;
}

void vxRemoveCursor(int cursor) {
  if (!validCursor(cursor)) return;
  vxRemoveCursorObject(cursor);
  mapCursors[cursor].active = 0;
}

// Sets the target position and the time at which the order delay will have passed: mission time
// 1000 with a delay of 300 gives 1300. It makes no display object.
void vxArmCursorAt(int cursor, int active, int32_t worldX, int32_t worldY) {
  if (!validCursor(cursor)) return;
  MapCursor& c = mapCursors[cursor];
  c.active = active;
  c.worldX = worldX, c.worldY = worldY;
  c.time = vxMissionTime() + static_cast<uint32_t>(vxOrderDelay());
}

// Starts the delay again from the present mission time and keeps the position.
void vxRearmCursor(int cursor) {
  if (!validCursor(cursor)) return;
  mapCursors[cursor].active = 1;
  mapCursors[cursor].time = vxMissionTime() + static_cast<uint32_t>(vxOrderDelay());
}

void vxArmCursorAtView(int cursor) {
  if (!validCursor(cursor)) return;
  // Has to come before the position is written, because it clears the record.
  vxCreateCursorObject(cursor);
  int32_t sw = 0, sh = 0;
  vxScenarioSize(&sw, &sh);
  const int64_t w = briefingWidth, h = briefingHeight, zoom = mapScreen.mapZoom;
  int64_t x = 0, y = 0;
  if (w > 0 && h > 0) {
    // Converts the view origin from picture pixels to scenario units and adds an offset of 122
    // pixels scaled by the 16.16 zoom. With sw = 4000, w = 1000, mapViewX = 100 and zoom 0x8000
    // this is 400 + 244 = 644. The line below does the same downwards with 150.
    x = int64_t{sw} * mapScreen.mapViewX / w + ((122 * int64_t{sw} / w) * zoom >> 16);
    y = int64_t{sh} * mapScreen.mapViewY / h + ((150 * int64_t{sh} / h) * zoom >> 16);
  }
  // The inner max keeps the upper bound from falling below 0 for an empty scenario, as std::clamp
  // requires ordered bounds.
  x = std::clamp<int64_t>(x, 0, std::max(sw - 1, 0));
  y = std::clamp<int64_t>(y, 0, std::max(sh - 1, 0));
  MapCursor& c = mapCursors[cursor];
  c.worldX = static_cast<int32_t>(x * kWorldPerScenarioUnit);
  c.worldY = static_cast<int32_t>(y * kWorldPerScenarioUnit);
  c.active = 1;
  c.time = vxMissionTime() + static_cast<uint32_t>(vxOrderDelay());
}

// Numbers from an earlier display mean nothing in a new one, so inactive cursors get -1 and active
// ones a new object.
void vxRestoreMapCursors() {
  for (int j = 0; j < kMapCursors; ++j) {
    MapCursor& c = mapCursors[j];
    if (!c.active) {
      c.object = -1;
      continue;
    }
    // Saved across the creation, which clears them; the old time is kept, so the delay does not
    // start over.
    const int32_t x = c.worldX, y = c.worldY;
    const uint32_t time = c.time;
    vxCreateCursorObject(j);
    c.worldX = x, c.worldY = y, c.time = time;
  }
}

// Creates, updates or removes one marker per unit according to its state. The first missing unit
// record ends the pass, and markers beyond it stay as they were.
void vxMapUnitSummary() {
  const TUnit* player = vxUnitRecord(vxPlayerUnit);
  for (int i = 0; i < kMapMarkers; ++i) {
    const TUnit* u = vxUnitRecord(i);
    if (!u) return;
    const int state = u->State;
    if (state == 1 || state == 2 || state == 3 || state == 7) {
      const UNITCSV* type = u->Type;
      const int kind = type ? type->Icon : 0;
      if (!vxMarkerActive(i)) {
        // The player's own unit gets 1 | 2 = 3, others of the same platoon 1, the rest 0. Without
        // a player record bit 0 stays clear. The flags count only at creation, so a later change
        // of platoon does not recolour a marker.
        const int flags = (player && u->Platoon == player->Platoon ? 1 : 0) | (i == vxPlayerUnit ? 2 : 0);
        vxCreateMarker(i, u->Nation, kind, flags);
      }
      // Also runs right after a creation, replacing the provisional state 1 with the unit's own
      // state and filling in position and angles.
      vxUpdateMarker(i, state, kind, u->PosX, u->PosY, u->Heading, u->TurretAngle, u->PlaceInPlatoon);
    } else if (vxMarkerActive(i)) {
      vxRemoveMarker(i);
    }
  }
}
