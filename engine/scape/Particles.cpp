/*
 * Runs visual effects as two fixed pools, emitters and particles, whose live entries are chained
 * by slot number. Effect definitions and a sprite size table are read from a binary file, and a
 * sprite sheet is cut into colour and alpha maps. vxNewEmitter turns a definition into a live
 * emitter, building the pools if they are missing; vxStepParticles then steps emitters, which
 * release particles, and after them the particles. Random choices come from one shared ring, so
 * the order of draws decides how an effect looks. Positions, velocities and sprite numbers are
 * fixed-point integers.
 */
#include "Particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ScapeNeighbours.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/MemoryBanks.h"
#include "engine/render/AlphaSprites.h"
#include "engine/render/ColourTables.h"
#include "engine/render/ImageFiles.h"
#include "engine/scape/Landscape.h"
#include "platform/Platform.h"

ParticleSystem particleSystem;
EffectDef effectDefs[kEffectKinds];
uint16_t particleSizeTable[256];
uint8_t craterDecalRgb[32 * 32 * 3];
int32_t vxParticleStepTime = 0;

namespace {

constexpr int32_t kRingSize = 1024;
constexpr uint32_t kRingSeed = 290673;
// Doubles as the mask for the serial bits of a handle, 16 to 30. Bit 31 stays clear, so a handle
// made here is not negative and cannot be mistaken for the -1 that asks for a new serial.
constexpr int32_t kSerialLimit = 0x7fff0000;
// vxCutParticleSheet writes 32 x 32 texels into buffers sized by kParticleSpriteSide, so that
// constant must not be smaller than this one.
constexpr int kSheetTile = 32;

struct RandomRing {
  uint16_t values[kRingSize];
  int32_t index;
};

// A linear congruential generator fills the ring; keeping bits 16 to 30 of the state gives values
// from 0 to 32767.
constexpr RandomRing freshRing() {
  RandomRing r{};
  uint32_t state = kRingSeed;
  for (uint16_t& v : r.values) {
    state = state * 1103515245u + 12345u;
    v = static_cast<uint16_t>((state >> 16) & 0x7fff);
  }
  // vxRandNext advances before it reads, so starting on the last entry makes the first draw
  // values[0].
  r.index = kRingSize - 1;
  return r;
}
// Filled at load, never refilled.
RandomRing ring = freshRing();

// Keeps the low 32 bits of a 64-bit result, so out-of-range positions and velocities wrap in a
// defined way instead of overflowing a signed int.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }
// Used for times and the particle accumulator, where wrapping would flip the sign and make a long
// life look expired.
int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
int16_t saturate16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

bool validKind(int32_t kind) { return kind >= 0 && kind < kEffectKinds; }

void logBadKind(const char* where, int32_t kind) {
  char text[64];
  std::snprintf(text, sizeof text, "effect kind %d outside 0-63", kind);
  vxAddToLog(where, text);
}

// ---------------------------------------------------------------- pools

bool buildPool(SlotPool& pool, int32_t capacity) {
  // Both arrays get one entry more than the capacity because slot 0 is the list head. The pool is
  // not usable until emptyPool has filled the stack and set the head.
  pool.capacity = capacity;
  pool.freeStack = static_cast<uint16_t*>(vxAlloc(sizeof(uint16_t) * size_t(capacity + 1), ID_PARTICLELIST));
  pool.links = static_cast<uint16_t*>(vxAlloc(sizeof(uint16_t) * size_t(capacity + 1), ID_PARTICLELIST));
  return pool.freeStack && pool.links;
}

// Forgets the live entries without touching their records; whoever takes a slot next must
// initialise it.
void emptyPool(SlotPool& pool) {
  if (!pool.freeStack || !pool.links) return;
  // Capacity at the bottom, 1 on top: the first slot taken is 1.
  for (int32_t k = 0; k < pool.capacity; ++k) pool.freeStack[k] = static_cast<uint16_t>(pool.capacity - k);
  pool.freeCount = pool.capacity;
  pool.links[0] = kListEnd;
  // Slot 0 as tail means the next takeSlot writes links[0], so appending to an empty list needs no
  // special case.
  pool.tail = 0;
}

void freePool(SlotPool& pool) {
  vxFree(pool.freeStack);
  vxFree(pool.links);
  // Leaves null arrays and a free count of 0, so takeSlot then returns 0 and emptyPool returns
  // early.
  pool = SlotPool{};
}

// Pops a free slot and appends it to the live list; 0 when none is free.
uint16_t takeSlot(SlotPool& pool) {
  if (pool.freeCount <= 0) return 0;
  const uint16_t slot = pool.freeStack[--pool.freeCount];
  pool.links[slot] = kListEnd;
  pool.links[pool.tail] = slot;
  pool.tail = slot;
  return slot;
}

// Unlinks `slot`, whose predecessor in the live list is `previous`.
void releaseSlot(SlotPool& pool, uint16_t slot, uint16_t previous) {
  // links[slot] is read here, after the step has run, so an entry appended behind the dying one
  // during that step stays in the list.
  pool.links[previous] = pool.links[slot];
  // If the last entry goes, its predecessor becomes the tail; that is slot 0 when the list is now
  // empty.
  if (pool.tail == slot) pool.tail = previous;
  pool.freeStack[pool.freeCount++] = slot;
}

bool poolsReady() { return particleSystem.particles && particleSystem.emitters; }

bool ensurePools() { return poolsReady() || vxInitParticleSystem() != 0; }

// ---------------------------------------------------------------- definitions

int32_t lerp(int32_t s, int32_t e, int32_t weight) { return wrap32(s + ((int64_t(e) - s) * weight >> 12)); }

// Both bounds move from their start to their end values by weight / 4096, then one value is drawn
// between them. With start 10 to 20, end 30 to 40 and weight 2048 the bounds are 20 and 30, giving
// 20 to 29.
int32_t drawRange(const EffectRange& r, int32_t weight) {
  return vxRandRange(lerp(r.startMin, r.endMin, weight), lerp(r.startMax, r.endMax, weight));
}

// Maps elapsed life to a weight by interpolating between neighbouring curve bytes, each scaled by
// 16 to at most 4080. With life 800 and remaining 750, t is 2048, so k is 0 and f is 2048: halfway
// between curve[0] and curve[1].
int32_t progressWeight(const EffectEmitter& e) {
  if (e.life == 0) return e.def->curve[0] * 16;
  const int64_t t = std::clamp<int64_t>(((int64_t(e.life) - e.remaining) << 15) / e.life, 0, 0x8000);
  // The life is split into eight segments. At its very end k is 8 and f is 0, so curve[9] is read
  // but carries no weight.
  const int32_t k = int32_t(t >> 12), f = int32_t(t & 0xfff);
  const int32_t here = e.def->curve[k] * 16, next = e.def->curve[k + 1] * 16;
  return here + ((f * (next - here)) >> 12);
}

// Reads little-endian fields byte by byte, so the data needs no alignment. It checks no bounds;
// vxReadEffectFile tests the size before any read.
struct Reader {
  const uint8_t* p;
  int32_t i32() {
    const uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return static_cast<int32_t>(v);
  }
  int16_t i16() {
    const auto v = static_cast<int16_t>(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  EffectRange range() {
    EffectRange r;
    // The comma operator fixes the reading order, which must follow the order in the file.
    r.startMin = i32(), r.startMax = i32(), r.endMin = i32(), r.endMax = i32();
    return r;
  }
  void skip(size_t n) { p += n; }
};

// The fields must be read in this sequence, since each read moves the cursor. Bytes after cellFlag
// are left unread; the caller finds the next record by its index.
EffectDef readDef(const uint8_t* at) {
  Reader r{at};
  EffectDef d{};
  d.rate = r.range();
  d.lifeMin = r.i32(), d.lifeMax = r.i32();
  d.cone = r.range();
  d.firstSprite = r.range();
  d.lastSprite = r.i32();
  d.cycles = r.i32();
  d.particleLife = r.range();
  d.gravity = r.range();
  d.speed = r.range();
  d.spreadX = r.i32(), d.spreadY = r.i32();
  std::memcpy(d.curve, r.p, sizeof d.curve);
  // memcpy did not move the cursor, so this passes the 10 curve bytes and 66 unused ones, going
  // from offset 120 to 196.
  r.skip(10 + 66);
  d.followUp = r.i32(), d.followUpDelay = r.i32();
  d.drag = r.range();
  for (int16_t& o : d.angleOffset) o = r.i16();
  r.skip(2);
  d.scale = r.i32();
  d.childEffect = r.i32(), d.childInterval = r.i32();
  d.cellFlag = r.i32();
  return d;
}

// A follow-up or child field holds kind + 1; one outside 1-64 is cleared.
void checkLinkedKind(int32_t& field, int32_t kind, const char* what) {
  // A field of 0 means no link and passes without a log entry.
  if (field >= 0 && field <= kEffectKinds) return;
  char text[96];
  std::snprintf(text, sizeof text, "effect %d: %s kind %lld outside 0-63 ignored", kind, what,
                static_cast<long long>(field) - 1);
  vxAddToLog("Error vxLoadParticleSystem", text);
  field = 0;
}

// ---------------------------------------------------------------- emitters and particles

void emitParticle(EffectEmitter& e, int32_t weight) {
  // With a full pool the particle is dropped before any random value is drawn.
  const uint16_t slot = takeSlot(particleSystem.particlePool);
  if (!slot) return;
  Particle& p = particleSystem.particles[slot];
  const EffectDef& d = *e.def;
  const int32_t* sine = particleSystem.sine;
  const int32_t* cosine = particleSystem.cosine;
  const int32_t m = drawRange(d.cone, weight) & 255;  // the tables have 256 entries
  const int32_t s = drawRange(d.speed, weight);
  // Heading around the y axis, while m is the tilt away from it. The draws in this function share
  // one ring, so reordering them changes the look of every later draw.
  const int32_t q = vxRandMod(256);
  // Gives an offset centred on zero: a spread of 10 makes w 1640 and the result -820 to 819. A
  // zero spread uses up no draw.
  auto offset = [](int32_t spread) {
    if (!spread) return 0;
    const int32_t w = wrap32(int64_t(spread) * 164);
    return vxRandMod(w) - (w >> 1);
  };
  const int32_t ox = offset(d.spreadX), oy = offset(d.spreadY);
  p.drag = static_cast<uint16_t>(drawRange(d.drag, weight));
  p.life = saturate16(int64_t(drawRange(d.particleLife, weight)) * 100);
  p.gravity = static_cast<int16_t>(drawRange(d.gravity, weight));
  const int32_t first = drawRange(d.firstSprite, weight);

  // Table entries hold 1.0 as 256, so velocities carry eight fraction bits. The second factor in
  // vx and vz is shifted out again: with m 64, s 10 and q 0, u is 2560 and vx is 2560 as well.
  const int64_t u = int64_t(sine[m]) * s;
  const int32_t vy = wrap32(int64_t(cosine[m]) * s);
  const int32_t vx = wrap32(u * cosine[q] >> 8), vz = wrap32(-u * sine[q] >> 8);
  const int32_t g = wrap32(int64_t(e.a) + d.angleOffset[0]), h = wrap32(int64_t(e.b) + d.angleOffset[1]),
                i = wrap32(int64_t(e.c) + d.angleOffset[2]);
  if (g == 0 && h == 0 && i == 0) {
    p.vx = vx, p.vy = vy, p.vz = vz;
    // The shift by 8 matches the other branch, where the matrix holds 1.0 as 256, so offsets have
    // the same size with or without rotation.
    p.x = wrap32(int64_t(e.x) + (int64_t(ox) << 8));
    p.y = wrap32(int64_t(e.y) + (int64_t(oy) << 8));
    p.z = e.z;
  } else {
    // The matrix is rebuilt only when the emitter's direction changes. The definition's angle
    // offsets need no key, as an emitter keeps the same definition.
    if (e.a != e.keyA || e.b != e.keyB || e.c != e.keyC) {
      vxEmitterMatrix(g, h, i, e.matrix);
      e.keyA = e.a, e.keyB = e.b, e.keyC = e.c;
    }
    const int32_t* r = e.matrix;
    p.vx = wrap32((int64_t(vx) * r[0] + int64_t(vy) * r[3] + int64_t(vz) * r[6]) >> 8);
    p.vy = wrap32((int64_t(vx) * r[1] + int64_t(vy) * r[4] + int64_t(vz) * r[7]) >> 8);
    p.vz = wrap32((int64_t(vx) * r[2] + int64_t(vy) * r[5] + int64_t(vz) * r[8]) >> 8);
    p.x = wrap32(int64_t(e.x) + int64_t(ox) * r[0] + int64_t(oy) * r[3]);
    p.y = wrap32(int64_t(e.y) + int64_t(ox) * r[1] + int64_t(oy) * r[4]);
    p.z = wrap32(int64_t(e.z) + int64_t(ox) * r[2] + int64_t(oy) * r[5]);
  }
  p.spritePosition = wrap32(int64_t(first) << 20);
  // A looping animation restarts at the lower bound of the first-sprite range, not at the sprite
  // drawn for this particle.
  p.animLow = static_cast<uint8_t>(lerp(d.firstSprite.startMin, d.firstSprite.endMin, weight));
  p.animEnd = static_cast<uint8_t>(d.lastSprite);
  p.firstStep = 1;
  // Child timing counts down along with life, so starting equal to it puts the first child just
  // after the particle begins to age.
  p.nextChildTime = p.life;
  p.cellFlag = d.cellFlag;
  p.childEffect = static_cast<uint16_t>(d.childEffect);
  p.childInterval = static_cast<uint16_t>(d.childInterval);
  // The low half, the drawn size, stays 0 until stepParticle fills it in.
  p.sizeWord = static_cast<int32_t>(uint32_t(d.scale ? d.scale : 1) << 16);
  p.loop = 0;
  p.spriteRate = 0;
  // A life of 0 leaves the sprite standing: its rate would divide by it.
  if (d.lastSprite >= 0 && p.life != 0) {
    // Sprites per ms with 20 fraction bits: from sprite 0 to 10 over 1000 ms is 10485760 / 1000 =
    // 10485. Three cycles triple that and set loop.
    int64_t rate = wrap32(((int64_t(d.lastSprite) - first) << 20) / p.life);
    if (d.cycles > 1) {
      rate *= d.cycles;  // both within 32 bits: the product fits
      p.loop = 1;
    }
    p.spriteRate = wrap32(rate);
  }
}

// One step of an emitter; 0 when it dies.
int32_t stepEmitter(EffectEmitter& e, int32_t ms) {
  // A follow-up that has not started by its delay starts at death. It is given this emitter's
  // handle and so shares its serial, which lets vxStopEffect end the whole chain.
  if (e.remaining < 0) {
    if (e.followUp) vxNewEmitter(e.followUp - 1, e.x, e.y, e.z, e.a, e.b, e.c, e.handle);
    return 0;
  }
  if (e.followUp && int64_t(e.life) - e.remaining > e.followUpDelay) {
    vxNewEmitter(e.followUp - 1, e.x, e.y, e.z, e.a, e.b, e.c, e.handle);
    // Clearing the field keeps the follow-up from starting again on later steps or at death.
    e.followUp = 0;
  }
  const int32_t weight = progressWeight(e);
  int64_t r = drawRange(e.def->rate, weight);
  // The accumulator counts 256 per particle. A rate of 512 over 20 ms adds 512 * 20 >> 2 = 2560,
  // or ten particles; an emitter with life 0 takes the rate as a plain count for a single burst.
  r = e.life != 0 ? r * ms >> 2 : r << 8;
  if (engineScenario.realismSettings[47] == 1) r >>= 2;
  e.accumulator = saturate32(int64_t(e.accumulator) + r);
  const int32_t due = (e.accumulator >> 8) - e.emitted;
  for (int32_t n = 0; n < due && particleSystem.particlePool.freeCount > 0; ++n) emitParticle(e, weight);
  // Counts particles as emitted even if the pool ran full, so the missed ones are not released in
  // a burst later.
  e.emitted = e.accumulator >> 8;
  e.remaining = saturate32(int64_t(e.remaining) - ms);
  return 1;
}

// The low two slot bits pick one of four wind layers, so neighbouring particles drift differently.
void windOf(uint16_t slot, int32_t w[3]) {
  const int32_t* current = _Wind.Layer[slot & 3].Current;
  w[0] = current[0], w[1] = current[1], w[2] = current[2];
}

// One step of a particle; 0 when it dies.
int32_t stepParticle(Particle& p, uint16_t slot, int32_t ms) {
  int32_t dt = ms;
  if (p.firstStep) {
    p.firstStep = 0;
    // A random part of the step spreads out particles released together, which would otherwise
    // advance in lockstep.
    dt = vxRandMod(ms);
  }
  // Testing the interval also guards the division below.
  if (p.childEffect && p.childInterval && p.life < p.nextChildTime) {
    // One child for each interval passed, counted at once so that a long
    // interval never wraps the 16-bit timer and a full emitter pool ends
    // the spawning.
    const int32_t passed = (int32_t(p.nextChildTime) - p.life + p.childInterval - 1) / p.childInterval;
    // With the timer at 1000, life 920 and interval 50, passed is (80 + 49) / 50 = 2 and the timer
    // moves to 900, so nothing more is due until life drops below that.
    p.nextChildTime = saturate16(int32_t(p.nextChildTime) - int64_t(passed) * p.childInterval);
    const int32_t kind = p.childEffect - 1;
    if (!validKind(kind)) {
      logBadKind("Error vxUpdateParticles", kind);
    } else {
      // Passing -1 gives each child its own serial, so stopping the parent's effect leaves it
      // running. It gets its first step in the next vxStepParticles call, since the emitter walk
      // is already over.
      for (int32_t n = 0; n < passed && particleSystem.emitterPool.freeCount > 0; ++n)
        vxNewEmitter(kind, p.x, p.y, p.z, 0, 0, 0, -1);
    }
  }
  // Tested after the spawning, so children due in the last stretch of life still appear. A
  // particle whose life has just run out stays listed until the following step.
  if (p.life < 0) return 0;
  // Movement uses the velocity from before this step's gravity, wind and drag. Note that x runs
  // against vx while y and z follow theirs.
  p.x = wrap32(p.x - (int64_t(p.vx) * dt >> 2));
  p.y = wrap32(p.y + (int64_t(p.vy) * dt >> 2));
  p.z = wrap32(p.z + (int64_t(p.vz) * dt >> 2));
  p.vz = wrap32(p.vz - (int64_t(p.gravity) * dt >> 2));
  int32_t w[3];
  windOf(slot, w);
  int32_t* v[3] = {&p.vx, &p.vy, &p.vz};
  // Drag is a fixed amount per axis for the step, taken off against the sign of the velocity, not
  // a share of the speed.
  const int32_t drag = wrap32(int64_t(p.drag) * dt >> 4);
  for (int k = 0; k < 3; ++k) {
    *v[k] = wrap32(*v[k] + (int64_t(w[k]) * dt >> 4));
    *v[k] = *v[k] > 0 ? wrap32(int64_t(*v[k]) - drag) : wrap32(int64_t(*v[k]) + drag);
  }
  if (p.spriteRate) {
    p.spritePosition = wrap32(p.spritePosition + int64_t(p.spriteRate) * dt);
    const int32_t sprite = p.spritePosition >> 20;
    // The animation may run up or down the sheet, so the end test depends on which of the two
    // sprites is larger. Past the end it jumps back to animLow when looping, else holds animEnd.
    const bool past = p.animLow < p.animEnd ? sprite > p.animEnd : sprite < p.animEnd;
    if (past) p.spritePosition = int32_t(p.loop ? p.animLow : p.animEnd) << 20;
  }
  const uint32_t scale = uint32_t(p.sizeWord) >> 16;
  // The product must stay within the low half, or it would spill into the scale kept above it.
  // Scale 2 and a table value of 300 give 600.
  const uint32_t size = (scale * particleSizeTable[vxSpriteIndex(p.spritePosition)]) & 0xffff;
  p.sizeWord = static_cast<int32_t>((scale << 16) | size);
  p.life = saturate16(int32_t(p.life) - dt);
  return 1;
}

// Walks a live list, stepping each entry and freeing those whose step returns
// 0. Entries appended during the walk are stepped in the same walk.
template <class Step>
void walkPool(SlotPool& pool, Step step) {
  uint16_t previous = 0;
  uint16_t slot = pool.links[0];
  while (slot != kListEnd) {
    if (step(slot)) {
      previous = slot;
    } else {
      // previous stays where it is, because the entry after the freed one is now linked to it.
      releaseSlot(pool, slot, previous);
    }
    // Read only after the step, so it sees both appended entries and the relinking done by
    // releaseSlot.
    slot = pool.links[previous];
  }
}

int32_t countLive(const SlotPool& pool) { return pool.links ? pool.capacity - pool.freeCount : 0; }

// ---------------------------------------------------------------- files

std::vector<uint8_t> readWholeFile(const std::string& path, bool* opened) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(plat::resolvePath(path).c_str(), "rb");
  *opened = f != nullptr;
  if (!f) return bytes;
  uint8_t chunk[8192];
  // Reading stops once more than the expected size is held, so a longer file is accepted and its
  // tail ignored.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= kTankPssBytes;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

// The name is joined on directly, so the data folder has to bring its own trailing separator.
std::string miscPath(const char* name) {
  const std::string folder = scapeNeighbours.dataFolder0 ? scapeNeighbours.dataFolder0() : std::string();
  return folder + "MISC\\" + name;
}

// The right shift cuts a channel to its width and the left shift puts it in place: with redRight 3
// and redLeft 11, r 200 becomes 25 << 11 = 51200. colourFormat must be set before sprites are cut.
uint16_t packPremultiplied(uint32_t r, uint32_t g, uint32_t b) {
  const ColourFormat& f = colourFormat;
  return static_cast<uint16_t>(((r >> f.redRight) << f.redLeft) | ((g >> f.greenRight) << f.greenLeft) |
                               ((b >> f.blueRight) << f.blueLeft));
}

}  // namespace

// ---------------------------------------------------------------- load and cut

bool vxReadEffectFile(const uint8_t* bytes, size_t size) {
  if (!bytes || size < kTankPssBytes) return false;
  for (int32_t k = 0; k < kEffectKinds; ++k) {
    EffectDef d = readDef(bytes + size_t(k) * kEffectDefBytes);
    checkLinkedKind(d.followUp, k, "follow-up");
    checkLinkedKind(d.childEffect, k, "child");
    // Live emitters point into this table, so reading a new file changes them as well.
    effectDefs[k] = d;
  }
  const uint8_t* sizes = bytes + kEffectKinds * kEffectDefBytes;
  for (int k = 0; k < 256; ++k) particleSizeTable[k] = static_cast<uint16_t>(sizes[2 * k] | sizes[2 * k + 1] << 8);
  return true;
}

// Premultiplying changes the sheet itself, so the same pixels must not be cut twice: the colours
// would darken again.
void vxCutParticleSheet(uint8_t* rgba, int32_t width, int32_t height, int32_t craterTile) {
  if (!rgba || width < kSheetTile || height < kSheetTile) return;
  // Whole tiles only; leftover pixels at the right and bottom edges are ignored.
  const int32_t across = width / kSheetTile, rows = height / kSheetTile;
  const int32_t tiles = std::min(across * rows, kParticleSpriteCount);
  auto texel = [&](int32_t tile, int32_t x, int32_t y) {
    // In a sheet 256 pixels wide, tile 9 is column 1 of row 1 and starts at pixel (32, 32).
    const size_t px = size_t(tile % across) * kSheetTile + size_t(x), py = size_t(tile / across) * kSheetTile + size_t(y);
    return rgba + (py * size_t(width) + px) * 4;
  };
  // Must come before the loop below, which multiplies these same texels by their alpha.
  if (craterTile >= 0 && craterTile < tiles)
    for (int32_t y = 0; y < kSheetTile; ++y)
      for (int32_t x = 0; x < kSheetTile; ++x) std::memcpy(&craterDecalRgb[size_t(y * kSheetTile + x) * 3], texel(craterTile, x, y), 3);
  for (int32_t j = 0; j < tiles; ++j) {
    uint16_t* sprite = particleSprites[j];
    uint8_t* alpha = particleAlphaMaps[j];
    // Skips a sprite whose buffers could not be allocated.
    if (!sprite || !alpha) continue;
    for (int32_t y = 0; y < kSheetTile; ++y)
      for (int32_t x = 0; x < kSheetTile; ++x) {
        uint8_t* t = texel(j, x, y);
        const uint32_t a = t[3];
        // A channel of 200 with alpha 128 becomes 25600 / 255 = 100.
        for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(std::min<uint32_t>(t[c] * a / 255, a));
        sprite[y * kSheetTile + x] = packPremultiplied(t[0], t[1], t[2]);
        // The alpha map keeps 16 levels, 0 to 15; alpha 128 becomes 8.
        alpha[y * kSheetTile + x] = static_cast<uint8_t>(a >> 4);
      }
  }
}

extern "C" {

// A missing or short file is logged and leaves the definitions as they were; the sprites are
// loaded in either case.
void vxLoadParticleSystem() {
  bool opened = false;
  const std::string path = miscPath("tank.pss");
  const std::vector<uint8_t> bytes = readWholeFile(path, &opened);
  if (!opened) {
    vxAddToLog("Error vxLoadParticleSystem", ("cannot open " + path).c_str());
  } else if (!vxReadEffectFile(bytes.data(), bytes.size())) {
    char text[64];
    std::snprintf(text, sizeof text, "tank.pss holds %zu of %zu bytes", bytes.size(), kTankPssBytes);
    vxAddToLog("Error vxLoadParticleSystem", text);
  }
  vxLoadParticleSprites();
}

void vxLoadParticleSprites() {
  const std::string path = miscPath("particle.tga");
  TgaImage sheet{};
  vxClearTga(&sheet);
  const bool loaded = vxLoadTga(&sheet, path.c_str()) && sheet.pixels;
  if (!loaded) vxAddToLog("Error vxLoadParticleSprites", ("cannot read " + path).c_str());
  for (int j = 0; j < kParticleSpriteCount; ++j) {
    // Buffers from an earlier load are reused, so loading again does not allocate a second set.
    if (!particleSprites[j])
      particleSprites[j] = static_cast<uint16_t*>(vxAlloc(kParticleSpriteSide * kParticleSpriteSide * 2, ID_PARTICLEPATTERN));
    if (!particleAlphaMaps[j])
      particleAlphaMaps[j] = static_cast<uint8_t*>(vxAlloc(kParticleSpriteSide * kParticleSpriteSide, ID_PARTICLEPATTERN));
    // Without a sheet every sprite stays see-through.
    if (particleAlphaMaps[j]) std::memset(particleAlphaMaps[j], 0, kParticleSpriteSide * kParticleSpriteSide);
    if (particleSprites[j]) std::memset(particleSprites[j], 0, kParticleSpriteSide * kParticleSpriteSide * 2);
  }
  vxBuildBlendTables();
  if (loaded) {
    const int32_t crater = scapeNeighbours.craterOption ? scapeNeighbours.craterOption() : 0;
    // Needs the sprite buffers allocated above, and must run before the sheet's pixels are freed.
    vxCutParticleSheet(sheet.pixels, sheet.width, sheet.height, crater);
    vxSetCraterDecalSource(craterDecalRgb);
  }
  vxFreeTgaPixels(&sheet);
}

void vxFreeParticleSprites() {
  for (int j = 0; j < kParticleSpriteCount; ++j) {
    vxFree(particleSprites[j]);
    vxFree(particleAlphaMaps[j]);
    // A null pointer is what makes vxLoadParticleSprites allocate the buffer again.
    particleSprites[j] = nullptr;
    particleAlphaMaps[j] = nullptr;
  }
}

// Discards the old pools first, so any failure, even a rejected capacity, leaves no pools at all
// and returns 0.
int32_t vxInitParticlePools(int32_t emitters, int32_t particles) {
  vxFreeParticlePools();
  // Capacities stay below 0xFFFF so that no slot number can equal the end-of-list mark.
  if (emitters < 1 || particles < 1 || emitters >= kListEnd || particles >= kListEnd) return 0;
  ParticleSystem& s = particleSystem;
  s.emitterCapacity = emitters;
  s.particleCapacity = particles;
  s.serial = 1;
  for (int i = 0; i < 256; ++i) {
    // The cast cuts toward zero: entry 32 is 181.02 and becomes 181, while entry 64 is a full 256.
    s.sine[i] = static_cast<int32_t>(256.0 * std::sin(2.0 * std::numbers::pi * i / 256.0));
    s.cosine[i] = static_cast<int32_t>(256.0 * std::cos(2.0 * std::numbers::pi * i / 256.0));
  }
  const bool pools = buildPool(s.particlePool, particles) && buildPool(s.emitterPool, emitters);
  s.particles = static_cast<Particle*>(vxAlloc(sizeof(Particle) * size_t(particles + 1), ID_PARTICLELIST));
  s.emitters = static_cast<EffectEmitter*>(vxAlloc(sizeof(EffectEmitter) * size_t(emitters + 1), ID_PARTICLELIST));
  if (!pools || !s.particles || !s.emitters) {
    // Also cleans up a half-built state, where some of the arrays were allocated and others not.
    vxFreeParticlePools();
    return 0;
  }
  std::memset(static_cast<void*>(s.particles), 0, sizeof(Particle) * size_t(particles + 1));
  // Depth -1 marks a record as not drawn until the transform has written a real depth.
  for (int32_t k = 0; k <= particles; ++k) s.particles[k].depth = -1;
  std::memset(static_cast<void*>(s.emitters), 0, sizeof(EffectEmitter) * size_t(emitters + 1));
  emptyPool(s.particlePool);
  emptyPool(s.emitterPool);
  return 1;
}

int32_t vxInitParticleSystem() {
  return vxInitParticlePools(kEmitterCapacity, kParticleCapacity);
}

// With the record pointers null, stepping, scrolling and stopping do nothing, and the next
// vxNewEmitter builds new pools.
void vxFreeParticlePools() {
  ParticleSystem& s = particleSystem;
  freePool(s.particlePool);
  freePool(s.emitterPool);
  vxFree(s.particles);
  vxFree(s.emitters);
  s.particles = nullptr;
  s.emitters = nullptr;
}

// Reallocates everything, so pointers obtained from vxGetParticleList are no longer valid.
// vxResetParticles empties the lists but keeps the memory.
int32_t vxResetParticlePools() { return vxInitParticlePools(kEmitterCapacity, kParticleCapacity); }

int32_t vxResetParticles() {
  emptyPool(particleSystem.particlePool);
  emptyPool(particleSystem.emitterPool);
  return 1;
}

// Rewinds to the same sequence, which makes later draws repeatable.
void vxInitRandomTable() { ring = freshRing(); }

int32_t vxRandNext() {
  ring.index = (ring.index + 1) % kRingSize;
  return ring.values[ring.index];
}

int32_t vxRandMod(int32_t n) {
  const int32_t v = vxRandNext();
  // A zero n gives 0 but has still used up a draw.
  return n ? v % n : 0;
}

// The smaller bound is included and the larger excluded, in whichever order they come: 5 and 8, or
// 8 and 5, give 5 to 7. Equal bounds return that value, again at the cost of one draw.
int32_t vxRandRange(int32_t a, int32_t b) {
  const int64_t v = vxRandNext();
  const int64_t d = int64_t(b) - a;
  if (d > 0) return wrap32(a + v % d);
  if (d < 0) return wrap32(b + v % -d);
  return a;
}

// Combines three rotations into a matrix where 256 stands for 1.0; angles of 0 give 256 on the
// diagonal and 0 elsewhere. The sine tables must have been filled by vxInitParticlePools. Masking
// lets negative and large angles wrap around the circle.
void vxEmitterMatrix(int32_t g, int32_t h, int32_t i, int32_t* m) {
  const int32_t* sine = particleSystem.sine;
  const int32_t* cosine = particleSystem.cosine;
  const int64_t sa = sine[g & 255], ca = cosine[g & 255];
  const int64_t sb = sine[h & 255], cb = cosine[h & 255];
  const int64_t sc = sine[i & 255], cc = cosine[i & 255];
  m[0] = int32_t(cb * cc >> 8);
  // Each product of two factors is shifted back before the next multiplication, so every term
  // keeps the same scale.
  m[1] = int32_t((ca * sc >> 8) + ((sa * sb >> 8) * cc >> 8));
  m[2] = int32_t((sa * sc >> 8) - ((ca * sb >> 8) * cc >> 8));
  m[3] = int32_t(-cb * sc >> 8);
  m[4] = int32_t((ca * cc >> 8) - ((sa * sb >> 8) * sc >> 8));
  m[5] = int32_t((sa * cc >> 8) + ((ca * sb >> 8) * sc >> 8));
  m[6] = int32_t(sb);
  m[7] = int32_t(-sa * cb >> 8);
  m[8] = int32_t(ca * cb >> 8);
}

// Returns the new handle, or 0 for a bad kind, a failed pool allocation or a full pool. Slots
// start at 1, so a real handle is not 0.
int32_t vxNewEmitter(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c, int32_t handle) {
  if (!validKind(kind)) {
    logBadKind("Error vxNewEmitter", kind);
    return 0;
  }
  if (!ensurePools()) return 0;
  const uint16_t slot = takeSlot(particleSystem.emitterPool);
  if (!slot) return 0;
  EffectEmitter& e = particleSystem.emitters[slot];
  // The slot may hold the remains of an earlier emitter, including its accumulator and emitted
  // count.
  e = EffectEmitter{};
  const EffectDef& d = effectDefs[kind];
  e.def = &d;
  e.kind = kind;
  // A negative life would die in the walk that made it: a cycle of follow-ups
  // would then never leave the walk.
  e.life = e.remaining = std::max(0, saturate32(int64_t(vxRandRange(d.lifeMin, d.lifeMax)) * 100));
  if (handle == -1) {
    int32_t& serial = particleSystem.serial;
    // Serial 5 in slot 3 gives 0x00050003. Only the low 15 bits of the counter reach the handle.
    e.handle = int32_t((uint32_t(serial) << 16) & uint32_t(kSerialLimit)) | slot;
    if (++serial > kSerialLimit) serial = 1;
  } else {
    // Keeps the caller's serial and puts in the new slot: 0x00050003 passed on to slot 7 becomes
    // 0x00050007.
    e.handle = (handle & kSerialLimit) | slot;
  }
  e.x = x, e.y = y, e.z = z;
  e.a = a, e.b = b, e.c = c;
  // Keys that differ from the direction force the matrix to be built for the first particle that
  // needs it.
  e.keyA = wrap32(int64_t(a) + 1), e.keyB = wrap32(int64_t(b) + 1), e.keyC = wrap32(int64_t(c) + 1);
  e.followUp = d.followUp >= 1 && d.followUp <= kEffectKinds ? d.followUp : 0;
  e.followUpDelay = saturate32(int64_t(d.followUpDelay) * 100);
  return e.handle;
}

int32_t vxSpawnEffect(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c) {
  // Only the low 16 bits select the kind, so 0x1000A means 10, while -1 becomes 65535 and is
  // rejected.
  const int32_t k = kind & 0xffff;
  if (!validKind(k)) {
    logBadKind("Error vxSpawnEffect", k);
    return 0;
  }
  return vxNewEmitter(k, x, y, z, a, b, c, -1);
}

void vxStepParticles(int32_t ms) {
  vxParticleStepTime = ms;
  if (!poolsReady()) return;
  // Emitters go first so that particles released now get their first step, and with it their drawn
  // size, in this same call.
  walkPool(particleSystem.emitterPool, [ms](uint16_t slot) { return stepEmitter(particleSystem.emitters[slot], ms); });
  walkPool(particleSystem.particlePool,
           [ms](uint16_t slot) { return stepParticle(particleSystem.particles[slot], slot, ms); });
}

void vxUpdateParticles(int32_t ms) { vxStepParticles(ms); }

// Either output may be null. Readers start at links[0] and follow the chain to kListEnd; both
// arrays belong to the pools and last until those are freed or rebuilt.
int32_t vxGetParticleList(Particle** records, uint16_t** links) {
  if (!poolsReady()) return 0;
  if (records) *records = particleSystem.particles;
  if (links) *links = particleSystem.particlePool.links;
  return 1;
}

// Positions are relative to the view, so when it moves, live emitters and particles must shift
// together or new particles would appear away from older ones. Height is left alone.
void vxScrollParticles(int32_t dx, int32_t dy) {
  if (!poolsReady()) return;
  const uint16_t* el = particleSystem.emitterPool.links;
  for (uint16_t s = el[0]; s != kListEnd; s = el[s]) {
    particleSystem.emitters[s].x = wrap32(int64_t(particleSystem.emitters[s].x) + dx);
    particleSystem.emitters[s].y = wrap32(int64_t(particleSystem.emitters[s].y) + dy);
  }
  const uint16_t* pl = particleSystem.particlePool.links;
  for (uint16_t s = pl[0]; s != kListEnd; s = pl[s]) {
    particleSystem.particles[s].x = wrap32(int64_t(particleSystem.particles[s].x) + dx);
    particleSystem.particles[s].y = wrap32(int64_t(particleSystem.particles[s].y) + dy);
  }
}

// Matches on the serial alone and ignores the slot, so follow-ups of the effect stop too. The
// emitters are freed without being stepped, so no further follow-up starts; particles already
// released live out their time.
int32_t vxStopEffect(int32_t handle) {
  if (!poolsReady()) return 0;
  const uint32_t serial = uint32_t(handle) & 0xffff0000u;
  int32_t freed = 0;
  walkPool(particleSystem.emitterPool, [&](uint16_t slot) {
    if ((uint32_t(particleSystem.emitters[slot].handle) & 0xffff0000u) != serial) return 1;
    freed = 1;
    return 0;
  });
  return freed;
}

}  // extern "C"

const uint16_t* vxRandomRingValues() { return ring.values; }
int32_t& vxRandomRingIndex() { return ring.index; }

// Walks the live list instead of looking at the record, because a freed slot keeps its old
// contents.
EffectEmitter* vxEmitterInSlot(int32_t slot) {
  if (!poolsReady() || slot < 1 || slot > particleSystem.emitterCapacity) return nullptr;
  const uint16_t* links = particleSystem.emitterPool.links;
  for (uint16_t s = links[0]; s != kListEnd; s = links[s])
    if (s == slot) return &particleSystem.emitters[s];
  return nullptr;
}

int32_t vxLiveParticleCount() { return countLive(particleSystem.particlePool); }
int32_t vxLiveEmitterCount() { return countLive(particleSystem.emitterPool); }
