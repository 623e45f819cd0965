// The cockpit and crew stations of the player's vehicle: fifteen cockpit
// slots (a model whose object "cock" is drawn in front of the camera, and the
// key points of a .vxc file that say where the crew member's eye is and where
// it looks), the head that moves between key points, the switch between a
// station and its view slot, the sight ranges and their text, the instrument
// faces and the window rectangle that clips the 3-D view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScapeActor;
struct ActorPart;
struct ModelImage;
struct Face;
struct ScreenVertex;
struct Viewport;

constexpr int kCockpitSlots = 15;
constexpr int kCockpitWindows = 40;
constexpr int kHeadPathEntries = 80;
constexpr int kKeyPointNameBytes = 12;
constexpr int kKeyPointRecordBytes = 36;

// One key point of a .vxc file.
struct KeyPoint {
  std::string name;
  int32_t eye[3];   // 16.16, cockpit model frame
  int32_t look[3];  // the point looked at
};

// Reads a .vxc image; false (with the reason) when the count runs past the
// file or a name has no NUL in its 12 bytes.
bool vxParseKeyPoints(const uint8_t* bytes, size_t size, std::vector<KeyPoint>* out, std::string* error);

// x, y, z, pitch, heading of the head, then the next entry (-1: none).
struct HeadPathEntry {
  int32_t value[5];
  int32_t next;
};

struct CockpitSlot {
  ModelImage* model = nullptr;  // owned; null when the file is missing
  ScapeActor* actor = nullptr;
  int32_t windowCount = 0;
  ActorPart* windowParts[kCockpitWindows] = {};
  ScreenVertex* windowScreens[kCockpitWindows] = {};
  uint16_t windowIndices[kCockpitWindows] = {};
  std::vector<KeyPoint> keyPoints;
  HeadPathEntry headPath[kHeadPathEntries] = {};
};

struct CockpitState {
  CockpitSlot slots[kCockpitSlots];
  int32_t currentSlot = 0;
  ScapeActor* currentActor = nullptr;
  // Head: current, target and step, each x, y, z, pitch, heading.
  int32_t current[5] = {}, target[5] = {}, step[5] = {};
  int32_t smoothHead = 1;
  // Crew position and variant when the head last entered a view slot.
  int32_t enteredPosition = 0, enteredVariant = 0;
  int32_t viewCentreHeading = 0, viewHalfArc = 0;
  int32_t gunSightRange = -5, mgSightRange = -5;
  int32_t mgScale = 0;  // 1: the coaxial machine gun's scale in the gun sight
  ActorPart* sightPartA = nullptr;   // slot 6, kind 25
  ActorPart* gunReticle = nullptr;   // slot 6, kind 26
  ActorPart* sightPartB = nullptr;   // slot 6, kind 24
  ActorPart* mgReticle = nullptr;    // slot 7, kind 26
  Face* instruments[91] = {};        // by attribute code 28..42, 88..90
  int32_t sightTextDrawn = 0;
};
extern CockpitState cockpit;

constexpr int32_t kSightRangeScale = 1638;

// What the cockpit asks of the weapon mounts: whether the player's gun slot
// is idle (its state byte 0 or 2) and the sight factor of the weapon in a
// slot. Empty entries answer 0.
struct CockpitNeighbours {
  std::function<int32_t(int32_t slot)> gunSlotIdle;
  std::function<int32_t(int32_t slot)> gunSightFactor;
};
extern CockpitNeighbours cockpitNeighbours;

// The slot whose key points and head path a slot's head uses.
int32_t vxCockpitKeySlot(int32_t slot);
// Forgets every slot (engine release, tests): the actors leave the engine's
// scene when there is one, then the models are freed.
void vxResetCockpits();
// The view camera's turn (1.0 a half turn): the view heading offset moves by
// it, held inside the arc of a crew view slot when the arc is narrower than
// 270 degrees.
void vxTurnViewCamera(float turn);

extern "C" {
void vxLoadCockpits(const char* typeModelFile);
int32_t vxLoadCockpitSlot(const char* path, int32_t slot);
void vxBuildHeadLoops(int32_t slot);
void vxBuildHeadLoop(int32_t slot, int32_t first, const char* from, const char* to);
void vxKeyPointAngles(int32_t slot, int32_t index, int32_t* x, int32_t* y, int32_t* z, int32_t* pitch,
                      int32_t* heading);
int32_t vxFindKeyPoint(const char* name, int32_t slot);
int32_t vxClampHeadStep(int32_t target, int32_t current, int32_t step);
void vxSelectCockpitSlot(int32_t slot);
int32_t vxStartHeadMove(int32_t slot, int32_t position, int32_t variant);
void vxUpdateCockpitCamera();
int32_t vxIsCrewViewSlot();
void vxCockpitViewClip();
void vxSetCockpitPosition(int32_t x, int32_t y, int32_t z);
void vxSetCockpitAngles(int32_t a, int32_t b, int32_t c);
void vxScaleSightPartA(int32_t s);
void vxScaleSightPartB(int32_t s);
void vxSetGunSightRotation(int32_t a, int32_t b, int32_t c);
void vxSetMgSightRotation(int32_t a, int32_t b, int32_t c);
void vxTintOpticModels(int32_t r, int32_t g, int32_t b);
void vxFindInstrumentParts(int32_t code);
void vxSetInstrumentLevel(int32_t code, int32_t level);
void vxSightRangeDown();
void vxSightRangeUp();
void vxSelectMgScale();
void vxSelectGunScale();
int32_t vxSightMgSelected();
void vxDrawSightText(Viewport* viewport);
}
// The sight text of the current view (empty when none is drawn).
std::string vxSightText();
// The texture word of a material's frame (row material - 28); 0 when the
// cell is empty or the row lies outside 28..91.
uint32_t vxMaterialFrameTexture(int32_t material, int32_t frame);
