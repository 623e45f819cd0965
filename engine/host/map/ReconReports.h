// Recon reports on the tactical map: a report records where the units known
// to the player's side stand, off by an error that shrinks with the crew's
// skill. The last four reports are drawn as translucent discs in the side's
// colour (the newest brightest) and the platoon names at the reported places.
#pragma once

#include <cstdint>
#include <functional>

constexpr int kReconBuffers = 4;
constexpr int kReconEntries = 64;
// The wide map window, and its height plus 16.
constexpr int32_t kReconLayerWidth = 545;
constexpr int32_t kReconLayerHeight = 303 + 16;
constexpr int kReconRefusedReport = 11;  // the crew report played when a report is refused

struct ReconEntry {
  int32_t x, y;    // world, 16.16
  int32_t radius;  // scenario units
  uint8_t red, green, blue;
};

struct ReconSnapshots {
  ReconEntry* buffers[kReconBuffers] = {};
  int32_t counts[kReconBuffers] = {};
  int32_t ring = 0;         // the buffer the next report fills
  uint32_t lastTime = 0;    // mission time of the last report, ms
  uint8_t known[64] = {};   // the player's side knows unit i
};
extern ReconSnapshots reconSnapshots;
extern uint8_t* reconBlobLayer;  // kReconLayerWidth x kReconLayerHeight

// What a report reads of a unit's map marker.
struct ReconMarker {
  int32_t kind = 0;      // symbol kind
  int32_t nation = 0;
  int32_t excluded = 0;  // special units stay out of reports and labels
  int32_t worldX = 0, worldY = 0;
  int32_t jitterX = 0, jitterY = 0;
};

// The map screen's markers and the host's data; tests put recorders here.
struct ReconServices {
  // False when unit i has no active marker.
  std::function<bool(int unit, ReconMarker* out)> marker;
  std::function<void(int unit, int32_t jitterX, int32_t jitterY)> setJitter;
  std::function<bool()> crewCheck;       // the player's crew cannot report
  std::function<int32_t()> crewSkill;    // skill 4 of crew member 3
  std::function<uint32_t()> missionTime;  // ms
  std::function<void(int report)> playReport;
  std::function<void()> countReport;     // the statistics of reports taken
  std::function<int()> playerSide;
  std::function<void(int side, uint8_t known[64])> sideKnownUnits;
  std::function<void(int32_t* width, int32_t* height)> scenarioSize;
  std::function<const char*(int unit)> platoonName;  // null: none
  std::function<bool()> showUnknown;  // realism switch 6: unknown units shown too
};
extern ReconServices reconServices;
void vxInstallReconDefaults();

// The radius of a symbol kind in scenario units.
int32_t vxReconRadius(int32_t kind);
// The cooldown between reports at a skill, ms: a report needs more than this.
int32_t vxReconCooldown(int32_t skill);

// The drawing target: 16-bit pixels, pixels per row and the last row.
struct ReconTarget {
  uint16_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t lastRow = -1;
};

extern "C" {
void vxInitReconLayer();
void vxTakeReconSnapshot();
void vxDrawReconLayer(const ReconTarget* target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom);
void vxDrawReconLabels(const ReconTarget* target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom);
}
// The known-unit flags of the player's side, refreshed (the map screen does
// it when it opens; a report does it too).
void vxRefreshReconKnownUnits();
// A new scenario starts without reports; the blocks are kept.
void vxResetReconReports();
// Process end (and tests): the blocks go.
void vxFreeReconLayer();
