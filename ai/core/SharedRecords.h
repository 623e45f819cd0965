// Records the AI library shares with the engine: objects, hits and impacts,
// messages, goals, weather, status and way points. Every offset is checked
// after its struct.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/core/RecordLimits.h"
#include "platform/Platform.h"

// ---------------------------------------------------------------- records shared with the engine

struct VXFOBJECT {
  int32_t Height;
  int32_t Class;
  int32_t Attribute;
  // Names the table row that Value belongs to. Changing the index without refilling Value leaves
  // an object with the numbers of another row.
  int32_t AttribIndex;                           // row of [ObjectAttribute]
  int32_t Reserved10;
  // Column c is stored in Value[c - 1], because column 0 is left out. Column 4 is thus Value[3],
  // at 0x14 + 12 = 0x20.
  int32_t Value[9];                              // columns 1 to 9 of that row
  uint8_t Reserved0038[8];
};
static_assert(sizeof(VXFOBJECT) == 0x40);
static_assert(offsetof(VXFOBJECT, Height) == 0x0);
static_assert(offsetof(VXFOBJECT, Class) == 0x4);
static_assert(offsetof(VXFOBJECT, Attribute) == 0x8);
static_assert(offsetof(VXFOBJECT, AttribIndex) == 0xC);
static_assert(offsetof(VXFOBJECT, Reserved10) == 0x10);
static_assert(offsetof(VXFOBJECT, Value) == 0x14);

struct OBJECTHIT {
  Ptr32<GUNCSV> Gun;
  Ptr32<AMMOCSV> Ammo;
  uint8_t Reserved0008[4];
  uint8_t Kind;                                  // 1 weapon hit
  // Signed so that -1 can stand for no shooter. Unit indexes 0 to 63 fit easily, but check the
  // sign before looking up the unit.
  int8_t Shooter;                                // -1 none
  // Reads the other way round from what one may expect: zero is the gun hit.
  uint8_t NotGunHit;                             // non-zero for a collision
  uint8_t Reserved000F[17];
};
static_assert(sizeof(OBJECTHIT) == 0x20);
static_assert(offsetof(OBJECTHIT, Gun) == 0x0);
static_assert(offsetof(OBJECTHIT, Ammo) == 0x4);
static_assert(offsetof(OBJECTHIT, Kind) == 0xC);
static_assert(offsetof(OBJECTHIT, Shooter) == 0xD);
static_assert(offsetof(OBJECTHIT, NotGunHit) == 0xE);

struct vxImpactMessage {
  // Kept as five plain words because the record is passed on as a block. Its 20 bytes have to
  // match the engine's record, or the copy would cut it short or run over.
  int32_t Data[5];                               // the engine's impact record, copied whole
};
static_assert(sizeof(vxImpactMessage) == 0x14);
static_assert(offsetof(vxImpactMessage, Data) == 0x0);

struct TImpactQueue {
  // The array has 64 entries but the count stops at 63, so the counted ones are Impact[0] to
  // Impact[62]. Test for a full queue before adding an impact.
  int32_t Count;                                 // at most 63
  vxImpactMessage Impact[64];
};
static_assert(sizeof(TImpactQueue) == 0x504);
static_assert(offsetof(TImpactQueue, Count) == 0x0);
static_assert(offsetof(TImpactQueue, Impact) == 0x4);

struct TChatSlot {
  // With nation 0 the value is 0x80 and with nation 1 it is 0x81, so neither can be mistaken for 0
  // or 1. Filling a slot with zeros makes it free.
  int32_t Target;                                // 0 free, 1 all, 0x80 + nation
  char Text[128];
};
static_assert(sizeof(TChatSlot) == 0x84);
static_assert(offsetof(TChatSlot, Target) == 0x0);
static_assert(offsetof(TChatSlot, Text) == 0x4);

struct MCHATMSG {
  // Sixteen slots of 132 bytes take 2112 bytes, or 0x840, which puts the stop flag directly behind
  // them.
  TChatSlot Slot[16];
  uint8_t Stop;                                  // the client's stop flag
  uint8_t Reserved0841[3];
};
static_assert(sizeof(MCHATMSG) == 0x844);
static_assert(offsetof(MCHATMSG, Slot) == 0x0);
static_assert(offsetof(MCHATMSG, Stop) == 0x840);

struct GAMEMESSAGE {
  int32_t ID;                                    // -1 free text, 0 skipped
  // Plain milliseconds, unlike the unit timers that count 1/1024 s. Comparing the two without
  // converting drifts by 2.4 percent: one second is 1000 here and 1024 there.
  int32_t Time;                                  // mission time in ms
  int32_t Param[4];
  int32_t Valid;
  // Colour, Space and Text follow each other without a gap and are read as one string from this
  // address. Category 3 gives 0xF3; the value is never zero, so it does not end the string.
  uint8_t Colour;                                // 0xF0 + category; the display string starts here
  // Has to be non-zero: a zero byte here would end the display string before it reaches Text.
  uint8_t Space;
  // Runs from 0x1E to 0xFE, so a text and its ending zero must fit in 225 bytes. One byte more
  // would overwrite Category, the last byte of the record.
  char Text[225];
  uint8_t Category;
};
static_assert(sizeof(GAMEMESSAGE) == 0x100);
static_assert(offsetof(GAMEMESSAGE, ID) == 0x0);
static_assert(offsetof(GAMEMESSAGE, Time) == 0x4);
static_assert(offsetof(GAMEMESSAGE, Param) == 0x8);
static_assert(offsetof(GAMEMESSAGE, Valid) == 0x18);
static_assert(offsetof(GAMEMESSAGE, Colour) == 0x1C);
static_assert(offsetof(GAMEMESSAGE, Space) == 0x1D);
static_assert(offsetof(GAMEMESSAGE, Text) == 0x1E);
static_assert(offsetof(GAMEMESSAGE, Category) == 0xFF);

struct TGameMessages {
  GAMEMESSAGE Entry[256];
  // Each index has one owner. The AI library may read this one to see how far the engine has come
  // but must not set it, and the reverse holds for WriteIndex.
  int32_t ReadIndex;                             // owned by the engine
  int32_t WriteIndex;                            // owned by the AI library
};
static_assert(sizeof(TGameMessages) == 0x10008);
static_assert(offsetof(TGameMessages, Entry) == 0x0);
static_assert(offsetof(TGameMessages, ReadIndex) == 0x10000);
static_assert(offsetof(TGameMessages, WriteIndex) == 0x10004);

struct TMissionGoal {
  char Text[126];
  // Separate from GoalState, so the two can be compared to tell whether the present outcome has
  // been announced.
  int8_t AnnouncedState;
  uint8_t Reserved007F[1];
  char Name[32];
  uint8_t TargetFlags[64];
  uint8_t StartCount;
  uint8_t Count;
  uint8_t AliveCount;
  uint8_t Percent;
  int32_t Priority;                              // 0 primary, 1 secondary, 2 bonus, 3 hidden
  // The low digit numbers the kinds: Kind - 0x90000 runs from 0 for destroy to 5 for hold. A
  // record cleared to zero therefore has none of these kinds.
  int32_t Kind;                                  // 0x90000 destroy .. 0x90005 hold
  int32_t Value;
  int32_t Parm1Group;
  int32_t Parm1;
  int32_t Parm2Group;
  int32_t Parm2;
  int16_t GoalState;                             // 0 pending, 1 success, 2 failed
  uint8_t Defined;
  int8_t Nation;
};
static_assert(sizeof(TMissionGoal) == 0x104);
static_assert(offsetof(TMissionGoal, Text) == 0x0);
static_assert(offsetof(TMissionGoal, AnnouncedState) == 0x7E);
static_assert(offsetof(TMissionGoal, Name) == 0x80);
static_assert(offsetof(TMissionGoal, TargetFlags) == 0xA0);
static_assert(offsetof(TMissionGoal, StartCount) == 0xE0);
static_assert(offsetof(TMissionGoal, Count) == 0xE1);
static_assert(offsetof(TMissionGoal, AliveCount) == 0xE2);
static_assert(offsetof(TMissionGoal, Percent) == 0xE3);
static_assert(offsetof(TMissionGoal, Priority) == 0xE4);
static_assert(offsetof(TMissionGoal, Kind) == 0xE8);
static_assert(offsetof(TMissionGoal, Value) == 0xEC);
static_assert(offsetof(TMissionGoal, Parm1Group) == 0xF0);
static_assert(offsetof(TMissionGoal, Parm1) == 0xF4);
static_assert(offsetof(TMissionGoal, Parm2Group) == 0xF8);
static_assert(offsetof(TMissionGoal, Parm2) == 0xFC);
static_assert(offsetof(TMissionGoal, GoalState) == 0x100);
static_assert(offsetof(TMissionGoal, Defined) == 0x102);
static_assert(offsetof(TMissionGoal, Nation) == 0x103);

struct TWindLayer {
  int32_t BoxMin[3];
  int32_t BoxMax[3];
  // Four points of three components each. KeyPoint[2][1] is word 2 * 3 + 1 = 7, at 0x18 + 28 =
  // 0x34.
  int32_t KeyPoint[4][3];
  int32_t KeyCursor;
  int32_t Phase;
  // The only part of the layer marked as read by the engine, so its offset matters outside the AI
  // library as well.
  int32_t Current[3];                            // read by the engine
};
static_assert(sizeof(TWindLayer) == 0x5C);
static_assert(offsetof(TWindLayer, BoxMin) == 0x0);
static_assert(offsetof(TWindLayer, BoxMax) == 0xC);
static_assert(offsetof(TWindLayer, KeyPoint) == 0x18);
static_assert(offsetof(TWindLayer, KeyCursor) == 0x48);
static_assert(offsetof(TWindLayer, Phase) == 0x4C);
static_assert(offsetof(TWindLayer, Current) == 0x50);

struct TWeatherRecord {
  int32_t Kind;
  uint32_t Start;                                // ms of the day
  // The last millisecond still belongs to the period. If the next one starts at 21600000, which is
  // six in the morning, this one has to end at 21599999, or both would match at that instant.
  uint32_t End;                                  // inclusive
  int32_t ValueA;
  int32_t ValueB;
  uint8_t Reserved0014[4];
  TWindLayer Layer[4];
};
static_assert(sizeof(TWeatherRecord) == 0x188);
static_assert(offsetof(TWeatherRecord, Kind) == 0x0);
static_assert(offsetof(TWeatherRecord, Start) == 0x4);
static_assert(offsetof(TWeatherRecord, End) == 0x8);
static_assert(offsetof(TWeatherRecord, ValueA) == 0xC);
static_assert(offsetof(TWeatherRecord, ValueB) == 0x10);
static_assert(offsetof(TWeatherRecord, Layer) == 0x18);

struct TWeather {
  // Index 6 is the fallback, so a search through the scenario's periods must stop after index 5.
  // Seven records of 0x188 bytes put Current at 0xAB8.
  TWeatherRecord Record[7];                      // 0..5 the scenario's periods, 6 the default wind
  int32_t Current;
};
static_assert(sizeof(TWeather) == 0xABC);
static_assert(offsetof(TWeather, Record) == 0x0);
static_assert(offsetof(TWeather, Current) == 0xAB8);

struct TWind {
  // The same type and number of layers as in a weather record, so a period's layers can be copied
  // over as one block of 4 * 0x5C = 0x170 bytes.
  TWindLayer Layer[4];
};
static_assert(sizeof(TWind) == 0x170);
static_assert(offsetof(TWind, Layer) == 0x0);

struct AISTATUS {
  uint8_t Reserved0000[40];
  // Count, capacity and peak are separate, so the highest use remains known after way points have
  // been given back.
  int32_t WayPointCount;
  int32_t WayPointCapacity;
  int32_t WayPointPeak;
  uint8_t Reserved0034[20];
  uint32_t SyncPlayerBound;                      // 1 when _vxSyncPlayer was found
  uint32_t InitInterfaceBound;                   // 1 when InitSarvathAIInterface was found
  uint8_t Reserved0050[8];
};
static_assert(sizeof(AISTATUS) == 0x58);
static_assert(offsetof(AISTATUS, WayPointCount) == 0x28);
static_assert(offsetof(AISTATUS, WayPointCapacity) == 0x2C);
static_assert(offsetof(AISTATUS, WayPointPeak) == 0x30);
static_assert(offsetof(AISTATUS, SyncPlayerBound) == 0x48);
static_assert(offsetof(AISTATUS, InitInterfaceBound) == 0x4C);

struct AIWAYPOINT {
  int32_t X;
  int32_t Y;
  // The end mark is the positive number 65535 in a 32-bit field. A test for -1 or for a negative
  // value would miss it and follow the link far outside the table of MAXAIWAYPOINT = 3072 entries.
  int32_t Next;                                  // 0xFFFF ends the list
  int32_t Flags;
  uint8_t List;
  uint8_t Owner;
  uint8_t Reserved0012[2];
};
static_assert(sizeof(AIWAYPOINT) == 0x14);
static_assert(offsetof(AIWAYPOINT, X) == 0x0);
static_assert(offsetof(AIWAYPOINT, Y) == 0x4);
static_assert(offsetof(AIWAYPOINT, Next) == 0x8);
static_assert(offsetof(AIWAYPOINT, Flags) == 0xC);
static_assert(offsetof(AIWAYPOINT, List) == 0x10);
static_assert(offsetof(AIWAYPOINT, Owner) == 0x11);
