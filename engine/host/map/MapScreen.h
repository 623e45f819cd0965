// The tactical map screen: the panel, the zoomed and scrolled briefing
// picture with the unit and cursor symbols, the grid, the header clock and
// the side page, drawn after the 3-D render into the main viewport's 16-bit
// surface. Coordinates are those of the 640 x 480 frame; everything drawn is
// clipped to the target.
#pragma once

#include <cstdint>
#include <string>

struct Viewport;

// A 16-bit drawing target: pixels per row, last row and the pixels.
struct MapTarget {
  int32_t pitch = 0;
  int32_t lastRow = -1;
  uint16_t* pixels = nullptr;
};

struct MapHoverFlags {
  int32_t close = 0, scrollLeft = 0, scrollRight = 0, scrollUp = 0, scrollDown = 0;
  int32_t zoomIn = 0, zoomOut = 0, wideToggle = 0;
  int32_t grid = 0, areas = 0, recon = 0, picture = 0, centre = 0, report = 0;
};

struct MapScreenState {
  int32_t mapOpen = 0;
  int32_t mapWasOpen = 0;
  int32_t mapWide = 1;
  int32_t mapViewReady = 0;
  int32_t mapPage = 8;  // 1 messages, 2 artillery, 4 platoon, 8 goals
  int32_t mapViewX = 0, mapViewY = 0;
  int32_t mapZoom = 0x10000;
  int32_t mapShowCurrent = 0, mapShowGrid = 1, mapShowAreas = 1, mapShowRecon = 1;
  int32_t mapNormalGlyph = 0;
  MapHoverFlags hover;
  int32_t mapMouseX = 0, mapMouseY = 0;
  int32_t messagePageShown = 0;  // the keyboard scan reads it
};
extern MapScreenState mapScreen;

struct MapRect {
  int32_t left, top, right, bottom;
};
inline constexpr MapRect mapNormalRect{40, 87, 285, 390};
inline constexpr MapRect mapWideRect{40, 87, 585, 390};


MapTarget vxMapTargetOf(Viewport* viewport);

void vxSetMapScreen(int flag);
int vxMapScreenOpen();
// Screen position of a world point; 0 (outputs untouched) when the scenario
// or picture has no size or the zoom is not positive.
int vxWorldToMap(int32_t worldX, int32_t worldY, int32_t left, int32_t top, int32_t viewX, int32_t viewY,
                 int32_t zoom, int32_t scenarioWidth, int32_t scenarioHeight, int32_t* outX, int32_t* outY);
void vxClampMapView();
void vxCentreMapOnPlayer();
void vxBlitBriefingMap(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t viewX, int32_t viewY, int32_t zoom);
void vxDrawVectorMap(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t viewX, int32_t viewY, int32_t zoom);
void vxDrawMapGrid(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom);
void vxMapHLine(const MapTarget& target, int32_t x, int32_t y, int32_t length, int red, int green, int blue,
                int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom);
void vxMapVLine(const MapTarget& target, int32_t x, int32_t y, int32_t length, int red, int green, int blue,
                int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom);
// count pixels of one colour from (x, y), step 1 along the row or the pitch
// down the column; pixels outside the target are skipped.
void vxDrawPixelRun(const MapTarget& target, int32_t x, int32_t y, int32_t step, int32_t count, int red, int green,
                    int blue);
// The time label of a cursor on the artillery page (message 817).
std::string vxCursorLabelText(int cursor);
void vxFormatClock(std::string* timeText, std::string* dateText, uint32_t ms);
int32_t vxFixDivScaled(int32_t a, int32_t b);
void vxDrawMapTabs(const MapTarget& target, int mask);
void vxDrawMapAreas(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom);
void vxDrawMapScreen(Viewport* viewport, Viewport* messageViewport);

// Clipped drawing helpers of the map's pages.
void vxMapGlyph(const MapTarget& target, int32_t x, int32_t y, int32_t glyph, int slot);
void vxMapText(const MapTarget& target, int32_t x, int32_t y, const char* text, int slot);

// Formats a message text with the given arguments when its conversions are
// exactly those the arguments fill ('d' an int, 'c' a character, 's' a
// text); otherwise the text is returned as it stands.
std::string vxFormatMessage(const char* format, const char* kinds, ...);

// The map screen's entries in the host's tables: the frame, the commands,
// the pointer and the chat keys.
void vxInstallMapScreen();
// Back to the state of a new engine (tests).
void vxResetMapScreen();
