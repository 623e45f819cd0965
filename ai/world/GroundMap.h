// Two debug views of the map for a viewer outside the library: the ground
// map, rendered from above into a 16-bit DIB, and the map overlay, a byte map
// of 4 x 4 pixels per cell into which the AI draws diagnostic marks.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// The overlay's pixels are stored in 4 x 4 tiles.
struct MAPOVERLAY {
  uint8_t* Pixels;
  int32_t Width;
  int32_t Height;
};

extern MAPOVERLAY MapOverlay;

// Byte offsets of the ground map's view fields in _mg.
namespace gmview {
constexpr int kDibPixels = 0x31A4, kDibPitch = 0x31A8, kDibRows = 0x31AC, kOffsetX = 0x31B4, kOffsetY = 0x31B8;
constexpr int kShiftRightB = 0x31F0, kShiftLeftB = 0x31F3, kTintMode = 0x31F6, kOverlayLayer = 0x31FB;
constexpr int kZoom = 0x3200, kCentreX = 0x3214, kCentreY = 0x3218, kPixelsPerCell = 0x321C;
constexpr int kViewWidth = 0x3220, kViewHeight = 0x3224;
constexpr int kShadeMin = 0x3234, kShadeMax = 0x3238, kShadeGain = 0x323C, kShadeLevel = 0x3240;
constexpr int kDebugUnit = 0x3248;
constexpr int kDisplayColours = 0x3F24;  // the AI display's colour table
}  // namespace gmview

int32_t& MgInt(int offset);
uint8_t& MgByte(int offset);

extern "C" BR_EXPORT void InitRenderGroundMap();
extern "C" BR_EXPORT void _InitRenderGroundMap();
extern "C" BR_EXPORT void ShutDownRenderGroundMap();
extern "C" BR_EXPORT void _ShutDownRenderGroundMap();
extern "C" BR_EXPORT void CalcShading();
extern "C" BR_EXPORT void _CalcShading();
extern "C" BR_EXPORT void RenderGroundMap(int width, int height);
extern "C" BR_EXPORT void _RenderGroundMap(int width, int height);
extern "C" BR_EXPORT void ScreenToMap(int px, int py, float* x, float* y);
extern "C" BR_EXPORT void _ScreenToMap(int px, int py, float* x, float* y);
extern "C" BR_EXPORT void MapToScreen(int32_t x, int32_t y, int* px, int* py);
extern "C" BR_EXPORT void _MapToScreen(int32_t x, int32_t y, int* px, int* py);

void InitMapOverlay(MAPOVERLAY* overlay, int width, int height);
void ShutDownMapOverlay(MAPOVERLAY* overlay);
void ClearMapOverlay(MAPOVERLAY* overlay);
void SetMapOverlayCell(MAPOVERLAY* overlay, int x, int y, int colour);
void DrawMapOverlayLine(MAPOVERLAY* overlay, int x0, int y0, int x1, int y1, int colour);
void DrawMapOverlayRect(MAPOVERLAY* overlay, int x0, int y0, int x1, int y1, int colour);
void RefreshMapOverlay(int layer);
// Byte index of overlay pixel (x, y).
int OverlayIndex(const MAPOVERLAY* overlay, int x, int y);
// The module's tables, for tests: colour-table entry (shade, palette colour)
// and shade-ramp entry (a, b, k).
uint16_t GroundColour(int shade, int colour);
uint16_t ShadeRamp(int a, int b, int k);
const uint8_t* ShadingData();
