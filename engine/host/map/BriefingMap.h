// The tactical map's pictures and vector symbols: the scenario's briefing
// picture and its "current" variant in screen pixels, the 64 unit markers and
// five artillery cursors, and the display block that the AI library's vector
// display draws them from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

// The record a vector object follows; the display reads the position and
// angle and sets bit 0 of the hover word while the pointer is over the symbol.
struct MapObjectData {
  int32_t screenX, screenY;
  int32_t displayOwn[2];
  uint16_t angle;
  uint16_t hover;
  int32_t mapModeOnly[2];  // kept 0
};
static_assert(sizeof(MapObjectData) == 28);
static_assert(offsetof(MapObjectData, angle) == 16 && offsetof(MapObjectData, hover) == 18 &&
              offsetof(MapObjectData, mapModeOnly) == 20);

struct MapMarker {
  int32_t state;  // 0 inactive, else 1, 2, 3 or 7
  int32_t kind;
  int32_t nation;
  int32_t excluded;
  int32_t isPlayer;
  int32_t firstObject, secondObject;  // -1 none
  MapObjectData firstData, secondData;
  int32_t worldX, worldY;
  int32_t hullAngle, turretAngle;
  int32_t jitterX, jitterY;
};
static_assert(offsetof(MapMarker, firstData) == 28 && offsetof(MapMarker, secondData) == 56 &&
              offsetof(MapMarker, worldX) == 84 && sizeof(MapMarker) == 108);

struct MapCursor {
  int32_t active;
  int32_t object;  // -1 none
  int32_t worldX, worldY;
  MapObjectData data;
  uint32_t time;  // mission ms of the launch
};
static_assert(sizeof(MapCursor) == 48 && offsetof(MapCursor, data) == 16 && offsetof(MapCursor, time) == 44);

// The display block, laid out as the AI library's vector display expects it.
struct MapVertex {
  int32_t x, y;
  int32_t screenX, screenY;
};
struct MapShape {
  int16_t firstVertex, firstEdge, vertexCount, edgeCount;
};
struct MapVectorDisplay {
  MapVertex vertices[128];
  int16_t edges[256];
  MapShape shapes[9];
  uint32_t displayLists[5];  // objects, free and used lists, counts: the display's own
  int32_t clipLeft, clipTop, clipRight, clipBottom;
  Ptr32<uint16_t> pixels;
  int32_t width;  // pitch in pixels; the display keeps its object count here once set up
  int32_t height;
  int32_t pitchBytes;
  int32_t bitsPerPixel;
  int32_t leftShift[4];   // red, green, blue, 0
  int32_t rightShift[3];  // red, green, blue
  int32_t thirtyOne;
  int32_t pointerX, pointerY;
  uint8_t displayOwn[6828 - 2728];
};
static_assert(sizeof(MapVectorDisplay) == 6828);
static_assert(offsetof(MapVectorDisplay, edges) == 2048 && offsetof(MapVectorDisplay, shapes) == 2560 &&
              offsetof(MapVectorDisplay, displayLists) == 2632 && offsetof(MapVectorDisplay, clipLeft) == 2652 &&
              offsetof(MapVectorDisplay, pixels) == 2668 && offsetof(MapVectorDisplay, pitchBytes) == 2680 &&
              offsetof(MapVectorDisplay, leftShift) == 2688 && offsetof(MapVectorDisplay, rightShift) == 2704 &&
              offsetof(MapVectorDisplay, thirtyOne) == 2716 && offsetof(MapVectorDisplay, pointerX) == 2720);

constexpr int kMapMarkers = 64;
constexpr int kMapCursors = 5;
constexpr int kSymbolKinds = 12;
constexpr int32_t kWorldPerScenarioUnit = 6554;

// Shapes of each symbol kind: main symbol and turret symbol (-1 none).
inline constexpr int8_t mapSymbolShapes[kSymbolKinds][2] = {{1, 0},  {7, -1}, {7, -1}, {4, -1}, {5, -1}, {5, -1},
                                                            {5, -1}, {4, -1}, {5, -1}, {5, -1}, {3, -1}, {6, -1}};

// Pictures in screen pixels, rows top first; null when not loaded.
extern uint16_t* briefingPicture;
extern uint16_t* currentBriefingPicture;
extern int32_t briefingWidth, briefingHeight;

// Arena-resident: the display keeps 32-bit slots that point into them.
extern MapMarker* mapMarkers;        // [64]
extern MapCursor* mapCursors;        // [5]
extern MapVectorDisplay* vectorDisplay;

// A BMP file of 8 or 24 bits, bottom-up, in screen pixels top row first.
// False with the reason when the file is refused.
bool vxDecodeBriefingBmp(const uint8_t* data, size_t size, std::vector<uint16_t>& pixels, int32_t& width,
                         int32_t& height, std::string& why);

void vxLoadBriefingMap();
void vxLoadCurrentBriefingMap();
void vxFreeBriefingMaps();
void vxInitMapMarkers();
void vxInitMapCursors();
void vxInitVectorMap(int32_t pitch, int32_t height, uint16_t* pixels);
void vxShutdownVectorMap();
void vxDestroyMapObjects();
void vxCreateMarker(int unit, int nation, int kind, int flags);
void vxUpdateMarker(int unit, int state, int kind, int32_t worldX, int32_t worldY, int32_t hullAngle,
                    int32_t turretAngle, int excluded);
void vxRemoveMarker(int unit);
int vxMarkerActive(int unit);
void vxCreateCursorObject(int cursor);
void vxRemoveCursorObject(int cursor);
void vxRemoveCursor(int cursor);
void vxArmCursorAt(int cursor, int active, int32_t worldX, int32_t worldY);
void vxRearmCursor(int cursor);
void vxArmCursorAtView(int cursor);
void vxRestoreMapCursors();
void vxInitMapShapes(MapVectorDisplay* block);
// Creates, updates and removes the markers from the unit records.
void vxMapUnitSummary();

// The mission clock (ms) and the order delay of the artillery.
uint32_t vxMissionTime();
int32_t vxOrderDelay();
// The scenario's size in scenario units (tenths of a map tile).
void vxScenarioSize(int32_t* width, int32_t* height);

// The AI library's vector display and texts, reached by name; an export the
// AI build lacks leaves its call out.
namespace mapai {
int initDisplay(MapVectorDisplay* block, int count);
void shutDown(MapVectorDisplay* block);
void initColours(MapVectorDisplay* block, const char* file);
int createObject(MapVectorDisplay* block, int shape, MapObjectData* data, int parent, int c0, int c1, int c2, int c3,
                 int flags);
void destroyObject(MapVectorDisplay* block, int object);
void render(MapVectorDisplay* block);
// Scale factors of an object (256 = 1.0); nothing without a pool.
void setObjectScale(MapVectorDisplay* block, int object, int32_t scale);
// The text of a message; empty for an unknown id.
const char* text(int id);
}  // namespace mapai
