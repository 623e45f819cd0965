// Roads: road paths of the scenario paint their pieces into the overlay
// layer, and the final-data export levels the height map along them.
#pragma once

namespace land {

// Road piece at a node by its segment mask (bit k: a segment leaves toward
// sector k, 0 N ... 7 NW); 0xFF = none.
unsigned char RoadPieceAt(int drawFlags);
// mode 0 paints into empty overlay cells, 1 removes exactly those values.
void PaintRoadPath(int path, int mode);
void ShowRoadTextures(int on);
void FlattenAllRoads();
// The flattening window from AISettings.INI [Missionsmith].
void RoadWindow(int& left, int& right);

}  // namespace land
