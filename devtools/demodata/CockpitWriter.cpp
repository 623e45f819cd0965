/*
 * Builds the demo's cockpit models and key point files and writes them out by vehicle and suffix.
 * writeDemoCockpits picks a kind and a station number for each suffix; makeDemoCockpit turns the
 * kind into a model made of upright plates, and demoStationKeyPoints turns the number into points.
 * In these models x runs across, y is the depth ahead of the eye and z is height. Writing stops at
 * the first file that fails, and files already written stay.
 */
#include "CockpitWriter.h"

#include <filesystem>
#include <fstream>

namespace {

// 16.16 fixed point: 0.5 becomes 32768. The cast drops any smaller fraction towards zero.
constexpr Fixed fix(double v) { return static_cast<Fixed>(v * 65536.0); }
// A screen colour (5:5:5, red high) for flat faces, which are drawn as stored.
constexpr uint32_t screenColour(int r, int g, int b) { return (r & 0x1F) << 10 | (g & 0x1F) << 5 | (b & 0x1F); }

constexpr uint32_t kPlate = demoface::kFlatQuad | face::kDoubleSided;
constexpr uint16_t kWindowMarker = 23;

// The value is made unsigned before shifting, so negative coordinates come out as two's
// complement, low byte first. The buffer must already reach at + 4 bytes.
void put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// An upright quad at depth y, from (x0, z0) to (x1, z1).
void plate(ModelWriter& m, int object, double x0, double z0, double x1, double z1, double y, uint32_t texture,
           uint32_t flags) {
  // The corners go round the edge in order, so the quad does not cross itself.
  const int a = m.addVertex(object, fix(x0), fix(y), fix(z0));
  const int b = m.addVertex(object, fix(x1), fix(y), fix(z0));
  const int c = m.addVertex(object, fix(x1), fix(y), fix(z1));
  const int d = m.addVertex(object, fix(x0), fix(y), fix(z1));
  // In Face the fourth corner comes after the texture. The quad flag is added here, so callers
  // need not pass it.
  m.addFace(object, Face{a, b, c, texture, d, flags | face::kQuad});
}

// A frame round the window (wx x wz half sizes) at depth y; the window's
// corners carry markers 0..3.
void frame(ModelWriter& m, int object, double wx, double wz, double y, uint32_t colour) {
  // Outer half sizes of the frame. wx must stay below ox and wz below oz for the plates to
  // surround the window.
  const double ox = 16.0, oz = 10.0;
  // Above and below in halves: a face reaching past both screen sides is dropped.
  plate(m, object, -ox, wz, 0, oz, y, colour, kPlate);
  plate(m, object, 0, wz, ox, oz, y, colour, kPlate);
  plate(m, object, -ox, -oz, 0, -wz, y, colour, kPlate);
  plate(m, object, 0, -oz, ox, -wz, y, colour, kPlate);
  // The side plates span only the window's height, so they meet the upper and lower ones without
  // overlapping.
  plate(m, object, -ox, -wz, -wx, wz, y, colour, kPlate);
  plate(m, object, wx, -wz, ox, wz, y, colour, kPlate);
  // The markers are extra vertices that belong to no face. They go round from the low left corner,
  // with the corner number in the high byte: corner 2 is 2 * 256 + 23 = 535.
  const double corners[4][2] = {{-wx, -wz}, {wx, -wz}, {wx, wz}, {-wx, wz}};
  for (int k = 0; k < 4; ++k)
    m.addVertex(object, fix(corners[k][0]), fix(y), fix(corners[k][1]), static_cast<uint16_t>(k << 8 | kWindowMarker));
}

}  // namespace

std::vector<uint8_t> buildKeyPointFile(const std::vector<DemoKeyPoint>& points) {
  // Each record has 12 bytes of name, then the eye at 12 and the look point at 24, three 32-bit
  // values each. Two points make 4 + 72 = 76 bytes.
  std::vector<uint8_t> out(4 + 36 * points.size(), 0);
  put32(out, 0, static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    const size_t at = 4 + 36 * i;
    const std::string& name = points[i].name;
    // Longer names are cut at 11 characters, so the zeroed buffer leaves at least one zero after
    // the name.
    for (size_t c = 0; c < name.size() && c < 11; ++c) out[at + c] = static_cast<uint8_t>(name[c]);
    for (int k = 0; k < 3; ++k) {
      put32(out, at + 12 + 4 * k, fix(points[i].eye[k]));
      put32(out, at + 24 + 4 * k, fix(points[i].look[k]));
    }
  }
  return out;
}

bool writeKeyPointFile(const std::string& path, const std::vector<DemoKeyPoint>& points) {
  const std::vector<uint8_t> bytes = buildKeyPointFile(points);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // If the file could not be opened the stream is already in a failed state, the write does
  // nothing and this gives false.
  return static_cast<bool>(out);
}

// Every kind gets the root object and a frame; the driver's station adds gauges and the sights add
// child objects. The tint brightens only red and green of the wall colour, and black frames ignore
// it.
ModelWriter makeDemoCockpit(DemoCockpitKind kind, int tint) {
  ModelWriter m;
  const int root = m.addObject("cock", {0, 0, 0});
  const uint32_t wall = screenColour(6 + tint, 7 + tint, 5), black = screenColour(1, 1, 1);
  // Windows sized for a view about 60 degrees wide; the frames reach past every screen edge.
  switch (kind) {
    case DemoCockpitKind::Station:
    case DemoCockpitKind::DriverStation:
      frame(m, root, 4.0, 2.0, 12.0, wall);
      break;
    case DemoCockpitKind::ViewPosition:
      frame(m, root, 5.5, 3.0, 12.0, wall);
      break;
    case DemoCockpitKind::Binoculars:
      frame(m, root, 4.5, 2.5, 10.0, black);
      break;
    case DemoCockpitKind::GunSight:
    case DemoCockpitKind::MgSight:
      frame(m, root, 3.5, 3.5, 10.0, black);
      break;
  }
  if (kind == DemoCockpitKind::DriverStation) {
    // The gauges below the window: one face per instrument code.
    int n = 0;
    for (int code = 28; code <= 90; ++code) {
      // Keeps codes 28 to 42 and 88 to 90, 18 faces in all. Since n advances only for these, the
      // row has no gap: x goes from -5.95 to 5.95 in steps of 0.7.
      if (code > 42 && code < 88) continue;
      const double x = -5.95 + 0.7 * n++;
      // Depth 11.9 puts the gauges just in front of the frame at 12, which would otherwise lie in
      // the same plane. Their top at -2.7 is below the window's edge at -2.0.
      plate(m, root, x, -3.5, x + 0.6, -2.7, 11.9, libraryReference(0, 3),
            demoface::kTexturedQuad | face::kDoubleSided | demoface::attribute(static_cast<uint32_t>(code)));
    }
  }
  if (kind == DemoCockpitKind::GunSight || kind == DemoCockpitKind::MgSight) {
    // The reticle: a cross in the window, turned with the range setting.
    const int reticle = m.addObject("reticle", {0, fix(9.0), 0}, root, 26);
    // The plates sit at depth 0 of their own object, whose offset of 9 brings them in front of the
    // frame at 10. The upright bar runs only from the bottom to the centre.
    plate(m, reticle, -3.0, -0.05, 3.0, 0.05, 0.0, black, kPlate);
    plate(m, reticle, -0.05, -3.0, 0.05, 0.0, 0.0, black, kPlate);
  }
  if (kind == DemoCockpitKind::GunSight) {
    // Two separate objects, so that each can move by itself: a bar along the bottom of the window
    // and one along the top, between the reticle and the frame in depth.
    const int ringA = m.addObject("ringa", {0, fix(9.5), 0}, root, 25);
    plate(m, ringA, -3.4, -3.4, 3.4, -3.2, 0.0, black, kPlate);
    const int ringB = m.addObject("ringb", {0, fix(9.5), 0}, root, 24);
    plate(m, ringB, -3.4, 3.2, 3.4, 3.4, 0.0, black, kPlate);
  }
  return m;
}

std::vector<DemoKeyPoint> demoStationKeyPoints(int station) {
  // Raises the two side positions C02 and C03 and nothing else: station 0 leaves them level,
  // station 4 lifts them by 2.0.
  const double lean = 0.5 * station;
  // The head path's corners (also head positions 0..3), then view points: an
  // 8-character one turning round 270 degrees by 90 either way, and a short one.
  return {{"C01", {0, 0, 0}, {0, 10, 0}},
          {"C01A2709", {0, 1.0, 0.5}, {0, 11.0, 0.5}},
          {"C02", {2.0, 0, lean}, {4.0, 10, lean}},
          {"C03", {-2.0, 0, lean}, {-4.0, 10, lean}},
          {"C04", {0, -1.0, 1.0}, {0, 9.0, 0}},
          {"C02B", {2.0, 1.0, 0}, {2.0, 11.0, 0}}};
}

bool writeDemoCockpits(const std::string& folder, std::string* failed) {
  namespace fs = std::filesystem;
  // The order matters: the first five suffixes are the stations, and their index doubles as the
  // station number.
  static constexpr const char* kSuffix[] = {"cd",  "cg",  "cl",  "cc",  "cr",  "cgo", "cro",
                                            "cv1", "cv2", "cdv", "cgv", "clv", "ccv", "crv"};
  // Always returns false, so callers can return it directly. failed may be null, and is left alone
  // on success.
  auto fail = [failed](const std::string& path) {
    if (failed) *failed = path;
    return false;
  };
  // An empty folder stays empty, so the files go under the current directory and not under the
  // root.
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const struct {
    const char* name;
    int tint;
  } vehicles[] = {{"tiger", 0}, {"m4", 3}};
  for (const auto& v : vehicles) {
    const std::string dir = base + v.name + "/";
    std::error_code ec;
    // The error is not checked here; without the folder, the first model write fails and reports
    // its path.
    fs::create_directories(dir, ec);
    for (int s = 0; s < 14; ++s) {
      const std::string suffix = kSuffix[s];
      DemoCockpitKind kind = DemoCockpitKind::ViewPosition;
      int keys = 0;
      // Both assignments belong to the if, joined by the comma. The sights reuse the key points of
      // their stations, cgo those of cg (1) and cro those of cr (4); the other views keep those of
      // station 0.
      if (s < 5) kind = s == 0 ? DemoCockpitKind::DriverStation : DemoCockpitKind::Station, keys = s;
      else if (suffix == "cgo") kind = DemoCockpitKind::GunSight, keys = 1;
      else if (suffix == "cro") kind = DemoCockpitKind::MgSight, keys = 4;
      const std::string path = dir + v.name + suffix;
      if (!makeDemoCockpit(kind, v.tint).write(path + ".vxf")) return fail(path + ".vxf");
      if (!writeKeyPointFile(path + ".vxc", demoStationKeyPoints(keys))) return fail(path + ".vxc");
    }
  }
  // The binoculars belong to no vehicle, so they go straight into the base folder.
  for (const char* name : {"binocularg", "binocularus"}) {
    const std::string path = base + name;
    if (!makeDemoCockpit(DemoCockpitKind::Binoculars, 0).write(path + ".vxf")) return fail(path + ".vxf");
    if (!writeKeyPointFile(path + ".vxc", demoStationKeyPoints(0))) return fail(path + ".vxc");
  }
  return true;
}
