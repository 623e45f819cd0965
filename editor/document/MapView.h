// The map window's rules without a window: the transform between map
// positions and window pixels, bearings and their sine tables, the road-piece
// table, the hit tests, the group centres and the full redraw, which paints
// through a small canvas interface that the window (or a test) supplies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ScenarioDocument.h"

namespace scn {

// ---------------------------------------------------------------- transform

struct ClientPoint {
  int x = 0, y = 0;
  bool operator==(const ClientPoint&) const = default;
};
struct MapPoint {
  int x = 0, y = 0;
  bool operator==(const MapPoint&) const = default;
};

// The view of the map: the window's copy of the landscape size (cells), the
// scroll positions (the displayed cell at the centre), the zoom in pixels per
// cell and the paint box's client size. The landscape's own size bounds
// ClientToMap; it is the same as the window's copy unless set apart.
struct MapTransform {
  int W = 0, H = 0;
  int LandscapeW = 0, LandscapeH = 0;
  int ScrollX = 0, ScrollY = 0;
  float MapZoom = 1.0f;
  int ClientW = 0, ClientH = 0;

  ClientPoint MapToClient(int mapX, int mapY) const;
  MapPoint ClientToMap(int clientX, int clientY) const;
};

// The zoom bar's range and the zoom a position gives.
constexpr int ZoomBarMax = 3175;
constexpr int ZoomBarDesignPosition = 25;
float ZoomForBar(int position);
// The zoom-bar positions of the digit keys "0" to "9".
int ZoomBarForDigit(int digit);

// Rounds half to even, as the map's pixel arithmetic does.
int RoundHalfEven(double value);

// Compass bearing in whole degrees of a vector in map or window coordinates
// (y grows downwards): (0,-1) is 0, (1,0) 90, a zero vector 180.
int Bearing(double dx, double dy);

// Entry a: sin a and -cos a, so that the point at distance r and bearing a
// from (x, y) is (x + r*MapSin[a], y + r*MapNegCos[a]).
const std::array<float, 360>& MapSin();
const std::array<float, 360>& MapNegCos();

// The road piece painted at a node, by its DrawFlags mask; 0xFF none.
const std::array<uint8_t, 256>& RoadPieceTable();

// The sector of a segment leaving at a bearing: 0 N, 1 NE, ... 7 NW.
int BearingSector(int bearing);

// ---------------------------------------------------------------- display state

// The tool palette's display buttons: true = down = that layer is hidden
// (GroupUnitSwitch down shows units, up shows groups), and the main window's
// display choices.
struct DisplayOptions {
  bool DisplayPaths = false;
  bool DisplayPathName = true;
  bool DisplayAreas = false;
  bool DisplayGroupsUnits = false;
  bool DisplayNodes = false;
  bool sbDisplayPreDefPosNodes = false;
  bool sbDisplayAreaNodes = false;
  bool sbDisplayPathNodes = false;
  bool DisplayPathWidth = false;
  bool sbDisplayDirectionNodes = false;
  bool GroupUnitSwitch = false;
  bool Direction = false;
  int StartVariation = -1;  // -1 "ABC", 0..2 "A".."C"
  bool Meter = true;
  int MapBlockSize = 1;  // "Map 1x1", "2x2", "3x3"
  bool Grid = false;
};

// ---------------------------------------------------------------- symbol sheet layout

constexpr int NodeSymbolRow = 184;
constexpr int NodeSymbolSize = 9;
constexpr int StrongpointSymbolRow = 200;
constexpr int StrongpointSymbolWidth = 20;
constexpr int StrongpointSymbolHeight = 17;
constexpr int ShadedSymbolOffset = 220;
constexpr int SymbolSheetWidth = SymbolColumns * SymbolWidth;
constexpr int SymbolSheetHeight = 2 * ShadedSymbolOffset;
int SymbolLeft(int symbol);
int SymbolTop(int symbol);
// The node symbol column of a node kind (BelongsTo); kinds the editor does
// not make share the path symbol.
int NodeSymbolColumn(int belongsTo);

// ---------------------------------------------------------------- colours (0xRRGGBB)

constexpr uint32_t BorderGrey = 0x808080;
constexpr uint32_t PathEdgeGrey = 0x909090;
constexpr uint32_t PathPen = 0xD0D0D0;
constexpr uint32_t PathCentre = 0xFF00FF;
constexpr uint32_t RoadBentRed = 0xFF0000;
constexpr uint32_t StrongpointRed = 0xFF0000;
constexpr uint32_t ArrowWhite = 0xFFFFFF;
constexpr std::array<uint32_t, 6> AreaColours = {0x00FF00, 0x00BB00, 0x007700,
                                                 0xFFFF00, 0x000000, 0x000000};

// ---------------------------------------------------------------- hit tests and symbols

// The node nearest to the window point by |dx| + |dy| when below 8 pixels;
// the lower index wins a tie; -1 none. Nodes at X or Y 0 are free.
int GetNodeAtXY(const MapTransform& view, int clientX, int clientY);
// The topmost visible symbol whose rectangle holds the point; -1 when none or
// while the symbols are hidden.
int SpriteAtXY(const MapTransform& view, const DisplayOptions& display, int clientX, int clientY);

// Sets the group of the unit to the mean of its units and moves its symbol.
// Groups without units or reaching past the unit table are left alone.
void UpdateGroupCentre(int unit);
// The first named group whose look-at point is the node; -1 none.
int GetCombatGroup(int node);
// LookAngle of every unit and group that has a valid look-at node.
void UpdateLookDirections();

// The status panels 0 to 2 for a map position.
std::string StatusX(int mapX, bool meter);
std::string StatusY(int mapY, bool meter);

// ---------------------------------------------------------------- the redraw

struct ClientRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ClientRect&) const = default;
};

// What the redraw paints with. Colours are 0xRRGGBB; lines are one pixel
// wide and include both ends.
class MapCanvas {
 public:
  virtual ~MapCanvas() = default;
  virtual void FillRect(const ClientRect& r, uint32_t colour) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, uint32_t colour) = 0;
  // Outline of (x1,y1)-(x2,y2), right and bottom edges excluded.
  virtual void Frame(int x1, int y1, int x2, int y2, uint32_t colour) = 0;
  // A sheet rectangle to a window rectangle; invert XORs it onto the picture.
  virtual void Symbol(const ClientRect& source, const ClientRect& dest, bool invert) = 0;
  virtual void Text(int x, int y, const std::string& text, int height, uint32_t colour) = 0;
  // Text rotated counter-clockwise by angle degrees around its start.
  virtual void RotatedText(int x, int y, const std::string& text, int size, int angle) = 0;
  // The landscape picture: a window rectangle and a rectangle of map units.
  virtual void Landscape(const ClientRect& dest, const ClientRect& sourceMapUnits) {}
};

// The editing state the picture shows.
struct MapSelection {
  int SelectedObject = 0;
  int Index = -1;
};

// What a redraw found wrong: "Path(n):Name" for every path whose links break.
struct RedrawReport {
  std::vector<std::string> IllegalPaths;
};

// The landscape part of the window: where it goes, which cells it shows, and
// whether any grey border shows.
struct LandscapeView {
  ClientRect Dest;
  double SourceX = 0, SourceY = 0, SourceW = 0, SourceH = 0;  // cells
  bool Border = false;
};
LandscapeView ComputeLandscapeView(const MapTransform& view);

// The full redraw: border, landscape, look directions, symbols, nodes, areas,
// paths (whose DrawFlags are rebuilt even when paths are hidden), strongpoints.
RedrawReport RedrawMap(const MapTransform& view, const DisplayOptions& display,
                       const MapSelection& selection, MapCanvas& canvas);

// The segment colour of a path or road from A to B (map units).
uint32_t SegmentColour(int pathType, int dx, int dy);

}  // namespace scn
