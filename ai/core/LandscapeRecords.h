// The landscape map's records, shared in place by the engine (which loads and
// changes them) and the AI library (which reads them through _mg's table
// pointers). Layouts are an interface: every offset is checked.
#pragma once

#include <cstddef>
#include <cstdint>

// Table capacities.
constexpr int MAXBLOCK = 32768;
constexpr int MAXMESH = 4096;
constexpr int MAXTEXTURE = 4096;
constexpr int MAXOBJECT = 512;
constexpr int MAXOBJECTTAB = 1024;

// One map cell ("tile"): its block and base height in steps of 8.0 units.
// tint holds three two-bit values for the AI ground map's flat tint modes.
struct MapTile {
  uint16_t block;
  uint8_t height;
  uint8_t tint;
};
static_assert(sizeof(MapTile) == 4);
static_assert(offsetof(MapTile, block) == 0 && offsetof(MapTile, height) == 2 && offsetof(MapTile, tint) == 3);

// Heads every landscape table; the entries follow directly.
struct MapTableHeader {
  int32_t capacity;
  int32_t count;
  int32_t next;
  int32_t free;
};
static_assert(sizeof(MapTableHeader) == 16);
static_assert(offsetof(MapTableHeader, count) == 4 && offsetof(MapTableHeader, next) == 8 &&
              offsetof(MapTableHeader, free) == 12);

// ref: bits 0-11 fine heights, 12-23 block texture, 24-31 flags (1 crater copy, 0x81 damage copy).
struct MapBlock {
  uint32_t ref;
  uint16_t objects;  // first ObjectTabEntry, 0 none
  uint16_t low;      // lowest fine height x 4, written by the AI's block-table set-up
};
static_assert(sizeof(MapBlock) == 8);
static_assert(offsetof(MapBlock, ref) == 0 && offsetof(MapBlock, objects) == 4 && offsetof(MapBlock, low) == 6);

constexpr uint32_t blockHeights(uint32_t ref) { return ref & 0xFFF; }
constexpr uint32_t blockTexture(uint32_t ref) { return (ref >> 12) & 0xFFF; }
constexpr uint32_t blockFlags(uint32_t ref) { return ref >> 24; }

// 4 x 4 vertex heights in whole units, index 4 x row + column.
struct FineHeights {
  int8_t h[16];
};
static_assert(sizeof(FineHeights) == 16);

// Texel-tile fields hold tile numbers in the file and arena addresses once loaded.
struct BlockTexture {
  uint32_t full[16];     // one per sub-cell
  uint32_t half[4];      // one per 2 x 2 sub-cells
  uint32_t quarter;      // the whole tile
  int32_t meanColour;
  uint16_t ground[16];   // bits 12-15 ground type, 4-7 dent depth
  uint32_t farPlane;
  int32_t spare;
};
static_assert(sizeof(BlockTexture) == 128);
static_assert(offsetof(BlockTexture, half) == 64 && offsetof(BlockTexture, quarter) == 80 &&
              offsetof(BlockTexture, meanColour) == 84 && offsetof(BlockTexture, ground) == 88 &&
              offsetof(BlockTexture, farPlane) == 120 && offsetof(BlockTexture, spare) == 124);

#pragma pack(push, 1)
struct ObjectNameEntry {
  char name[15];      // model file name, zero-terminated, at most 14 characters
  uint8_t unused;     // non-zero in the file for a name no block uses; cleared by the loader
  uint16_t index;     // the entry's own index as the writer stores it
};
#pragma pack(pop)
static_assert(sizeof(ObjectNameEntry) == 18);
static_assert(offsetof(ObjectNameEntry, unused) == 15 && offsetof(ObjectNameEntry, index) == 16);

// One placed object; the entries of a block form a chain through next.
struct ObjectTabEntry {
  int32_t attribute;
  int32_t border;
  uint16_t object;   // index into the object names and models
  uint16_t heading;  // a full turn is 65536
  uint16_t next;     // 0 ends the chain; entry 0 is never part of one
  uint8_t dx;        // quarter units from the tile's column-0 edge toward -x
  uint8_t dy;        // quarter units from the tile's row-0 edge toward +y
};
static_assert(sizeof(ObjectTabEntry) == 16);
static_assert(offsetof(ObjectTabEntry, border) == 4 && offsetof(ObjectTabEntry, object) == 8 &&
              offsetof(ObjectTabEntry, heading) == 10 && offsetof(ObjectTabEntry, next) == 12 &&
              offsetof(ObjectTabEntry, dx) == 14 && offsetof(ObjectTabEntry, dy) == 15);
