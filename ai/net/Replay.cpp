// Replay file BrannochVideo.brv: frames back to back, no file header,
// little-endian. A frame is
//   the frame block (804 bytes):
//     +0   int32 mission time, ms
//     +4   64 unit poses of 12 bytes: uint64 x>>8 (bits 0-19), y>>8 (bits 20-39);
//          uint16 hull>>6 (bits 0-9) and ((elevation-0x2000)>>8)&63 (bits 10-15);
//          uint16 turret>>6 (bits 0-9)
//     +772 int32 event count (0..32)     +776 4 bytes, 0 in the file
//     +780 int32 impact count (0..63)    +784 4 bytes, 0 in the file
//     +788 int32 engine-data length      +792 4 bytes, 0 in the file
//     +796 uint32[2] destroyed mask, bit u for unit u
//   then count x 3 event bytes (unit, gun slot, ammunition kind), the engine
//   data, and count x 20 impact bytes.
// The reader checks every count before it reads; a frame cut short ends the
// reading at the last whole frame.
#include "Replay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/GunSlots.h"

namespace {

// Poses start at byte 4 and take 64 x 12 = 768 bytes, so the event count follows at 772. The two
// mask words at 796 end at 804, which has to stay equal to kReplayFrameBlock.
constexpr int kPoseOffset = 4, kPoseSize = 12;
constexpr int kEventCountOffset = 772, kImpactCountOffset = 780, kEngineLengthOffset = 788, kMaskOffset = 796;

// A pose stays packed in memory as it was read; decode turns it into unit values when it is
// played.
struct Pose {
  uint64_t position = 0;
  uint16_t headingPitch = 0;
  uint16_t turret = 0;
};

// One frame as loaded. applyExtras empties events and impacts once they are played, while
// engineData stays so that PlayReplayFrame can hand it out again.
struct Frame {
  int32_t time = 0;
  Pose pose[MAXUNIT];
  uint32_t destroyed[2] = {};
  std::vector<uint8_t> events;  // 3 bytes each
  std::vector<uint8_t> engineData;
  std::vector<vxImpactMessage> impacts;
};

// State shared by recording and playback. In recording, AddReplayEvent and _VideoData fill events
// and engineData, and RecordReplayFrame writes them out and empties both. In playback,
// LoadReplayFile fills frames, PlayReplayFrame poses the units from them and puts the view block
// into the same engineData, and _VideoData copies it to the caller.
struct ReplayState {
  // recording
  int framesWritten = 0;
  uint8_t events[kReplayMaxEvents][3] = {};
  int eventCount = 0;
  // playback
  std::vector<Frame> frames;
  // Index of the first frame whose events and impacts are still to be applied; it goes back to 0
  // with a load or a reset.
  size_t nextExtras = 0;
  // the view block: recorded this tick, or handed out in playback
  uint8_t engineData[kReplayEngineDataMax] = {};
  // 0 means there is no view block to write or to hand out.
  uint32_t engineLength = 0;
};
ReplayState g;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
  // The casts come before the shifts so that a top byte of 0x80 or more does not land in the sign
  // bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Packing drops low bits: positions keep steps of 256 and angles steps of 64. A PosX of 0x3B8012
// is stored as 0x3B80 and comes back from decode as 0x3B8000.
void encodePose(uint8_t* out, const TUnit& u) {
  const uint64_t x = (static_cast<uint32_t>(u.PosX) >> 8) & 0xFFFFF;
  const uint64_t y = (static_cast<uint32_t>(u.PosY) >> 8) & 0xFFFFF;
  const uint64_t word = x | y << 20;
  put32(out, static_cast<uint32_t>(word));
  put32(out + 4, static_cast<uint32_t>(word >> 32));
  // The signed elevation is moved into 6 bits: 0x0500 gives (0x0500 - 0x2000) >> 8 = -27, masked
  // to 37, and decode returns (37 - 32) << 8 = 0x0500. Values outside -0x2000..0x1FFF wrap round.
  const int pitch = ((static_cast<int16_t>(u.GunElevation) - 0x2000) >> 8) & 63;
  put16(out + 8, static_cast<uint32_t>((u.Heading >> 6) | pitch << 10));
  put16(out + 10, static_cast<uint32_t>(u.TurretAngle >> 6));
}

// An empty result means that no directory was found; the callers then skip the open and report
// failure.
std::string replayPath(bool forReading, const char* fileName) {
  const char* dir = forReading ? FindDataFile(0, fileName) : GetDataDir(0);
  return dir ? std::string(dir) + fileName : std::string();
}

// An angle between two recorded ones, along the shorter way round.
uint16_t interpolateAngle(int a, int b, double t) {
  // Both angles lie in 0..0xFFFF, so bit 15 of the difference means half a turn or more. The
  // larger one then moves back a full turn: from 0xFF00 to 0x0100 at t = 0.5, a becomes -0x100 and
  // the result is 0 instead of 0x8000.
  if (std::abs(b - a) & 0x8000) {
    if (a > b) a -= 0x10000;
    else b -= 0x10000;
  }
  return static_cast<uint16_t>(static_cast<int>(a + t * (b - a)) & 0xFFFF);
}

int32_t interpolate(int32_t a, int32_t b, double t) { return static_cast<int32_t>(a + t * (b - a)); }

struct Decoded {
  int32_t x, y;
  int heading, turret, elevation;
};
Decoded decode(const Pose& p) {
  return {static_cast<int32_t>((p.position & 0xFFFFF) << 8), static_cast<int32_t>(((p.position >> 20) & 0xFFFFF) << 8),
          (p.headingPitch & 0x3FF) << 6, (p.turret & 0x3FF) << 6,
          static_cast<uint16_t>(((p.headingPitch >> 10) - 32) << 8)};
}

// Applies the parts of a frame that cannot be interpolated. It indexes and copies without a check
// of its own and relies on LoadReplayFile having tested unit, slot and engine-data length.
void applyExtras(Frame& f) {
  if (!f.engineData.empty()) {
    std::memcpy(g.engineData, f.engineData.data(), f.engineData.size());
    g.engineLength = static_cast<uint32_t>(f.engineData.size());
  }
  for (size_t e = 0; e + 2 < f.events.size(); e += 3) {
    TUnit& u = _Unit[f.events[e]];
    const int slot = f.events[e + 1];
    u.SlotOrder[slot] = 0x10000000;
    u.LoadedAmmo[slot] = static_cast<int8_t>(f.events[e + 2]);
  }
  f.events.clear();
  // Only as many impacts as _NetImpact has room for.
  const int room = kReplayMaxImpacts - std::max(0, _NetImpact.Count);
  const int n = std::min(room, static_cast<int>(f.impacts.size()));
  if (n > 0) {
    std::memcpy(&_NetImpact.Impact[_NetImpact.Count], f.impacts.data(), sizeof(vxImpactMessage) * n);
    _NetImpact.Count += n;
  }
  // Impacts that found no room are dropped here as well.
  f.impacts.clear();
}

}  // namespace

int ReplayFrameCount() { return static_cast<int>(g.frames.size()); }
// framesWritten returns to 0 too, so the next recorded frame starts the file afresh.
void ResetReplay() { g = ReplayState{}; }

// Holds an event until RecordReplayFrame writes it. Once 32 are waiting, further ones are dropped;
// the values are cut to a byte.
void AddReplayEvent(int unit, int slot, int value) {
  if (g.eventCount >= kReplayMaxEvents) return;
  uint8_t* e = g.events[g.eventCount++];
  e[0] = static_cast<uint8_t>(unit);
  e[1] = static_cast<uint8_t>(slot);
  e[2] = static_cast<uint8_t>(value);
}

int RecordReplayFrame() {
  FastTextOut(950, 0, "%d", kReplayMaxFrames - g.framesWritten);
  if (g.framesWritten >= kReplayMaxFrames || !_Unit) return g.framesWritten;
  uint8_t block[kReplayFrameBlock] = {};
  put32(block, static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]));
  uint32_t mask[2] = {};
  for (int u = 0; u < MAXUNIT; ++u) {
    encodePose(block + kPoseOffset + kPoseSize * u, _Unit[u]);
    if (_Unit[u].State == 2 || _Unit[u].State == 3) mask[u / 32] |= 1u << (u % 32);
  }
  const std::string path = replayPath(false, kReplayFileName);
  // The first frame replaces an older file and later ones are appended. If the open fails, the
  // waiting events and impacts are kept for the next call.
  FILE* f = path.empty() ? nullptr : myOpen(path.c_str(), g.framesWritten == 0 ? "wb" : "ab");
  if (!f) return 0;
  // This count goes into the block and also sizes the write, so it is held to the limit the loader
  // accepts.
  const int impacts = std::clamp(_LocalImpact.Count, 0, kReplayMaxImpacts);
  put32(block + kEventCountOffset, static_cast<uint32_t>(g.eventCount));
  put32(block + kImpactCountOffset, static_cast<uint32_t>(impacts));
  put32(block + kEngineLengthOffset, g.engineLength);
  put32(block + kMaskOffset, mask[0]);
  put32(block + kMaskOffset + 4, mask[1]);
  // Block, events, engine data and impacts must go out in the order LoadReplayFile reads them.
  // After a failed write, ok keeps the remaining ones from running.
  bool ok = std::fwrite(block, sizeof block, 1, f) == 1;
  if (g.eventCount) ok = ok && std::fwrite(g.events, 3, static_cast<size_t>(g.eventCount), f) == static_cast<size_t>(g.eventCount);
  if (g.engineLength) ok = ok && std::fwrite(g.engineData, g.engineLength, 1, f) == 1;
  if (impacts) {
    FastTextOut(700, 80, "%d %d   %d %d   %d %d", _LocalImpact.Impact[0].Data[0], _LocalImpact.Impact[0].Data[1],
                _LocalImpact.Impact[0].Data[2], _LocalImpact.Impact[0].Data[3],
                _LocalImpact.Impact[0].Data[4] & 0xFF, (_LocalImpact.Impact[0].Data[4] >> 8) & 0xFF);
    ok = ok && std::fwrite(_LocalImpact.Impact, sizeof(vxImpactMessage), static_cast<size_t>(impacts), f) ==
                   static_cast<size_t>(impacts);
  }
  // Emptied even after a failed write, so that the next frame carries its own events, view block
  // and impacts.
  g.eventCount = 0;
  g.engineLength = 0;
  _LocalImpact.Count = 0;
  std::fclose(f);
  if (!ok) {
    _AddToLog(0, "RecordReplayFrame", "%s: frame %d not written", path.c_str(), g.framesWritten);
    return 0;
  }
  return ++g.framesWritten;
}

// Replaces the frames in memory. A bad frame ends the loop but keeps those before it, so the
// result is 1 even if none was whole.
int LoadReplayFile(const char* fileName) {
  g.frames.clear();
  g.nextExtras = 0;
  const std::string path = replayPath(true, fileName);
  FILE* f = path.empty() ? nullptr : myOpen(path.c_str(), "rb");
  if (!f) return 0;
  uint8_t block[kReplayFrameBlock];
  while (g.frames.size() < kReplayMaxFrames && std::fread(block, sizeof block, 1, f) == 1) {
    Frame fr;
    fr.time = static_cast<int32_t>(get32(block));
    for (int u = 0; u < MAXUNIT; ++u) {
      const uint8_t* p = block + kPoseOffset + kPoseSize * u;
      fr.pose[u].position = get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32;
      fr.pose[u].headingPitch = get16(p + 8);
      fr.pose[u].turret = get16(p + 10);
    }
    const uint32_t events = get32(block + kEventCountOffset);
    const uint32_t impacts = get32(block + kImpactCountOffset);
    const uint32_t engine = get32(block + kEngineLengthOffset);
    fr.destroyed[0] = get32(block + kMaskOffset);
    fr.destroyed[1] = get32(block + kMaskOffset + 4);
    // The counts are unsigned, so a negative number in the file shows up as a huge one and is
    // refused. This test has to stay ahead of the resizes, which take their sizes from the file.
    if (events > kReplayMaxEvents || impacts > kReplayMaxImpacts || engine > kReplayEngineDataMax) {
      _AddToLog(0, "LoadReplayFile", "%s: frame %zu has %u events, %u impacts, %u bytes of engine data: reading ends",
                path.c_str(), g.frames.size(), events, impacts, engine);
      break;
    }
    fr.events.resize(events * 3);
    fr.engineData.resize(engine);
    fr.impacts.resize(impacts);
    const bool whole = (!events || std::fread(fr.events.data(), 3, events, f) == events) &&
                       (!engine || std::fread(fr.engineData.data(), engine, 1, f) == 1) &&
                       (!impacts || std::fread(fr.impacts.data(), sizeof(vxImpactMessage), impacts, f) == impacts);
    if (!whole) {
      _AddToLog(0, "LoadReplayFile", "%s: frame %zu is cut short: reading ends", path.c_str(), g.frames.size());
      break;
    }
    // applyExtras uses the first two bytes of an event as indices into _Unit and its slot arrays.
    bool inRange = true;
    for (uint32_t e = 0; e < events; ++e)
      inRange = inRange && fr.events[3 * e] < MAXUNIT && fr.events[3 * e + 1] < 5;
    if (!inRange) {
      _AddToLog(0, "LoadReplayFile", "%s: frame %zu names a unit or gun slot out of range: reading ends",
                path.c_str(), g.frames.size());
      break;
    }
    g.frames.push_back(std::move(fr));
  }
  std::fclose(f);
  return 1;
}

int PlayReplayFrame(int32_t time) {
  const size_t n = g.frames.size();
  size_t i = 0;
  // Looks for the two frames around the time. If no pair fits, i stops at the last frame and the
  // check below returns 1.
  for (; i + 1 < n; ++i)
    if (g.frames[i].time <= time && time < g.frames[i + 1].time) break;
  if (n < 2 || i + 1 >= n || !_Unit) return 1;
  const Frame& a = g.frames[i];
  const Frame& b = g.frames[i + 1];
  // The search leaves a.time <= time < b.time, so the divisor is positive and t stays below 1:
  // frames at 1000 and 1100 give 0.25 at 1025. The differences are 64 bits wide and cannot
  // overflow.
  const double t = static_cast<double>(int64_t{time} - a.time) / static_cast<double>(int64_t{b.time} - a.time);
  for (int u = 0; u < MAXUNIT; ++u) {
    const Decoded p = decode(a.pose[u]), q = decode(b.pose[u]);
    TUnit& unit = _Unit[u];
    unit.PosX = interpolate(p.x, q.x, t);
    unit.PosY = interpolate(p.y, q.y, t);
    unit.Heading = interpolateAngle(p.heading, q.heading, t);
    unit.GunElevation = interpolateAngle(p.elevation, q.elevation, t);
    unit.TurretAngle = interpolateAngle(p.turret, q.turret, t);
    // The earlier frame decides about wrecks. Testing for State 1 makes the change happen once,
    // and going back in time does not revive the unit.
    if ((a.destroyed[u / 32] >> (u % 32) & 1) && unit.State == 1) {
      unit.State = 3;
      unit.WreckFlags[0] |= 1;
      unit.WreckFlags[2] |= 1;
    }
  }
  // Frames skipped since the last call are applied too, so a jump in time loses none of their
  // events: after frame 4, a call landing in frame 7 applies 5, 6 and 7.
  for (; g.nextExtras <= i; ++g.nextExtras) applyExtras(g.frames[g.nextExtras]);
  // The latest recorded view block is handed out again on every call.
  if (!g.frames[i].engineData.empty()) {
    std::memcpy(g.engineData, g.frames[i].engineData.data(), g.frames[i].engineData.size());
    g.engineLength = static_cast<uint32_t>(g.frames[i].engineData.size());
  }
  // ResetUnitGunSlots takes no argument and works on CurrentUnit, so the pointer is set to each
  // unit in turn and put back afterwards.
  TUnit* saved = CurrentUnit;
  for (int u = 0; u < MAXUNIT; ++u) {
    CurrentUnit = &_Unit[u];
    ResetUnitGunSlots();
  }
  CurrentUnit = saved;
  return 0;
}

// While recording, *length is the size offered, and RecordReplayFrame must run afterwards to store
// the block. In playback it is the room in the buffer and comes back as the number of bytes
// copied.
int _VideoData(uint32_t* length, void* buffer) {
  if (!length) return 1;
  if (_GameType == GAME_RECORDING) {
    // A block beyond the buffer is refused whole: the frame then records none.
    const uint32_t n = *length;
    if (n > kReplayEngineDataMax || (n && !buffer)) {
      _AddToLog(0, "VideoData", "%u bytes of view data refused", n);
      g.engineLength = 0;
    } else {
      if (n) std::memcpy(g.engineData, buffer, n);
      g.engineLength = n;
    }
  } else if (_GameType == GAME_PLAYBACK && g.engineLength && buffer) {
    // With room for 100 bytes and a block of 300, the first 100 are copied and *length stays 100;
    // with room for 2048 it becomes 300.
    const uint32_t n = std::min(*length, g.engineLength);
    std::memcpy(buffer, g.engineData, n);
    *length = n;
  } else {
    *length = 0;
  }
  return 1;
}
