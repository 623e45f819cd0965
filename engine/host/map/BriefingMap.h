// The tactical map's pictures and vector symbols: the scenario's briefing
// picture and its "current" variant in screen pixels, the 64 unit markers and
// five artillery cursors, and the display block that the AI library's vector
// display draws them from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/core/VectorDisplayRecords.h"
#include "platform/Platform.h"

// A vector object follows a VDPOSITION: the engine writes the screen
// position and angle, the display sets bit 0 of Flags while the pointer lies
// inside the symbol; Unit and Kind are read in map mode only and stay 0.
struct MapMarker {
  int32_t state;  // 0 inactive, else 1, 2, 3 or 7
  int32_t kind;
  int32_t nation;
  int32_t excluded;
  int32_t isPlayer;
  int32_t firstObject, secondObject;  // -1 none
  VDPOSITION firstData, secondData;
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
  VDPOSITION data;
  uint32_t time;  // mission ms of the launch
};
static_assert(sizeof(MapCursor) == 48 && offsetof(MapCursor, data) == 16 && offsetof(MapCursor, time) == 44);

// The display block is the AI library's own VECTORDISPLAY. Its words at 2672
// and 2676 are the owner's width and height, which the display never reads;
// the AI library keeps its pool size in the first, so the engine keeps the
// size of the display's target here instead.
struct VectorMapTarget {
  int32_t width;  // pitch in pixels
  int32_t height;
};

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
extern VECTORDISPLAY* vectorDisplay;
extern VectorMapTarget vectorMapTarget;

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
void vxInitMapShapes(VECTORDISPLAY* block);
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
int initDisplay(VECTORDISPLAY* block, int count);
void shutDown(VECTORDISPLAY* block);
void initColours(VECTORDISPLAY* block, const char* file);
int createObject(VECTORDISPLAY* block, int shape, VDPOSITION* data, int parent, int c0, int c1, int c2, int c3,
                 int flags);
void destroyObject(VECTORDISPLAY* block, int object);
void render(VECTORDISPLAY* block);
// Scale factors of an object (256 = 1.0); nothing without a pool.
void setObjectScale(VECTORDISPLAY* block, int object, int32_t scale);
// The text of a message; empty for an unknown id.
const char* text(int id);
}  // namespace mapai
