// The demo cockpits: for each vehicle the fifteen crew-station models (a
// frame round a window whose corners carry window markers, instrument faces
// in the driver's station, sight parts in the sights) with their .vxc key
// points, and the two binoculars.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ModelWriter.h"

struct DemoKeyPoint {
  std::string name;  // at most 11 characters
  double eye[3];
  double look[3];
};

// The bytes of a .vxc file: the count, then 36 bytes per point.
std::vector<uint8_t> buildKeyPointFile(const std::vector<DemoKeyPoint>& points);
bool writeKeyPointFile(const std::string& path, const std::vector<DemoKeyPoint>& points);

// The kinds of cockpit model the demo has.
enum class DemoCockpitKind { Station, DriverStation, GunSight, MgSight, Binoculars, ViewPosition };
ModelWriter makeDemoCockpit(DemoCockpitKind kind, int tint);
// The key points of a station: the four head-path corners and its view points.
std::vector<DemoKeyPoint> demoStationKeyPoints(int station);

// Writes <folder>/<vehicle>/<vehicle><suffix>.vxf and .vxc for the fifteen
// slots of "tiger" and "m4", and <folder>/binocularg.vxf, binocularus.vxf
// with their key points. False with the file that failed.
bool writeDemoCockpits(const std::string& folder, std::string* failed);
