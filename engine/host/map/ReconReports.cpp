/*
 * Records where units stood at the time of a report and draws them on the map as discs that weaken
 * with age, together with platoon names. vxTakeReconSnapshot copies the known markers, each
 * shifted by a random error, into one buffer of a ring, and vxDrawReconLayer paints that ring from
 * newest to oldest. Labels are not stored: they are placed from the present markers plus their
 * jitter. Everything outside is reached through reconServices, whose entries may be empty and are
 * tested before use. vxInitReconLayer must have run before discs can appear, and vxFreeReconLayer
 * undoes it.
 */
#include "ReconReports.h"

#include <algorithm>
#include <cstring>

#include "ai/SarvathAI.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Sound.h"
#include "engine/host/sim/SpottingQueries.h"
#include "engine/render/Font.h"

ReconSnapshots reconSnapshots;
uint8_t* reconBlobLayer = nullptr;
ReconServices reconServices;

namespace {

constexpr int32_t kWorldPerReconUnit = 6554;  // 0x199A: world 16.16 to scenario units
constexpr int kLabelFont = 3;
constexpr int32_t kStrengths[kReconBuffers] = {10, 7, 4, 1};  // newest first

struct NationColour {
  uint8_t red, green, blue;
};
constexpr NationColour kNationColours[2] = {{64, 64, 255}, {0, 192, 0}};

constexpr int32_t kKindRadius[12] = {500, 500, 500, 250, 250, 500, 250, 250, 250, 250, 250, 500};

// t picture pixels in screen pixels at zoom (16.16), rounded down.
int32_t toScreen(int64_t t, int32_t zoom) {
  // Zoom is picture pixels per screen pixel, and callers must have ruled out zero. The shift
  // rounds towards minus infinity: at zoom 0x20000, t = 3 gives 1 and t = -3 gives -2.
  const int64_t q = (t * 65536 * 65536) / zoom;
  return static_cast<int32_t>(q >> 16);
}

// The picture pixel of a world coordinate; the last division unsigned.
int32_t toPicture(int32_t world, int32_t size, int32_t scenarioSize) {
  // The coordinate is cut to whole scenario units before scaling: world 65540 is 10 units, and a
  // picture of 1024 pixels over a scenario of 2048 puts that at pixel 5.
  const uint32_t scaled = static_cast<uint32_t>((world / kWorldPerReconUnit) * size);
  return static_cast<int32_t>(scaled / static_cast<uint32_t>(scenarioSize));
}

bool scenarioSize(int32_t* w, int32_t* h) {
  *w = *h = 0;
  // With the sizes zeroed first, an empty service reads as failure, which stops the callers before
  // they divide by them.
  if (reconServices.scenarioSize) reconServices.scenarioSize(w, h);
  return *w != 0 && *h != 0;
}

bool crewCheck() { return reconServices.crewCheck && reconServices.crewCheck(); }

bool showUnknown() { return reconServices.showUnknown && reconServices.showUnknown(); }

bool markerOf(int unit, ReconMarker* m) {
  *m = ReconMarker{};
  return reconServices.marker && reconServices.marker(unit, m);
}

}  // namespace

int32_t vxReconRadius(int32_t kind) { return kind >= 0 && kind < 12 ? kKindRadius[kind] : 500; }

// A higher skill shortens the wait between reports, in mission time units: skill 0 gives 300, 80
// gives 204 and 100 gives 180.
int32_t vxReconCooldown(int32_t skill) { return 300 - (12 * skill) / 10; }

void vxInstallReconDefaults() {
  ReconServices s;
  s.crewCheck = [] {
    using DamageStatus = int (*)(const TUnit*, int);
    // If the AI function or the player's unit is missing, the check is false and reports stay
    // available.
    auto status = vxAIFunction<DamageStatus>("_GetDamageStatus");
    const TUnit* unit = vxUnitRecord(vxPlayerUnit);
    return status && unit && status(unit, 4) == 3;
  };
  s.crewSkill = [] { return vxCrewSkill(3, 4); };
  s.missionTime = [] { return static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]); };
  s.playReport = [](int report) { vxPlayReport(report); };
  // The statistics counter of reports taken has no field in the AI's global
  // record yet; the report is not counted.
  s.playerSide = [] { return vxPlayerSide(); };
  s.sideKnownUnits = [](int side, uint8_t known[64]) { vxSideKnownUnits(side, known); };
  s.scenarioSize = [](int32_t* w, int32_t* h) {
    *w = _mg.ScenarioWidth;
    *h = _mg.ScenarioHeight;
  };
  s.platoonName = [](int unit) { return vxUnitPlatoonName(unit); };
  s.showUnknown = [] { return engineScenario.realismSettings[6] != 0; };
  // The markers belong to the map screen, which installs marker and setJitter.
  s.marker = std::move(reconServices.marker);
  // Both hooks are moved across before the whole struct is replaced below; otherwise installing
  // the defaults would drop them.
  s.setJitter = std::move(reconServices.setJitter);
  reconServices = std::move(s);
}

extern "C" {

// Called in every map step until the view is first centred: the blocks are
// made once, and the ring is kept (a report taken before the player's marker
// appears survives).
void vxInitReconLayer() {
  // The blob layer is allocated last and stands for all the blocks, so testing it alone is enough.
  if (reconBlobLayer) return;
  for (ReconEntry*& b : reconSnapshots.buffers) b = new ReconEntry[kReconEntries]{};
  vxResetReconReports();
  reconBlobLayer = new uint8_t[size_t{kReconLayerWidth} * kReconLayerHeight]{};
}

// A refused report returns before the time is stored, so it does not restart the cooldown.
void vxTakeReconSnapshot() {
  vxInitReconLayer();  // a report asked for before the map's view was centred is kept
  if (crewCheck()) {
    if (reconServices.playReport) reconServices.playReport(kReconRefusedReport);
    return;
  }
  const int32_t skill = reconServices.crewSkill ? reconServices.crewSkill() : 80;
  const uint32_t now = reconServices.missionTime ? reconServices.missionTime() : 0;
  // The wait must be exceeded, not just reached. As a reset sets lastTime to 0, the first report
  // also has to wait until the mission time passes the cooldown.
  if (!(int64_t{now} - reconSnapshots.lastTime > vxReconCooldown(skill))) return;
  reconSnapshots.lastTime = now;
  if (reconServices.countReport) reconServices.countReport();
  vxRefreshReconKnownUnits();
  // The error shrinks with skill, and the floor of 1 keeps the range positive from skill 100 up.
  // At skill 80 the range is 20 and half is 10, so a draw of 0 shifts by -10 * 32768, which is
  // -5.0 in 16.16.
  const int32_t range = std::max(100 - skill, 1), half = range / 2;
  const int ring = reconSnapshots.ring;
  ReconEntry* buffer = reconSnapshots.buffers[ring];
  int32_t count = 0;
  for (int unit = 0; unit < kReconEntries; ++unit) {
    ReconMarker m;
    if (!markerOf(unit, &m) || m.excluded) continue;
    const int32_t dx = (static_cast<int32_t>(vxRandom(static_cast<uint32_t>(range))) - half) * 32768;
    const int32_t dy = (static_cast<int32_t>(vxRandom(static_cast<uint32_t>(range))) - half) * 32768;
    const NationColour c = kNationColours[m.nation == 1 ? 1 : 0];
    // The entry is written before it is known to count; a unit that fails the test below leaves
    // count alone and the next one overwrites it. The sums are unsigned so that overflow wraps
    // instead of being undefined.
    buffer[count] = ReconEntry{static_cast<int32_t>(static_cast<uint32_t>(m.worldX) + static_cast<uint32_t>(dx)),
                               static_cast<int32_t>(static_cast<uint32_t>(m.worldY) + static_cast<uint32_t>(dy)),
                               vxReconRadius(m.kind), c.red, c.green, c.blue};
    // Unknown units get their jitter too, since a label may be shown for them later.
    if (reconServices.setJitter) reconServices.setJitter(unit, dx, dy);
    if (showUnknown() || reconSnapshots.known[unit]) ++count;
  }
  // An empty report is stored as well and displaces the oldest one.
  reconSnapshots.counts[ring] = count;
  reconSnapshots.ring = (ring + 1) % kReconBuffers;
}

void vxDrawReconLayer(const ReconTarget* target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom) {
  int32_t sw, sh;
  if (!target || !target->pixels || !reconBlobLayer || zoom <= 0 || !scenarioSize(&sw, &sh)) return;
  // The discs stay inside the window, the target and the blob layer.
  const int32_t clipRight = std::min({right, target->pitch - 1, left + kReconLayerWidth - 1});
  const int32_t clipBottom = std::min({bottom, target->lastRow, top + kReconLayerHeight - 1});
  if (left < 0 || top < 0 || clipRight < left || clipBottom < top) return;
  std::memset(reconBlobLayer, 0, size_t{kReconLayerWidth} * kReconLayerHeight);
  // The window's extent in picture pixels: a span of 640 at zoom 0x8000 covers 320.
  const int32_t ex = static_cast<int32_t>((int64_t{right - left} * zoom) >> 16);
  const int32_t ey = static_cast<int32_t>((int64_t{bottom - top} * zoom) >> 16);
  for (int age = 0; age < kReconBuffers; ++age) {
    const int32_t n = kStrengths[age];
    // ring is the next slot to write, so age 0 is the slot before it. Adding twice the buffer
    // count keeps the dividend positive: with ring 0, age 0 lands on the last buffer.
    const int b = (reconSnapshots.ring - 1 - age + 2 * kReconBuffers) % kReconBuffers;
    const ReconEntry* entries = reconSnapshots.buffers[b];
    for (int32_t i = 0; i < reconSnapshots.counts[b]; ++i) {
      const ReconEntry& e = entries[i];
      const int32_t px = toPicture(e.x, pictureWidth, sw), py = toPicture(e.y, pictureHeight, sh);
      // The radius is scaled by the width alone for both axes, so the disc stays round.
      const int32_t pr = static_cast<int32_t>(static_cast<uint32_t>(int64_t{pictureWidth} * e.radius) /
                                              static_cast<uint32_t>(sw));
      if (px < int64_t{viewX} - pr || px > int64_t{viewX} + ex + pr) continue;
      if (py < int64_t{viewY} - pr || py > int64_t{viewY} + ey + pr) continue;
      // Colours scale in fifteenths of the full value: blue 255 becomes 17 * 10 = 170 in the
      // newest report and 17 in the oldest.
      vxDrawDisc(target->pitch, target->pixels, left + toScreen(int64_t{px} - viewX, zoom),
                 top + toScreen(int64_t{py} - viewY, zoom), toScreen(pr, zoom), (e.red / 15) * n,
                 (e.green / 15) * n, (e.blue / 15) * n, left, top, clipRight, clipBottom, n, reconBlobLayer,
                 kReconLayerWidth);
    }
  }
}

// Unlike the discs, labels vanish while the crew check holds, and they need no blob layer.
void vxDrawReconLabels(const ReconTarget* target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom) {
  int32_t sw, sh;
  if (!target || !target->pixels || zoom <= 0 || crewCheck() || !scenarioSize(&sw, &sh)) return;
  const int32_t ex = static_cast<int32_t>((int64_t{right - left} * zoom) >> 16);
  const int32_t ey = static_cast<int32_t>((int64_t{bottom - top} * zoom) >> 16);
  const int32_t pitch = target->pitch, limit = std::min(bottom, target->lastRow) + 1;
  for (int unit = 0; unit < kReconEntries; ++unit) {
    ReconMarker m;
    if (!markerOf(unit, &m) || m.excluded) continue;
    const char* name = reconServices.platoonName ? reconServices.platoonName(unit) : nullptr;
    if (!name) continue;
    const int32_t px = toPicture(static_cast<int32_t>(static_cast<uint32_t>(m.worldX) + static_cast<uint32_t>(m.jitterX)),
                                 pictureWidth, sw);
    const int32_t py = toPicture(static_cast<int32_t>(static_cast<uint32_t>(m.worldY) + static_cast<uint32_t>(m.jitterY)),
                                 pictureHeight, sh);
    const int32_t w = vxTextWidth(name, kLabelFont) - 32;
    const int64_t lx = px - w / 2, ly = int64_t{py} - 24;
    if (lx + 32 < viewX || lx > int64_t{viewX} + ex - w || ly + 4 < viewY || ly > int64_t{viewY} + ey) continue;
    // The known flags date from their last refresh, so a unit spotted since then stays unnamed
    // until the next one.
    if (!showUnknown() && !reconSnapshots.known[unit]) continue;
    const int32_t x = left + toScreen(lx - viewX, zoom), y = top + toScreen(ly - viewY, zoom);
    if (x < 0 || y < 0) continue;
    vxDrawText(pitch, limit, target->pixels, x, y, name, kLabelFont);
  }
}

}  // extern "C"

void vxRefreshReconKnownUnits() {
  std::memset(reconSnapshots.known, 0, sizeof reconSnapshots.known);
  if (reconServices.sideKnownUnits)
    reconServices.sideKnownUnits(reconServices.playerSide ? reconServices.playerSide() : 0, reconSnapshots.known);
}

// Only the counts are cleared; the buffers stay allocated, and their old entries are no longer
// read.
void vxResetReconReports() {
  std::fill(std::begin(reconSnapshots.counts), std::end(reconSnapshots.counts), 0);
  reconSnapshots.ring = 0;
  reconSnapshots.lastTime = 0;
  std::memset(reconSnapshots.known, 0, sizeof reconSnapshots.known);
}

void vxFreeReconLayer() {
  for (ReconEntry*& b : reconSnapshots.buffers) {
    delete[] b;
    b = nullptr;
  }
  delete[] reconBlobLayer;
  reconBlobLayer = nullptr;
  // Clears the counts along with the pointers, so nothing refers to the freed entries and
  // vxInitReconLayer can start afresh.
  reconSnapshots = ReconSnapshots{};
}
