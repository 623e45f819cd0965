// Platoons, crews and the scenario tables the loader fills. Every offset
// is checked after its struct.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/core/RecordLimits.h"
#include "platform/Platform.h"

// ---------------------------------------------------------------- platoons, crews and the scenario tables

struct TPlatoon {
  int8_t Nation;                                 // 0 German, 1 US
  uint8_t Formation;
  // Bounds the entries of Member that count: with a value of 3 only Member[0] to Member[2] are in
  // use. A ninth unit has no place, since the byte after Member[7] already belongs to the next
  // field.
  uint8_t UnitCnt;                               // at most 8
  uint8_t UnitCntStart;
  uint8_t Member[8];                             // member 0 leads
  // The digits in a reserved name are its hexadecimal offset, here 0x0C. Carving a new field out
  // of such a gap means shortening the array by the same number of bytes and renaming what is
  // left, or the assertions after the struct fail.
  uint8_t Reserved000C[1];
  int8_t Variation[3];                           // all zero = every variation
  int32_t FirstScript;                           // -1 none
  int32_t CurScript;
  int32_t CurRow;
  int32_t ScriptStatus;
  int32_t EventCursor;
  int32_t BestScript;
  int32_t ScriptChoice;                          // scratch of the script choice
  // Counts in 1/1024 s, so 2048 stands for two seconds. The field has to stay signed, because a
  // value below zero is the off state and not a time that has run out.
  int32_t RetargetTimer;                         // 1/1024 s, negative = off
  uint8_t Reserved0030[12];
  // A slot is tested by the first character, so clearing that one byte is enough to mark it free.
  // Text that ends in a zero byte can be 31 characters long.
  char Name[32];                                 // empty = free slot
  int32_t PosX;
  int32_t PosY;
  uint8_t MoveMode;
  uint8_t Reinforcement;
  uint8_t BoundMoving;
  uint8_t LoadedInfantry;
  int32_t LinkedEngageRow;
  // Three rows of eight bytes, the same width as Member. SelectionMemory[2][5] is byte 2 * 8 + 5 =
  // 21 of the block, at 0x6C + 0x15 = 0x81.
  uint8_t SelectionMemory[3][8];
  uint8_t Reserved0084[8];
  uint8_t CarriesInfantry;
  uint8_t CarriedPlatoon;
  uint8_t Reserved008E[1];
  uint8_t Withdrawing;
  int32_t WithdrawRefX;
  int32_t WithdrawRefY;
  int8_t WithdrawRow;
  uint8_t Reserved0099[2];
  uint8_t HaltAll;
  uint8_t Reserved009C[4];
  int32_t CurScriptSet;
  int32_t Score;
  int32_t BoundLength[2];
  uint8_t UnderAttack;
  // A signed byte reaches 127, which is just the highest index of a table of MAXAREA = 128 areas.
  // A larger area table would need a wider field here and in DefendArea.
  int8_t TargetArea;
  uint8_t Reserved00B2[1];
  uint8_t RowDoneFlag;
  int8_t RouteKind;
  uint8_t MoveState;
  uint8_t Moving;
  uint8_t RowDoneFlag2;
  uint8_t Reserved00B8[4];
  int32_t BoxInner[4];
  int32_t BoxOuter[4];
  // Has 34 entries, the value of MAXPLATOON, but the length is written as a number. Raising the
  // constant does not lengthen this list, and lengthening the list moves all fields behind it.
  uint8_t YieldTo[34];
  uint8_t YieldCount;
  uint8_t PlayerPlatoon;
  uint8_t Reserved0100[1];
  // The sense is inverted: non-zero means that no member is infantry, so a platoon with one foot
  // unit among tanks reads 0.
  uint8_t NoFootMember;                          // 0 when a member is infantry
  uint8_t NetFlag;
  uint8_t HasMountKind1;
  // Fills 0x104 up to 0x1BC: 184 is 0xB8, and 0x104 + 0xB8 = 0x1BC.
  uint8_t Reserved0104[184];
  int8_t Field1BC;                               // -1 at load
  uint8_t Reserved01BD[1];
  // Test for the negative value before using this as an index into the areas. Zero is a valid
  // area, so a record that was merely cleared to zero names area 0 and not "none".
  int8_t DefendArea;                             // -1 none
  uint8_t AllInDefendArea;
  // Parallel to Member with the same eight places, so that the line-up at the start stays readable
  // after Member has changed.
  uint8_t MemberStart[8];
  uint8_t Reserved01C8[36];
  int8_t AlwaysScript;
  int8_t StartZone;
  uint16_t Face;
  int32_t PlayerKey;
  int32_t PlatoonID;
  int32_t MultiPlayerScore;
  // Rounds the record up to 512 bytes. Platoon i therefore starts at i * 512, and MAXPLATOON = 34
  // of them take 17408 bytes.
  uint8_t Reserved01FC[4];
};
// The size check covers what the offset checks cannot see, namely bytes added or lost behind the
// last named field. A wrong size would shift each record after the first one in a table.
static_assert(sizeof(TPlatoon) == 0x200);
// Swapping two fields of equal size leaves sizeof unchanged, so the offsets are checked one by
// one. A mismatch stops the build instead of letting other code read the wrong bytes.
static_assert(offsetof(TPlatoon, Nation) == 0x0);
static_assert(offsetof(TPlatoon, Formation) == 0x1);
static_assert(offsetof(TPlatoon, UnitCnt) == 0x2);
static_assert(offsetof(TPlatoon, UnitCntStart) == 0x3);
static_assert(offsetof(TPlatoon, Member) == 0x4);
static_assert(offsetof(TPlatoon, Variation) == 0xD);
static_assert(offsetof(TPlatoon, FirstScript) == 0x10);
static_assert(offsetof(TPlatoon, CurScript) == 0x14);
static_assert(offsetof(TPlatoon, CurRow) == 0x18);
static_assert(offsetof(TPlatoon, ScriptStatus) == 0x1C);
static_assert(offsetof(TPlatoon, EventCursor) == 0x20);
static_assert(offsetof(TPlatoon, BestScript) == 0x24);
static_assert(offsetof(TPlatoon, ScriptChoice) == 0x28);
static_assert(offsetof(TPlatoon, RetargetTimer) == 0x2C);
static_assert(offsetof(TPlatoon, Name) == 0x3C);
static_assert(offsetof(TPlatoon, PosX) == 0x5C);
static_assert(offsetof(TPlatoon, PosY) == 0x60);
static_assert(offsetof(TPlatoon, MoveMode) == 0x64);
static_assert(offsetof(TPlatoon, Reinforcement) == 0x65);
static_assert(offsetof(TPlatoon, BoundMoving) == 0x66);
static_assert(offsetof(TPlatoon, LoadedInfantry) == 0x67);
static_assert(offsetof(TPlatoon, LinkedEngageRow) == 0x68);
static_assert(offsetof(TPlatoon, SelectionMemory) == 0x6C);
static_assert(offsetof(TPlatoon, CarriesInfantry) == 0x8C);
static_assert(offsetof(TPlatoon, CarriedPlatoon) == 0x8D);
static_assert(offsetof(TPlatoon, Withdrawing) == 0x8F);
static_assert(offsetof(TPlatoon, WithdrawRefX) == 0x90);
static_assert(offsetof(TPlatoon, WithdrawRefY) == 0x94);
static_assert(offsetof(TPlatoon, WithdrawRow) == 0x98);
static_assert(offsetof(TPlatoon, HaltAll) == 0x9B);
static_assert(offsetof(TPlatoon, CurScriptSet) == 0xA0);
static_assert(offsetof(TPlatoon, Score) == 0xA4);
static_assert(offsetof(TPlatoon, BoundLength) == 0xA8);
static_assert(offsetof(TPlatoon, UnderAttack) == 0xB0);
static_assert(offsetof(TPlatoon, TargetArea) == 0xB1);
static_assert(offsetof(TPlatoon, RowDoneFlag) == 0xB3);
static_assert(offsetof(TPlatoon, RouteKind) == 0xB4);
static_assert(offsetof(TPlatoon, MoveState) == 0xB5);
static_assert(offsetof(TPlatoon, Moving) == 0xB6);
static_assert(offsetof(TPlatoon, RowDoneFlag2) == 0xB7);
static_assert(offsetof(TPlatoon, BoxInner) == 0xBC);
static_assert(offsetof(TPlatoon, BoxOuter) == 0xCC);
static_assert(offsetof(TPlatoon, YieldTo) == 0xDC);
static_assert(offsetof(TPlatoon, YieldCount) == 0xFE);
static_assert(offsetof(TPlatoon, PlayerPlatoon) == 0xFF);
static_assert(offsetof(TPlatoon, NoFootMember) == 0x101);
static_assert(offsetof(TPlatoon, NetFlag) == 0x102);
static_assert(offsetof(TPlatoon, HasMountKind1) == 0x103);
static_assert(offsetof(TPlatoon, Field1BC) == 0x1BC);
static_assert(offsetof(TPlatoon, DefendArea) == 0x1BE);
static_assert(offsetof(TPlatoon, AllInDefendArea) == 0x1BF);
static_assert(offsetof(TPlatoon, MemberStart) == 0x1C0);
static_assert(offsetof(TPlatoon, AlwaysScript) == 0x1EC);
static_assert(offsetof(TPlatoon, StartZone) == 0x1ED);
static_assert(offsetof(TPlatoon, Face) == 0x1EE);
static_assert(offsetof(TPlatoon, PlayerKey) == 0x1F0);
static_assert(offsetof(TPlatoon, PlatoonID) == 0x1F4);
static_assert(offsetof(TPlatoon, MultiPlayerScore) == 0x1F8);

struct MYCREWMEMBER {
  // The three texts take 50 + 12 + 22 = 84 bytes, which is 0x54 and a multiple of four. The
  // integers behind them are thus aligned without hidden padding; changing one text length by a
  // single byte would break that.
  char Name[50];
  char RankShort[12];
  char RankLong[22];
  int32_t Skill[8];                              // Commander, Gunner, Driver, Loader, RadioOp, Engineering, Spotting, Moral
  uint8_t Reserved0074[8];
  // Uses the same index as Skill, so entry 1 is the gunner in both: Skill[1] lies at 0x58 and
  // FloatSkill[1] at 0x80. The fraction kept here would be lost in the integer copy.
  float FloatSkill[8];                           // the same skills, grown by practice
  uint8_t Reserved009C[100];
};
static_assert(sizeof(MYCREWMEMBER) == 0x100);
static_assert(offsetof(MYCREWMEMBER, Name) == 0x0);
static_assert(offsetof(MYCREWMEMBER, RankShort) == 0x32);
static_assert(offsetof(MYCREWMEMBER, RankLong) == 0x3E);
static_assert(offsetof(MYCREWMEMBER, Skill) == 0x54);
static_assert(offsetof(MYCREWMEMBER, FloatSkill) == 0x7C);

struct TNode {
  // The upper 16 bits are whole cells and the lower 16 the fraction: 0x18000 is 1.5 cells.
  // Multiplying two such values needs a 64-bit product before shifting back by 16.
  int32_t X;                                     // 16.16 cells
  int32_t Y;
  int32_t Width;
  int32_t BelongsTo;
};
static_assert(sizeof(TNode) == 0x10);
static_assert(offsetof(TNode, X) == 0x0);
static_assert(offsetof(TNode, Y) == 0x4);
static_assert(offsetof(TNode, Width) == 0x8);
static_assert(offsetof(TNode, BelongsTo) == 0xC);

struct TPathNode {
  // An index instead of a pointer, and 16 signed bits are ample for MAXNODE = 2048 nodes. Keeping
  // the position in TNode lets several path nodes refer to the same place.
  int16_t Node;
  // Next and Prev link the nodes in both directions. Check the sign before following a link, since
  // a negative value used as an index reads in front of the table.
  int16_t Next;                                  // negative = end
  int16_t Prev;
  int16_t Path;                                  // -1 none
};
static_assert(sizeof(TPathNode) == 0x8);
static_assert(offsetof(TPathNode, Node) == 0x0);
static_assert(offsetof(TPathNode, Next) == 0x2);
static_assert(offsetof(TPathNode, Prev) == 0x4);
static_assert(offsetof(TPathNode, Path) == 0x6);

struct TPath {
  // The chain can be entered at either end: from here along Next, or from LastPathNode along Prev.
  // Adding or removing an end node must update this record as well as the neighbour's link.
  int16_t FirstPathNode;
  int16_t LastPathNode;
  uint8_t Defensive;
  uint8_t Offensive;
  uint8_t Retreat;
  // Brings PathType to offset 8; without this byte the compiler would insert the same gap
  // invisibly.
  uint8_t Reserved0007[1];
  int32_t PathType;
  char Name[24];                                 // empty = free slot
};
static_assert(sizeof(TPath) == 0x24);
static_assert(offsetof(TPath, FirstPathNode) == 0x0);
static_assert(offsetof(TPath, LastPathNode) == 0x2);
static_assert(offsetof(TPath, Defensive) == 0x4);
static_assert(offsetof(TPath, Offensive) == 0x5);
static_assert(offsetof(TPath, Retreat) == 0x6);
static_assert(offsetof(TPath, PathType) == 0x8);
static_assert(offsetof(TPath, Name) == 0xC);

struct TArea {
  // An area holds no coordinates of its own, only two node indexes for its corners. Moving one of
  // these nodes changes the rectangle, and reading the bounds takes a lookup of both.
  uint16_t NodeA;                                // lower corner node
  uint16_t NodeB;                                // upper corner node
  int16_t NextInGroup;                           // -1 none
  int16_t SecondLink;
  int16_t GroupHead;
  // The two values are separate bits, so an area that is the target of both goals has 0xC0 set.
  // Test with a mask rather than for equality.
  uint16_t Flags;                                // 0x80 clear-goal target, 0x40 hold-goal target
  int16_t Field0C;
  char Name[48];                                 // empty = free slot
  // Tells how many entries of Occupant are in use. The list holds 64, the value of MAXUNIT, so it
  // has room for each unit once but not for duplicates on top of that.
  uint8_t OccupantCnt;
  uint8_t OccupantCntStart;
  uint8_t Occupant[64];
};
static_assert(sizeof(TArea) == 0x80);
static_assert(offsetof(TArea, NodeA) == 0x0);
static_assert(offsetof(TArea, NodeB) == 0x2);
static_assert(offsetof(TArea, NextInGroup) == 0x4);
static_assert(offsetof(TArea, SecondLink) == 0x6);
static_assert(offsetof(TArea, GroupHead) == 0x8);
static_assert(offsetof(TArea, Flags) == 0xA);
static_assert(offsetof(TArea, Field0C) == 0xC);
static_assert(offsetof(TArea, Name) == 0xE);
static_assert(offsetof(TArea, OccupantCnt) == 0x3E);
static_assert(offsetof(TArea, OccupantCntStart) == 0x3F);
static_assert(offsetof(TArea, Occupant) == 0x40);

struct TStrongPoint {
  // Because 0 marks the entry as free, a point in use cannot lie at x = 0. Clearing this field
  // frees the entry even if the others keep old values, so test it before reading them.
  int32_t X;                                     // 0 = free entry
  int32_t Y;
  uint16_t Heading;
  int16_t UsableBy;                              // 1 armoured, 2 soft
  int16_t Area;                                  // -1 none
  uint8_t Occupied;
  uint8_t Reached;
};
static_assert(sizeof(TStrongPoint) == 0x10);
static_assert(offsetof(TStrongPoint, X) == 0x0);
static_assert(offsetof(TStrongPoint, Y) == 0x4);
static_assert(offsetof(TStrongPoint, Heading) == 0x8);
static_assert(offsetof(TStrongPoint, UsableBy) == 0xA);
static_assert(offsetof(TStrongPoint, Area) == 0xC);
static_assert(offsetof(TStrongPoint, Occupied) == 0xE);
static_assert(offsetof(TStrongPoint, Reached) == 0xF);

struct TCombatScript {
  char NameShort[16];                            // empty = not defined
  char NameLong[32];
  int32_t Event;
  // Each parameter is a pair of a group and a value, stored side by side. The value is to be read
  // together with its group, so change the two as one.
  int32_t EventParm1Group;
  int32_t EventParm1;
  int32_t EventParm2Group;
  int32_t EventParm2;
  int8_t Priority;
  uint8_t Removed;
  uint8_t ReturnToTop;
  uint8_t RemoveOnExit;
  int32_t FirstScriptRow;
  // Scripts are linked by index inside one table, so the order of a chain need not be the order of
  // the records.
  int32_t NextScript;
  uint8_t Reserved0050[4];
  int32_t ResumeRow;
  int8_t ScriptSet;
  uint8_t EventTrue;
  uint8_t Candidate;
  int8_t CombatGroup;
};
static_assert(sizeof(TCombatScript) == 0x5C);
static_assert(offsetof(TCombatScript, NameShort) == 0x0);
static_assert(offsetof(TCombatScript, NameLong) == 0x10);
static_assert(offsetof(TCombatScript, Event) == 0x30);
static_assert(offsetof(TCombatScript, EventParm1Group) == 0x34);
static_assert(offsetof(TCombatScript, EventParm1) == 0x38);
static_assert(offsetof(TCombatScript, EventParm2Group) == 0x3C);
static_assert(offsetof(TCombatScript, EventParm2) == 0x40);
static_assert(offsetof(TCombatScript, Priority) == 0x44);
static_assert(offsetof(TCombatScript, Removed) == 0x45);
static_assert(offsetof(TCombatScript, ReturnToTop) == 0x46);
static_assert(offsetof(TCombatScript, RemoveOnExit) == 0x47);
static_assert(offsetof(TCombatScript, FirstScriptRow) == 0x48);
static_assert(offsetof(TCombatScript, NextScript) == 0x4C);
static_assert(offsetof(TCombatScript, ResumeRow) == 0x54);
static_assert(offsetof(TCombatScript, ScriptSet) == 0x58);
static_assert(offsetof(TCombatScript, EventTrue) == 0x59);
static_assert(offsetof(TCombatScript, Candidate) == 0x5A);
static_assert(offsetof(TCombatScript, CombatGroup) == 0x5B);

struct TCombatScriptRow {
  int32_t Command;
  int32_t Parm1Group;
  int32_t Parm1;
  // Sits between the two parameter pairs, so Parm2Group is at 0x10 and not directly behind Parm1.
  // The four parameter words cannot be handled as one array here, although they are adjacent in
  // TCombatScript.
  int32_t Deadline;
  int32_t Parm2Group;
  int32_t Parm2;
  uint8_t Reserved0018[4];
  uint8_t Formation;
  int8_t MessageID;
  int8_t SendTo;
  uint8_t SendTime;
  int32_t NextRow;                               // -1 when not defined
  int32_t PrevRow;
  int8_t RowState;
  uint8_t Reserved0029[1];
  int8_t CombatGroup;
  // Holds 0 to 127, which just covers the indexes of MAXCOMBATSCRIPT = 128 scripts.
  int8_t CombatScript;
};
static_assert(sizeof(TCombatScriptRow) == 0x2C);
static_assert(offsetof(TCombatScriptRow, Command) == 0x0);
static_assert(offsetof(TCombatScriptRow, Parm1Group) == 0x4);
static_assert(offsetof(TCombatScriptRow, Parm1) == 0x8);
static_assert(offsetof(TCombatScriptRow, Deadline) == 0xC);
static_assert(offsetof(TCombatScriptRow, Parm2Group) == 0x10);
static_assert(offsetof(TCombatScriptRow, Parm2) == 0x14);
static_assert(offsetof(TCombatScriptRow, Formation) == 0x1C);
static_assert(offsetof(TCombatScriptRow, MessageID) == 0x1D);
static_assert(offsetof(TCombatScriptRow, SendTo) == 0x1E);
static_assert(offsetof(TCombatScriptRow, SendTime) == 0x1F);
static_assert(offsetof(TCombatScriptRow, NextRow) == 0x20);
static_assert(offsetof(TCombatScriptRow, PrevRow) == 0x24);
static_assert(offsetof(TCombatScriptRow, RowState) == 0x28);
static_assert(offsetof(TCombatScriptRow, CombatGroup) == 0x2A);
static_assert(offsetof(TCombatScriptRow, CombatScript) == 0x2B);

struct MULTIPLAYERAREA {
  // Only this corner value decides whether the zone exists, so a zone in use cannot begin at x =
  // 0.
  int32_t X0;                                    // 0 = empty zone
  int32_t Y0;
  int32_t X1;
  int32_t Y1;
  // The bit for a nation is 2 >> nation for resupply and 8 >> nation for respawn. Nation 1 gives 2
  // >> 1 = 1 and 8 >> 1 = 4, so nation 0 has the higher bit of each pair.
  int32_t Kind;                                  // 2/1 resupply, 8/4 respawn zone of nation 0/1
  int32_t ZoneID;
};
static_assert(sizeof(MULTIPLAYERAREA) == 0x18);
static_assert(offsetof(MULTIPLAYERAREA, X0) == 0x0);
static_assert(offsetof(MULTIPLAYERAREA, Y0) == 0x4);
static_assert(offsetof(MULTIPLAYERAREA, X1) == 0x8);
static_assert(offsetof(MULTIPLAYERAREA, Y1) == 0xC);
static_assert(offsetof(MULTIPLAYERAREA, Kind) == 0x10);
static_assert(offsetof(MULTIPLAYERAREA, ZoneID) == 0x14);

struct TBehaviourSet {
  uint8_t Enabled;
  uint8_t Reserved0001[3];
  // The row is the second index, so the seven rows of one k are adjacent while the three values of
  // one row lie 28 bytes apart. Value[1][2] is word 9, at 4 + 9 * 4 = 0x28.
  int32_t Value[3][7];                           // Value[k][row]
};
static_assert(sizeof(TBehaviourSet) == 0x58);
static_assert(offsetof(TBehaviourSet, Enabled) == 0x0);
static_assert(offsetof(TBehaviourSet, Value) == 0x4);

struct TArtillery {
  // Ptr32 keeps a pointer in four bytes, as the offset of Ammo shows. A plain pointer would take
  // eight bytes in a 64-bit build and move what follows.
  Ptr32<GUNCSV> Gun;                             // null = free record
  // Indexed by ammunition kind, 0 to AMMO_KINDS - 1, the same number that is the second index of
  // Ammo in the unit record.
  Ptr32<AMMOCSV> Ammo[6];                        // first ammunition of each kind
  int32_t Count;
  int32_t ParmB;
  int32_t ParmC;
};
static_assert(sizeof(TArtillery) == 0x28);
static_assert(offsetof(TArtillery, Gun) == 0x0);
static_assert(offsetof(TArtillery, Ammo) == 0x4);
static_assert(offsetof(TArtillery, Count) == 0x1C);
static_assert(offsetof(TArtillery, ParmB) == 0x20);
static_assert(offsetof(TArtillery, ParmC) == 0x24);

struct TArtilleryStrikes {
  // Must not exceed 16, the length of the arrays below. It is a 16-bit field followed by two
  // reserved bytes so that Nation starts at offset 4.
  int16_t Count;                                 // pending requests
  uint8_t Reserved0002[2];
  // Request i is spread over six parallel arrays, each 0x40 bytes long, so request 3 has its X0 at
  // 0x84 + 12 = 0x90. Taking a request out of the middle means moving the later entries in all
  // six.
  int32_t Nation[16];
  int32_t Strike[16];
  int32_t X0[16];
  int32_t Y0[16];
  int32_t X1[16];
  int32_t Y1[16];
};
static_assert(sizeof(TArtilleryStrikes) == 0x184);
static_assert(offsetof(TArtilleryStrikes, Count) == 0x0);
static_assert(offsetof(TArtilleryStrikes, Nation) == 0x4);
static_assert(offsetof(TArtilleryStrikes, Strike) == 0x44);
static_assert(offsetof(TArtilleryStrikes, X0) == 0x84);
static_assert(offsetof(TArtilleryStrikes, Y0) == 0xC4);
static_assert(offsetof(TArtilleryStrikes, X1) == 0x104);
static_assert(offsetof(TArtilleryStrikes, Y1) == 0x144);
