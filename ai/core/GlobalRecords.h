// The global record, the settings, the timing entries, the exported data of
// every record kind and the record set's functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/core/RecordLimits.h"
#include "ai/core/ScenarioRecords.h"
#include "ai/core/SharedRecords.h"
#include "ai/core/UnitRecords.h"
#include "platform/Platform.h"

// ---------------------------------------------------------------- the global record and the settings

struct MYGLOBS {
  // A 16-bit angle shifted right by 5 gives 0 to 2047, so one turn fills the table exactly and no
  // bounds check is needed for a uint16_t angle. A quarter turn, 16384, lands on index 512, where
  // this table is near -32767 and CosTab near 0.
  int16_t SinTab[2048];                          // -sin(a) x 32767.5 at index a >> 5
  int16_t CosTab[2048];                          // cos(a) x 32767.5
  // The byte tables use the same index as the 16-bit ones, with about 1/256 of their scale; a
  // product with them must be shifted by 8 bits less.
  int8_t SinTabB[2048];                          // x 127.5
  int8_t CosTabB[2048];                          // x 127.5
  // Ptr32 keeps a pointer in four bytes, as the offsets of lpCells and lpBlocks show. A plain
  // pointer would take eight in a 64-bit build and move the fields behind it.
  Ptr32<uint8_t> lpCells;                        // landscape tables written by the engine
  Ptr32<uint8_t> lpBlocks;
  Ptr32<uint8_t> lpTiles;
  Ptr32<uint8_t> lpObjectChain;
  Ptr32<char> lpObjectNames;
  Ptr32<int8_t> lpHeightSets;
  // Reserved fields carry their own offset in the name: this one starts at 0x3018 and its eight
  // bytes end at 0x3020, where MapWidthCopy begins. A new field placed in such a gap must leave
  // the following offsets unchanged.
  uint8_t Reserved3018[8];
  // Stored apart from MapWidth and MapHeight at 0x31DC; writing one pair does not change the
  // other.
  int32_t MapWidthCopy;                          // cells
  int32_t MapHeightCopy;
  uint8_t Reserved3028[8];
  int32_t BlockCount;
  uint8_t Reserved3034[8];
  // The MapValue names end in the low byte of the offset: this one is at 0x303C, MapValueE8 at
  // 0x31E8.
  int32_t MapValue3C;                            // further values of the engine's map size call
  uint8_t Reserved3040[8];
  int32_t MapValue48;
  uint8_t Reserved304C[8];
  int32_t MapValue54;
  int32_t MapValue58;
  // Room for 63 characters and the terminator. Its meaning changes during start-up, so code that
  // runs before the loader must not take it for a scenario name.
  char ScenarioName[64];                         // the engine's command line until the loader runs
  char BriefMapFile[256];                        // the engine's command line until the loader runs
  int32_t ScenarioWidth;
  int32_t ScenarioHeight;
  // Six values in one array, to be read by position in the order given; the block takes 24 bytes,
  // up to 0x31BC.
  int32_t GroundMapView[6];                      // pixels, pitch, rows, pixel offsets
  uint8_t Reserved31BC[32];
  int32_t MapWidth;                              // cells
  int32_t MapHeight;                             // cells
  uint8_t Reserved31E4[4];
  int32_t MapValueE8;
  // Only the pointer lives here; the 256 entries of four bytes, 1024 bytes in all, lie elsewhere.
  Ptr32<uint32_t> lpPalette;                     // 256 entries
  // This run of single bytes ends at 0x31FC, which brings TimeScale back to a multiple of four.
  uint8_t PixelFormat[7];                        // colour shifts and tint mode of the ground map
  uint8_t Reserved31F7[2];
  uint8_t SymbolMode;
  uint8_t Reserved31FA[1];
  uint8_t OverlayMode;                           // 3 clears the overlay once a second
  // As a percentage, 50 means half and 200 means double; scaling by it needs a division by 100.
  int32_t TimeScale;                             // percent
  int32_t GroundMapZoom[10];                     // zoom, scale, centre, pixels per cell, view size
  // A frequency of 2^32 or more would lose its upper part here.
  uint32_t CounterFrequency;                     // low 32 bits
  uint8_t Reserved322C[2];
  // A signed byte, so a period above 127 cannot be held.
  int8_t NetSendPeriod;                          // from Multi.ini
  uint8_t Reserved322F[5];
  int32_t Shading[4];                            // minimum, maximum, gain, level
  uint8_t Reserved3244[4];
  int32_t DebugUnit;
  Ptr32<void> PickedRecord;
  Ptr32<int32_t> ScenMulTab;
  uint8_t Reserved3254[56];
  int32_t Clouds;
  char ScenarioPath[128];
  char TracerDirectory[256];                     // the text given to InitAllocTracer
  int32_t DateDay;
  int32_t DateMonth;
  int32_t DateYear;
  // Zero is taken for "no target", so test for it before using the value as a unit.
  int32_t OrderTarget;                           // 0 none, unit
  int32_t OrderPointX;
  int32_t OrderPointY;
  int32_t OrderHeading;
  uint8_t Reserved342C[56];
  // The two x values come first and then the two y values; these are not two x, y pairs.
  int32_t BorderX[2];
  int32_t BorderY[2];
  uint8_t Reserved3474[4];
  uint8_t MissionResult;                         // 0 running, 1 accomplished, 2 failed
  uint8_t MultiPlayerNoSpotting;
  uint8_t TimeLimitWarning;
  uint8_t Reserved347B[1];
  // Held here as plain bytes. The size is part of the layout: 0x347C plus 6828 gives 0x4F28, the
  // offset of SightRange.
  uint8_t VectorDisplay[6828];                   // the AI's own vector display
  int32_t SightRange;                            // cells
  uint8_t Reserved4F2C[8];
  // Four bytes per cell: a map of 100 x 100 cells needs 40,000 bytes behind this pointer.
  Ptr32<uint32_t> lpSmokeMap;                    // one word per cell
  int32_t SmokeMapWidth;
  int32_t PlayerCrewStation;                     // written by the engine
  uint8_t Reserved4F40[12];
  int32_t DebugSightMapRequest;
  uint8_t Reserved4F50[8];
  int32_t DistScalePenetration;
  int32_t DistScaleHitNumber;
  int32_t DistScaleSpotting;
  char Banner[72];
  // June 1944 is 194406. Because the year carries the higher digits, two dates can be compared as
  // plain integers. The day is not included.
  int32_t ScenarioDate;                          // year x 100 + month
  uint8_t Reserved4FB0[4];
  uint8_t RealismSwitch[64];
  int32_t VarA;
  int32_t VarB;
  int32_t VarC;
  int32_t DebugFirePositionRequest;
  uint8_t Reserved5004[4];
  char Campaign[32];
  uint8_t VDSwitch[5];
  uint8_t Reserved502D[3];
  // Map positions here have 65536 units to a cell, so a map 256 cells wide gives 255 x 65536 =
  // 16,711,680. A width above 32768 cells would overflow 32 bits.
  int32_t MapMaxX;                               // (map width - 1) x 65536
  int32_t MapMaxY;
  uint8_t Reserved5038[12];
  // Whole cells, unlike MapMaxX; shift by 16 before comparing the two.
  int32_t ViewWindow[4];                         // x0, y0, x1, y1 in cells, written by the engine
  uint8_t Reserved5054[4];
  // Thirty-two names of at most 51 characters and a terminator. PlayerState and PlayerPlatoon have
  // the same 32 entries, so a change in the number of players concerns all three arrays.
  char PlayerName[32][52];
  char VersionText[16];
  int32_t WeatherKind;                           // written by the engine
  int32_t WeatherPercent;
  uint8_t Reserved56F0[8];
  uint8_t PlayerState[32];                       // 4 = gone
  // An unsigned byte cannot hold the -1 that _PlayerPlatoon uses for none; it would read back as
  // 255.
  uint8_t PlayerPlatoon[32];
  int32_t MultiPlayerGoalSent;
  int32_t ArtilleryStrikeCount[2];
  // Fills the record from 0x5744 to its full 0x5800 bytes.
  uint8_t Reserved5744[188];
};
// The total size catches a change at the tail, which the offset checks below would not notice.
static_assert(sizeof(MYGLOBS) == 0x5800);
// These checks fix the layout at compile time, since the engine reads and writes this record too.
// If one fails, restore the field sizes or the reserved gap before it; changing the expected
// number would only hide the shift.
static_assert(offsetof(MYGLOBS, SinTab) == 0x0);
static_assert(offsetof(MYGLOBS, CosTab) == 0x1000);
static_assert(offsetof(MYGLOBS, SinTabB) == 0x2000);
static_assert(offsetof(MYGLOBS, CosTabB) == 0x2800);
// The four tables before this take 2 x 4096 and 2 x 2048 bytes, which makes 0x3000.
static_assert(offsetof(MYGLOBS, lpCells) == 0x3000);
static_assert(offsetof(MYGLOBS, lpBlocks) == 0x3004);
static_assert(offsetof(MYGLOBS, lpTiles) == 0x3008);
static_assert(offsetof(MYGLOBS, lpObjectChain) == 0x300C);
static_assert(offsetof(MYGLOBS, lpObjectNames) == 0x3010);
static_assert(offsetof(MYGLOBS, lpHeightSets) == 0x3014);
static_assert(offsetof(MYGLOBS, MapWidthCopy) == 0x3020);
static_assert(offsetof(MYGLOBS, MapHeightCopy) == 0x3024);
static_assert(offsetof(MYGLOBS, BlockCount) == 0x3030);
static_assert(offsetof(MYGLOBS, MapValue3C) == 0x303C);
static_assert(offsetof(MYGLOBS, MapValue48) == 0x3048);
static_assert(offsetof(MYGLOBS, MapValue54) == 0x3054);
static_assert(offsetof(MYGLOBS, MapValue58) == 0x3058);
static_assert(offsetof(MYGLOBS, ScenarioName) == 0x305C);
// 0x305C plus the 64 bytes of ScenarioName; a longer name buffer would fail here first.
static_assert(offsetof(MYGLOBS, BriefMapFile) == 0x309C);
static_assert(offsetof(MYGLOBS, ScenarioWidth) == 0x319C);
static_assert(offsetof(MYGLOBS, ScenarioHeight) == 0x31A0);
static_assert(offsetof(MYGLOBS, GroundMapView) == 0x31A4);
static_assert(offsetof(MYGLOBS, MapWidth) == 0x31DC);
static_assert(offsetof(MYGLOBS, MapHeight) == 0x31E0);
static_assert(offsetof(MYGLOBS, MapValueE8) == 0x31E8);
static_assert(offsetof(MYGLOBS, lpPalette) == 0x31EC);
static_assert(offsetof(MYGLOBS, PixelFormat) == 0x31F0);
static_assert(offsetof(MYGLOBS, SymbolMode) == 0x31F9);
static_assert(offsetof(MYGLOBS, OverlayMode) == 0x31FB);
static_assert(offsetof(MYGLOBS, TimeScale) == 0x31FC);
static_assert(offsetof(MYGLOBS, GroundMapZoom) == 0x3200);
static_assert(offsetof(MYGLOBS, CounterFrequency) == 0x3228);
static_assert(offsetof(MYGLOBS, NetSendPeriod) == 0x322E);
static_assert(offsetof(MYGLOBS, Shading) == 0x3234);
static_assert(offsetof(MYGLOBS, DebugUnit) == 0x3248);
static_assert(offsetof(MYGLOBS, PickedRecord) == 0x324C);
static_assert(offsetof(MYGLOBS, ScenMulTab) == 0x3250);
static_assert(offsetof(MYGLOBS, Clouds) == 0x328C);
static_assert(offsetof(MYGLOBS, ScenarioPath) == 0x3290);
static_assert(offsetof(MYGLOBS, TracerDirectory) == 0x3310);
// TracerDirectory ends here: 0x3310 plus 256 bytes.
static_assert(offsetof(MYGLOBS, DateDay) == 0x3410);
static_assert(offsetof(MYGLOBS, DateMonth) == 0x3414);
static_assert(offsetof(MYGLOBS, DateYear) == 0x3418);
static_assert(offsetof(MYGLOBS, OrderTarget) == 0x341C);
static_assert(offsetof(MYGLOBS, OrderPointX) == 0x3420);
static_assert(offsetof(MYGLOBS, OrderPointY) == 0x3424);
static_assert(offsetof(MYGLOBS, OrderHeading) == 0x3428);
static_assert(offsetof(MYGLOBS, BorderX) == 0x3464);
static_assert(offsetof(MYGLOBS, BorderY) == 0x346C);
static_assert(offsetof(MYGLOBS, MissionResult) == 0x3478);
static_assert(offsetof(MYGLOBS, MultiPlayerNoSpotting) == 0x3479);
static_assert(offsetof(MYGLOBS, TimeLimitWarning) == 0x347A);
static_assert(offsetof(MYGLOBS, VectorDisplay) == 0x347C);
// Guards the size of VectorDisplay, as this is the first field behind it.
static_assert(offsetof(MYGLOBS, SightRange) == 0x4F28);
static_assert(offsetof(MYGLOBS, lpSmokeMap) == 0x4F34);
static_assert(offsetof(MYGLOBS, SmokeMapWidth) == 0x4F38);
static_assert(offsetof(MYGLOBS, PlayerCrewStation) == 0x4F3C);
static_assert(offsetof(MYGLOBS, DebugSightMapRequest) == 0x4F4C);
static_assert(offsetof(MYGLOBS, DistScalePenetration) == 0x4F58);
static_assert(offsetof(MYGLOBS, DistScaleHitNumber) == 0x4F5C);
static_assert(offsetof(MYGLOBS, DistScaleSpotting) == 0x4F60);
static_assert(offsetof(MYGLOBS, Banner) == 0x4F64);
static_assert(offsetof(MYGLOBS, ScenarioDate) == 0x4FAC);
static_assert(offsetof(MYGLOBS, RealismSwitch) == 0x4FB4);
static_assert(offsetof(MYGLOBS, VarA) == 0x4FF4);
static_assert(offsetof(MYGLOBS, VarB) == 0x4FF8);
static_assert(offsetof(MYGLOBS, VarC) == 0x4FFC);
static_assert(offsetof(MYGLOBS, DebugFirePositionRequest) == 0x5000);
static_assert(offsetof(MYGLOBS, Campaign) == 0x5008);
static_assert(offsetof(MYGLOBS, VDSwitch) == 0x5028);
static_assert(offsetof(MYGLOBS, MapMaxX) == 0x5030);
static_assert(offsetof(MYGLOBS, MapMaxY) == 0x5034);
static_assert(offsetof(MYGLOBS, ViewWindow) == 0x5044);
static_assert(offsetof(MYGLOBS, PlayerName) == 0x5058);
// 32 names of 52 bytes are 0x680 bytes, which added to 0x5058 gives this offset.
static_assert(offsetof(MYGLOBS, VersionText) == 0x56D8);
static_assert(offsetof(MYGLOBS, WeatherKind) == 0x56E8);
static_assert(offsetof(MYGLOBS, WeatherPercent) == 0x56EC);
static_assert(offsetof(MYGLOBS, PlayerState) == 0x56F8);
static_assert(offsetof(MYGLOBS, PlayerPlatoon) == 0x5718);
static_assert(offsetof(MYGLOBS, MultiPlayerGoalSent) == 0x5738);
static_assert(offsetof(MYGLOBS, ArtilleryStrikeCount) == 0x573C);

// Settings record of exactly 256 bytes. Many entries come as an Exp0 and Exp100 pair, some
// followed by a Random value, but the order of the groups is irregular; address fields by name and
// not by a computed stride.
struct AISETTINGS {
  int32_t LoadDelayExp0;
  int32_t LoadDelayExp100;
  int32_t LoadDelayRandom;
  // The index equals the digit of the key: Experience[3] belongs to Exp3.
  int32_t Experience[6];                         // [Experience] Exp0..Exp5
  int32_t PlayerCrewScaleStart;
  int32_t PlayerCrewScaleEnd;
  int32_t ShotDelayExp0;
  int32_t ShotDelayExp100;
  int32_t ShotDelayRandom;
  int32_t TargetLostDelay;
  int32_t HitModExp1_0;
  int32_t HitModExp1_100;
  int32_t HitModExp2_0;
  int32_t HitModExp2_100;
  int32_t HitModExpX_0;
  int32_t HitModExpX_100;
  int32_t HitModRandom;
  int32_t SpeedModExp0;
  int32_t SpeedModExp100;
  int32_t PinnedDelayExp0;
  int32_t PinnedDelayExp100;
  int32_t PinnedDelayRandom;
  int32_t PinnedDelayTankExp0;
  int32_t PinnedDelayTankExp100;
  int32_t PinnedDelayTankRandom;
  int32_t PanicDelayExp0;
  int32_t PanicDelayExp100;
  int32_t PanicDelayRandom;
  int32_t ReengageBonusExp0;
  int32_t ReengageBonusExp100;
  int32_t HatchOpenDelayExp0;
  int32_t HatchOpenDelayExp100;
  int32_t HatchOpenDelayRandom;
  int32_t AIWindowMode;
  int32_t RepairTimeExp0;
  int32_t RepairTimeExp100;
  // This and SpotIdentifyModifier are the only floats in the record; code that walks it as
  // integers would see their bit patterns.
  float SpottingModifier;
  // Ten seconds are 10240. Whole seconds convert with a shift by 10, not with a factor of 1000.
  int32_t RememberThreatTime;                    // 1/1024 s
  int32_t SmokeDelayTime;                        // 1/1024 s
  // These four settings take a full 32-bit word each, while PlatoonCollision and its neighbours
  // are single bytes. A pointer or reader for one width must not be used on the other.
  int32_t UnitCollision;
  int32_t ImmediateSpotting;
  int32_t IgnorePlayer;
  int32_t NoTankReplace;
  uint8_t Reserved00C0[4];
  // Four single bytes fill 0xC4 to 0xC7, so AddDamageDelay starts on a multiple of four.
  uint8_t PlatoonCollision;
  uint8_t DispPlatoonCollision;
  uint8_t AlwaysHit;
  uint8_t CheckWaypoints;
  int32_t AddDamageDelay;
  uint8_t DisableAI;
  uint8_t ToggleTimeScale;
  // Fills the word begun by DisableAI and ToggleTimeScale, up to RememberEngageTime at 0xD0.
  uint8_t Reserved00CE[2];
  int32_t RememberEngageTime;                    // 1/1024 s
  int32_t FireLineRectSize;                      // x 3276
  // Milliseconds, unlike the 1/1024 s of RememberEngageTime: five seconds are 5000 here and 5120
  // there.
  int32_t NetTimeOut;                            // ms
  float SpotIdentifyModifier;
  int32_t ShotMissDist1;
  // Code that sets either distance must keep this order, so that the difference stays at least 1.
  int32_t ShotMissDist2;                         // always above ShotMissDist1
  // 100 leaves a value unchanged and 50 halves it.
  int32_t ReducedSpottingFactor;                 // percent
  int32_t ReducedGunneryFactor;                  // percent
  int32_t MaxDelay;                              // 1/1024 s
  uint8_t Reserved00F4[8];
  // The last word of the record, from 0xFC to 0x100.
  int32_t DebugLibInUse;
};
// The size is checked apart from the offsets, so that nothing can be appended behind DebugLibInUse
// unnoticed.
static_assert(sizeof(AISETTINGS) == 0x100);
static_assert(offsetof(AISETTINGS, LoadDelayExp0) == 0x0);
static_assert(offsetof(AISETTINGS, LoadDelayExp100) == 0x4);
static_assert(offsetof(AISETTINGS, LoadDelayRandom) == 0x8);
static_assert(offsetof(AISETTINGS, Experience) == 0xC);
// Six experience values of four bytes lie between 0xC and this offset.
static_assert(offsetof(AISETTINGS, PlayerCrewScaleStart) == 0x24);
static_assert(offsetof(AISETTINGS, PlayerCrewScaleEnd) == 0x28);
static_assert(offsetof(AISETTINGS, ShotDelayExp0) == 0x2C);
static_assert(offsetof(AISETTINGS, ShotDelayExp100) == 0x30);
static_assert(offsetof(AISETTINGS, ShotDelayRandom) == 0x34);
static_assert(offsetof(AISETTINGS, TargetLostDelay) == 0x38);
static_assert(offsetof(AISETTINGS, HitModExp1_0) == 0x3C);
static_assert(offsetof(AISETTINGS, HitModExp1_100) == 0x40);
static_assert(offsetof(AISETTINGS, HitModExp2_0) == 0x44);
static_assert(offsetof(AISETTINGS, HitModExp2_100) == 0x48);
static_assert(offsetof(AISETTINGS, HitModExpX_0) == 0x4C);
static_assert(offsetof(AISETTINGS, HitModExpX_100) == 0x50);
static_assert(offsetof(AISETTINGS, HitModRandom) == 0x54);
static_assert(offsetof(AISETTINGS, SpeedModExp0) == 0x58);
static_assert(offsetof(AISETTINGS, SpeedModExp100) == 0x5C);
static_assert(offsetof(AISETTINGS, PinnedDelayExp0) == 0x60);
static_assert(offsetof(AISETTINGS, PinnedDelayExp100) == 0x64);
static_assert(offsetof(AISETTINGS, PinnedDelayRandom) == 0x68);
static_assert(offsetof(AISETTINGS, PinnedDelayTankExp0) == 0x6C);
static_assert(offsetof(AISETTINGS, PinnedDelayTankExp100) == 0x70);
static_assert(offsetof(AISETTINGS, PinnedDelayTankRandom) == 0x74);
static_assert(offsetof(AISETTINGS, PanicDelayExp0) == 0x78);
static_assert(offsetof(AISETTINGS, PanicDelayExp100) == 0x7C);
static_assert(offsetof(AISETTINGS, PanicDelayRandom) == 0x80);
static_assert(offsetof(AISETTINGS, ReengageBonusExp0) == 0x84);
static_assert(offsetof(AISETTINGS, ReengageBonusExp100) == 0x88);
static_assert(offsetof(AISETTINGS, HatchOpenDelayExp0) == 0x8C);
static_assert(offsetof(AISETTINGS, HatchOpenDelayExp100) == 0x90);
static_assert(offsetof(AISETTINGS, HatchOpenDelayRandom) == 0x94);
static_assert(offsetof(AISETTINGS, AIWindowMode) == 0x98);
static_assert(offsetof(AISETTINGS, RepairTimeExp0) == 0x9C);
static_assert(offsetof(AISETTINGS, RepairTimeExp100) == 0xA0);
static_assert(offsetof(AISETTINGS, SpottingModifier) == 0xA4);
static_assert(offsetof(AISETTINGS, RememberThreatTime) == 0xA8);
static_assert(offsetof(AISETTINGS, SmokeDelayTime) == 0xAC);
static_assert(offsetof(AISETTINGS, UnitCollision) == 0xB0);
static_assert(offsetof(AISETTINGS, ImmediateSpotting) == 0xB4);
static_assert(offsetof(AISETTINGS, IgnorePlayer) == 0xB8);
static_assert(offsetof(AISETTINGS, NoTankReplace) == 0xBC);
// The byte fields are checked one by one, because widening one of them to 32 bits would shift its
// neighbours.
static_assert(offsetof(AISETTINGS, PlatoonCollision) == 0xC4);
static_assert(offsetof(AISETTINGS, DispPlatoonCollision) == 0xC5);
static_assert(offsetof(AISETTINGS, AlwaysHit) == 0xC6);
static_assert(offsetof(AISETTINGS, CheckWaypoints) == 0xC7);
static_assert(offsetof(AISETTINGS, AddDamageDelay) == 0xC8);
static_assert(offsetof(AISETTINGS, DisableAI) == 0xCC);
static_assert(offsetof(AISETTINGS, ToggleTimeScale) == 0xCD);
static_assert(offsetof(AISETTINGS, RememberEngageTime) == 0xD0);
static_assert(offsetof(AISETTINGS, FireLineRectSize) == 0xD4);
static_assert(offsetof(AISETTINGS, NetTimeOut) == 0xD8);
static_assert(offsetof(AISETTINGS, SpotIdentifyModifier) == 0xDC);
static_assert(offsetof(AISETTINGS, ShotMissDist1) == 0xE0);
static_assert(offsetof(AISETTINGS, ShotMissDist2) == 0xE4);
static_assert(offsetof(AISETTINGS, ReducedSpottingFactor) == 0xE8);
static_assert(offsetof(AISETTINGS, ReducedGunneryFactor) == 0xEC);
static_assert(offsetof(AISETTINGS, MaxDelay) == 0xF0);
static_assert(offsetof(AISETTINGS, DebugLibInUse) == 0xFC);


// ---------------------------------------------------------------- _Timing entries

// Indices into _Timing; entries 11 and 12 hold floats.
enum TimingEntry : int {
  // The numbers are positions in an exported array, so they must not be renumbered; a new entry
  // goes at the end and needs room in TIMING_ENTRIES.
  TIM_WORK_SECOND = 0,
  TIM_ELAPSED_SECOND = 1,
  TIM_TICKS_SECOND = 2,
  // The three totals follow the order of the one-second values, so a total is found three places
  // after its counterpart.
  TIM_WORK_TOTAL = 3,
  TIM_ELAPSED_TOTAL = 4,
  TIM_TICKS_TOTAL = 5,
  TIM_TICK_START = 6,
  TIM_PREV_TICK_START = 7,
  TIM_DELTA = 8,
  TIM_WORK_LAST = 9,
  TIM_STEP = 10,
  // _Timing is an array of int32_t, so these two entries hold the bits of a float. Copy the bits
  // instead of converting: 50.0 read as an integer would be 1112014848.
  TIM_WORK_PERCENT = 11,
  TIM_TICKS_PER_SECOND = 12,
  TIM_MISSION_START = 13,
  TIM_MISSION_TIME = 14,
  TIM_MISSION_END = 15,
  TIM_SINCE_SYNC = 16,
  // The highest index; _Timing needs at least 18 entries.
  TIM_HOST_TIME_AT_SYNC = 17,
};

// _GameType values and bits.
constexpr int GAME_SINGLE = 1;
// Bit 4 is common to client (4 + 1) and host (4 + 2), so one test of this bit covers both.
constexpr int GAME_NETWORK = 4;
// Its low bit is also GAME_SINGLE: 5 & 1 is not zero. A single game must therefore be told by
// comparison or with the network bit excluded.
constexpr int GAME_CLIENT = 5;
constexpr int GAME_HOST = 6;
constexpr int GAME_PLAYBACK = 8;
// A bit of its own that can be added to a type: a recorded single game would be 17. Comparing
// _GameType with GAME_SINGLE then fails unless this bit is masked off.
constexpr int GAME_RECORDING = 16;

// ---------------------------------------------------------------- exported data

extern "C" BR_EXPORT MYGLOBS _mg;
// C linkage gives the exported data undecorated names, so renaming a variable or changing its type
// affects the modules that import it, without an error from the linker when only the type changes.
extern "C" BR_EXPORT int32_t _Timing[TIMING_ENTRIES];
extern "C" BR_EXPORT int32_t _GameType;
extern "C" BR_EXPORT int32_t _NatSide[2];
extern "C" BR_EXPORT AISETTINGS _ai;
extern "C" BR_EXPORT AISTATUS _AIStatus;

// Scenario blocks: null while no scenario is loaded.
extern "C" BR_EXPORT TUnit* _Unit;
// The records live in heap blocks with a lifetime of one scenario. ShutDownSCNFile frees them, so
// a TPlatoon pointer kept beyond that call no longer points to a record; an index can be checked
// against the new scenario.
extern "C" BR_EXPORT TPlatoon* _Platoon;
extern "C" BR_EXPORT MYCREWMEMBER* _Crew;
extern "C" BR_EXPORT TNode* _Node;
extern "C" BR_EXPORT TArea* _Area;
extern "C" BR_EXPORT TCombatScript* _CombatScript;
extern "C" BR_EXPORT TCombatScriptRow* _CombatScriptRow;
extern "C" BR_EXPORT MULTIPLAYERAREA* _MArea;
// Test for -1 before using it as an index into _Platoon.
extern "C" BR_EXPORT int32_t _PlayerPlatoon;  // -1 when none
extern "C" BR_EXPORT int32_t _PlayerNat;

// A fixed array, present even without a scenario. Unlike the blocks above it cannot be null, so a
// null test says nothing about whether its entries are in use.
extern "C" BR_EXPORT TArtillery _Artillery[MAXARTILLERY];
extern "C" BR_EXPORT TArtilleryStrikes _ArtilleryStrikes;
extern "C" BR_EXPORT BLOCKTABAIDATA* _BlockTabAIData;
extern "C" BR_EXPORT VXFOBJECT _vxfObject[MAXVXFOBJECT];
extern "C" BR_EXPORT TGameMessages _GameMessages;
extern "C" BR_EXPORT char** _GameMessageStrings;
extern "C" BR_EXPORT TMissionGoal _MissionGoal[MAXMISSIONGOAL];
// A state used as the row must lie within 0 to 46, and a text has room for 31 characters. A new
// state needs a new row, which changes the exported size.
extern "C" BR_EXPORT char _PlatoonStateToString[47][32];
extern "C" BR_EXPORT char _PlatoonMemberDesc[4][28];
// Both matrices grow with the square of MAXUNIT: doubling it makes each four times as large.
extern "C" BR_EXPORT int32_t _SpottingMatrix[MAXUNIT][MAXUNIT];
extern "C" BR_EXPORT int32_t _SpottingMatrix2[MAXUNIT][MAXUNIT];
// Two separate queues of one type; an entry put in one does not appear in the other.
extern "C" BR_EXPORT TImpactQueue _LocalImpact;
extern "C" BR_EXPORT TImpactQueue _NetImpact;
extern "C" BR_EXPORT MCHATMSG _mChatMsg;
extern "C" BR_EXPORT TWeather _Weather;
extern "C" BR_EXPORT TWind _Wind;
extern "C" BR_EXPORT uint8_t _NatColor[2][5];
extern "C" BR_EXPORT int32_t _vdColor;
extern "C" BR_EXPORT AIWAYPOINT* _AIWayPoint;

// Blocks that are not exported: paths, path nodes and strongpoints.
extern TPath* Path;
// Declared without C linkage or export, so these can change without affecting other modules, but
// the short global names must stay unique within the library.
extern TPathNode* PathNode;
extern TStrongPoint* StrongPoint;
extern TBehaviourSet BehaviourSet[MAXBEHAVIOURSET];

// ---------------------------------------------------------------- the record set

// Allocates the scenario blocks zero-filled (nothing when they exist already).
void AllocSCNArrays();
// Frees every allocated scenario block and nulls its pointer; returns 1.
int ShutDownSCNFile();
// The leading underscore makes this a separate function from ShutDownSCNFile; this is the one
// other modules can import.
extern "C" BR_EXPORT int _ShutDownSCNFile();
// 0 when the unit does not offer the option, 1 offered, 3 fitted.
int GetUnitOptionState(const TUnit* unit, int optionId);
// 1 when a crew record, not the player, works the station (-1: any station).
int IsCrewStationAI(const TUnit* unit, int station);

// Pointer subtraction counts records, not bytes: &_Unit[2] gives 2. The pointer must lie within
// the current _Unit block, so null or a unit of an earlier scenario gives no usable index.
inline int UnitIndex(const TUnit* unit) { return static_cast<int>(unit - _Unit); }
// The same rule holds for _Platoon. The result can be compared directly with _PlayerPlatoon, which
// is -1 when there is none and so matches no valid record.
inline int PlatoonIndex(const TPlatoon* platoon) { return static_cast<int>(platoon - _Platoon); }
