// The records the AI library shares with the engine and the editor. Sizes and
// field offsets are part of the interface between the libraries: every record
// is checked field by field below. A 32-bit pointer slot is a Ptr32 (an
// offset in the record arena). Reserved bytes keep the named fields in place;
// later modules name more of them without moving any.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

#ifndef AI_API
#define AI_API extern "C" __attribute__((visibility("default")))
#endif

// Records of the unit, gun and ammunition tables (their own header).
struct UNITCSV;
struct GUNCSV;
struct AMMOCSV;
struct UNITOPTION;
// One 56-byte section of a unit's drive path (path finder).
struct TDriveSection;
// The AI's summary of one landscape block (block maps).
struct BLOCKTABAIDATA;

constexpr int MAXUNIT = 64;
constexpr int MAXPLATOON = 34;
constexpr int MAXCREW = 25;
constexpr int MAXNODE = 2048;
constexpr int MAXAREA = 128;
constexpr int MAXPATH = 256;
constexpr int MAXPATHNODE = 2048;
constexpr int MAXSTRONGPOINT = 128;
constexpr int MAXCOMBATSCRIPT = 128;
constexpr int MAXCOMBATSCRIPTROW = 1024;
constexpr int MAXMULTIPLAYERAREA = 64;
constexpr int MAXBEHAVIOURSET = 129;
constexpr int MAXARTILLERY = 10;
constexpr int MAXVXFOBJECT = 512;
constexpr int MAXMISSIONGOAL = 16;
constexpr int MAXWEATHER = 7;
constexpr int MAXAIWAYPOINT = 3072;
constexpr int TIMING_ENTRIES = 18;
constexpr int UNIT_GUN_SLOTS = 5;
constexpr int AMMO_KINDS = 6;
// Memory id of the scenario blocks.
constexpr int MEMID_SCENARIO = 65537;

// ---------------------------------------------------------------- unit record

struct THitBox {
  uint8_t Reserved0000[12];
  int32_t CentreX;
  int32_t CentreY;
  int32_t BaseHeight;
  uint8_t Reserved0018[16];
  int32_t LowHeight;
  int32_t HighHeight;
  int32_t CornerX[4];
  int32_t CornerY[4];
  uint8_t Reserved0050[432];
};
static_assert(sizeof(THitBox) == 0x200);
static_assert(offsetof(THitBox, CentreX) == 0xC);
static_assert(offsetof(THitBox, CentreY) == 0x10);
static_assert(offsetof(THitBox, BaseHeight) == 0x14);
static_assert(offsetof(THitBox, LowHeight) == 0x28);
static_assert(offsetof(THitBox, HighHeight) == 0x2C);
static_assert(offsetof(THitBox, CornerX) == 0x30);
static_assert(offsetof(THitBox, CornerY) == 0x40);

struct TPosHistory {
  int32_t Time;
  int32_t X;
  int32_t Y;
  uint16_t Heading;
  uint16_t TurretAngle;
  uint16_t GunElevation;
  uint8_t Reserved0012[2];
};
static_assert(sizeof(TPosHistory) == 0x14);
static_assert(offsetof(TPosHistory, Time) == 0x0);
static_assert(offsetof(TPosHistory, X) == 0x4);
static_assert(offsetof(TPosHistory, Y) == 0x8);
static_assert(offsetof(TPosHistory, Heading) == 0xC);
static_assert(offsetof(TPosHistory, TurretAngle) == 0xE);
static_assert(offsetof(TPosHistory, GunElevation) == 0x10);

struct TDamagePart {
  uint8_t PartState;                             // 0..3
  uint8_t Reserved0001[15];
};
static_assert(sizeof(TDamagePart) == 0x10);
static_assert(offsetof(TDamagePart, PartState) == 0x0);

struct TGunTask {
  int32_t Target;                                // target code
  uint8_t Reserved0004[16];
  int8_t GunSlot;
  int8_t AmmoKind;
  uint8_t Reserved0016[6];
};
static_assert(sizeof(TGunTask) == 0x1C);
static_assert(offsetof(TGunTask, Target) == 0x0);
static_assert(offsetof(TGunTask, GunSlot) == 0x14);
static_assert(offsetof(TGunTask, AmmoKind) == 0x15);

struct TContact {
  int32_t Word[4];
};
static_assert(sizeof(TContact) == 0x10);
static_assert(offsetof(TContact, Word) == 0x0);

struct TUnit {
  int32_t VDHullObject;                          // vector-display object of the hull, -1 none
  int32_t VDTurretObject;                        // vector-display object of the turret, -1 none
  uint8_t Reserved0008[16];
  uint16_t UnitType;                             // index into the nation's unit-type table
  uint8_t Reserved001A[2];
  int32_t ID;                                    // id from the scenario
  uint8_t Reserved0020[1];
  uint8_t AimRecordIndex;                        // current aim record 0..5
  uint8_t State;                                 // 0 out, 1 active, 3 destroyed, 5 reinforcement, 6 carried, 8 respawn
  uint8_t TurretFree;
  int8_t Nation;                                 // 0 German, 1 US
  int8_t ExperienceValue;
  uint8_t Experience;                            // experience level 0..5
  uint8_t Platoon;
  uint8_t PlaceInPlatoon;                        // 0 = leader
  uint8_t PlaceInPlatoonStart;
  uint8_t Reserved002A[2];
  float SpeedLimit;                              // km/h
  float CurveSpeed;                              // km/h
  float GroundSpeed;                             // km/h
  float Speed;                                   // km/h
  int32_t PosX;                                  // 16.16 cells
  int32_t PosY;
  int32_t PosZ;
  uint8_t Reserved0048[4];
  uint16_t Heading;
  uint8_t Reserved004E[2];
  int32_t Link50Unit;                            // own index at load
  int32_t Link50Dist;                            // 0x30000 at load
  int32_t TurretPos[3];
  uint16_t GunElevation;
  uint8_t Reserved0066[2];
  uint16_t TurretAngle;                          // relative to the hull
  uint8_t Reserved006A[2];
  int32_t Link6CUnit;                            // own index at load
  int32_t Link6CDist;                            // 0x30000 at load
  uint8_t Turning;
  uint8_t Fired;
  uint8_t CampaignStatus;
  uint8_t Reserved0077[17];
  uint8_t FollowLineValid;
  uint8_t Reserved0089[1];
  uint8_t IsMoving;
  uint8_t PlayerUnit;
  uint8_t PlayerPlatoonMember;
  uint8_t IsFootUnit;
  int8_t CrewIndex;                              // first MYCREWMEMBER, -1 none
  uint8_t Hatch;                                 // bit 0 AI hatch open, bit 1 hatch open
  uint32_t SelectedMask[2];                      // written by the engine
  uint8_t LeftFormation;
  uint8_t PeriodFlags[7];
  uint8_t BoundGroup;
  uint8_t Reserved00A1[7];
  int32_t PeriodQuotient[7];
  int32_t RunningTime;                           // 1/1024 s
  uint8_t Selected;
  uint8_t LastOrder;
  uint8_t Reserved00CA[2];
  int32_t PosX0;
  int32_t PosY0;
  uint8_t PastLine;
  uint8_t Reserved00D5[1];
  uint8_t DriveState;
  uint8_t DriveActive;
  uint8_t BlockedNear;
  uint8_t BlockedFar;
  uint8_t Reserved00DA[6];
  uint8_t InFormation;
  uint8_t Reserved00E1[3];
  int32_t FireMode;                              // 2 hold fire, 6 fire at will
  int32_t FiringSignature;
  int32_t OrderTarget;
  uint8_t OrderActive;
  uint8_t Reserved00F1[3];
  int32_t YieldCount;
  uint8_t Reserved00F8[2];
  uint8_t AimMovedByHand;                        // set by the engine
  uint8_t Reserved00FB[2];
  uint8_t Loaded[5];
  uint8_t Reserved0102[6];
  int32_t LoadTime[5];
  uint8_t Reserved011C[12];
  int8_t LoadedAmmo[5];                          // 7 = none
  uint8_t Reserved012D[3];
  int8_t SlotState[5];
  uint8_t Reserved0135[3];
  int32_t SlotOrder[5];
  uint8_t Reserved014C[12];
  int32_t SlotOrderY[5];
  uint8_t Reserved016C[12];
  int8_t WantedAmmo[5];
  uint8_t Reserved017D[3];
  int32_t MagazineShots[5];
  uint8_t Reserved0194[12];
  int32_t AimTimer[5];
  uint8_t Reserved01B4[12];
  int32_t AimWord[5];
  uint8_t Reserved01D4[12];
  int32_t AimWordY[5];
  uint8_t Reserved01F4[12];
  int32_t SlotRange[5];
  uint8_t Reserved0214[12];
  uint8_t AimFlag[5];
  uint8_t Reserved0225[3];
  uint8_t OnTarget[5];
  uint8_t Reserved022D[3];
  int8_t AimTask[2];                             // -1 none
  uint8_t MoraleState;                           // 2 = pinned
  uint8_t Reserved0233[1];
  Ptr32<GUNCSV> Gun[8];                          // per gun slot
  Ptr32<AMMOCSV> Ammo[5][6];                     // per gun slot and ammunition kind
  uint8_t Reserved02CC[72];
  Ptr32<UNITCSV> Type;
  uint8_t Reserved0318[1];
  uint8_t StanceCode;
  uint8_t OrderPending;
  uint8_t Reserved031B[1];
  int32_t CurPlatoonState;
  int32_t RequestedState;
  int32_t EngagePointX[2];
  int32_t EngagePointY[2];
  uint8_t Reserved0334[8];
  uint8_t ShownOrder;
  uint8_t Reserved033D[3];
  int32_t MainGunTimer;
  uint8_t Reserved0344[1];
  uint8_t PlayerFireOrder;
  int8_t FireOrderSlot;
  int8_t InfStrength;
  int32_t WaitTimer;                             // 1/1024 s
  Ptr32<TDriveSection> Sections;                 // ring of 64 drive-path sections
  uint8_t SectionsValid;
  uint8_t AlignFirst;
  uint8_t SectionCursor;
  uint8_t ViewUnit;
  uint8_t DriveMode;
  uint8_t YieldTo[64];
  int8_t TrackTail;
  int8_t TrackHead;
  uint8_t TargetClass;                           // 0 armoured, 1 unarmoured, 2 infantry
  uint8_t CoverAttribute;
  uint8_t RouteRestart;
  uint8_t RouteBlocked;
  uint8_t Reserved039B[1];
  float Fuel;
  int32_t FuelLevel;                             // percent
  int32_t BlockedCellX;
  int32_t BlockedCellY;
  TGunTask GunTask[2];
  uint8_t Reserved03E4[300];
  int32_t Track[64][2];                          // column trail ring of x, y
  int32_t SlotDistance;
  int8_t HaltRequest[3];
  uint8_t Reserved0717[1];
  uint32_t PendingDamage[3];                     // 2-bit counters written by the engine
  uint8_t Reserved0724[4];
  uint8_t AmmoFire;
  int8_t InfGunSlot;
  int8_t InfAmmo;
  uint8_t Reserved072B[33];
  TDamagePart Part[32];                          // damage part p (1..32) is Part[p - 1]
  int32_t RepairRate;
  int8_t StatusCache[16];
  int32_t LastMgTarget;
  uint8_t Reserved0964[72];
  int32_t StepMark;
  int32_t FormationSlot;
  uint8_t TrackIndex;
  uint8_t Reserved09B5[1];
  uint8_t UnderFire;
  uint8_t ControlFlags;                          // bit 1: run by another machine
  uint8_t Reserved09B8[1];
  uint8_t CanCommand;
  uint8_t Reserved09BA[2];
  int32_t LastSpotTime;
  int32_t PrevState;
  uint8_t ReservedStrongPoint;
  uint8_t DefendMode;
  uint8_t Reserved09C6[18];
  int32_t SmokePause[64];
  int32_t LastAimX;
  int32_t LastAimY;
  int32_t AimHoldTimer;
  int32_t AmmoLevel;                             // percent
  int32_t AmmoCount[5][6];
  uint8_t Reserved0B60[72];
  uint16_t Option[8];                            // bits 0-14 id, bit 15 fitted, 0xFFFF empty
  int32_t DamageSum;
  uint8_t Reserved0BBC[72];
  uint8_t NoSpeed;
  uint8_t Destroyed;
  uint8_t Reserved0C06[2];
  int32_t ThreatX;
  int32_t ThreatY;
  int32_t StateRequest[4];                       // -1 empty
  uint8_t StateRequestForce[4];
  uint8_t ArrivedFlag;
  uint8_t RouteOption;
  uint8_t Reserved0C26[2];
  int32_t HatchTimer;                            // 1/1024 s
  int32_t ReservedCellX;
  int32_t ReservedCellY;
  int32_t ConcealSum;
  int8_t Carried[3];
  uint8_t CarriedCnt;
  char CampaignLetter;
  uint8_t Reserved0C3D[1];
  uint8_t HasOption21;
  uint8_t HasOption8;
  float Armour[13];
  uint8_t Reserved0C74[256];
  uint8_t StrongPointOrder;
  uint8_t PosHistoryIndex;
  int8_t LastShooter;
  uint8_t Reserved0D77[1];
  TPosHistory PosHistory[2];
  int32_t ShotWord[5];
  uint8_t Reserved0DB4[12];
  int32_t ShotWordY[5];
  uint8_t Reserved0DD4[12];
  Ptr32<THitBox> HitBox;                         // written by the engine
  uint8_t Reserved0DE4[392];
  int32_t AimRecord[3][6];
  float MeanArmour;
  uint8_t Reserved0FB8[4];
  int32_t ShotTarget;
  uint8_t Reserved0FC0[4];
  uint8_t AimPointIdx[64];
  uint8_t WreckFlags[3];
  uint8_t Reserved1007[37];
  uint8_t AimSequence[8];
  int32_t BurnClock;
  uint8_t Reserved1038[4];
  uint8_t AnnounceLoaded[5];
  uint8_t Reserved1041[259];
  float FollowPointX;
  float FollowPointY;
  uint8_t Reserved114C[144];
  uint8_t Field11DC;                             // 0xFF at load
  uint8_t Reserved11DD[1];
  uint8_t SavedDriveMode;
  uint8_t Reserved11DF[17];
  uint8_t StandStill;
  uint8_t JoiningFormation;
  uint8_t OnFollowLine;
  uint8_t Reserved11F3[1];
  int32_t StandStillTimer;
  int32_t FollowLineDist;
  uint8_t Reserved11FC[1];
  uint8_t FollowLock;
  uint8_t GroupSync;
  uint8_t EngageStyle;
  int32_t SlotPointX[2];
  int32_t SlotBackX;
  uint8_t Reserved120C[20];
  uint8_t MultiPlayerUnit;
  uint8_t Reserved1221[2];
  uint8_t InDefendArea;
  uint8_t Reserved1224[20];
  uint8_t DefendHold;
  uint8_t DefendPlaced;
  uint8_t EngageRouteFlags;
  uint8_t Reserved123B[1];
  int32_t LogState;
  int32_t LogPrevState;
  int32_t LogRequest;
  int32_t PendingMgTarget;
  int32_t HasBowMGAmmo;
  int32_t AutoEngaging;
  int32_t OrderMode;
  uint8_t FireLineSearched;
  uint8_t Reserved1259[2];
  uint8_t SubGroup;
  int32_t EngageFlags;
  uint8_t Reserved1260[1280];
  uint8_t SkipMove;
  int8_t ActiveGunTask;
  uint8_t Reserved1762[1];
  uint8_t StateEntered;
  uint8_t Reserved1764[4];
  int32_t FireArea[4];
  int32_t LastTaskTarget[2];
  uint8_t Reserved1780[16];
  int32_t GotoX;
  int32_t GotoY;
  int32_t GotoThenMode;
  uint8_t Reserved179C[16];
  int32_t RespawnTimer;
  int32_t ZoneFlags;
  int32_t QueuedEffect;
  uint8_t Reserved17B8[5];
  uint8_t CloseCombatStage;
  uint8_t EvadeFailed;
  int8_t TargetPrio;
  uint8_t GunnerStyle;
  uint8_t Reserved17C1[1];
  int8_t FollowMode;
  uint8_t AimLocked;
  int32_t EvadeTries;
  int32_t EvadeBestScore;
  int32_t EvadeBestX;
  int32_t EvadeBestY;
  int32_t ReactionTimer;
  uint16_t CurrentWP[8];                         // 0xFFFF = none
  uint16_t FirstWP[8];
  uint16_t LastWP[8];
  uint8_t Reserved1808[5];
  uint8_t UnderThreat;
  uint8_t NearTrack;
  uint8_t NetUnitFlags;
  int32_t TrackDistance;
  int32_t LinedUpX;
  int32_t LinedUpY;
  int32_t ShotsByAmmo[6];
  uint8_t Reserved1834[24];
  int32_t ShotDistMin;
  int32_t ShotDistMax;
  uint8_t Reserved1854[36];
  int32_t Odometer;                              // 16.16 cells driven
  int32_t Score;
  TContact Contacts[64];                         // the unit's own contact table
  uint8_t Reserved1C80[128];
  Ptr32<TContact> ContactTable;
  float TargetSpeed;
  uint8_t WantsToMove;
  uint8_t FireStanceCode;
  uint8_t LineUpReset;
  uint8_t TurretOnTarget;
  uint32_t HoldGoalMask;
  uint8_t Reserved1D10[44];
  uint32_t ContactWord[64];
  int32_t TurretAim[3];
  int16_t TurretOffset;
  int8_t LastHitNumber[5];
  uint8_t LineUpDone;
  int32_t AimSpread[5];
  uint16_t AimSpreadAngle[5];
  uint8_t Reserved1E6E[2];
  float ActorMatrix[4][4];                       // written by the engine
  int32_t AmmoCountStart[5][6];
  uint8_t Reserved1F28[39];
  uint8_t Field1F4F;                             // cleared with waypoint list 5
  uint8_t Reserved1F50[32];
  int8_t ShotSignature[5];
  uint8_t Reserved1F75[3];
  int32_t ParkTimer;
  int8_t PrevLoadedAmmo[5];
  uint8_t Reserved1F81[11];
  uint32_t BlockedSince;
  uint8_t Reserved1F90[4];
  int32_t BlockedRetries;
  uint8_t AimWillHit[5];
  uint8_t Reserved1F9D[99];
};
static_assert(sizeof(TUnit) == 0x2000);
static_assert(offsetof(TUnit, VDHullObject) == 0x0);
static_assert(offsetof(TUnit, VDTurretObject) == 0x4);
static_assert(offsetof(TUnit, UnitType) == 0x18);
static_assert(offsetof(TUnit, ID) == 0x1C);
static_assert(offsetof(TUnit, AimRecordIndex) == 0x21);
static_assert(offsetof(TUnit, State) == 0x22);
static_assert(offsetof(TUnit, TurretFree) == 0x23);
static_assert(offsetof(TUnit, Nation) == 0x24);
static_assert(offsetof(TUnit, ExperienceValue) == 0x25);
static_assert(offsetof(TUnit, Experience) == 0x26);
static_assert(offsetof(TUnit, Platoon) == 0x27);
static_assert(offsetof(TUnit, PlaceInPlatoon) == 0x28);
static_assert(offsetof(TUnit, PlaceInPlatoonStart) == 0x29);
static_assert(offsetof(TUnit, SpeedLimit) == 0x2C);
static_assert(offsetof(TUnit, CurveSpeed) == 0x30);
static_assert(offsetof(TUnit, GroundSpeed) == 0x34);
static_assert(offsetof(TUnit, Speed) == 0x38);
static_assert(offsetof(TUnit, PosX) == 0x3C);
static_assert(offsetof(TUnit, PosY) == 0x40);
static_assert(offsetof(TUnit, PosZ) == 0x44);
static_assert(offsetof(TUnit, Heading) == 0x4C);
static_assert(offsetof(TUnit, Link50Unit) == 0x50);
static_assert(offsetof(TUnit, Link50Dist) == 0x54);
static_assert(offsetof(TUnit, TurretPos) == 0x58);
static_assert(offsetof(TUnit, GunElevation) == 0x64);
static_assert(offsetof(TUnit, TurretAngle) == 0x68);
static_assert(offsetof(TUnit, Link6CUnit) == 0x6C);
static_assert(offsetof(TUnit, Link6CDist) == 0x70);
static_assert(offsetof(TUnit, Turning) == 0x74);
static_assert(offsetof(TUnit, Fired) == 0x75);
static_assert(offsetof(TUnit, CampaignStatus) == 0x76);
static_assert(offsetof(TUnit, FollowLineValid) == 0x88);
static_assert(offsetof(TUnit, IsMoving) == 0x8A);
static_assert(offsetof(TUnit, PlayerUnit) == 0x8B);
static_assert(offsetof(TUnit, PlayerPlatoonMember) == 0x8C);
static_assert(offsetof(TUnit, IsFootUnit) == 0x8D);
static_assert(offsetof(TUnit, CrewIndex) == 0x8E);
static_assert(offsetof(TUnit, Hatch) == 0x8F);
static_assert(offsetof(TUnit, SelectedMask) == 0x90);
static_assert(offsetof(TUnit, LeftFormation) == 0x98);
static_assert(offsetof(TUnit, PeriodFlags) == 0x99);
static_assert(offsetof(TUnit, BoundGroup) == 0xA0);
static_assert(offsetof(TUnit, PeriodQuotient) == 0xA8);
static_assert(offsetof(TUnit, RunningTime) == 0xC4);
static_assert(offsetof(TUnit, Selected) == 0xC8);
static_assert(offsetof(TUnit, LastOrder) == 0xC9);
static_assert(offsetof(TUnit, PosX0) == 0xCC);
static_assert(offsetof(TUnit, PosY0) == 0xD0);
static_assert(offsetof(TUnit, PastLine) == 0xD4);
static_assert(offsetof(TUnit, DriveState) == 0xD6);
static_assert(offsetof(TUnit, DriveActive) == 0xD7);
static_assert(offsetof(TUnit, BlockedNear) == 0xD8);
static_assert(offsetof(TUnit, BlockedFar) == 0xD9);
static_assert(offsetof(TUnit, InFormation) == 0xE0);
static_assert(offsetof(TUnit, FireMode) == 0xE4);
static_assert(offsetof(TUnit, FiringSignature) == 0xE8);
static_assert(offsetof(TUnit, OrderTarget) == 0xEC);
static_assert(offsetof(TUnit, OrderActive) == 0xF0);
static_assert(offsetof(TUnit, YieldCount) == 0xF4);
static_assert(offsetof(TUnit, AimMovedByHand) == 0xFA);
static_assert(offsetof(TUnit, Loaded) == 0xFD);
static_assert(offsetof(TUnit, LoadTime) == 0x108);
static_assert(offsetof(TUnit, LoadedAmmo) == 0x128);
static_assert(offsetof(TUnit, SlotState) == 0x130);
static_assert(offsetof(TUnit, SlotOrder) == 0x138);
static_assert(offsetof(TUnit, SlotOrderY) == 0x158);
static_assert(offsetof(TUnit, WantedAmmo) == 0x178);
static_assert(offsetof(TUnit, MagazineShots) == 0x180);
static_assert(offsetof(TUnit, AimTimer) == 0x1A0);
static_assert(offsetof(TUnit, AimWord) == 0x1C0);
static_assert(offsetof(TUnit, AimWordY) == 0x1E0);
static_assert(offsetof(TUnit, SlotRange) == 0x200);
static_assert(offsetof(TUnit, AimFlag) == 0x220);
static_assert(offsetof(TUnit, OnTarget) == 0x228);
static_assert(offsetof(TUnit, AimTask) == 0x230);
static_assert(offsetof(TUnit, MoraleState) == 0x232);
static_assert(offsetof(TUnit, Gun) == 0x234);
static_assert(offsetof(TUnit, Ammo) == 0x254);
static_assert(offsetof(TUnit, Type) == 0x314);
static_assert(offsetof(TUnit, StanceCode) == 0x319);
static_assert(offsetof(TUnit, OrderPending) == 0x31A);
static_assert(offsetof(TUnit, CurPlatoonState) == 0x31C);
static_assert(offsetof(TUnit, RequestedState) == 0x320);
static_assert(offsetof(TUnit, EngagePointX) == 0x324);
static_assert(offsetof(TUnit, EngagePointY) == 0x32C);
static_assert(offsetof(TUnit, ShownOrder) == 0x33C);
static_assert(offsetof(TUnit, MainGunTimer) == 0x340);
static_assert(offsetof(TUnit, PlayerFireOrder) == 0x345);
static_assert(offsetof(TUnit, FireOrderSlot) == 0x346);
static_assert(offsetof(TUnit, InfStrength) == 0x347);
static_assert(offsetof(TUnit, WaitTimer) == 0x348);
static_assert(offsetof(TUnit, Sections) == 0x34C);
static_assert(offsetof(TUnit, SectionsValid) == 0x350);
static_assert(offsetof(TUnit, AlignFirst) == 0x351);
static_assert(offsetof(TUnit, SectionCursor) == 0x352);
static_assert(offsetof(TUnit, ViewUnit) == 0x353);
static_assert(offsetof(TUnit, DriveMode) == 0x354);
static_assert(offsetof(TUnit, YieldTo) == 0x355);
static_assert(offsetof(TUnit, TrackTail) == 0x395);
static_assert(offsetof(TUnit, TrackHead) == 0x396);
static_assert(offsetof(TUnit, TargetClass) == 0x397);
static_assert(offsetof(TUnit, CoverAttribute) == 0x398);
static_assert(offsetof(TUnit, RouteRestart) == 0x399);
static_assert(offsetof(TUnit, RouteBlocked) == 0x39A);
static_assert(offsetof(TUnit, Fuel) == 0x39C);
static_assert(offsetof(TUnit, FuelLevel) == 0x3A0);
static_assert(offsetof(TUnit, BlockedCellX) == 0x3A4);
static_assert(offsetof(TUnit, BlockedCellY) == 0x3A8);
static_assert(offsetof(TUnit, GunTask) == 0x3AC);
static_assert(offsetof(TUnit, Track) == 0x510);
static_assert(offsetof(TUnit, SlotDistance) == 0x710);
static_assert(offsetof(TUnit, HaltRequest) == 0x714);
static_assert(offsetof(TUnit, PendingDamage) == 0x718);
static_assert(offsetof(TUnit, AmmoFire) == 0x728);
static_assert(offsetof(TUnit, InfGunSlot) == 0x729);
static_assert(offsetof(TUnit, InfAmmo) == 0x72A);
static_assert(offsetof(TUnit, Part) == 0x74C);
static_assert(offsetof(TUnit, RepairRate) == 0x94C);
static_assert(offsetof(TUnit, StatusCache) == 0x950);
static_assert(offsetof(TUnit, LastMgTarget) == 0x960);
static_assert(offsetof(TUnit, StepMark) == 0x9AC);
static_assert(offsetof(TUnit, FormationSlot) == 0x9B0);
static_assert(offsetof(TUnit, TrackIndex) == 0x9B4);
static_assert(offsetof(TUnit, UnderFire) == 0x9B6);
static_assert(offsetof(TUnit, ControlFlags) == 0x9B7);
static_assert(offsetof(TUnit, CanCommand) == 0x9B9);
static_assert(offsetof(TUnit, LastSpotTime) == 0x9BC);
static_assert(offsetof(TUnit, PrevState) == 0x9C0);
static_assert(offsetof(TUnit, ReservedStrongPoint) == 0x9C4);
static_assert(offsetof(TUnit, DefendMode) == 0x9C5);
static_assert(offsetof(TUnit, SmokePause) == 0x9D8);
static_assert(offsetof(TUnit, LastAimX) == 0xAD8);
static_assert(offsetof(TUnit, LastAimY) == 0xADC);
static_assert(offsetof(TUnit, AimHoldTimer) == 0xAE0);
static_assert(offsetof(TUnit, AmmoLevel) == 0xAE4);
static_assert(offsetof(TUnit, AmmoCount) == 0xAE8);
static_assert(offsetof(TUnit, Option) == 0xBA8);
static_assert(offsetof(TUnit, DamageSum) == 0xBB8);
static_assert(offsetof(TUnit, NoSpeed) == 0xC04);
static_assert(offsetof(TUnit, Destroyed) == 0xC05);
static_assert(offsetof(TUnit, ThreatX) == 0xC08);
static_assert(offsetof(TUnit, ThreatY) == 0xC0C);
static_assert(offsetof(TUnit, StateRequest) == 0xC10);
static_assert(offsetof(TUnit, StateRequestForce) == 0xC20);
static_assert(offsetof(TUnit, ArrivedFlag) == 0xC24);
static_assert(offsetof(TUnit, RouteOption) == 0xC25);
static_assert(offsetof(TUnit, HatchTimer) == 0xC28);
static_assert(offsetof(TUnit, ReservedCellX) == 0xC2C);
static_assert(offsetof(TUnit, ReservedCellY) == 0xC30);
static_assert(offsetof(TUnit, ConcealSum) == 0xC34);
static_assert(offsetof(TUnit, Carried) == 0xC38);
static_assert(offsetof(TUnit, CarriedCnt) == 0xC3B);
static_assert(offsetof(TUnit, CampaignLetter) == 0xC3C);
static_assert(offsetof(TUnit, HasOption21) == 0xC3E);
static_assert(offsetof(TUnit, HasOption8) == 0xC3F);
static_assert(offsetof(TUnit, Armour) == 0xC40);
static_assert(offsetof(TUnit, StrongPointOrder) == 0xD74);
static_assert(offsetof(TUnit, PosHistoryIndex) == 0xD75);
static_assert(offsetof(TUnit, LastShooter) == 0xD76);
static_assert(offsetof(TUnit, PosHistory) == 0xD78);
static_assert(offsetof(TUnit, ShotWord) == 0xDA0);
static_assert(offsetof(TUnit, ShotWordY) == 0xDC0);
static_assert(offsetof(TUnit, HitBox) == 0xDE0);
static_assert(offsetof(TUnit, AimRecord) == 0xF6C);
static_assert(offsetof(TUnit, MeanArmour) == 0xFB4);
static_assert(offsetof(TUnit, ShotTarget) == 0xFBC);
static_assert(offsetof(TUnit, AimPointIdx) == 0xFC4);
static_assert(offsetof(TUnit, WreckFlags) == 0x1004);
static_assert(offsetof(TUnit, AimSequence) == 0x102C);
static_assert(offsetof(TUnit, BurnClock) == 0x1034);
static_assert(offsetof(TUnit, AnnounceLoaded) == 0x103C);
static_assert(offsetof(TUnit, FollowPointX) == 0x1144);
static_assert(offsetof(TUnit, FollowPointY) == 0x1148);
static_assert(offsetof(TUnit, Field11DC) == 0x11DC);
static_assert(offsetof(TUnit, SavedDriveMode) == 0x11DE);
static_assert(offsetof(TUnit, StandStill) == 0x11F0);
static_assert(offsetof(TUnit, JoiningFormation) == 0x11F1);
static_assert(offsetof(TUnit, OnFollowLine) == 0x11F2);
static_assert(offsetof(TUnit, StandStillTimer) == 0x11F4);
static_assert(offsetof(TUnit, FollowLineDist) == 0x11F8);
static_assert(offsetof(TUnit, FollowLock) == 0x11FD);
static_assert(offsetof(TUnit, GroupSync) == 0x11FE);
static_assert(offsetof(TUnit, EngageStyle) == 0x11FF);
static_assert(offsetof(TUnit, SlotPointX) == 0x1200);
static_assert(offsetof(TUnit, SlotBackX) == 0x1208);
static_assert(offsetof(TUnit, MultiPlayerUnit) == 0x1220);
static_assert(offsetof(TUnit, InDefendArea) == 0x1223);
static_assert(offsetof(TUnit, DefendHold) == 0x1238);
static_assert(offsetof(TUnit, DefendPlaced) == 0x1239);
static_assert(offsetof(TUnit, EngageRouteFlags) == 0x123A);
static_assert(offsetof(TUnit, LogState) == 0x123C);
static_assert(offsetof(TUnit, LogPrevState) == 0x1240);
static_assert(offsetof(TUnit, LogRequest) == 0x1244);
static_assert(offsetof(TUnit, PendingMgTarget) == 0x1248);
static_assert(offsetof(TUnit, HasBowMGAmmo) == 0x124C);
static_assert(offsetof(TUnit, AutoEngaging) == 0x1250);
static_assert(offsetof(TUnit, OrderMode) == 0x1254);
static_assert(offsetof(TUnit, FireLineSearched) == 0x1258);
static_assert(offsetof(TUnit, SubGroup) == 0x125B);
static_assert(offsetof(TUnit, EngageFlags) == 0x125C);
static_assert(offsetof(TUnit, SkipMove) == 0x1760);
static_assert(offsetof(TUnit, ActiveGunTask) == 0x1761);
static_assert(offsetof(TUnit, StateEntered) == 0x1763);
static_assert(offsetof(TUnit, FireArea) == 0x1768);
static_assert(offsetof(TUnit, LastTaskTarget) == 0x1778);
static_assert(offsetof(TUnit, GotoX) == 0x1790);
static_assert(offsetof(TUnit, GotoY) == 0x1794);
static_assert(offsetof(TUnit, GotoThenMode) == 0x1798);
static_assert(offsetof(TUnit, RespawnTimer) == 0x17AC);
static_assert(offsetof(TUnit, ZoneFlags) == 0x17B0);
static_assert(offsetof(TUnit, QueuedEffect) == 0x17B4);
static_assert(offsetof(TUnit, CloseCombatStage) == 0x17BD);
static_assert(offsetof(TUnit, EvadeFailed) == 0x17BE);
static_assert(offsetof(TUnit, TargetPrio) == 0x17BF);
static_assert(offsetof(TUnit, GunnerStyle) == 0x17C0);
static_assert(offsetof(TUnit, FollowMode) == 0x17C2);
static_assert(offsetof(TUnit, AimLocked) == 0x17C3);
static_assert(offsetof(TUnit, EvadeTries) == 0x17C4);
static_assert(offsetof(TUnit, EvadeBestScore) == 0x17C8);
static_assert(offsetof(TUnit, EvadeBestX) == 0x17CC);
static_assert(offsetof(TUnit, EvadeBestY) == 0x17D0);
static_assert(offsetof(TUnit, ReactionTimer) == 0x17D4);
static_assert(offsetof(TUnit, CurrentWP) == 0x17D8);
static_assert(offsetof(TUnit, FirstWP) == 0x17E8);
static_assert(offsetof(TUnit, LastWP) == 0x17F8);
static_assert(offsetof(TUnit, UnderThreat) == 0x180D);
static_assert(offsetof(TUnit, NearTrack) == 0x180E);
static_assert(offsetof(TUnit, NetUnitFlags) == 0x180F);
static_assert(offsetof(TUnit, TrackDistance) == 0x1810);
static_assert(offsetof(TUnit, LinedUpX) == 0x1814);
static_assert(offsetof(TUnit, LinedUpY) == 0x1818);
static_assert(offsetof(TUnit, ShotsByAmmo) == 0x181C);
static_assert(offsetof(TUnit, ShotDistMin) == 0x184C);
static_assert(offsetof(TUnit, ShotDistMax) == 0x1850);
static_assert(offsetof(TUnit, Odometer) == 0x1878);
static_assert(offsetof(TUnit, Score) == 0x187C);
static_assert(offsetof(TUnit, Contacts) == 0x1880);
static_assert(offsetof(TUnit, ContactTable) == 0x1D00);
static_assert(offsetof(TUnit, TargetSpeed) == 0x1D04);
static_assert(offsetof(TUnit, WantsToMove) == 0x1D08);
static_assert(offsetof(TUnit, FireStanceCode) == 0x1D09);
static_assert(offsetof(TUnit, LineUpReset) == 0x1D0A);
static_assert(offsetof(TUnit, TurretOnTarget) == 0x1D0B);
static_assert(offsetof(TUnit, HoldGoalMask) == 0x1D0C);
static_assert(offsetof(TUnit, ContactWord) == 0x1D3C);
static_assert(offsetof(TUnit, TurretAim) == 0x1E3C);
static_assert(offsetof(TUnit, TurretOffset) == 0x1E48);
static_assert(offsetof(TUnit, LastHitNumber) == 0x1E4A);
static_assert(offsetof(TUnit, LineUpDone) == 0x1E4F);
static_assert(offsetof(TUnit, AimSpread) == 0x1E50);
static_assert(offsetof(TUnit, AimSpreadAngle) == 0x1E64);
static_assert(offsetof(TUnit, ActorMatrix) == 0x1E70);
static_assert(offsetof(TUnit, AmmoCountStart) == 0x1EB0);
static_assert(offsetof(TUnit, Field1F4F) == 0x1F4F);
static_assert(offsetof(TUnit, ShotSignature) == 0x1F70);
static_assert(offsetof(TUnit, ParkTimer) == 0x1F78);
static_assert(offsetof(TUnit, PrevLoadedAmmo) == 0x1F7C);
static_assert(offsetof(TUnit, BlockedSince) == 0x1F8C);
static_assert(offsetof(TUnit, BlockedRetries) == 0x1F94);
static_assert(offsetof(TUnit, AimWillHit) == 0x1F98);



// ---------------------------------------------------------------- platoons, crews and the scenario tables

struct TPlatoon {
  int8_t Nation;                                 // 0 German, 1 US
  uint8_t Formation;
  uint8_t UnitCnt;                               // at most 8
  uint8_t UnitCntStart;
  uint8_t Member[8];                             // member 0 leads
  uint8_t Reserved000C[1];
  int8_t Variation[3];                           // all zero = every variation
  int32_t FirstScript;                           // -1 none
  int32_t CurScript;
  int32_t CurRow;
  int32_t ScriptStatus;
  int32_t EventCursor;
  int32_t BestScript;
  int32_t ScriptChoice;                          // scratch of the script choice
  int32_t RetargetTimer;                         // 1/1024 s, negative = off
  uint8_t Reserved0030[12];
  char Name[32];                                 // empty = free slot
  int32_t PosX;
  int32_t PosY;
  uint8_t MoveMode;
  uint8_t Reinforcement;
  uint8_t BoundMoving;
  uint8_t LoadedInfantry;
  int32_t LinkedEngageRow;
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
  uint8_t YieldTo[34];
  uint8_t YieldCount;
  uint8_t PlayerPlatoon;
  uint8_t Reserved0100[1];
  uint8_t NoFootMember;                          // 0 when a member is infantry
  uint8_t NetFlag;
  uint8_t HasMountKind1;
  uint8_t Reserved0104[184];
  int8_t Field1BC;                               // -1 at load
  uint8_t Reserved01BD[1];
  int8_t DefendArea;                             // -1 none
  uint8_t AllInDefendArea;
  uint8_t MemberStart[8];
  uint8_t Reserved01C8[36];
  int8_t AlwaysScript;
  int8_t StartZone;
  uint16_t Face;
  int32_t PlayerKey;
  int32_t PlatoonID;
  int32_t MultiPlayerScore;
  uint8_t Reserved01FC[4];
};
static_assert(sizeof(TPlatoon) == 0x200);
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
  char Name[50];
  char RankShort[12];
  char RankLong[22];
  int32_t Skill[8];                              // Commander, Gunner, Driver, Loader, RadioOp, Engineering, Spotting, Moral
  uint8_t Reserved0074[8];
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
  int16_t Node;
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
  int16_t FirstPathNode;
  int16_t LastPathNode;
  uint8_t Defensive;
  uint8_t Offensive;
  uint8_t Retreat;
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
  uint16_t NodeA;                                // lower corner node
  uint16_t NodeB;                                // upper corner node
  int16_t NextInGroup;                           // -1 none
  int16_t SecondLink;
  int16_t GroupHead;
  uint16_t Flags;                                // 0x80 clear-goal target, 0x40 hold-goal target
  int16_t Field0C;
  char Name[48];                                 // empty = free slot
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
  int32_t EventParm1Group;
  int32_t EventParm1;
  int32_t EventParm2Group;
  int32_t EventParm2;
  int8_t Priority;
  uint8_t Removed;
  uint8_t ReturnToTop;
  uint8_t RemoveOnExit;
  int32_t FirstScriptRow;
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
  int32_t X0;                                    // 0 = empty zone
  int32_t Y0;
  int32_t X1;
  int32_t Y1;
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
  int32_t Value[3][7];                           // Value[k][row]
};
static_assert(sizeof(TBehaviourSet) == 0x58);
static_assert(offsetof(TBehaviourSet, Enabled) == 0x0);
static_assert(offsetof(TBehaviourSet, Value) == 0x4);

struct TArtillery {
  Ptr32<GUNCSV> Gun;                             // null = free record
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
  int16_t Count;                                 // pending requests
  uint8_t Reserved0002[2];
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


// ---------------------------------------------------------------- records shared with the engine

struct VXFOBJECT {
  int32_t Height;
  int32_t Class;
  int32_t Attribute;
  int32_t AttribIndex;                           // row of [ObjectAttribute]
  int32_t Reserved10;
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
  int8_t Shooter;                                // -1 none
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
  int32_t Data[5];                               // the engine's impact record, copied whole
};
static_assert(sizeof(vxImpactMessage) == 0x14);
static_assert(offsetof(vxImpactMessage, Data) == 0x0);

struct TImpactQueue {
  int32_t Count;                                 // at most 63
  vxImpactMessage Impact[64];
};
static_assert(sizeof(TImpactQueue) == 0x504);
static_assert(offsetof(TImpactQueue, Count) == 0x0);
static_assert(offsetof(TImpactQueue, Impact) == 0x4);

struct TChatSlot {
  int32_t Target;                                // 0 free, 1 all, 0x80 + nation
  char Text[128];
};
static_assert(sizeof(TChatSlot) == 0x84);
static_assert(offsetof(TChatSlot, Target) == 0x0);
static_assert(offsetof(TChatSlot, Text) == 0x4);

struct MCHATMSG {
  TChatSlot Slot[16];
  uint8_t Stop;                                  // the client's stop flag
  uint8_t Reserved0841[3];
};
static_assert(sizeof(MCHATMSG) == 0x844);
static_assert(offsetof(MCHATMSG, Slot) == 0x0);
static_assert(offsetof(MCHATMSG, Stop) == 0x840);

struct GAMEMESSAGE {
  int32_t ID;                                    // -1 free text, 0 skipped
  int32_t Time;                                  // mission time in ms
  int32_t Param[4];
  int32_t Valid;
  uint8_t Colour;                                // 0xF0 + category; the display string starts here
  uint8_t Space;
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
  int32_t ReadIndex;                             // owned by the engine
  int32_t WriteIndex;                            // owned by the AI library
};
static_assert(sizeof(TGameMessages) == 0x10008);
static_assert(offsetof(TGameMessages, Entry) == 0x0);
static_assert(offsetof(TGameMessages, ReadIndex) == 0x10000);
static_assert(offsetof(TGameMessages, WriteIndex) == 0x10004);

struct TMissionGoal {
  char Text[126];
  int8_t AnnouncedState;
  uint8_t Reserved007F[1];
  char Name[32];
  uint8_t TargetFlags[64];
  uint8_t StartCount;
  uint8_t Count;
  uint8_t AliveCount;
  uint8_t Percent;
  int32_t Priority;                              // 0 primary, 1 secondary, 2 bonus, 3 hidden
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
  int32_t KeyPoint[4][3];
  int32_t KeyCursor;
  int32_t Phase;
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
  TWeatherRecord Record[7];                      // 0..5 the scenario's periods, 6 the default wind
  int32_t Current;
};
static_assert(sizeof(TWeather) == 0xABC);
static_assert(offsetof(TWeather, Record) == 0x0);
static_assert(offsetof(TWeather, Current) == 0xAB8);

struct TWind {
  TWindLayer Layer[4];
};
static_assert(sizeof(TWind) == 0x170);
static_assert(offsetof(TWind, Layer) == 0x0);

struct AISTATUS {
  uint8_t Reserved0000[40];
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


// ---------------------------------------------------------------- the global record and the settings

struct MYGLOBS {
  int16_t SinTab[2048];                          // -sin(a) x 32767.5 at index a >> 5
  int16_t CosTab[2048];                          // cos(a) x 32767.5
  int8_t SinTabB[2048];                          // x 127.5
  int8_t CosTabB[2048];                          // x 127.5
  Ptr32<uint8_t> lpCells;                        // landscape tables written by the engine
  Ptr32<uint8_t> lpBlocks;
  Ptr32<uint8_t> lpTiles;
  Ptr32<uint8_t> lpObjectChain;
  Ptr32<char> lpObjectNames;
  Ptr32<int8_t> lpHeightSets;
  uint8_t Reserved3018[8];
  int32_t MapWidthCopy;                          // cells
  int32_t MapHeightCopy;
  uint8_t Reserved3028[8];
  int32_t BlockCount;
  uint8_t Reserved3034[8];
  int32_t MapValue3C;                            // further values of the engine's map size call
  uint8_t Reserved3040[8];
  int32_t MapValue48;
  uint8_t Reserved304C[8];
  int32_t MapValue54;
  int32_t MapValue58;
  char ScenarioName[64];                         // the engine's command line until the loader runs
  char BriefMapFile[256];                        // the engine's command line until the loader runs
  int32_t ScenarioWidth;
  int32_t ScenarioHeight;
  int32_t GroundMapView[6];                      // pixels, pitch, rows, pixel offsets
  uint8_t Reserved31BC[32];
  int32_t MapWidth;                              // cells
  int32_t MapHeight;                             // cells
  uint8_t Reserved31E4[4];
  int32_t MapValueE8;
  Ptr32<uint32_t> lpPalette;                     // 256 entries
  uint8_t PixelFormat[7];                        // colour shifts and tint mode of the ground map
  uint8_t Reserved31F7[2];
  uint8_t SymbolMode;
  uint8_t Reserved31FA[1];
  uint8_t OverlayMode;                           // 3 clears the overlay once a second
  int32_t TimeScale;                             // percent
  int32_t GroundMapZoom[10];                     // zoom, scale, centre, pixels per cell, view size
  uint32_t CounterFrequency;                     // low 32 bits
  uint8_t Reserved322C[2];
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
  int32_t OrderTarget;                           // 0 none, unit
  int32_t OrderPointX;
  int32_t OrderPointY;
  int32_t OrderHeading;
  uint8_t Reserved342C[56];
  int32_t BorderX[2];
  int32_t BorderY[2];
  uint8_t Reserved3474[4];
  uint8_t MissionResult;                         // 0 running, 1 accomplished, 2 failed
  uint8_t MultiPlayerNoSpotting;
  uint8_t TimeLimitWarning;
  uint8_t Reserved347B[1];
  uint8_t VectorDisplay[6828];                   // the AI's own vector display
  int32_t SightRange;                            // cells
  uint8_t Reserved4F2C[8];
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
  int32_t MapMaxX;                               // (map width - 1) x 65536
  int32_t MapMaxY;
  uint8_t Reserved5038[12];
  int32_t ViewWindow[4];                         // x0, y0, x1, y1 in cells, written by the engine
  uint8_t Reserved5054[4];
  char PlayerName[32][52];
  char VersionText[16];
  int32_t WeatherKind;                           // written by the engine
  int32_t WeatherPercent;
  uint8_t Reserved56F0[8];
  uint8_t PlayerState[32];                       // 4 = gone
  uint8_t PlayerPlatoon[32];
  int32_t MultiPlayerGoalSent;
  int32_t ArtilleryStrikeCount[2];
  uint8_t Reserved5744[188];
};
static_assert(sizeof(MYGLOBS) == 0x5800);
static_assert(offsetof(MYGLOBS, SinTab) == 0x0);
static_assert(offsetof(MYGLOBS, CosTab) == 0x1000);
static_assert(offsetof(MYGLOBS, SinTabB) == 0x2000);
static_assert(offsetof(MYGLOBS, CosTabB) == 0x2800);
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
static_assert(offsetof(MYGLOBS, VersionText) == 0x56D8);
static_assert(offsetof(MYGLOBS, WeatherKind) == 0x56E8);
static_assert(offsetof(MYGLOBS, WeatherPercent) == 0x56EC);
static_assert(offsetof(MYGLOBS, PlayerState) == 0x56F8);
static_assert(offsetof(MYGLOBS, PlayerPlatoon) == 0x5718);
static_assert(offsetof(MYGLOBS, MultiPlayerGoalSent) == 0x5738);
static_assert(offsetof(MYGLOBS, ArtilleryStrikeCount) == 0x573C);

struct AISETTINGS {
  int32_t LoadDelayExp0;
  int32_t LoadDelayExp100;
  int32_t LoadDelayRandom;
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
  float SpottingModifier;
  int32_t RememberThreatTime;                    // 1/1024 s
  int32_t SmokeDelayTime;                        // 1/1024 s
  int32_t UnitCollision;
  int32_t ImmediateSpotting;
  int32_t IgnorePlayer;
  int32_t NoTankReplace;
  uint8_t Reserved00C0[4];
  uint8_t PlatoonCollision;
  uint8_t DispPlatoonCollision;
  uint8_t AlwaysHit;
  uint8_t CheckWaypoints;
  int32_t AddDamageDelay;
  uint8_t DisableAI;
  uint8_t ToggleTimeScale;
  uint8_t Reserved00CE[2];
  int32_t RememberEngageTime;                    // 1/1024 s
  int32_t FireLineRectSize;                      // x 3276
  int32_t NetTimeOut;                            // ms
  float SpotIdentifyModifier;
  int32_t ShotMissDist1;
  int32_t ShotMissDist2;                         // always above ShotMissDist1
  int32_t ReducedSpottingFactor;                 // percent
  int32_t ReducedGunneryFactor;                  // percent
  int32_t MaxDelay;                              // 1/1024 s
  uint8_t Reserved00F4[8];
  int32_t DebugLibInUse;
};
static_assert(sizeof(AISETTINGS) == 0x100);
static_assert(offsetof(AISETTINGS, LoadDelayExp0) == 0x0);
static_assert(offsetof(AISETTINGS, LoadDelayExp100) == 0x4);
static_assert(offsetof(AISETTINGS, LoadDelayRandom) == 0x8);
static_assert(offsetof(AISETTINGS, Experience) == 0xC);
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
  TIM_WORK_SECOND = 0,
  TIM_ELAPSED_SECOND = 1,
  TIM_TICKS_SECOND = 2,
  TIM_WORK_TOTAL = 3,
  TIM_ELAPSED_TOTAL = 4,
  TIM_TICKS_TOTAL = 5,
  TIM_TICK_START = 6,
  TIM_PREV_TICK_START = 7,
  TIM_DELTA = 8,
  TIM_WORK_LAST = 9,
  TIM_STEP = 10,
  TIM_WORK_PERCENT = 11,
  TIM_TICKS_PER_SECOND = 12,
  TIM_MISSION_START = 13,
  TIM_MISSION_TIME = 14,
  TIM_MISSION_END = 15,
  TIM_SINCE_SYNC = 16,
  TIM_HOST_TIME_AT_SYNC = 17,
};

// _GameType values and bits.
constexpr int GAME_SINGLE = 1;
constexpr int GAME_NETWORK = 4;
constexpr int GAME_CLIENT = 5;
constexpr int GAME_HOST = 6;
constexpr int GAME_PLAYBACK = 8;
constexpr int GAME_RECORDING = 16;

// ---------------------------------------------------------------- exported data

AI_API MYGLOBS _mg;
AI_API int32_t _Timing[TIMING_ENTRIES];
AI_API int32_t _GameType;
AI_API int32_t _NatSide[2];
AI_API AISETTINGS _ai;
AI_API AISTATUS _AIStatus;

// Scenario blocks: null while no scenario is loaded.
AI_API TUnit* _Unit;
AI_API TPlatoon* _Platoon;
AI_API MYCREWMEMBER* _Crew;
AI_API TNode* _Node;
AI_API TArea* _Area;
AI_API TCombatScript* _CombatScript;
AI_API TCombatScriptRow* _CombatScriptRow;
AI_API MULTIPLAYERAREA* _MArea;
AI_API int32_t _PlayerPlatoon;  // -1 when none
AI_API int32_t _PlayerNat;

AI_API TArtillery _Artillery[MAXARTILLERY];
AI_API TArtilleryStrikes _ArtilleryStrikes;
AI_API BLOCKTABAIDATA* _BlockTabAIData;
AI_API VXFOBJECT _vxfObject[MAXVXFOBJECT];
AI_API TGameMessages _GameMessages;
AI_API char** _GameMessageStrings;
AI_API TMissionGoal _MissionGoal[MAXMISSIONGOAL];
AI_API char _PlatoonStateToString[47][32];
AI_API char _PlatoonMemberDesc[4][28];
AI_API int32_t _SpottingMatrix[MAXUNIT][MAXUNIT];
AI_API int32_t _SpottingMatrix2[MAXUNIT][MAXUNIT];
AI_API TImpactQueue _LocalImpact;
AI_API TImpactQueue _NetImpact;
AI_API MCHATMSG _mChatMsg;
AI_API TWeather _Weather;
AI_API TWind _Wind;
AI_API uint8_t _NatColor[2][5];
AI_API int32_t _vdColor;
AI_API AIWAYPOINT* _AIWayPoint;

// Blocks that are not exported: paths, path nodes and strongpoints.
extern TPath* Path;
extern TPathNode* PathNode;
extern TStrongPoint* StrongPoint;
extern TBehaviourSet BehaviourSet[MAXBEHAVIOURSET];

// ---------------------------------------------------------------- the record set

// Allocates the scenario blocks zero-filled (nothing when they exist already).
void AllocSCNArrays();
// Frees every allocated scenario block and nulls its pointer; returns 1.
int ShutDownSCNFile();
AI_API int _ShutDownSCNFile();
// 0 when the unit does not offer the option, 1 offered, 3 fitted.
int GetUnitOptionState(const TUnit* unit, int optionId);
// 1 when a crew record, not the player, works the station (-1: any station).
int IsCrewStationAI(const TUnit* unit, int station);

inline int UnitIndex(const TUnit* unit) { return static_cast<int>(unit - _Unit); }
inline int PlatoonIndex(const TPlatoon* platoon) { return static_cast<int>(platoon - _Platoon); }
