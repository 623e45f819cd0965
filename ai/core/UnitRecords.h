// The unit record and its parts. The engine and the editor read it in
// place: every offset is checked after its struct.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/core/RecordLimits.h"
#include "platform/Platform.h"

// ---------------------------------------------------------------- unit record

struct THitBox {
  uint8_t Reserved0000[12];
  int32_t CentreX;
  int32_t CentreY;
  int32_t BaseHeight;
  uint8_t Reserved0018[16];
  int32_t LowHeight;
  int32_t HighHeight;
  // Corner i is the pair CornerX[i], CornerY[i]; the two arrays must be in the same order, or the
  // outline of the box is scrambled.
  int32_t CornerX[4];
  int32_t CornerY[4];
  // Completes the record to 512 bytes: 0x50 + 432 = 0x200.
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
  // Keeps the size at 20 bytes, so Time of the second history entry is aligned again.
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
  uint8_t PartRepairing;                         // 1 while repaired this tick
  int8_t PartRepairPrio;
  // Kept apart from PartState so that a change can be reported once: while the two differ, the
  // player has not yet been told of the present state.
  int8_t PartShownState;                         // state last told to the player
  uint8_t PartSevere;                            // parts 29 and 30: the hit was severe
  uint8_t PartWeight;
  uint16_t PartHits;
  int32_t PartRepairTime;                        // 1/1024 s
  // The rest still to be done, while PartRepairTime is the time for the whole repair. A repair of
  // 30 seconds is 30 * 1024 = 30720 in either field.
  int32_t PartRepairLeft;                        // 1/1024 s
};
static_assert(sizeof(TDamagePart) == 0x10);
static_assert(offsetof(TDamagePart, PartState) == 0x0);
static_assert(offsetof(TDamagePart, PartRepairing) == 0x1);
static_assert(offsetof(TDamagePart, PartRepairPrio) == 0x2);
static_assert(offsetof(TDamagePart, PartShownState) == 0x3);
static_assert(offsetof(TDamagePart, PartSevere) == 0x4);
static_assert(offsetof(TDamagePart, PartWeight) == 0x5);
static_assert(offsetof(TDamagePart, PartHits) == 0x6);
static_assert(offsetof(TDamagePart, PartRepairTime) == 0x8);
static_assert(offsetof(TDamagePart, PartRepairLeft) == 0xC);

struct TGunTask {
  // The code alone does not say what is aimed at. TargetKind decides whether it stands for a unit
  // or a map point, so the two have to be set together.
  int32_t Target;                                // target code
  uint8_t Reserved0004[6];
  // For a y in 16.16 cells the shift leaves five fraction bits, or steps of 1/32 cell. 10.5 cells
  // is 688128, and 688128 >> 11 = 336 = 10.5 * 32. Shifting back cannot restore the lower 11 bits.
  uint16_t OrderY;                               // map point y >> 11 of a point target
  uint8_t Reserved000C[1];
  uint8_t TargetKind;                            // 15 unit, 1 map point
  uint8_t Reserved000E[3];
  int8_t RequestState;
  uint8_t Reserved0012[2];
  int8_t GunSlot;
  int8_t AmmoKind;
  uint8_t Reserved0016[6];
};
static_assert(sizeof(TGunTask) == 0x1C);
static_assert(offsetof(TGunTask, Target) == 0x0);
static_assert(offsetof(TGunTask, OrderY) == 0xA);
static_assert(offsetof(TGunTask, TargetKind) == 0xD);
static_assert(offsetof(TGunTask, RequestState) == 0x11);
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
  // Only meaningful together with Nation, because each nation has its own table and the same
  // number names a different type in the other one. Type further down points at the record
  // directly.
  uint16_t UnitType;                             // index into the nation's unit-type table
  uint8_t Reserved001A[2];
  int32_t ID;                                    // id from the scenario
  uint8_t Reserved0020[1];
  // Selects the second index of AimRecord, whose length of six sets the limit of 5.
  uint8_t AimRecordIndex;                        // current aim record 0..5
  // The codes have gaps, so a range test can take in values that are not listed. Zero means out,
  // so a record cleared to zero is not an active unit.
  uint8_t State;                                 // 0 out, 1 active, 3 destroyed, 5 reinforcement, 6 carried, 8 respawn
  uint8_t TurretFree;
  int8_t Nation;                                 // 0 German, 1 US
  int8_t ExperienceValue;
  uint8_t Experience;                            // experience level 0..5
  uint8_t Platoon;
  // Uses the same order as Member in TPlatoon, where entry 0 also leads. When a platoon is
  // reordered, this number and the member list have to change together.
  uint8_t PlaceInPlatoon;                        // 0 = leader
  uint8_t PlaceInPlatoonStart;
  uint8_t Reserved002A[2];
  // The speeds are floats in km/h, whereas positions are integers in 16.16 cells. Moving a unit by
  // its speed needs a conversion of both unit and number format.
  float SpeedLimit;                              // km/h
  float CurveSpeed;                              // km/h
  float GroundSpeed;                             // km/h
  float Speed;                                   // km/h
  // A value of 0xA8000 is 10.5 cells, and value >> 16 gives the cell, here 10. Being signed, the
  // format ends just below 32768 cells.
  int32_t PosX;                                  // 16.16 cells
  int32_t PosY;
  int32_t PosZ;
  uint8_t Reserved0048[4];
  uint16_t Heading;
  uint8_t Reserved004E[2];
  // Starting out as the unit's own index keeps it valid as an index from the beginning, so a value
  // equal to the own index has to be read as no other unit.
  int32_t Link50Unit;                            // own index at load
  int32_t Link50Dist;                            // 0x30000 at load
  int32_t TurretPos[3];
  uint16_t GunElevation;
  uint8_t Reserved0066[2];
  // When the hull turns and this value stays the same, the turret still swings round in the world.
  // The direction on the map therefore needs Heading as well.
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
  // Names the first crew record, from which the others of the crew are counted. Test for the
  // negative value first: 0 is a real crew record.
  int8_t CrewIndex;                              // first MYCREWMEMBER, -1 none
  // The bits are independent: 3 means that both are set. Change one with a mask, since writing a
  // whole value would wipe out the other.
  uint8_t Hatch;                                 // bit 0 AI hatch open, bit 1 hatch open
  uint32_t SelectedMask[2];                      // written by the engine
  uint8_t LeftFormation;
  // Entry i belongs with entry i of PeriodQuotient; both arrays have seven places, so a new period
  // would have to lengthen both and move the fields behind them.
  uint8_t PeriodFlags[7];
  uint8_t BoundGroup;
  uint8_t Reserved00A1[3];
  // Subtract it from RunningTime for the age of the plan: with 5120 now and 2048 here, 3072 / 1024
  // = 3 seconds have passed.
  int32_t ReplanSnapshot;                        // running time of the last drive planning
  int32_t PeriodQuotient[7];
  // Shift right by 10 for whole seconds. A signed 32-bit counter at this rate reaches its limit
  // after 2097152 seconds, which is about 24 days of running time.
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
  // Counts along with YieldTo, which has 64 places. More than 64 would reach the track indexes
  // that lie directly behind that list.
  int32_t YieldCount;
  uint8_t Reserved00F8[2];
  uint8_t AimMovedByHand;                        // set by the engine
  uint8_t Reserved00FB[2];
  // The first of the arrays with one entry per gun slot. They share the index 0 to UNIT_GUN_SLOTS
  // - 1, so the state of slot 2 is entry 2 of each.
  uint8_t Loaded[5];
  uint8_t Reserved0102[6];
  int32_t LoadTime[5];
  // A five-entry array of words is followed by 12 reserved bytes, which makes a step of 32 bytes
  // to the next array: 0x108 + 0x20 = 0x128. The byte arrays likewise take 5 + 3 = 8.
  uint8_t Reserved011C[12];
  // The mark for an empty gun is 7 and not a negative number. It lies beyond the last ammunition
  // kind, 5, so it must be sorted out before it is used as an index into Ammo or AmmoCount.
  int8_t LoadedAmmo[5];                          // 7 = none
  uint8_t Reserved012D[3];
  int8_t SlotState[5];
  uint8_t Reserved0135[3];
  // Read it together with the same entry of SlotOrderY. The two lie in separate arrays, so writing
  // one alone pairs a new order with an old second word.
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
  // Has eight entries although the ammunition and loading arrays have five. A loop over this
  // array's full length must not use its index for the others.
  Ptr32<GUNCSV> Gun[8];                          // per gun slot
  // The gun slot comes first and the kind second. Ammo[2][3] is entry 2 * 6 + 3 = 15, at 0x254 +
  // 60 = 0x290.
  Ptr32<AMMOCSV> Ammo[5][6];                     // per gun slot and ammunition kind
  // The 72 bytes equal three more slots of six four-byte pointers. Together with the five slots
  // above they fill 192 bytes, up to Type at 0x314.
  uint8_t Reserved02CC[72];
  Ptr32<UNITCSV> Type;
  uint8_t Reserved0318[1];
  uint8_t StanceCode;
  uint8_t OrderPending;
  uint8_t Reserved031B[1];
  int32_t CurPlatoonState;
  int32_t RequestedState;
  // Point i is EngagePointX[i] with EngagePointY[i]; the x values are stored together, so the two
  // words of one point are 8 bytes apart.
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
  // The sections lie outside the unit record: 64 of 56 bytes take 3584 bytes. As they form a ring,
  // the step after section 63 leads back to section 0.
  Ptr32<TDriveSection> Sections;                 // ring of 64 drive-path sections
  uint8_t SectionsValid;
  uint8_t AlignFirst;
  // Has to stay in 0 to 63 while it indexes the ring. An unsigned byte does not wrap there by
  // itself: 63 + 1 is 64, which must be brought back to 0.
  uint8_t SectionCursor;
  uint8_t ViewUnit;
  uint8_t DriveMode;
  uint8_t YieldTo[64];
  // Tail and head index the ring in Track, whose 64 entries fit into a signed byte. Advance them
  // modulo 64, because entry 64 would lie in the field behind the trail.
  int8_t TrackTail;
  int8_t TrackHead;
  // Also the index of the three-entry hit and loss counters near the end of the record. A new
  // class would need a fourth entry in each of those.
  uint8_t TargetClass;                           // 0 armoured, 1 unarmoured, 2 infantry
  uint8_t CoverAttribute;
  uint8_t RouteRestart;
  uint8_t RouteBlocked;
  uint8_t Reserved039B[1];
  // The exact amount, while FuelLevel is a whole percentage. The percentage is too coarse to
  // calculate the amount back from it.
  float Fuel;
  int32_t FuelLevel;                             // percent
  int32_t BlockedCellX;
  int32_t BlockedCellY;
  // Two tasks are held side by side and are told apart by ActiveGunTask and NextGunTask.
  // LastTaskTarget and AimTask have two entries as well.
  TGunTask GunTask[2];
  int32_t RecentFireTimer[5];                    // 1/1024 s after a shot
  uint8_t Reserved03F8[12];
  int32_t FiringTimer;
  // Entry u concerns unit u. The value 0x34 has bit 2 set and (0x34 >> 4) & 7 = 3 shots. One more
  // shot adds 0x10, but from 7 that would carry into bit 7, so the count has to stop there.
  int32_t ThreatMemory[64];                      // per unit: bits 4-6 shots at this unit, bit 2 fired at it
  uint8_t Reserved0508[1];
  // Tells a state handler that its set-up is still to be done. If it stayed set, the handler would
  // start over on each pass.
  uint8_t StateInit;                             // a handler's first pass after a transition
  uint8_t RequestChanged;
  uint8_t StateSwitched;
  uint8_t Reserved050C[4];
  // Entry i is the pair Track[i][0], Track[i][1], so here x and y are adjacent, unlike in the
  // fields with separate X and Y arrays. The trail takes 64 * 8 = 512 bytes.
  int32_t Track[64][2];                          // column trail ring of x, y
  int32_t SlotDistance;
  int8_t HaltRequest[3];
  uint8_t Reserved0717[1];
  // Three words hold 48 counters of two bits. Counter n of a word is (word >> 2n) & 3, and each
  // ends at 3: one added to a full counter would carry into its neighbour.
  uint32_t PendingDamage[3];                     // 2-bit counters written by the engine
  uint8_t Reserved0724[4];
  uint8_t AmmoFire;
  int8_t InfGunSlot;
  int8_t InfAmmo;
  uint8_t Reserved072B[33];
  // Part numbers start at 1, so number 0 would read in front of the array. Part 29 is Part[28], at
  // 0x74C + 28 * 16 = 0x90C.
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
  // Bit 1 has the value 2, so test with & 2. A plain test for non-zero would also react to other
  // bits.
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
  // Indexed like Ammo, by gun slot and then kind. The type of a round and its number are thus
  // found with the same two indexes, and AmmoCountStart uses them too.
  int32_t AmmoCount[5][6];
  uint8_t Reserved0B60[72];
  // 0x8015 is option 21, fitted, and 0x0015 is the same option not fitted. Test for 0xFFFF first,
  // because it would otherwise decode as a fitted option with id 32767.
  uint16_t Option[8];                            // bits 0-14 id, bit 15 fitted, 0xFFFF empty
  int32_t DamageSum;
  uint8_t Reserved0BBC[72];
  uint8_t NoSpeed;
  uint8_t Destroyed;
  uint8_t Reserved0C06[2];
  int32_t ThreatX;
  int32_t ThreatY;
  // Entry i belongs with StateRequestForce[i]. An empty place is -1, so clearing the array to zero
  // would not empty it but leave four requests for state 0.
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
  // At most 3, the length of Carried. Only the entries below this count are to be read as carried
  // units.
  uint8_t CarriedCnt;
  char CampaignLetter;
  uint8_t Reserved0C3D[1];
  uint8_t HasOption21;
  uint8_t HasOption8;
  float Armour[13];
  uint8_t Reserved0C74[256];
  uint8_t StrongPointOrder;
  // Selects one of the two PosHistory entries, so only 0 and 1 are valid.
  uint8_t PosHistoryIndex;
  int8_t LastShooter;
  uint8_t Reserved0D77[1];
  TPosHistory PosHistory[2];
  // Pairs with ShotWordY by gun slot. These words are separate from AimWord, so aiming anew need
  // not change what was stored for a shot.
  int32_t ShotWord[5];
  uint8_t Reserved0DB4[12];
  int32_t ShotWordY[5];
  uint8_t Reserved0DD4[12];
  // The box lies outside the unit record and the engine supplies it. It is the engine's to write,
  // so the AI library should treat its contents as input.
  Ptr32<THitBox> HitBox;                         // written by the engine
  uint8_t Reserved0DE4[392];
  // The record number is the second index, so the three values of one record are 24 bytes apart.
  // Record 4 has its values at 0xF7C, 0xF94 and 0xFAC.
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
  int32_t BurnCount;
  uint8_t AnnounceLoaded[5];
  uint8_t Reserved1041[259];
  // The follow points are floats, while PosX and PosY are integers in 16.16 cells. The bits must
  // not be copied from one to the other without converting.
  float FollowPointX;
  float FollowPointY;
  float FollowPoint2X;
  float FollowPoint2Y;
  uint8_t Reserved1154[136];
  uint8_t Field11DC;                             // 0xFF at load
  uint8_t Reserved11DD[1];
  // Holds a DriveMode value while another mode is in force, so it has the same type; widening the
  // one requires widening the other.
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
  // The two points and the back point have their x values first and their y values after. In each
  // case y lies 12 bytes behind x: 0x1200 and 0x120C for point 0, 0x1208 and 0x1214 for the back
  // point.
  int32_t SlotPointX[2];
  int32_t SlotBackX;
  int32_t SlotPointY[2];
  int32_t SlotBackY;
  uint8_t Reserved1218[8];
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
  // Has no offset check of its own, but its neighbours are checked at 0x1258 and 0x125A, which
  // leaves just this one byte at 0x1259.
  uint8_t NoFireLineShots;
  uint8_t NoFireLineCount;
  uint8_t SubGroup;
  int32_t EngageFlags;
  uint8_t Reserved1260[1280];
  uint8_t SkipMove;
  // Signed, so check for a negative value before using it. As an index into GunTask only 0 and 1
  // are valid.
  int8_t ActiveGunTask;
  int8_t NextGunTask;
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
  // One entry per way point list, with the same index in FirstWP and LastWP. The type is unsigned,
  // so 0xFFFF becomes 65535 in a comparison and never equals -1. Emptying a list means resetting
  // all three entries.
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
  int32_t ShotHitEnemy[3];                       // by the target's class
  int32_t ShotHitOwn[3];
  // A value of 1234 stands for 123.4 map units. A minimum needs a first value to compare with:
  // left at zero, it would stay below any later distance.
  int32_t ShotDistMin;                           // kill distances, tenths of a map unit
  int32_t ShotDistMax;
  // Kept as a sum so that a mean can be formed at any time. Dividing by the number of kills has to
  // be guarded, because that number is zero until the first one.
  int32_t ShotDistSum;
  int32_t DestroyedEnemy[3];
  int32_t DestroyedOwn[3];
  int32_t KillCount;
  int32_t ShotsFired;
  // Only the distance driven is added up, so it grows on the way back too. In this format a signed
  // word overflows at 32768 cells.
  int32_t Odometer;                              // 16.16 cells driven
  int32_t Score;
  TContact Contacts[64];                         // the unit's own contact table
  uint8_t Reserved1C80[128];
  // Read contacts through this pointer and not through Contacts, since it may name a table other
  // than the unit's own. A byte copy of a unit carries the old address along and does not point
  // into the copy.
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
  // Spread and angle are separate arrays with the gun slot as common index. The five 16-bit angles
  // end at 0x1E6E, so two reserved bytes follow to align the matrix at 0x1E70.
  int32_t AimSpread[5];
  uint16_t AimSpreadAngle[5];
  uint8_t Reserved1E6E[2];
  // Sixteen floats, or 64 bytes, that the engine fills in place. The AI library's own values here
  // would be overwritten.
  float ActorMatrix[4][4];                       // written by the engine
  // The counts at the start in the same slot and kind order as AmmoCount. The difference of two
  // equal entries is the change since then: 40 here and 33 there means seven rounds fewer.
  int32_t AmmoCountStart[5][6];
  uint8_t Reserved1F28[39];
  uint8_t Field1F4F;                             // cleared with waypoint list 5
  uint8_t Reserved1F50[32];
  int8_t ShotSignature[5];
  uint8_t Reserved1F75[3];
  int32_t ParkTimer;
  // Parallel to LoadedAmmo, so the two can be compared slot by slot to notice a change of
  // ammunition.
  int8_t PrevLoadedAmmo[5];
  uint8_t Reserved1F81[11];
  uint32_t BlockedSince;
  uint8_t Reserved1F90[4];
  int32_t BlockedRetries;
  uint8_t AimWillHit[5];
  // Ends the record at 0x1F9D + 99 = 0x2000. A new field can take its bytes from here without
  // moving the others, as long as this array shrinks by the same amount.
  uint8_t Reserved1F9D[99];
};
// With 8192 bytes per unit, unit i starts at i << 13 and the MAXUNIT = 64 units take 512 KiB. Code
// built with another size would find only unit 0 in the right place.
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
static_assert(offsetof(TUnit, ReplanSnapshot) == 0xA4);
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
// Proves that GunTask has two entries of 28 bytes when read with the next check: 0x3AC + 0x38 =
// 0x3E4.
static_assert(offsetof(TUnit, GunTask) == 0x3AC);
static_assert(offsetof(TUnit, RecentFireTimer) == 0x3E4);
static_assert(offsetof(TUnit, FiringTimer) == 0x404);
static_assert(offsetof(TUnit, ThreatMemory) == 0x408);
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
static_assert(offsetof(TUnit, BurnCount) == 0x1038);
static_assert(offsetof(TUnit, AnnounceLoaded) == 0x103C);
static_assert(offsetof(TUnit, FollowPointX) == 0x1144);
static_assert(offsetof(TUnit, FollowPointY) == 0x1148);
static_assert(offsetof(TUnit, FollowPoint2X) == 0x114C);
static_assert(offsetof(TUnit, FollowPoint2Y) == 0x1150);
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
static_assert(offsetof(TUnit, SlotPointY) == 0x120C);
static_assert(offsetof(TUnit, SlotBackY) == 0x1214);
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
// The checks are independent of each other, so their order need not follow the order of the
// fields.
static_assert(offsetof(TUnit, NoFireLineCount) == 0x125A);
static_assert(offsetof(TUnit, FireLineSearched) == 0x1258);
static_assert(offsetof(TUnit, SubGroup) == 0x125B);
static_assert(offsetof(TUnit, EngageFlags) == 0x125C);
static_assert(offsetof(TUnit, SkipMove) == 0x1760);
static_assert(offsetof(TUnit, ActiveGunTask) == 0x1761);
static_assert(offsetof(TUnit, StateEntered) == 0x1763);
static_assert(offsetof(TUnit, NextGunTask) == 0x1762);
static_assert(offsetof(TUnit, StateInit) == 0x509);
static_assert(offsetof(TUnit, RequestChanged) == 0x50A);
static_assert(offsetof(TUnit, StateSwitched) == 0x50B);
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
static_assert(offsetof(TUnit, ShotHitEnemy) == 0x1834);
static_assert(offsetof(TUnit, ShotHitOwn) == 0x1840);
static_assert(offsetof(TUnit, ShotDistMax) == 0x1850);
static_assert(offsetof(TUnit, ShotDistSum) == 0x1854);
static_assert(offsetof(TUnit, DestroyedEnemy) == 0x1858);
static_assert(offsetof(TUnit, DestroyedOwn) == 0x1864);
static_assert(offsetof(TUnit, KillCount) == 0x1870);
static_assert(offsetof(TUnit, ShotsFired) == 0x1874);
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
// This byte has no alignment need and sits at an odd offset. The reserved arrays on both sides, 39
// and 32 bytes long, are what hold it there.
static_assert(offsetof(TUnit, Field1F4F) == 0x1F4F);
static_assert(offsetof(TUnit, ShotSignature) == 0x1F70);
static_assert(offsetof(TUnit, ParkTimer) == 0x1F78);
static_assert(offsetof(TUnit, PrevLoadedAmmo) == 0x1F7C);
static_assert(offsetof(TUnit, BlockedSince) == 0x1F8C);
static_assert(offsetof(TUnit, BlockedRetries) == 0x1F94);
static_assert(offsetof(TUnit, AimWillHit) == 0x1F98);
