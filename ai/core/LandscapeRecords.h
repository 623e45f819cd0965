// The engine's landscape tables as the AI library reads them in place: the
// engine shares their addresses and counts through _mg before InitAI. One
// declaration for both libraries; every offset is part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

// One map cell. 4 bytes.
struct TLandCell {
  uint16_t Block;        // landscape block number
  uint8_t HeightLevel;   // terrain height = (sub-height + 8 x level) x 1024
  uint8_t Tint;          // two-bit tint values for the ground map's flat modes
};
static_assert(sizeof(TLandCell) == 4);
static_assert(offsetof(TLandCell, Block) == 0);
static_assert(offsetof(TLandCell, HeightLevel) == 2);
static_assert(offsetof(TLandCell, Tint) == 3);

// One landscape block. 8 bytes.
struct TLandBlock {
  uint32_t Word;         // bits 0-11 height-set number, bits 12-23 tile number
  uint16_t FirstObject;  // object chain entry, 0 none
  uint16_t LowHeight;    // lowest sub-height / 256, written by the AI's block summary
};
static_assert(sizeof(TLandBlock) == 8);
static_assert(offsetof(TLandBlock, Word) == 0);
static_assert(offsetof(TLandBlock, FirstObject) == 4);
static_assert(offsetof(TLandBlock, LowHeight) == 6);

inline int LandBlockHeightSet(const TLandBlock& b) { return static_cast<int>(b.Word & 0xFFF); }
inline int LandBlockTile(const TLandBlock& b) { return static_cast<int>((b.Word >> 12) & 0xFFF); }

// One tile (block texture). 128 bytes. Texels are palette indices, 16 x 16 row by row.
struct TLandTile {
  uint8_t Reserved00[64];
  Ptr32<uint8_t> Quarter[4];   // 32 x 32 texture: top left, top right, bottom left, bottom right
  Ptr32<uint8_t> Texture16;    // 16 x 16 texture
  uint8_t Reserved54[4];
  uint16_t SubCell[16];        // bits 12-15 terrain type, bits 8-11 cover level
  uint8_t Reserved78[8];
};
static_assert(sizeof(TLandTile) == 128);
static_assert(offsetof(TLandTile, Quarter) == 64);
static_assert(offsetof(TLandTile, Texture16) == 80);
static_assert(offsetof(TLandTile, SubCell) == 88);  // words 44 to 59

// One placed object of the object chain. 16 bytes.
struct TLandObject {
  uint8_t Reserved00[8];
  uint16_t Type;   // index into _vxfObject
  uint8_t Reserved0A[2];
  uint16_t Next;   // next chain entry, 0 ends
  uint8_t Reserved0E[2];
};
static_assert(sizeof(TLandObject) == 16);
static_assert(offsetof(TLandObject, Type) == 8);
static_assert(offsetof(TLandObject, Next) == 12);

// The name of one object type. 18 bytes.
struct TLandObjectName {
  char Name[18];  // NUL-terminated
};
static_assert(sizeof(TLandObjectName) == 18);

// A 4 x 4 pattern of sub-heights, row by row. 16 bytes.
struct TLandHeightSet {
  int8_t Sub[16];
};
static_assert(sizeof(TLandHeightSet) == 16);

constexpr int MAXLANDBLOCK = 32768;
