/*
 * Moves an infantry squad with the position the AI gives it and draws its soldiers as flat sprites
 * by rewriting quads of the actor's model. Each update turns the AI's request into a squad target
 * state, and every soldier then walks towards that target through a transition table, changing
 * state only when his frame cycle wraps. State, viewing direction and soldier number together
 * select a sprite image. The tables are built at compile time from two short pose lists.
 * vxSetupInfantry has to run before the first update, because its -1 marks and starting position
 * are what the later steps compare against.
 */
#include "InfantryAnimation.h"

#include <array>
#include <cstdio>

#include "PhysicsTable.h"
#include "WeaponMounts.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/UnitActors.h"

// Indexed by state number, in the same numbering as the pose, request and transition tables, so
// the order cannot change on its own.
const char* const vxInfantryStateName[kInfantryStates] = {
    "IA_G_RUN", "IA_G_KNEE", "IA_G_AIM", "IA_G_CROUCH", "IA_G_AIM_PFAUST", "IA_G_AIM_MORTAR", "IA_G_AIM_MG42",
    "IA_G_AIM_PSCHRECK", "IA_U_AIM_BROWNING", "IA_U_AIM_MORTAR", "IA_U_AIM_BAR", "IA_U_AIM_BAZOOKA", "IA_U_RUN",
    "IA_U_KNEE", "IA_U_CROUCH", "IA_U_AIM", "IA_G_KNEE_FIX", "IA_G_KNEE_REVERSE", "IA_G_CROUCH_FIX",
    "IA_G_CROUCH_REVERSE", "IA_G_AIM_FIX", "IA_G_AIM_REVERSE", "IA_G_AIM_PFAUST_FIX", "IA_G_AIM_PFAUST_REVERSE",
    "IA_G_AIM_MORTAR_FIX", "IA_G_AIM_MORTAR_REVERSE", "IA_G_AIM_MG42_FIX", "IA_G_AIM_MG42_REVERSE",
    "IA_G_AIM_PSCHRECK_FIX", "IA_G_AIM_PSCHRECK_REVERSE", "IA_U_KNEE_FIX", "IA_U_KNEE_REVERSE", "IA_U_CROUCH_FIX",
    "IA_U_CROUCH_REVERSE", "IA_U_AIM_FIX", "IA_U_AIM_REVERSE", "IA_U_AIM_BROWNING_FIX", "IA_U_AIM_BROWNING_REVERSE",
    "IA_U_AIM_MORTAR_FIX", "IA_U_AIM_MORTAR_REVERSE", "IA_U_AIM_BAR_FIX", "IA_U_AIM_BAR_REVERSE",
    "IA_U_AIM_BAZOOKA_FIX", "IA_U_AIM_BAZOOKA_REVERSE", "IA_G_DEAD1", "IA_G_DEAD1_FIX", "IA_G_DEAD2",
    "IA_G_DEAD2_FIX", "IA_U_DEAD1", "IA_U_DEAD1_FIX", "IA_U_DEAD2", "IA_U_DEAD2_FIX"};

namespace {

constexpr int32_t kRunG = 0, kRunU = 12;

// The pose tables, in their order.
enum PoseTable : int32_t {
  // These values are multiplied by kViews to give the sprite image number, so the order must match
  // the order of the infantry sprites in textureList.
  kPoseRunG, kPoseRunU, kPoseKneelG, kPoseKneelU, kPoseCrouchG, kPoseCrouchU, kPoseAimG, kPoseAimU, kPoseMg42,
  kPoseAntiTankG, kPoseBrowning, kPoseBazooka, kPoseBar, kPoseDead1G, kPoseDead2G, kPoseDead1U, kPoseDead2U
};

enum Form : int32_t { kForward, kFix, kReverse };

// Each pose state: its forward state, _FIX state, the side and the pose
// table of soldier 1 (the others crouch in aim poses).
struct PoseState {
  // The reverse state has no field: it is taken to be fix + 1, so a new pose needs two adjacent
  // state numbers there.
  int32_t forward, fix, side, table;
  bool aim;
};
constexpr PoseState kPoses[] = {
    {1, 16, 0, kPoseKneelG, false},   {3, 18, 0, kPoseCrouchG, false},  {2, 20, 0, kPoseAimG, true},
    {4, 22, 0, kPoseAntiTankG, true}, {5, 24, 0, kPoseAntiTankG, true}, {6, 26, 0, kPoseMg42, true},
    {7, 28, 0, kPoseAntiTankG, true}, {13, 30, 1, kPoseKneelU, false},  {14, 32, 1, kPoseCrouchU, false},
    {15, 34, 1, kPoseAimU, true},     {8, 36, 1, kPoseBrowning, true},  {9, 38, 1, kPoseAimU, true},
    {10, 40, 1, kPoseBar, true},      {11, 42, 1, kPoseBazooka, true},
};
// Dead poses have no reverse state; the number after fix belongs to the next dead pose or lies
// past the table.
constexpr PoseState kDeadPoses[] = {
    {44, 45, 0, kPoseDead1G, false}, {46, 47, 0, kPoseDead2G, false},
    {48, 49, 1, kPoseDead1U, false}, {50, 51, 1, kPoseDead2U, false},
};

struct StateInfo {
  int32_t side;  // 0 G, 1 U
  int32_t pose;  // index into kPoses, -1 run, -2 - n dead pose n
  int32_t form;
};

// Inverts the pose lists into a lookup by state: 2 run states, 14 poses of 3 states and 4 dead
// poses of 2 give the 52 named states. A state left out of the lists would read as {0, 0, 0}, the
// forward form of pose 0.
constexpr std::array<StateInfo, kInfantryStates> makeStateInfo() {
  std::array<StateInfo, kInfantryStates> info{};
  info[kRunG] = {0, -1, kForward};
  info[kRunU] = {1, -1, kForward};
  for (int p = 0; p < int(std::size(kPoses)); ++p) {
    const PoseState& s = kPoses[p];
    info[s.forward] = {s.side, p, kForward};
    info[s.fix] = {s.side, p, kFix};
    info[s.fix + 1] = {s.side, p, kReverse};
  }
  for (int d = 0; d < int(std::size(kDeadPoses)); ++d) {
    const PoseState& s = kDeadPoses[d];
    info[s.forward] = {s.side, -2 - d, kForward};
    info[s.fix] = {s.side, -2 - d, kFix};
  }
  return info;
}
constexpr std::array<StateInfo, kInfantryStates> kStateInfo = makeStateInfo();

// One step on the way: a soldier in current who has to reach target goes to next, which need not
// be the target yet.
struct Transition {
  int32_t target, current, next;
};
// 14 poses with 5 rows and 4 dead poses with 4 rows make 86. A new pose must raise this, or the
// constexpr fill runs past the array and does not compile.
constexpr int kTransitions = 86;

constexpr std::array<Transition, kTransitions> makeTransitions() {
  std::array<Transition, kTransitions> t{};
  int n = 0;
  for (const PoseState& s : kPoses) {
    const int32_t run = s.side ? kRunU : kRunG, x = s.forward, fix = s.fix, reverse = s.fix + 1;
    // Leaving a pose passes through its reverse state, entering it passes through its forward
    // state. For the first pose: target 0 from 16 gives 17, then 0; target 16 from 0 gives 1, then
    // 16.
    t[n++] = {run, x, reverse};
    t[n++] = {run, fix, reverse};
    t[n++] = {run, reverse, run};
    t[n++] = {fix, run, x};
    t[n++] = {fix, x, fix};
  }
  for (const PoseState& s : kDeadPoses) {
    const int32_t run = s.side ? kRunU : kRunG;
    // With no reverse state to play, a soldier gets up from a dead pose straight into the run.
    t[n++] = {run, s.fix, run};
    t[n++] = {run, s.forward, run};
    t[n++] = {s.fix, run, s.forward};
    t[n++] = {s.fix, s.forward, s.fix};
  }
  return t;
}
constexpr std::array<Transition, kTransitions> kTransitionTable = makeTransitions();

// {requested, mode, target}: mode 0 any, 1 only while moving, 2 only while still.
struct RequestRow {
  int32_t requested, mode, target;
};
// The targets are held _FIX states or a run, so a squad settles there. Only requests 0 and 12
// depend on movement: 0 runs while moving and goes to 16 while still.
constexpr RequestRow kRequests[] = {
    {0, 1, 0},   {0, 2, 16},  {1, 0, 16},  {3, 0, 18},  {2, 0, 20},  {4, 0, 22},  {5, 0, 24},  {6, 0, 26},
    {7, 0, 28},  {44, 0, 45}, {46, 0, 47}, {12, 1, 12}, {12, 2, 30}, {13, 0, 30}, {14, 0, 32}, {15, 0, 34},
    {8, 0, 36},  {9, 0, 38},  {10, 0, 40}, {11, 0, 42}, {48, 0, 49}, {50, 0, 51},
};

// Indexed by the number still standing; a set bit is a fallen soldier. The order of falling is 0,
// 4, 3, 2, 1: with 3 standing the mask is 17, bits 0 and 4. Soldier 1, the one who shows the aim
// poses, is the last.
constexpr int32_t kCasualtyMasks[6] = {31, 29, 25, 17, 1, 0};

// Squad layout per soldier.
constexpr int32_t kBaseX[kSoldiers] = {-15 * 0x10000, -1 * 0x10000, 7 * 0x10000, -7 * 0x10000, 17 * 0x10000};
constexpr int32_t kBaseY[kSoldiers] = {-0x38000, -7 * 0x10000, -1 * 0x10000, 7 * 0x10000, 0x48000};
// Step times period is close to 2 * kSwayCentre for each soldier (655 * 128 = 83840), so all sway
// about equally far around zero, at different speeds.
constexpr int32_t kSwayStep[kSoldiers] = {655, 524, 786, 917, 1048};
constexpr int32_t kSwayPeriod[kSoldiers] = {128, 160, 107, 91, 80};
constexpr int32_t kSwayCentre = 41943;
constexpr int32_t kFeet = -6 * 0x10000;

// The sprite set's views: front, three sides, back; the far side mirrors the near one.
constexpr int32_t kDirectionView[8] = {0, 1, 2, 3, 4, 3, 2, 1};
constexpr int32_t kDirectionMirror[8] = {0, 0, 0, 0, 0, 1, 1, 1};
constexpr int32_t kViews = 5, kFrames = 6;

bool validState(int32_t s) { return s >= 0 && s < kInfantryStates; }

int32_t runStateOfSide(int32_t side) { return side == 1 ? kRunU : kRunG; }

bool isDeadHeld(int32_t s) { return s == 45 || s == 47 || s == 49 || s == 51; }

}  // namespace

// The infantry fields share the simState buffer with the vehicle state and start 308 words in. The
// asserts stop the build if the vehicle state grows into them or they outgrow the buffer.
InfantryState* vxInfantryState(ActorLocalData* local) {
  constexpr size_t kOffsetWords = 308;
  static_assert(sizeof(VehicleState) <= kOffsetWords * 4, "the infantry fields follow the vehicle state");
  static_assert(kOffsetWords * 4 + sizeof(InfantryState) <= sizeof(ActorLocalData::simState));
  return local ? reinterpret_cast<InfantryState*>(local->simState + kOffsetWords) : nullptr;
}

int32_t vxCasualtyMask(int32_t standing) { return standing >= 0 && standing <= 5 ? kCasualtyMasks[standing] : 0; }

int32_t vxInfantryRequestTarget(int32_t requested, int32_t still, int32_t side) {
  for (const RequestRow& row : kRequests) {
    if (row.requested != requested) continue;
    if (row.mode == 0 || (row.mode == 1 && !still) || (row.mode == 2 && still)) return row.target;
  }
  // A request the table does not know: the soldiers run with their own side.
  return runStateOfSide(side);
}

// Returns -1 when no single step is listed, as between two different poses; vxBuildInfantryFigures
// then goes by way of the run state.
int32_t vxInfantryTransition(int32_t target, int32_t current) {
  for (const Transition& t : kTransitionTable)
    if (t.target == target && t.current == current) return t.next;
  return -1;
}

int32_t vxInfantryRunState(int32_t state) {
  return validState(state) ? runStateOfSide(kStateInfo[size_t(state)].side) : 0;
}

int32_t vxInfantryDeadState(int32_t state) {
  return validState(state) && kStateInfo[size_t(state)].side == 1 ? 49 : 45;
}

// In aim poses only soldier 1 shows the weapon's table, the others the crouch of their side. State
// 6 gives kPoseMg42 for soldier 1 and kPoseCrouchG for soldier 0.
int32_t vxPoseTableOf(int32_t state, int32_t soldier) {
  // A state past the table has no pose of its own: it shows running.
  if (!validState(state)) return kPoseRunG;
  const StateInfo& info = kStateInfo[size_t(state)];
  if (info.pose == -1) return info.side ? kPoseRunU : kPoseRunG;
  // Undoes the -2 - d coding of makeStateInfo: -3 gives dead pose 1.
  if (info.pose <= -2) return kDeadPoses[-2 - info.pose].table;
  const PoseState& p = kPoses[info.pose];
  if (p.aim && soldier != 1) return p.side ? kPoseCrouchU : kPoseCrouchG;
  return p.table;
}

PoseEntry vxPoseEntry(int32_t table, int32_t direction, int32_t) {
  // One image per pose and view: the frames of a pose share it.
  const int32_t d = direction & 7;
  // Table 2 seen from direction 6 gives image 2 * 5 + 2 = 12, mirrored.
  return PoseEntry{table * kViews + kDirectionView[d], kDirectionMirror[d]};
}

// The image number counts only entries of the infantry type, so other textures may lie between
// them. On failure the outputs stay untouched and the caller's defaults stand.
bool vxInfantrySprite(int32_t image, uint32_t* texture, int32_t* width, int32_t* height) {
  if (image < 0) return false;
  int32_t n = 0;
  for (int32_t k = 0; k < textureList.count && k < kMaxTextureParts; ++k) {
    const TextureListEntry& e = textureList.entry[k];
    if (e.type != kInfantrySpriteType) continue;
    if (n++ != image) continue;
    *texture = e.address | static_cast<uint32_t>(e.palette);
    *width = e.width;
    *height = e.height;
    return true;
  }
  return false;
}

void vxSetupInfantry(vxMovingObject* m, int32_t unit) {
  ActorLocalData* local = m && m->actor ? vxActorLocalData(m->actor.get()) : nullptr;
  if (!local) return;
  // The contact and follower lists and the gun fields are the vehicle's.
  vxSetupVehicleState(vxVehicleState(local), m->actor.get(), unit);
  InfantryState* s = vxInfantryState(local);
  *s = InfantryState{};
  // -1 means not yet set: the first build then takes the current request as the state, without
  // playing a transition into it.
  s->squadTarget = -1;
  for (int32_t& f : s->figureState) f = -1;
  // Movement counts from where the unit stands now, not from the map origin.
  int32_t x = 0, y = 0;
  vxUnitPosition(unit, &x, &y, nullptr, nullptr);
  s->lastAiX = x;
  s->lastAiY = y;
}

// Rewrites the quads of each part's first LOD in place, one soldier per quad in face order. When
// several parts hold quads, figureFrame already equals the new frame at the second one, so a
// soldier changes state at most once per call.
void vxBuildInfantryFigures(ScapeActor* actor, InfantryState* s, int32_t direction, int32_t clock, int32_t r,
                            int32_t still, int32_t standing) {
  if (!actor || !s || !actor->parts || !actor->model) return;
  if (s->squadTarget == -1) s->squadTarget = s->lastRequest = r;
  s->deadMask = vxCasualtyMask(standing);
  // The target is looked up again only when the request or the standing still changes; otherwise
  // the earlier choice holds.
  if (r != s->lastRequest || still != s->lastStill) {
    s->lastRequest = r;
    s->squadTarget = vxInfantryRequestTarget(r, still, vxUnitSide(vxActorUnitIndex(actor)));
    s->lastStill = still;
  }
  const uint32_t parts = actor->model->objectCount;
  for (uint32_t p = 0; p < parts; ++p) {
    ModelLod& lod = actor->parts.get()[p].lods[0];
    Face* faces = lod.faces.get();
    FixVector* vertices = lod.vertices.get();
    if (!faces || !vertices) continue;
    int32_t i = 0;
    for (int32_t k = 0; k < lod.faceCount && i < kSoldiers; ++k) {
      Face& face = faces[k];
      if (!(face.flags & face::kQuad)) continue;
      if (s->figureState[i] == -1) s->figureState[i] = r;
      int32_t g = s->squadTarget;
      // A fallen soldier ignores the squad's target and heads for the held dead state of the
      // target's side.
      if (s->deadMask & (1 << i)) g = vxInfantryRunState(g) != 0 ? 49 : 45;
      // A frame lasts 16 clock ticks, and odd soldiers change 8 ticks earlier, so the squad does
      // not step in unison. Soldier 1 at clock 100: (12 + 1) >> 1 = 6, plus 1 is 7, frame 1.
      const int32_t h = (i + (((clock >> 3) + (i & 1)) >> 1)) % kFrames;
      // A smaller frame number means the cycle has wrapped. Waiting for that lets a forward or
      // reverse pose play out before the next state.
      if (h < s->figureFrame[i] && g != s->figureState[i]) {
        const int32_t current = s->figureState[i];
        int32_t next = vxInfantryTransition(g, current);
        // No direct step, so head for the run state first. Target 20 from 16: the step to 0 gives
        // 17; at the next wrap 17 would lead to 0, which is skipped for 2, and then comes 20. If
        // even this finds nothing, as on a change of side, the soldier jumps to the target.
        if (next == -1) {
          const int32_t v = vxInfantryRunState(g);
          next = vxInfantryTransition(v, current);
          if (next == v) next = vxInfantryTransition(g, v);
          if (next == -1) next = g;
        }
        s->figureState[i] = next;
      }
      s->figureFrame[i] = h;
      // A triangle wave, rising in one period and falling in the next. While the squad stands
      // still the last offset is kept, so nobody snaps back to the centre.
      if (!s->lastStill) {
        const int32_t period = kSwayPeriod[i];
        const int32_t o = (clock / period) & 1 ? period - clock % period - 1 : clock % period;
        s->figureSway[i] = o * kSwayStep[i] - kSwayCentre;
      }
      const int32_t state = s->figureState[i];
      const int32_t form = validState(state) ? kStateInfo[size_t(state)].form : kForward;
      const int32_t f = form == kReverse ? 5 - h : form == kFix ? 5 : h;
      const PoseEntry entry = vxPoseEntry(vxPoseTableOf(state, i), direction, f);
      uint32_t texture = face.texture;
      int32_t w = 16, ht = 48;
      const bool sprite = vxInfantrySprite(entry.image, &texture, &w, &ht);
      // 16 texels cover 3 units either way: a 16 by 48 sprite is 3 wide and 9 high, from -6 at the
      // feet to 3.
      const int32_t halfWidth = (w >> 4) * 0x18000, height = (ht >> 4) * 0x30000;
      const int32_t left = s->figureSway[i] - halfWidth + kBaseX[i], right = s->figureSway[i] + halfWidth + kBaseX[i];
      // Corners run top right, top left, bottom left, bottom right; swapping left and right flips
      // the picture without a second image.
      const int32_t xs[4] = {entry.mirror ? left : right, entry.mirror ? right : left, entry.mirror ? right : left,
                             entry.mirror ? left : right};
      // A held dead state puts the top at the feet, so the quad has no height and the body is no
      // longer seen.
      const int32_t top = isDeadHeld(state) ? kFeet : height + kFeet;
      const int32_t zs[4] = {top, top, kFeet, kFeet};
      const int32_t corners[4] = {face.v0, face.v1, face.v2, face.v3};
      for (int c = 0; c < 4; ++c) {
        if (corners[c] < 0 || corners[c] >= lod.vertexCount) continue;
        vertices[corners[c]] = FixVector{xs[c], kBaseY[i], zs[c]};
      }
      // A flat-coloured quad keeps its colour: it cannot show a sprite.
      if (sprite && face::isTextured(face.flags)) {
        face.texture = texture;
        // Width and height go into bits 8-11 and 12-15 as sixteenths less one: 16 by 48 gives 0
        // and 2. Four bits reach up to 256 texels.
        face.flags = (face.flags & ~0xFF00u) | (static_cast<uint32_t>((w >> 4) - 1) & 0xF) << 8 |
                     (static_cast<uint32_t>((ht >> 4) - 1) & 0xF) << 12;
      }
      // Counted only for quads, so other faces do not use up a soldier.
      ++i;
    }
  }
}

void vxUpdateInfantryAnimation(vxMovingObject* m) {
  ScapeActor* actor = m ? m->actor.get() : nullptr;
  ActorLocalData* local = vxActorLocalData(actor);
  if (!local) return;
  InfantryState* s = vxInfantryState(local);
  VehicleState* v = vxVehicleState(local);
  const int32_t unit = local->unitIndex;
  // 1. Where the AI has the squad and what it asks of it.
  int32_t x = s->lastAiX, y = s->lastAiY, r = 0, standing = 0;
  uint16_t aiHeading = 0;
  vxUnitPosition(unit, &x, &y, &aiHeading, nullptr);
  vxUnitClassBytes(unit, &r, &standing);
  // Request 0 is the run of side 0; side 1 needs its own run state, or the request table would
  // lead to side 0 poses.
  if (vxUnitSide(unit) == 1 && r == 0) r = kRunU;
  // 2. Movement since the last position seen.
  const int32_t dx = -(x - s->lastAiX) * 64, dy = (y - s->lastAiY) * 64;
  if (scapeNeighbours.debugText) {
    char text[128];
    const int32_t soldier3 = s->figureState[3];
    std::snprintf(text, sizeof text, "Inf: %d %d A: %s M3: %s ---", x >> 16, y >> 16,
                  validState(r) ? vxInfantryStateName[r] : "?",
                  validState(soldier3) ? vxInfantryStateName[soldier3] : "?");
    scapeNeighbours.debugText(400, 16 * unit, text);
  }
  if (dx || dy) s->lastAiX = x, s->lastAiY = y;
  // 3. Move with the ground under the new position.
  m->subX += dx;
  m->subY += dy;
  // The actor is moved by the height difference, so m->height must hold the height it was last
  // placed at.
  const int32_t height = vxScapeGetHeight(m->tileX, m->tileY, m->subX, m->subY, 0);
  vxMoveActor(actor, dx, dy, height - m->height);
  m->height = height;
  const int32_t still = dx == 0 && dy == 0 ? 1 : 0;
  // 4. The animation clock runs with the frame.
  s->animClock = (s->animClock + static_cast<int32_t>(vxFrameSeconds() * 100.0f)) & 0x1FFF;
  // 5. Face the viewer.
  if (actor->parts) {
    const FixMatrix& root = actor->parts.get()[0].combined;
    const int32_t facing = vxRelativeHeading(root[3], root[7]) & 0x1FFFF;
    m->c = facing;
    actor->angles[2] = facing;
  }
  // 6. Viewing direction of the figures against the squad's own heading.
  const int32_t s1 = (((aiHeading >> 12) + 1) >> 1) & 7;
  const int32_t s2 = (((actor->angles[2] >> 13) + 1) >> 1) & 7;
  const int32_t direction = (s2 - s1) & 7;
  vxBuildInfantryFigures(actor, s, direction, s->animClock, r, still, standing);
  // 8. Tile re-basing: the sub-offsets stay within their tile.
  int32_t tileDx = 0, tileDy = 0;
  while (m->subX >= 0x200000) m->subX -= 0x400000, --tileDx;
  while (m->subX < -0x200000) m->subX += 0x400000, ++tileDx;
  while (m->subY >= 0x200000) m->subY -= 0x400000, ++tileDy;
  while (m->subY < -0x200000) m->subY += 0x400000, --tileDy;
  // X runs against the tile count and Y with it, matching the minus sign in dx: subX 0x210000
  // becomes -0x1F0000 with tileDx -1.
  if (tileDx || tileDy) vxMoveUnitActorTiles(m, tileDx, tileDy);
  // 9. Soldiers have no gun part: the demand is met at once.
  v->gunElevation = v->gunElevationDemand;
  // 10. Keeping contact markers on the ground belongs to the ground-contact
  // code; the squad's own height already follows the terrain above.
  // 11. Weapons.
  vxUpdateVehicleWeapons(m, unit);
}
