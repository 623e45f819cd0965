/*
 * Loads fifteen cockpit slots, each a model with its windows and key points, and moves the crew
 * member's head between those points. vxLoadCockpits fills the slots and then binds sight parts
 * and instrument faces, so it has to run before the rest has anything to act on. vxStartHeadMove
 * sets a target and a step; repeated calls of vxUpdateCockpitCamera advance the head and switch
 * slot and view type as view points are reached or left. Other functions use that slot and view
 * type to adjust sight ranges, limit turning, compose the sight text and find the 3-D clip
 * rectangle. State is shared through the global cockpit, without a lock.
 */
#include "Cockpit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HalSettings.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Views.h"
#include "engine/pipeline/RenderServices.h"
#include "engine/pipeline/Transform.h"
#include "engine/render/Font.h"
#include "engine/render/Surface.h"
#include "engine/scape/Markers.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

CockpitState cockpit;
CockpitNeighbours cockpitNeighbours;

namespace {

// File name suffix of each slot; slot 5 (binoculars) is named by side.
constexpr const char* kSlotSuffix[kCockpitSlots] = {"cd",  "cg",  "cl",  "cc",  "cr",  nullptr, "cgo", "cro",
                                                    "cv1", "cv2", "cdv", "cgv", "clv", "ccv", "crv"};
// The slot whose key points and head path each slot uses.
constexpr int32_t kKeySlot[kCockpitSlots] = {0, 1, 2, 3, 4, 5, 1, 4, 0, 0, 0, 0, 0, 0, 0};
// A station's view slot and view type, and the way back.
constexpr int32_t kViewSlotOfStation[5] = {10, 11, 12, 13, 14};
// Indexed by station, that is by view slot minus 10. The values are the range 15 to 19 that
// vxIsCrewViewSlot tests, so the two must change together.
constexpr int32_t kViewTypeOfViewSlot[5] = {17, 16, 15, 19, 18};
// View type restored when a view slot falls back to its station. Entries 1 and 4 match the types 2
// and 4 that vxUpdateCockpitCamera passes when it leaves a sight.
constexpr int32_t kStationViewType[5] = {3, 2, 1, 0, 4};
// Head-path segments: first entry, from corner, to corner.
struct Segment {
  int32_t first;
  const char* from;
  const char* to;
};
// The four runs form a closed ring: each segment starts at the corner where the one before it
// ended, and the last returns to C01. Four runs of kHeadSteps entries fill kHeadPathEntries
// exactly.
constexpr Segment kSegments[4] = {{0, "C01", "C02"}, {20, "C02", "C04"}, {40, "C04", "C03"}, {60, "C03", "C01"}};
constexpr int32_t kHeadSteps = 20;

// Indices into the five-value head arrays. These two hold angles and need the wrap; 0 to 2 are
// plain coordinates.
constexpr int32_t kPitch = 3, kHeading = 4;

// .vxc key-point file, little-endian, read whole:
//   0        int32  count N
//   4 + 36i  12     name of key point i, NUL-terminated (at most 11 characters)
//   16 + 36i 12     eye x, y, z (int32, 16.16)
//   28 + 36i 12     look-at x, y, z (int32, 16.16)
int32_t readLe32(const uint8_t* p) {
  // The bytes are widened to unsigned first, so shifting the top byte into the sign bit is well
  // defined, and the result depends on neither the host's byte order nor the alignment of p.
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The one range check for slot numbers that come in from outside; callers test for null instead of
// indexing the array themselves.
CockpitSlot* slotAt(int32_t slot) { return slot >= 0 && slot < kCockpitSlots ? &cockpit.slots[slot] : nullptr; }

bool realismHeadJump() { return engineScenario.realismSettings[49] != 0; }

// Brings an angle difference within half a turn, moving the start the other way.
void wrapHeadAngle(int32_t& start, int32_t& difference) {
  // A full turn is 0x20000. From 0x1000 to 0x1F000 the difference is 0x1E000; start becomes
  // 0x21000 and the difference -0x2000, the short way round. Their sum stays 0x1F000, so stepping
  // still ends exactly on the target value.
  if (difference > 0x10000) {
    start += 0x20000;
    difference -= 0x20000;
  } else if (difference < -0x10000) {
    start -= 0x20000;
    difference += 0x20000;
  }
}

// Position 0 gives "C01"; with variant 1 it gives "C01A", with variant 2 "C01B", since 64 + 1 is
// the letter A.
std::string viewPointName(int32_t position, int32_t variant) {
  std::string name = "C0";
  name += static_cast<char>('1' + position);
  if (variant > 0) name += static_cast<char>(64 + variant);
  return name;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void showCurrent() {
  if (cockpit.currentActor) vxShowActor(cockpit.currentActor);
}

void enterSlot(int32_t slot, int32_t viewType) {
  // Selection comes first because it replaces currentActor, which showCurrent then shows.
  vxSelectCockpitSlot(slot);
  showCurrent();
  engineScenario.viewType = viewType;
}

void setReticle(ActorPart* reticle, int32_t range) {
  // The range goes in as the second of the last three arguments, the ones vxSetGunSightRotation
  // fills with its angles. A range of -5 becomes -8190.
  if (reticle) vxSetPartTransform(reticle, 0, 0, 0, 0, range * kSightRangeScale, 0);
}

void loadKeyPoints(CockpitSlot& s, const std::string& path) {
  // Cleared before the file is opened, so a missing or bad file leaves the slot without key points
  // rather than with those of an earlier load.
  s.keyPoints.clear();
  const std::string file = path + ".vxc";
  std::ifstream in(plat::resolvePath(file), std::ios::binary);
  if (!in) {
    vxAddToLog(file.c_str(), "No cockpit data");
    return;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!vxParseKeyPoints(bytes.data(), bytes.size(), &s.keyPoints, &error)) {
    vxAddToLog(file.c_str(), ("Bad cockpit data: " + error).c_str());
    s.keyPoints.clear();
  }
}

}  // namespace

// On failure out is left empty and the reason goes to error, which may be null; out itself must
// not be null. Bytes after the last record are ignored.
bool vxParseKeyPoints(const uint8_t* bytes, size_t size, std::vector<KeyPoint>* out, std::string* error) {
  out->clear();
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!bytes || size < 4) return fail("shorter than its count");
  const int32_t count = readLe32(bytes);
  // The product is taken in 64 bits because a large count times 36 would overflow 32, and size - 4
  // cannot wrap after the test above. Two records need 4 + 72 = 76 bytes. Checking before reserve
  // keeps a corrupt count from requesting a huge block.
  if (count < 0 || static_cast<uint64_t>(count) * kKeyPointRecordBytes > size - 4)
    return fail("count " + std::to_string(count) + " runs past the file");
  out->reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes + 4 + static_cast<size_t>(i) * kKeyPointRecordBytes;
    // The search stops after the 12 name bytes, so an unterminated name is rejected instead of
    // running on into the coordinates.
    const void* end = std::memchr(record, 0, kKeyPointNameBytes);
    if (!end) {
      out->clear();
      return fail("name of key point " + std::to_string(i) + " has no end");
    }
    KeyPoint k;
    k.name.assign(reinterpret_cast<const char*>(record), static_cast<const uint8_t*>(end) - record);
    for (int c = 0; c < 3; ++c) {
      k.eye[c] = readLe32(record + 12 + 4 * c);
      k.look[c] = readLe32(record + 24 + 4 * c);
    }
    out->push_back(std::move(k));
  }
  return true;
}

int32_t vxCockpitKeySlot(int32_t slot) { return slot >= 0 && slot < kCockpitSlots ? kKeySlot[slot] : 0; }

void vxResetCockpits() {
  for (CockpitSlot& s : cockpit.slots) {
    // The actor leaves the scene before its model is freed, so the scene does not hold an actor
    // whose model is gone.
    if (s.actor && engineHost.scene) vxSceneRemoveActor(engineHost.scene, s.actor);
    if (s.model) vxFreeModel(s.model);
  }
  cockpit = CockpitState{};
  // The fresh state starts both ranges at -5; with this setting on they start at 0, so the player
  // has to set the range by hand.
  if (engineScenario.realismSettings[11]) cockpit.gunSightRange = cockpit.mgSightRange = 0;
}

// ---------------------------------------------------------------- loading

int32_t vxLoadCockpitSlot(const char* path, int32_t slot) {
  CockpitSlot* s = slotAt(slot);
  if (!s || !path) return 0;
  const std::string base = path;
  const std::string modelFile = base + ".vxf";
  // The new model is loaded before anything old is released. If the load fails, the function
  // returns 0 and the slot keeps its earlier model, actor and key points.
  ModelImage* model = vxLoadModelFile(modelFile.c_str());
  if (!model) {
    vxAddToLog(modelFile.c_str(), "No cockpit object");
    return 0;
  }
  // A second load replaces the slot's actor and model.
  if (s->actor && engineHost.scene) vxSceneRemoveActor(engineHost.scene, s->actor);
  if (s->model) vxFreeModel(s->model);
  s->actor = nullptr;
  s->model = model;
  // Without a scene there is no actor and no window, yet the key points are still read and the
  // load counts as a success.
  s->actor = engineHost.scene ? AddActor(engineHost.scene, model, "cock", 2, nullptr) : nullptr;
  s->windowCount = 0;
  if (s->actor) {
    vxHideActor(s->actor);
    void* points[kCockpitWindows] = {};
    const int32_t found =
        vxCollectMarkerVertices(s->actor, 23, s->windowParts, points, s->windowIndices, 1, kCockpitWindows);
    // The slot keeps 40 windows; the model's further ones are dropped.
    if (found > kCockpitWindows) vxAddToLog(modelFile.c_str(), "Too many cockpit windows");
    s->windowCount = std::min(found, kCockpitWindows);
    // The vertex pointers are kept, not their values: vxCockpitViewClip reads the screen positions
    // through them later, so they must be dropped when the actor is replaced.
    for (int32_t i = 0; i < s->windowCount; ++i) s->windowScreens[i] = static_cast<ScreenVertex*>(points[i]);
  }
  loadKeyPoints(*s, base);
  // The path is computed from the key points just read, so it has to come after them.
  if (!s->keyPoints.empty()) vxBuildHeadLoops(slot);
  return 1;
}

void vxLoadCockpits(const char* typeModelFile) {
  std::string name = typeModelFile ? typeModelFile : "";
  const std::string& folder = engineHost.cockpitFolder;
  // At least four characters are needed, or taking off the extension below would wrap the unsigned
  // size. "tiger.vxf" becomes "tiger", and the file tried is tiger\tigercd.vxf in the cockpit
  // folder.
  bool usable = name.size() > 3;
  if (usable) {
    name.resize(name.size() - 4);
    const std::string first = folder + name + "\\" + name + "cd.vxf";
    // This one file decides whether the whole set is used or the side's default. A later slot
    // whose model is missing is logged and skipped without changing the set.
    std::ifstream test(plat::resolvePath(first), std::ios::binary);
    if (!test) {
      vxAddToLog(first.c_str(), "No first cockpit");
      usable = false;
    }
  } else {
    vxAddToLog("vxLoadCockpits", "No first filename");
  }
  if (!usable) name = vxPlayerSide() == 0 ? "tiger" : "m4";
  for (int32_t slot = 0; slot < kCockpitSlots; ++slot) {
    const std::string path = kSlotSuffix[slot]
                                 ? folder + name + "\\" + name + kSlotSuffix[slot]
                                 : folder + (vxPlayerSide() != 0 ? "binocularus" : "binocularg");
    vxLoadCockpitSlot(path.c_str(), slot);
    // Sight parts belong to the actor of slot 6 or 7, so they are looked up as soon as that slot
    // is loaded. A missing actor or part gives null, which the functions that use these pointers
    // check.
    if (slot == 6) {
      ScapeActor* a = cockpit.slots[6].actor;
      ActorPart* chain[kMaxPartChain];
      cockpit.sightPartA = a && vxFindPartChain(a, 25, chain) > 0 ? chain[0] : nullptr;
      cockpit.gunReticle = a && vxFindPartChain(a, 26, chain) > 0 ? chain[0] : nullptr;
      cockpit.sightPartB = a && vxFindPartChain(a, 24, chain) > 0 ? chain[0] : nullptr;
    } else if (slot == 7) {
      ScapeActor* a = cockpit.slots[7].actor;
      ActorPart* chain[kMaxPartChain];
      cockpit.mgReticle = a && vxFindPartChain(a, 26, chain) > 0 ? chain[0] : nullptr;
    }
  }
  cockpit.currentActor = cockpit.slots[0].actor;
  cockpit.currentSlot = 0;
  // This runs after the loop because the search goes through all slots; any earlier, faces in
  // slots not yet loaded would be missed.
  for (int32_t code = 28; code <= 42; ++code) vxFindInstrumentParts(code);
  for (int32_t code = 88; code <= 90; ++code) vxFindInstrumentParts(code);
}

// ---------------------------------------------------------------- key points and head path

int32_t vxFindKeyPoint(const char* name, int32_t slot) {
  const CockpitSlot* s = slotAt(slot);
  if (!s || !name) return -1;
  const size_t length = std::strlen(name);
  for (size_t i = 0; i < s->keyPoints.size(); ++i) {
    // A longer name matches as a prefix, so "C01A" finds "C01A0918", whose digits hold the viewing
    // arc. "C01" must be equal, or it could stop at "C01A". The first match in file order wins,
    // and an empty name matches entry 0.
    const std::string& entry = s->keyPoints[i].name;
    // A corner name matches only itself, never a view point that begins with it.
    if (length == 3 ? entry == name : entry.compare(0, length, name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

void vxKeyPointAngles(int32_t slot, int32_t index, int32_t* x, int32_t* y, int32_t* z, int32_t* pitch,
                      int32_t* heading) {
  const CockpitSlot* s = slotAt(slot);
  // A bad slot or index returns without touching the outputs, so callers check the index first.
  if (!s || index < 0 || static_cast<size_t>(index) >= s->keyPoints.size()) return;
  const KeyPoint& k = s->keyPoints[static_cast<size_t>(index)];
  const FixVector direction{k.look[0] - k.eye[0], k.look[1] - k.eye[1], k.look[2] - k.eye[2]};
  Angle p = 0, second = 0, h = 0;
  // The middle angle is computed but not used, as the head has no roll. The half turn added to the
  // heading below is not wrapped back, which is why callers pass differences through
  // wrapHeadAngle.
  vxVectorAngles(&direction, &p, &second, &h);
  *x = k.eye[0], *y = k.eye[1], *z = k.eye[2];
  *pitch = p;
  *heading = h + 0x10000;
}

int32_t vxClampHeadStep(int32_t target, int32_t current, int32_t step) {
  // With smoothing off, or realism setting 49 on, the head jumps straight to the target.
  // vxBuildHeadLoop uses this function too, so a path built that way holds the end corner from its
  // second entry on.
  if (!cockpit.smoothHead || realismHeadJump() || current == target) return target;
  // A difference under 20 units gives a zero step; the head then arrives at once.
  if (step == 0) return target;
  // The step was rounded towards zero, so twenty steps may fall short: a distance of 50 gives step
  // 2 and takes 25 calls. Overshoot is cut to the target, because arrival is tested by exact
  // equality.
  const int32_t next = current + step;
  if (step < 0 && next < target) return target;
  if (step > 0 && next > target) return target;
  return next;
}

void vxBuildHeadLoop(int32_t slot, int32_t first, const char* from, const char* to) {
  CockpitSlot* s = slotAt(slot);
  // The whole run of twenty entries must fit in the path, so first may be at most 60.
  if (!s || first < 0 || first + kHeadSteps > kHeadPathEntries) return;
  const int32_t a = vxFindKeyPoint(from, slot), b = vxFindKeyPoint(to, slot);
  HeadPathEntry* e = s->headPath + first;
  if (a < 0 || b < 0) {
    // Missing corners become jumps; the last segment's jump wraps to the start.
    const int32_t next = a < 0 && b < 0 ? 0 : a < 0 ? (first + kHeadSteps) % kHeadPathEntries : first;
    // For the segment at 20, a missing C02 alone sends the head to 40, a missing C04 alone to 20,
    // and both missing to 0.
    for (int32_t i = 0; i < kHeadSteps; ++i) e[i].next = next;
    return;
  }
  int32_t va[5], vb[5];
  vxKeyPointAngles(slot, a, &va[0], &va[1], &va[2], &va[3], &va[4]);
  vxKeyPointAngles(slot, b, &vb[0], &vb[1], &vb[2], &vb[3], &vb[4]);
  int32_t step[5];
  for (int c = 0; c < 3; ++c) step[c] = (vb[c] - va[c]) / kHeadSteps;
  for (int c = kPitch; c <= kHeading; ++c) {
    int32_t d = vb[c] - va[c];
    // This moves the local start angle, not the end corner, so the loop below still closes in on
    // vb.
    wrapHeadAngle(va[c], d);
    step[c] = d / kHeadSteps;
  }
  for (int32_t i = 0; i < kHeadSteps; ++i) {
    // The value is stored before the step is taken: entry 0 is the start corner itself, and the
    // end corner is left to the first entry of the next segment.
    std::copy(va, va + 5, e[i].value);
    e[i].next = -1;
    for (int c = 0; c < 5; ++c) va[c] = vxClampHeadStep(vb[c], va[c], step[c]);
  }
}

void vxBuildHeadLoops(int32_t slot) {
  for (const Segment& g : kSegments) vxBuildHeadLoop(slot, g.first, g.from, g.to);
}

// ---------------------------------------------------------------- head motion

void vxSelectCockpitSlot(int32_t slot) {
  CockpitSlot* s = slotAt(slot);
  // A bad slot number leaves the current slot and actor as they were.
  if (!s) return;
  cockpit.currentSlot = slot;
  cockpit.currentActor = s->actor;
  // The gun reticle is a part of slot 6's actor, although it is set when slot 1 is selected; the
  // machine gun's belongs to slot 7 itself.
  if (slot == 1) setReticle(cockpit.gunReticle, cockpit.gunSightRange);
  else if (slot == 7) setReticle(cockpit.mgReticle, cockpit.mgSightRange);
}

int32_t vxStartHeadMove(int32_t slot, int32_t position, int32_t variant) {
  int32_t v = std::max(variant, 0);
  int32_t index = vxFindKeyPoint(viewPointName(position, v).c_str(), slot);
  // A missing variant falls back towards the plain point: variant 2 tries "C01B", then "C01A",
  // then "C01". The variant actually found is returned, so the caller can tell which one the head
  // is heading for.
  while (index < 0 && v > 0) {
    --v;
    index = vxFindKeyPoint(viewPointName(position, v).c_str(), slot);
  }
  const int32_t keySlot = vxCockpitKeySlot(slot);
  const CockpitSlot* keys = slotAt(keySlot);
  // The bounds are tested against the key slot's list, since that is the list read below.
  if (index < 0 || !keys || static_cast<size_t>(index) >= keys->keyPoints.size()) {
    // With no view point all three arrays become zero. Current then equals target, so the next
    // update treats the head as already arrived.
    std::fill(cockpit.current, cockpit.current + 5, 0);
    std::fill(cockpit.target, cockpit.target + 5, 0);
    std::fill(cockpit.step, cockpit.step + 5, 0);
    return 0;
  }
  int32_t* t = cockpit.target;
  vxKeyPointAngles(keySlot, index, &t[0], &t[1], &t[2], &t[3], &t[4]);
  // A twentieth of the way from where the head is now, so a move begun during another continues
  // from the present position without a jump.
  for (int c = 0; c < 3; ++c) cockpit.step[c] = (t[c] - cockpit.current[c]) / kHeadSteps;
  for (int c = kPitch; c <= kHeading; ++c) {
    int32_t d = t[c] - cockpit.current[c];
    // The current angle is shifted by a full turn when needed, and the target stays as it is, so
    // the arrival test can still become true.
    wrapHeadAngle(cockpit.current[c], d);
    cockpit.step[c] = d / kHeadSteps;
  }
  return v;
}

void vxUpdateCockpitCamera() {
  ViewGlobals& g = viewGlobals;
  CockpitState& k = cockpit;
  // 1. Along the head path the head takes each entry as it is.
  if (g.headPathMode) {
    CockpitSlot& keys = k.slots[vxCockpitKeySlot(k.currentSlot)];
    int32_t index = std::clamp(g.headPathIndex, 0, kHeadPathEntries - 1);
    const HeadPathEntry* e = &keys.headPath[index];
    // One jump is followed per call, and the index is moved to its destination. On ordinary
    // entries the index is not advanced here.
    if (e->next != -1 && e->next >= 0 && e->next < kHeadPathEntries) {
      index = e->next;
      e = &keys.headPath[index];
    }
    g.headPathIndex = index;
    std::copy(e->value, e->value + 5, k.current);
    // The target follows the head, so when path mode ends the head rests where it is until a new
    // move is started.
    std::copy(e->value, e->value + 5, k.target);
    k.step[0] = k.step[1] = 0;
    return;
  }
  // 2. Smooth motion, or a jump after a change of view.
  if (g.snap) {
    // The jump is made once: the flag is cleared here, and later calls go back to stepping.
    std::copy(k.target, k.target + 5, k.current);
    g.snap = 0;
  } else {
    for (int c = 0; c < 5; ++c) k.current[c] = vxClampHeadStep(k.target[c], k.current[c], k.step[c]);
  }
  // 3. Arrival.
  const bool arrived = std::equal(k.current, k.current + 5, k.target);
  int32_t& view = engineScenario.viewType;
  // 4. A view point reached: its arc, and the station's view slot.
  if (arrived && g.variant > 0) {
    const int32_t index = vxFindKeyPoint(viewPointName(g.headPosition, g.variant).c_str(), k.currentSlot);
    if (index >= 0) {
      const std::string& n = k.slots[k.currentSlot].keyPoints[static_cast<size_t>(index)].name;
      // Characters 5 and 6 give the centre and 7 and 8 the half arc, in tens of degrees.
      // "C01A0918" means centre 90 and half arc 180 degrees, which become 0x8000 and 0x10000.
      // Names of another form leave both values unchanged.
      if (n.size() == 8 && std::all_of(n.begin() + 4, n.end(), isDigit)) {
        const int d5 = n[4] - '0', d6 = n[5] - '0', d7 = n[6] - '0', d8 = n[7] - '0';
        k.viewCentreHeading = static_cast<int32_t>((d5 * 100 + d6 * 10) * 65536.0) / 180;
        k.viewHalfArc = static_cast<int32_t>((d7 * 100 + d8 * 10) * 65536.0) / 180;
      }
    }
    // The switch moves the slot number to 10 to 14, so it is not repeated while the view point is
    // held.
    if (k.currentSlot >= 0 && k.currentSlot <= 4) {
      const int32_t station = k.currentSlot;
      vxHoldFrames(1);
      enterSlot(kViewSlotOfStation[station], kViewTypeOfViewSlot[station]);
      // These must be recorded before the next step, which runs in the same call and would send
      // the head back to its station if they differed from the present view point.
      k.enteredPosition = g.headPosition;
      k.enteredVariant = g.variant;
      g.turnOffset[0] = g.turnOffset[1] = 0;
      // The view opens at the middle of the arc that vxTurnViewCamera enforces.
      g.headingOffset = k.viewCentreHeading;
    }
  }
  // 5. A view slot whose view point is no longer held goes back to its station.
  if (k.currentSlot >= 10 && k.currentSlot <= 14 &&
      (g.variant != k.enteredVariant || g.headPosition != k.enteredPosition || !arrived)) {
    // Slot 12, for example, returns to station 2 with view type 1.
    const int32_t station = k.currentSlot - 10;
    enterSlot(station, kStationViewType[station]);
  }
  // Evaluated once, so the enter and leave tests below are exact opposites and a call that enters
  // a sight cannot leave it again.
  const bool sightPoint = g.variant == 1 && g.headPosition == 0 && arrived;
  // 6, 7. The gun sight.
  if (k.currentSlot == 1 && sightPoint) {
    enterSlot(6, 8);
    vxSetSightZoom(1);
    vxCaptureCursorForView();
  }
  if (k.currentSlot == 6 && !sightPoint) {
    enterSlot(1, 2);
    vxReleaseCursorForView();
  }
  // 8, 9. The bow machine gun's sight.
  if (k.currentSlot == 4 && sightPoint) {
    enterSlot(7, 14);
    vxSetSightZoom(1);
    vxCaptureCursor();
  }
  // This releases the cursor with the call that matches the capture made on entry; the gun sight
  // has its own pair, and the two must not be mixed.
  if (k.currentSlot == 7 && !sightPoint) {
    enterSlot(4, 4);
    vxReleaseCursor();
  }
  (void)view;
}

void vxTurnViewCamera(float turn) {
  ViewGlobals& g = viewGlobals;
  // The remainder keeps the sign of its operand in C++, so a full turn is added before the second
  // one: -0x1000 becomes 0x1F000.
  const auto intoTurn = [](int32_t a) { return ((a % 0x20000) + 0x20000) % 0x20000; };
  g.headingOffset = intoTurn(g.headingOffset + static_cast<int32_t>(turn * 65536.0f));
  const int32_t centre = cockpit.viewCentreHeading, arc = cockpit.viewHalfArc;
  if (vxIsCrewViewSlot() && arc < 0x18000) {
    // The limit applies to the direction actually seen, which is the heading offset plus the
    // mouse's share.
    int32_t heading = intoTurn(g.headingOffset + g.mouseLook[1]);
    // The heading is brought within half a turn of the centre so that plain comparison works
    // across zero. With centre 0x1000, heading 0x1F000 becomes -0x1000, which is 0x2000 below the
    // centre.
    if (heading - centre > 0x10000) heading -= 0x20000;
    else if (heading - centre < -0x10000) heading += 0x20000;
    if (heading > centre + arc || heading < centre - arc) {
      g.headingOffset = heading > centre + arc ? centre + arc : centre - arc;
      // The offset now holds the edge by itself; a remaining mouse part would push the view past
      // it again.
      g.mouseLook[1] = 0;
    }
  }
  // An edge can be negative: centre 0 with half arc 0x8000 gives -0x8000, stored as 0x18000.
  g.headingOffset = intoTurn(g.headingOffset);
}

int32_t vxIsCrewViewSlot() {
  const int32_t v = engineScenario.viewType;
  return v >= 15 && v <= 19;
}

// ---------------------------------------------------------------- actor, sights and instruments

void vxSetCockpitPosition(int32_t x, int32_t y, int32_t z) {
  if (cockpit.currentActor) vxSetActorPosition(cockpit.currentActor, x, y, z);
}

void vxSetCockpitAngles(int32_t a, int32_t b, int32_t c) {
  if (cockpit.currentActor) vxSetActorAngles(cockpit.currentActor, a, b, c);
}

void vxScaleSightPartA(int32_t s) {
  // The middle axis stays at unit scale; s applies to the other two.
  if (cockpit.sightPartA) vxScalePart(cockpit.sightPartA, s, kFixOne, s);
}

void vxScaleSightPartB(int32_t s) {
  if (cockpit.sightPartB) vxScalePart(cockpit.sightPartB, s, kFixOne, s);
}

void vxSetGunSightRotation(int32_t a, int32_t b, int32_t c) {
  if (cockpit.gunReticle) vxSetPartTransform(cockpit.gunReticle, 0, 0, 0, a, b, c);
}

void vxSetMgSightRotation(int32_t a, int32_t b, int32_t c) {
  if (cockpit.mgReticle) vxSetPartTransform(cockpit.mgReticle, 0, 0, 0, a, b, c);
}

void vxTintOpticModels(int32_t r, int32_t g, int32_t b) {
  // These slots hold the binoculars and the two sights; one whose model did not load is skipped.
  for (int32_t slot : {5, 7, 6})
    if (ModelImage* m = cockpit.slots[slot].model) vxSetModelFlatColour(m, r, g, b);
}

void vxFindInstrumentParts(int32_t code) {
  if (code < 0 || code > 90) return;
  // Cleared first, so a code that no loaded slot has ends as null. The lowest slot with a matching
  // face wins, and later slots are not searched.
  cockpit.instruments[code] = nullptr;
  for (CockpitSlot& s : cockpit.slots) {
    if (!s.actor) continue;
    if (Face* f = vxFindFaceByAttribute(s.actor, code)) {
      cockpit.instruments[code] = f;
      return;
    }
  }
}

uint32_t vxMaterialFrameTexture(int32_t material, int32_t frame) {
  const int32_t row = material - 28;
  if (row < 0 || row >= kMaterialRows || frame < 0 || frame >= kMaterialVariants) return 0;
  const int32_t t = materialTextureTable[row][frame];
  // Index 0 counts as an empty cell, like a negative index or one past the list, so the result is
  // 0.
  if (t <= 0 || t >= textureList.count) return 0;
  // The palette number goes into the low eight bits of the word, on top of the address.
  return textureList.entry[t].address | static_cast<uint32_t>(textureList.entry[t].palette & 0xFF);
}

void vxSetInstrumentLevel(int32_t code, int32_t level) {
  level = std::clamp(level, 0, 15);
  if (code < 0 || code > 90 || !cockpit.instruments[code]) return;
  // A missing frame gives 0 and leaves the present texture in place. Code 30 with level 20 is
  // clamped to 15 and reads row 2, frame 15.
  if (const uint32_t word = vxMaterialFrameTexture(code, level)) cockpit.instruments[code]->texture = word;
}

void vxSightRangeDown() {
  const int32_t v = engineScenario.viewType;
  if (v == 8) {
    // Ranges run downwards from 0, so a larger distance is a more negative number. The test before
    // the decrement stops the gun at -40, shown as 4000.
    if (cockpit.gunSightRange >= -39) --cockpit.gunSightRange;
    // On the machine gun's scale the limit is -24, shown as 1200 at 50 per step.
    if (cockpit.mgScale == 1 && cockpit.gunSightRange < -24) cockpit.gunSightRange = -24;
    setReticle(cockpit.gunReticle, cockpit.gunSightRange);
  } else if (v == 14) {
    if (cockpit.mgSightRange >= -23) --cockpit.mgSightRange;
    setReticle(cockpit.mgReticle, cockpit.mgSightRange);
  }
}

void vxSightRangeUp() {
  const int32_t v = engineScenario.viewType;
  if (v == 8) {
    // Zero is the near limit of both sights.
    if (cockpit.gunSightRange < 0) ++cockpit.gunSightRange;
    setReticle(cockpit.gunReticle, cockpit.gunSightRange);
  } else if (v == 14) {
    if (cockpit.mgSightRange < 0) ++cockpit.mgSightRange;
    setReticle(cockpit.mgReticle, cockpit.mgSightRange);
  }
}

void vxSelectMgScale() {
  if (engineScenario.viewType != 8) return;
  cockpit.mgScale = 1;
  // A range set on the gun's scale may lie beyond the machine gun's limit of -24, so it is brought
  // back here.
  if (cockpit.gunSightRange < -24) cockpit.gunSightRange = -24;
}

void vxSelectGunScale() { cockpit.mgScale = 0; }

int32_t vxSightMgSelected() { return cockpit.mgScale; }

std::string vxSightText() {
  const int32_t v = engineScenario.viewType;
  if (v != 8 && v != 14) return {};
  const char* label = "MG";
  int32_t value = 0;
  if (v == 14) {
    value = -50 * cockpit.mgSightRange;
  } else if (cockpit.mgScale == 1) {
    value = -50 * cockpit.gunSightRange;
  } else {
    // An unset callback gives 0 and so the label "HE"; "AP" needs an answer of exactly 1. A range
    // of -5 reads 500 here, but 250 on the machine gun's scale.
    const int32_t idle = cockpitNeighbours.gunSlotIdle ? cockpitNeighbours.gunSlotIdle(0) : 0;
    label = idle == 1 ? "AP" : "HE";
    value = -100 * cockpit.gunSightRange;
  }
  // Damage is tested before the side, so "DAMAGE" appears for both sides while the range text is
  // given for side 0 alone.
  if (v == 8 ? vxPlayerSightDamaged() : vxPlayerMgSightDamaged()) return "DAMAGE";
  if (vxPlayerSide() != 0) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%s %d", label, value);
  return text;
}

void vxDrawSightText(Viewport* viewport) {
  const int32_t v = engineScenario.viewType;
  // The flag is set from the view type before the early returns, so it is also 1 when the text
  // turns out empty or there is no surface.
  cockpit.sightTextDrawn = v == 8 || v == 14;
  if (!cockpit.sightTextDrawn || !viewport) return;
  const std::string text = vxSightText();
  Surface* surface = viewport->surface.get();
  if (text.empty() || !surface) return;
  vxDrawText(viewport->width, viewport->height - 1, surface->pixels16(), viewport->width / 2, 0, text.c_str(), 3);
}

// ---------------------------------------------------------------- window clip

void vxCockpitViewClip() {
  const int32_t W = renderSize.width, H = renderSize.height;
  // The bounds start inside out, so the first vertex sets them. If no window contributes, left
  // stays at W and the rectangle ends up empty. 64 bits hold the 16.16 size without overflow.
  int64_t minX = int64_t(W) * 65536, minY = int64_t(H) * 65536, maxX = 0, maxY = 0;
  // While the map screen is open the cockpit's windows do not count, and the clip covers the whole
  // render area.
  if (vxNeighbour(hostNeighbours.mapScreen.isOpen)) {
    minX = minY = 0;
    maxX = int64_t(W) * 65536;
    maxY = int64_t(H) * 65536;
  } else {
    const CockpitSlot& s = cockpit.slots[std::clamp(cockpit.currentSlot, 0, kCockpitSlots - 1)];
    for (int32_t i = 0; i < s.windowCount; ++i) {
      const ScreenVertex* p = s.windowScreens[i];
      // Vertices with depth -1 are left out, so their positions cannot stretch the bounds.
      if (!p || p->depth == -1) continue;
      minX = std::min<int64_t>(minX, p->x), maxX = std::max<int64_t>(maxX, p->x);
      minY = std::min<int64_t>(minY, p->y), maxY = std::max<int64_t>(maxY, p->y);
    }
  }
  // The bottom edge is exclusive, so one is added to keep the lowest row: a largest y of 100.5
  // gives 101.
  int64_t left = minX >> 16, top = minY >> 16, right = maxX >> 16, bottom = (maxY >> 16) + 1;
  left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, W), bottom = std::min<int64_t>(bottom, H);
  if (top >= H || left >= W || bottom <= 0 || (left >= right && bottom <= top)) {
    viewClipRect = {0, 0, 0, 0};
  } else if (left < right) {
    if (top < bottom) viewClipRect = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    else viewClipRect = {int32_t(left), 0, int32_t(right), H - 1};
  } else {
    // With no width but some height, the clip becomes a full-width band. Left and right both 320
    // with rows 100 to 200 gives 0, 100, W, 201.
    viewClipRect = {0, int32_t(top), W, int32_t(bottom)};
  }
  if (renderServices.view.debugText) {
    char text[64];
    // These are the clamped edges as measured, not viewClipRect, so the empty and full-width cases
    // can be told apart on screen.
    std::snprintf(text, sizeof text, " %d %d  -  %d %d ", int32_t(left), int32_t(top), int32_t(right),
                  int32_t(bottom));
    renderServices.view.debugText(0, 440, text);
  }
}
