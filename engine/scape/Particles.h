// The particle system: 64 effect kinds read from tank.pss, emitters that
// release particles along a curve over their life, particles that fly, drift
// with the wind, slow, fall and animate through the sprites of particle.tga.
// Pools of fixed size with u16 free stacks and links (slot 0 heads the live
// list); the effects draw from a 1024-entry random ring of their own.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kEffectKinds = 64;
constexpr int32_t kParticleCapacity = 16384;
constexpr int32_t kEmitterCapacity = 1024;
constexpr uint16_t kListEnd = 0xFFFF;
constexpr size_t kEffectDefBytes = 256;
constexpr size_t kParticleSizeTableBytes = 512;
constexpr size_t kTankPssBytes = kEffectKinds * kEffectDefBytes + kParticleSizeTableBytes;  // 16,896

// A particle; precipitation drops share this layout (the render list and the
// sprite drawer read both the same way).
struct Particle {
  int32_t x, y, z;                  // 16.16, view-relative
  int32_t screenX, screenY, depth;  // written by the transform; depth -1 not drawn
  int32_t vx, vy, vz;
  int32_t spritePosition;  // 12.20: sprite number above bit 20
  int32_t spriteRate;      // per ms, same scale
  int32_t sizeWord;        // high half scale S, low half the drawn size
  uint16_t drag;
  int16_t gravity;
  int16_t life;       // ms
  int16_t firstStep;
  uint8_t animLow, animEnd, loop, spare0;
  int32_t cellFlag;   // nonzero: counted in the AI's cell table
  uint16_t childEffect;  // kind + 1; 0 none
  uint16_t childInterval;
  int16_t nextChildTime;
  int16_t spare1;
};
static_assert(sizeof(Particle) == 72);
static_assert(offsetof(Particle, screenX) == 12);
static_assert(offsetof(Particle, screenY) == 16);
static_assert(offsetof(Particle, depth) == 20);
static_assert(offsetof(Particle, vx) == 24);
static_assert(offsetof(Particle, spritePosition) == 36);
static_assert(offsetof(Particle, spriteRate) == 40);
static_assert(offsetof(Particle, sizeWord) == 44);
static_assert(offsetof(Particle, drag) == 48);
static_assert(offsetof(Particle, gravity) == 50);
static_assert(offsetof(Particle, life) == 52);
static_assert(offsetof(Particle, firstStep) == 54);
static_assert(offsetof(Particle, animLow) == 56);
static_assert(offsetof(Particle, loop) == 58);
static_assert(offsetof(Particle, cellFlag) == 60);
static_assert(offsetof(Particle, childEffect) == 64);
static_assert(offsetof(Particle, childInterval) == 66);
static_assert(offsetof(Particle, nextChildTime) == 68);

// {start min, start max, end min, end max}: the value in use moves over the life.
struct EffectRange {
  int32_t startMin, startMax, endMin, endMax;
};

// One effect kind as tank.pss holds it (256 bytes, read field by field):
//   0 rate (1/1024 particle per ms; for life 0 the count at once)   16 life min, max (0.1 s)
//  24 cone angle (1/256 turn)  40 first sprite  56 last sprite  60 animation cycles
//  64 particle life (0.1 s)  80 gravity  96 speed  112 spread x  116 spread y
// 120 progress curve (10 bytes)  196 follow-up (kind + 1)  200 follow-up delay (0.1 s)
// 204 drag  220 angle offsets a, b, c (int16)  228 sprite scale  232 child (kind + 1)
// 236 child interval (ms)  240 AI cell flag; the rest is not read.
struct EffectDef {
  EffectRange rate;
  int32_t lifeMin, lifeMax;
  EffectRange cone;
  EffectRange firstSprite;
  int32_t lastSprite;
  int32_t cycles;
  EffectRange particleLife;
  EffectRange gravity;
  EffectRange speed;
  int32_t spreadX, spreadY;
  uint8_t curve[10];
  int32_t followUp, followUpDelay;
  EffectRange drag;
  int16_t angleOffset[3];
  int32_t scale;
  int32_t childEffect, childInterval;
  int32_t cellFlag;
};

struct EffectEmitter {
  const EffectDef* def;
  int32_t kind;
  int32_t life, remaining;  // ms
  int32_t handle;           // serial in bits 16-30, slot below
  int32_t accumulator;      // particles x 256
  int32_t emitted;
  int32_t followUp;         // kind + 1; 0 none
  int32_t followUpDelay;    // ms
  int32_t x, y, z;          // 16.16, view-relative
  int32_t a, b, c;          // direction, 1/256 turn
  int32_t keyA, keyB, keyC;  // the direction the matrix was built for
  int32_t matrix[9];        // 8.8, rows
};

// A pool of slots 1..capacity: free stack, live list (link 0 its head).
struct SlotPool {
  int32_t capacity = 0;
  uint16_t* freeStack = nullptr;
  uint16_t* links = nullptr;
  uint16_t tail = 0;
  int32_t freeCount = 0;
};

struct ParticleSystem {
  int32_t particleCapacity = 0;
  int32_t emitterCapacity = 0;
  int32_t sine[256] = {};
  int32_t cosine[256] = {};
  int32_t serial = 1;
  SlotPool particlePool;
  Particle* particles = nullptr;  // arena records, record 0 unused
  SlotPool emitterPool;
  EffectEmitter* emitters = nullptr;
};

extern ParticleSystem particleSystem;
extern EffectDef effectDefs[kEffectKinds];
extern uint16_t particleSizeTable[256];
// The CRATER tile of the sheet as 32 x 32 RGB triples, before premultiplying.
extern uint8_t craterDecalRgb[32 * 32 * 3];
extern int32_t vxParticleStepTime;

// Reads one tank.pss image (definitions and size table); false (and nothing
// changed) when it is shorter than 16,896 bytes. Out-of-range follow-up and
// child kinds are logged and cleared.
bool vxReadEffectFile(const uint8_t* bytes, size_t size);
// Cuts a 32-bit sheet (RGBA rows, top first) into the sprites and the crater
// tile; the pixels are premultiplied in place.
void vxCutParticleSheet(uint8_t* rgba, int32_t width, int32_t height, int32_t craterTile);
// The random ring as it stands (1024 values) and its index.
const uint16_t* vxRandomRingValues();
int32_t& vxRandomRingIndex();
// A live emitter by slot (null when free or outside the pool).
EffectEmitter* vxEmitterInSlot(int32_t slot);
int32_t vxLiveParticleCount();
int32_t vxLiveEmitterCount();

extern "C" {
int32_t vxSpawnEffect(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c);
int32_t vxNewEmitter(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c, int32_t handle);
void vxUpdateParticles(int32_t ms);
void vxStepParticles(int32_t ms);
int32_t vxGetParticleList(Particle** records, uint16_t** links);
void vxScrollParticles(int32_t dx, int32_t dy);
void vxLoadParticleSystem();
void vxLoadParticleSprites();
void vxFreeParticleSprites();
int32_t vxResetParticles();
int32_t vxStopEffect(int32_t handle);
int32_t vxRandNext();
int32_t vxRandMod(int32_t n);
int32_t vxRandRange(int32_t a, int32_t b);
int32_t vxInitParticleSystem();
int32_t vxInitParticlePools(int32_t emitters, int32_t particles);
void vxInitRandomTable();
void vxFreeParticlePools();
int32_t vxResetParticlePools();
void vxEmitterMatrix(int32_t g, int32_t h, int32_t i, int32_t* matrix);
}
