// The scenario loader: reads the editor's .scn chunk file in two passes into
// the scenario's record blocks, the strikes, user groups and behaviour sets.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/Geometry.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/CSVTables.h"
#include "ai/data/GlobalSettings.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/SarvathAI.h"
#include "platform/PathCache.h"

// Gives a function a second symbol name at the same address, without a wrapper. The compiler needs
// the target to be defined in this same source file.
#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

TUserDefGroup UserDefGroup[MAXUSERDEFGROUP];
int32_t GlobalScriptGroup = -1;
int32_t ConvoyGroup = -1;
int32_t UserFlag1, UserFlag2, UserFlag3;
int32_t ArtilleryStrikeTotal;

namespace {

constexpr int kLineSize = 128;
// Slot 0 is the header and slot 98 the last one, which is kept for the end line, so 97 body lines
// fit.
constexpr int kChunkLines = 99;  // header, body and end line
constexpr int kMaxIndexText = 15;
constexpr int kMaxPlatoonMembers = 8;
constexpr int kDriveSectionBytes = 3584;

// Holds one chunk at a time. Each ReadSCNChunk overwrites it, and the pointers GetChunkValue
// returns lead into it, so a value must be used or copied before the next read.
struct ChunkBuffer {
  char Line[kChunkLines][kLineSize];
  int EndLine;  // index of the end line; the body is 1 .. EndLine - 1
  int Index;
};

struct LoaderState {
  FILE* file = nullptr;
  // The kept copy the stream reads, when it has one without zero bytes: its
  // lines are taken from the bytes directly, `at` standing for the stream's
  // position.
  plat::FileCopyPtr copy;
  size_t at = 0;
  long start = 0;
  int pass = 1;
  int variation = 0;
  // Set by the combat group chunk and used by the unit chunks after it, so units must follow their
  // group in the file. It is -1 while no group is open.
  int currentGroup = -1;
  // True while the last group was refused or belongs to another variation; its units are then
  // dropped without a log line.
  bool skipUnits = false;
  int unitCounter = 0;
  int memberNumber = 0;
  // The group's angle, which a unit takes when it has no look-at node of its own.
  uint16_t groupLookAt = 0;
  char scenarioName[128] = "";
};

ChunkBuffer g_chunk;
int g_chunkSerial = 0;  // counts the chunks read, so that per-chunk look-up aids follow the buffer
LoaderState g_load;

struct ChunkKind {
  const char* prefix;
  int kind;
};
// Each prefix runs up to its "(" or "]", so "[Chunk:Path(" can't match a "[Chunk:PathNode(" header
// and the order of the entries doesn't matter.
constexpr ChunkKind kChunkKinds[] = {
    {"[Chunk:CombatGroup(", CHUNK_COMBATGROUP}, {"[Chunk:Unit(", CHUNK_UNIT},
    {"[Chunk:Node(", CHUNK_NODE},               {"[Chunk:Area(", CHUNK_AREA},
    {"[Chunk:PathNode(", CHUNK_PATHNODE},       {"[Chunk:Path(", CHUNK_PATH},
    {"[Chunk:PreDefPos(", CHUNK_PREDEFPOS},     {"[Chunk:CombatScript(", CHUNK_COMBATSCRIPT},
    {"[Chunk:ScriptRow(", CHUNK_SCRIPTROW},     {"[Chunk:GlobalSettings]", CHUNK_GLOBALSETTINGS},
    {"[Chunk:ArtAirStrikes]", CHUNK_ARTAIRSTRIKES}, {"[Chunk:UserDefGroup(", CHUNK_USERDEFGROUP},
    {"[Chunk:BehaviourSetNew(", CHUNK_BEHAVIOURSET},
};

// ---------------------------------------------------------------- chunk reading

// One piece of a line as fgets gives it (up to kLineSize - 1 bytes, through
// the newline), and its length.
bool readPiece(char* line, size_t* length) {
  if (!g_load.file) return false;
  if (!g_load.copy) {
    if (!std::fgets(line, kLineSize, g_load.file)) return false;
    *length = std::strlen(line);
    return true;
  }
  const std::string& bytes = g_load.copy->bytes();
  if (g_load.at >= bytes.size()) return false;
  const char* from = bytes.data() + g_load.at;
  // Limited to 127 bytes, as fgets with this buffer size would be, so that both ways of reading
  // split a long line at the same places.
  size_t n = std::min(bytes.size() - g_load.at, size_t{kLineSize - 1});
  if (const void* newline = std::memchr(from, '\n', n)) n = static_cast<size_t>(static_cast<const char*>(newline) - from) + 1;
  std::memcpy(line, from, n);
  line[n] = 0;
  g_load.at += n;
  *length = n;
  return true;
}

// strstr(line, marker) for a marker starting with '[': most lines hold no
// '[' at all and are passed over without a search. `length` may run past a
// zero byte; the search stops there as strstr does.
bool holds(const char* line, size_t length, const char* marker) {
  return std::memchr(line, '[', length) && std::strstr(line, marker);
}

// "<prefix><n>:" as snprintf writes it: the chunk keys numbered 0 to 99 are
// built many times a load.
void numberedKey(char* out, size_t size, const char* prefix, int n) {
  const size_t length = std::strlen(prefix);
  // Beyond the prefix, four bytes are needed at most: two digits, the colon and the closing zero.
  // Other cases go to snprintf, which cuts the text to fit.
  if (n < 0 || n > 99 || length + 4 > size) {
    std::snprintf(out, size, "%s%d:", prefix, n);
    return;
  }
  std::memcpy(out, prefix, length);
  char* p = out + length;
  // The tens digit is written only from 10 on: 7 gives "7:" and 42 gives "42:".
  if (n >= 10) *p++ = static_cast<char>('0' + n / 10);
  *p++ = static_cast<char>('0' + n % 10);
  *p++ = ':';
  *p = 0;
}

// Loops so that a "\r\n" ending goes completely. A piece cut off by the line limit has no newline
// and stays as it is.
void stripNewline(char* line, size_t n) {
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

// The number between the first "(" and the first ")", 0 without both; -1
// when the text between them is too long to be an index.
int chunkIndexOf(const char* header) {
  const char* open = std::strchr(header, '(');
  const char* close = std::strchr(header, ')');
  if (!open || !close || close < open) return 0;
  if (close - open - 1 > kMaxIndexText) return -1;
  char text[kMaxIndexText + 1];
  CopyText(text, sizeof text, open + 1);
  // For "[Chunk:Unit(12)]" the copy starts as "12)]" and close - open - 1 is 2, so it is cut to
  // "12".
  text[close - open - 1] = 0;
  return TextToInt(text);
}

int kindOfHeader(const char* header) {
  for (const auto& k : kChunkKinds)
    if (strncasecmp(header, k.prefix, std::strlen(k.prefix)) == 0) return k.kind;
  return CHUNK_UNKNOWN;
}

int valueCount(const char* key, int32_t* out, int count) {
  // Callers use the numbers without looking at the count, so a missing key must leave zeros and
  // not old stack contents.
  std::fill(out, out + count, 0);
  const char* v = GetChunkValue(key);
  return v ? ParseIntList(v, out, count) : 0;
}

// Also false when the node table isn't allocated, so that callers may index _Node after a true
// result.
bool nodeInRange(int node, const char* tag) {
  if (node >= 0 && node < MAXNODE && _Node) return true;
  _AddToLog(0, tag, "Node out of range %d", node);
  return false;
}

uint16_t angleTo(int32_t dx, int32_t dy) {
  uint16_t angle = 0;
  uint32_t length = 0;
  GetAngleAndDistance(dx, dy, &angle, &length);
  return angle;
}

// The angle from a position to a look-at node, or `otherwise` when the key is
// missing, -1 or names no node.
uint16_t lookAtAngle(int32_t x, int32_t y, uint16_t otherwise, const char* tag) {
  const int node = GetChunkInt("LookAtNode:", -1);
  // -1 is tested first because it is the normal way to say "none" and shouldn't be logged.
  if (node == -1 || !nodeInRange(node, tag)) return otherwise;
  // Nodes get their coordinates in pass 2 as well, so a node chunk must stand in the file before
  // the groups and units that look at it.
  return angleTo(_Node[node].X - x, _Node[node].Y - y);
}

// Editor positions count 16 to a cell and a cell is 0x10000, so 16 becomes 16 << 12 = 0x10000. The
// shift is done unsigned because shifting a negative value would not be portable.
int32_t cellsToFixed(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 12); }

bool indexInRange(int index, int count, const char* tag, const char* format) {
  if (index >= 0 && index < count) return true;
  _AddToLog(0, tag, format, index);
  return false;
}

// A reference to one of `count` records, -1 for none. Anything else is
// logged and reads as none, so that no later step follows it out of its table.
int32_t checkedReference(int32_t value, int count, const char* tag, const char* what) {
  if (value == -1 || (value >= 0 && value < count)) return value;
  _AddToLog(0, tag, "%s out of range %d", what, value);
  return -1;
}

// A link of the path-node chain: negative ends the chain.
int16_t chainLink(int32_t value, const char* tag) {
  return static_cast<int16_t>(value < 0 ? -1 : checkedReference(value, MAXPATHNODE, tag, "PathNode"));
}

void copyValue(char* dest, size_t size, const char* key) { CopyText(dest, size, GetChunkValue(key)); }

// ---------------------------------------------------------------- chunk parsers

void parseCombatGroup(int index) {
  // Each way of refusing a group sets both skipUnits and currentGroup, so that its units don't
  // join the group before it.
  if (!indexInRange(index, MAXPLATOON, "ParseCombatGroupChunk", "ChunkItemIndex out of range: %d")) {
    g_load.skipUnits = true;
    g_load.currentGroup = -1;
    return;
  }
  TPlatoon& p = _Platoon[index];
  for (int v = 0; v < 3; ++v) {
    char key[16];
    numberedKey(key, sizeof key, "Variation", v);
    p.Variation[v] = static_cast<int8_t>(GetChunkInt(key, 0));
  }
  // A group with all three flags at 0 takes part in every variation; otherwise the flag of the
  // loaded variation must be set.
  const bool everywhere = !p.Variation[0] && !p.Variation[1] && !p.Variation[2];
  if (!everywhere && !p.Variation[g_load.variation]) {
    g_load.skipUnits = true;
    g_load.currentGroup = -1;
    return;
  }
  g_load.skipUnits = false;
  CopyText(p.Name, 32, GetChunkValue("Name:"));
  // Pass 1 stops after the name, so that in pass 2 a script can name a group standing later in the
  // file.
  if (g_load.pass == 1) return;

  if (strcasecmp(p.Name, "Convoy") == 0) ConvoyGroup = index;
  p.LoadedInfantry = static_cast<uint8_t>(GetChunkInt("LoadedInfantry", 0));
  p.MoveMode = 3;
  const bool global = strncasecmp(p.Name, "Global Script", 13) == 0;
  if (global) GlobalScriptGroup = index;
  p.PosX = cellsToFixed(GetChunkInt("PositionX:", 0));
  p.PosY = cellsToFixed(GetChunkInt("PositionY:", 0));
  p.Score = GetChunkInt("Score:", 0);
  p.PlayerPlatoon = static_cast<uint8_t>(GetChunkInt("PlayerPlatoon:", 0));
  g_load.groupLookAt = lookAtAngle(p.PosX, p.PosY, 0, "ParseCombatGroupChunk");
  // A group without a valid place is dropped and its record wiped, name included. The global
  // script group is let through with any position.
  if ((p.PosX < 0 || p.PosY < 0) && !global) {
    _AddToLog(0, "ParseCombatGroupChunk", "CG: %s Pos: %d %d", p.Name, p.PosX, p.PosY);
    g_load.skipUnits = true;
    g_load.currentGroup = -1;
    std::memset(&p, 0, sizeof p);
    return;
  }
  p.Reinforcement = static_cast<uint8_t>(GetChunkInt("Reinforcement:", 0));
  p.Nation = static_cast<int8_t>(GetChunkInt("Nationality:", 0));
  p.FirstScript = checkedReference(GetChunkInt("FirstCombatScript:", -1), MAXCOMBATSCRIPT, "ParseCombatGroupChunk",
                                   "CombatScript");
  // -1 means none here, as 0 would be a valid script or row index.
  p.CurScript = p.CurRow = p.EventCursor = p.BestScript = -1;
  p.ScriptStatus = 1;
  p.LinkedEngageRow = -1;
  p.Field1BC = -1;
  p.TargetArea = -1;
  // Row 0 selects all eight members, row 1 those with odd numbers and row 2 those with even
  // numbers.
  for (int m = 0; m < 8; ++m) {
    p.SelectionMemory[0][m] = 1;
    p.SelectionMemory[1][m] = m & 1;
    p.SelectionMemory[2][m] = !(m & 1);
  }
  g_load.memberNumber = 0;
  // Set last, after every check has passed. From here on, unit chunks are added to this group.
  g_load.currentGroup = index;
}

const UNITCSV* unitTypeRecord(int nation, int type) {
  if (nation != 0 && nation != 1) return nullptr;
  if (!_UnitCSV[nation] || type < 0 || type >= _UnitCSVCnt[nation]) return nullptr;
  return &_UnitCSV[nation][type];
}

uint16_t optionWord(const UNITCSV* type, int k) {
  char key[20];
  numberedKey(key, sizeof key, "Modification", k);
  const int value = GetChunkInt(key, 255);
  // 255 is both the default for a missing key and the editor's mark for no option; either one is
  // stored as 0xFFFF.
  if (value == 255) return 0xFFFF;
  if (!type) return static_cast<uint16_t>(value);
  // The top bit is ignored in the comparison but kept in the result: 0x8005 matches option 5 and
  // is stored as 0x8005. An option the type doesn't list is stored as none.
  for (uint8_t id : type->OptionId)
    if ((value & 0x7FFF) == id) return static_cast<uint16_t>(value);
  return 0xFFFF;
}

// Snaps a position to the middle of its cell. 37 is in cell 37 >> 4 = 2, giving 0x20000 | 0x8000 =
// 0x28000, or 2.5 cells. Places off the map move to the nearest edge cell; a map size of 0 turns
// off the upper limit.
int32_t cellCentre(int32_t value, int32_t mapSize) {
  int32_t cell = value >> 4;
  if (mapSize > 0 && cell >= mapSize) cell = mapSize - 1;
  if (cell < 0) cell = 0;
  return static_cast<int32_t>(static_cast<uint32_t>(cell) << 16 | 0x8000);
}

void addMember(TPlatoon& p, int slot) {
  // Member has room for eight, so a ninth unit is logged and left out of the list.
  if (p.UnitCnt >= kMaxPlatoonMembers) {
    _AddToLog(0, "ParseUnitChunk", "More than %d Units in a Platoon", kMaxPlatoonMembers);
    return;
  }
  p.Member[p.UnitCnt] = p.MemberStart[p.UnitCnt] = static_cast<uint8_t>(slot);
  p.UnitCntStart = ++p.UnitCnt;
}

void parseUnit() {
  if (g_load.skipUnits) return;
  // Unlike the silent skip above, this means the file has a unit with no group before it, so it is
  // logged.
  if (g_load.currentGroup < 0) {
    _AddToLog(0, "ParseUnitChunk", "Unit without a combat group");
    return;
  }
  // Slots are given out in the order of the units kept; the index in the chunk header isn't used.
  // Units of other variations therefore leave no gaps.
  const int slot = g_load.unitCounter;
  if (!indexInRange(slot, MAXUNIT, "ParseUnitChunk", "UnitIndex out of range %d")) return;
  ++g_load.unitCounter;
  TUnit& u = _Unit[slot];
  TPlatoon& p = _Platoon[g_load.currentGroup];

  u.Nation = static_cast<int8_t>(GetChunkInt("Nationality:", 0));
  u.UnitType = static_cast<uint16_t>(UnitNameToCSVIndex(GetChunkValue("Name:"), u.Nation));
  // Null for an unknown type or nation. The code below tests for it each time it reads the type
  // record.
  const UNITCSV* type = unitTypeRecord(u.Nation, u.UnitType);
  u.Type = const_cast<UNITCSV*>(type);
  for (int k = 0; k < 8; ++k) u.Option[k] = optionWord(type, k);

  u.PosX = u.PosX0 = u.Track[0][0] = cellCentre(GetChunkInt("PositionX:", 0), _mg.MapWidth);
  u.PosY = u.PosY0 = u.Track[0][1] = cellCentre(GetChunkInt("PositionY:", 0), _mg.MapHeight);
  // All history entries start with the unit's first position and the mission time, so none of them
  // holds an empty place.
  for (TPosHistory& h : u.PosHistory) {
    h.Time = _Timing[TIM_MISSION_TIME];
    h.X = u.PosX;
    h.Y = u.PosY;
  }
  u.Experience = static_cast<uint8_t>(GetChunkInt("Experience:", 0));
  u.ID = GetChunkInt("ID:", 0);

  // The links start at the unit's own slot, since 0 would point to the first unit.
  u.Link50Unit = u.Link6CUnit = slot;
  u.Link50Dist = u.Link6CDist = 0x30000;
  // A maximum of 0 and a minimum of 0x7FFFFFFF form an empty range.
  u.ShotDistMax = 0;
  u.ShotDistMin = 0x7FFFFFFF;
  u.TrackIndex = u.ReservedStrongPoint = u.Field11DC = 0xFF;
  u.LastShooter = -1;
  u.Fired = 1;
  u.TargetPrio = 20;
  // Infantry starts in order mode 7; all others, including units of unknown type, start in 1.
  u.OrderMode = type && type->Kind == UNITKIND_INFANTRY ? 7 : 1;
  u.FireMode = 6;
  std::fill(std::begin(u.SlotOrder), std::end(u.SlotOrder), 0);
  u.EngageStyle = 1;
  u.PlayerUnit = u.PlayerPlatoonMember = 0;
  u.CrewIndex = -1;
  u.Platoon = static_cast<uint8_t>(g_load.currentGroup);
  u.PlaceInPlatoon = u.PlaceInPlatoonStart = static_cast<uint8_t>(g_load.memberNumber++);
  if (type && type->MountKind == 1) p.HasMountKind1 = 1;
  addMember(p, slot);

  u.Heading = lookAtAngle(u.PosX, u.PosY, g_load.groupLookAt, "ParseUnitChunk");
  // Units of a reinforcement group start in state 5. activeUnitWithId accepts only state 1, so
  // such units can't be found for a user group.
  u.State = p.Reinforcement ? 5 : 1;
  u.AmmoLevel = GetChunkInt("AmmoLevel:", 0);
  u.FuelLevel = GetChunkInt("FuelLevel:", 0);
  // The fuel level is a percentage of the capacity: level 50 of 400 gives 20000, and times 0.01
  // that is 200.
  const uint32_t fuel = static_cast<uint32_t>(u.FuelLevel) * static_cast<uint32_t>(type ? type->FuelCapacity : 0);
  u.Fuel = static_cast<float>(fuel * 0.01);

  u.Sections = static_cast<TDriveSection*>(DriveSectionBlock(slot));
  u.LastOrder = 14;
  u.DriveMode = 1;
  u.AimTask[0] = u.AimTask[1] = -1;
  u.Hatch = 1;
  u.RequestedState = u.PrevState = -1;
  u.StateRequest[0] = 0;
  u.StateRequest[1] = u.StateRequest[2] = u.StateRequest[3] = -1;
  u.StateRequestForce[0] = 1;
}

void parseNode(int index) {
  if (!indexInRange(index, MAXNODE, "ParseNodeChunk", "ChunkItemIndex out of range %d")) return;
  TNode& n = _Node[index];
  int32_t xy[2];
  valueCount("Position:", xy, 2);
  n.X = cellsToFixed(xy[0]);
  n.Y = cellsToFixed(xy[1]);
  n.Width = GetChunkInt("Width:", 0);
  n.BelongsTo = GetChunkInt("BelongsTo:", 0);
}

void parseArea(int index) {
  if (!indexInRange(index, MAXAREA, "ParseAreaChunk", "ChunkItemIndex out of range %d")) return;
  TArea& a = _Area[index];
  copyValue(a.Name, 48, "Name:");
  // Area names are read in both passes, the rest only in the second, so that all the names are
  // known when pass 2 begins.
  if (g_load.pass == 1) return;
  a.Field0C = 0;
  int32_t v[3];
  valueCount("Nodes:", v, 2);
  // A corner outside the node table is logged and stands at node 0.
  a.NodeA = static_cast<uint16_t>(nodeInRange(v[0], "ParseAreaChunk") ? v[0] : 0);
  a.NodeB = static_cast<uint16_t>(nodeInRange(v[1], "ParseAreaChunk") ? v[1] : 0);
  valueCount("NPArea:", v, 3);
  // The first number links to the next area and the third to the group's head; both are checked
  // against the table, while the second is stored as read.
  a.NextInGroup = static_cast<int16_t>(checkedReference(v[0], MAXAREA, "ParseAreaChunk", "Area"));
  a.SecondLink = static_cast<int16_t>(v[1]);
  a.GroupHead = static_cast<int16_t>(checkedReference(v[2], MAXAREA, "ParseAreaChunk", "Area"));
  a.Flags = static_cast<uint16_t>(GetChunkInt("Flags:", 0));
}

void parsePathNode(int index) {
  if (!indexInRange(index, MAXPATHNODE, "ParsePathNodeChunk", "ChunkItemIndex out of range %d")) return;
  TPathNode& n = PathNode[index];
  // The owner is found by walking the path chains, which needs every path and every link. That's
  // why the links are read in pass 1 and the owner is looked up only now.
  if (g_load.pass == 2) {
    n.Path = static_cast<int16_t>(FindPathOfPathNode(index));
    return;
  }
  const int32_t node = GetChunkInt("Node:", 0);
  n.Node = static_cast<int16_t>(nodeInRange(node, "ParsePathNodeChunk") ? node : -1);
  int32_t v[2];
  valueCount("NPNode:", v, 2);
  n.Next = chainLink(v[0], "ParsePathNodeChunk");
  n.Prev = chainLink(v[1], "ParsePathNodeChunk");
}

void parsePath(int index) {
  if (!indexInRange(index, MAXPATH, "ParsePathChunk", "ChunkItemIndex out of range %d")) return;
  // Paths are complete after pass 1, because the path nodes walk them in pass 2.
  if (g_load.pass == 2) return;
  TPath& p = Path[index];
  CopyText(p.Name, 22, GetChunkValue("Name:"));
  // A missing use flag counts as 1, so a path serves all three uses unless the scenario says
  // otherwise.
  p.Defensive = static_cast<uint8_t>(GetChunkInt("Defensive:", 1));
  p.Offensive = static_cast<uint8_t>(GetChunkInt("Offensive:", 1));
  p.Retreat = static_cast<uint8_t>(GetChunkInt("Retreat:", 1));
  p.PathType = GetChunkInt("PathType:", 0);
  int32_t v[2];
  valueCount("SENode:", v, 2);
  p.FirstPathNode = static_cast<int16_t>(checkedReference(v[0], MAXPATHNODE, "ParsePathChunk", "PathNode"));
  p.LastPathNode = static_cast<int16_t>(checkedReference(v[1], MAXPATHNODE, "ParsePathChunk", "PathNode"));
}

bool areaContains(const TArea& a, int32_t x, int32_t y) {
  // A slot without a name is unused. NodeA must be the corner with the lower coordinates and NodeB
  // the one with the higher, or the area contains nothing; the borders belong to the area.
  if (!a.Name[0] || a.NodeA >= MAXNODE || a.NodeB >= MAXNODE) return false;
  const TNode& lo = _Node[a.NodeA];
  const TNode& hi = _Node[a.NodeB];
  return x >= lo.X && x <= hi.X && y >= lo.Y && y <= hi.Y;
}

void parseStrongPoint(int index) {
  if (!indexInRange(index, MAXSTRONGPOINT, "ParsePreDefPosChunk", "ChunkItemIndex out of range %d")) return;
  int32_t v[2];
  valueCount("Nodes:", v, 2);
  // A bad node leaves the whole record as it was, since both position and heading depend on the
  // pair.
  if (!nodeInRange(v[0], "ParsePreDefPosChunk") || !nodeInRange(v[1], "ParsePreDefPosChunk")) return;
  TStrongPoint& s = StrongPoint[index];
  const TNode& a = _Node[v[0]];
  const TNode& b = _Node[v[1]];
  s.X = a.X;
  s.Y = a.Y;
  // The first node is the position, and the second only gives the direction to face.
  s.Heading = angleTo(b.X - a.X, b.Y - a.Y);
  s.UsableBy = static_cast<int16_t>(GetChunkInt("Type:", 7));
  s.Area = -1;
  // The search doesn't stop at a hit, so where areas overlap the one with the highest index is
  // kept. Areas and their nodes must come earlier in the file, as their corners are read in this
  // same pass.
  for (int i = 0; i < MAXAREA; ++i)
    if (areaContains(_Area[i], s.X, s.Y)) s.Area = static_cast<int16_t>(i);
}

const char* valueOrEmpty(const char* key) {
  const char* v = GetChunkValue(key);
  return v ? v : "";
}

int32_t groupCodeOf(const char* key) {
  const char* text = GetChunkValue(key);
  return text ? NameToValue(WORDS_PARMGROUP, text) : -1;
}

// A group reference of a script or row: -1 for none, else a platoon index.
bool groupReferenceValid(int group, const char* tag) {
  return group == -1 || indexInRange(group, MAXPLATOON, tag, "CombatGroup out of range %d");
}

void parseCombatScript(int index) {
  if (!indexInRange(index, MAXCOMBATSCRIPT, "ParseCombatScriptChunk", "ChunkItemIndex out of range %d")) return;
  TCombatScript& s = _CombatScript[index];
  copyValue(s.NameShort, 16, "NameShort:");
  copyValue(s.NameLong, 32, "NameLong:");
  if (g_load.pass == 1) return;
  const int group = GetChunkInt("CombatGroup:", -1);
  // A script without a usable group keeps its two names from above and is marked with -1; the rest
  // of its chunk isn't read.
  if (group == -1 || !groupReferenceValid(group, "ParseCombatScriptChunk")) {
    s.CombatGroup = -1;
    ScnContextText[0] = 0;
    return;
  }
  s.CombatGroup = static_cast<int8_t>(group);
  std::snprintf(ScnContextText, sizeof ScnContextText, "Script:%s (%s)\nCG:%s\n%s - %s - %s", s.NameLong,
                s.NameShort, _Platoon[group].Name, valueOrEmpty("Event:"), valueOrEmpty("EventParm1:"),
                valueOrEmpty("EventParm2:"));
  s.Priority = static_cast<int8_t>(GetChunkInt("Priority:", 0));
  s.Event = NameToValue(WORDS_EVENT, valueOrEmpty("Event:"));
  // The group codes come before the parameters, since each one tells StringToIndex how to read the
  // matching text.
  s.EventParm1Group = groupCodeOf("EventParm1Group:");
  s.EventParm2Group = groupCodeOf("EventParm2Group:");
  s.EventParm1 = StringToIndex(valueOrEmpty("EventParm1:"), s.EventParm1Group);
  s.EventParm2 = StringToIndex(valueOrEmpty("EventParm2:"), s.EventParm2Group);
  // Both start at the first row, so a script that has not run yet resumes at its beginning.
  s.FirstScriptRow = s.ResumeRow =
      checkedReference(GetChunkInt("FirstScriptRow:", -1), MAXCOMBATSCRIPTROW, "ParseCombatScriptChunk", "ScriptRow");
  s.NextScript = checkedReference(GetChunkInt("NextScript:", -1), MAXCOMBATSCRIPT, "ParseCombatScriptChunk",
                                  "CombatScript");
  s.RemoveOnExit = static_cast<uint8_t>(GetChunkInt("RemoveOnExit:", 0));
  s.ReturnToTop = static_cast<uint8_t>(GetChunkInt("ReturnToTop:", 0));
  s.ScriptSet = static_cast<int8_t>(GetChunkInt("ScriptSet:", 0));
}

void parseScriptRow(int index) {
  if (!indexInRange(index, MAXCOMBATSCRIPTROW, "ParseCombatScriptRowChunk", "ChunkItemIndex out of range %d"))
    return;
  TCombatScriptRow& r = _CombatScriptRow[index];
  const int group = GetChunkInt("CombatGroup:", -1);
  const int script = GetChunkInt("CombatScript:", -1);
  const bool valid = groupReferenceValid(group, "ParseCombatScriptRowChunk") &&
                     (script == -1 || indexInRange(script, MAXCOMBATSCRIPT, "ParseCombatScriptRowChunk",
                                                   "CombatScript out of range %d"));
  // -1 passes the checks above without a log line but still means that the row belongs to nothing,
  // so its record stays as prepareRecords left it.
  if (group == -1 || script == -1 || !valid) {
    ScnContextText[0] = 0;
    return;
  }
  r.CombatGroup = static_cast<int8_t>(group);
  r.CombatScript = static_cast<int8_t>(script);
  // The script's names come from pass 1, so a row may stand in the file before its script.
  const TCombatScript& s = _CombatScript[script];
  std::snprintf(ScnContextText, sizeof ScnContextText, "ScriptRow:%d\nScript:%s (%s)\nCG:%s\n%s - %s - %s",
                index, s.NameLong, s.NameShort, _Platoon[group].Name, valueOrEmpty("Command:"),
                valueOrEmpty("Parm1:"), valueOrEmpty("Parm2:"));
  r.Command = NameToValue(WORDS_COMMAND, valueOrEmpty("Command:"));
  r.Parm1Group = groupCodeOf("Parm1Group:");
  r.Parm2Group = groupCodeOf("Parm2Group:");
  r.Parm1 = StringToIndex(valueOrEmpty("Parm1:"), r.Parm1Group);
  r.Parm2 = StringToIndex(valueOrEmpty("Parm2:"), r.Parm2Group);
  r.NextRow = checkedReference(GetChunkInt("NextRow:", -1), MAXCOMBATSCRIPTROW, "ParseCombatScriptRowChunk",
                               "ScriptRow");
  r.PrevRow = checkedReference(GetChunkInt("PrevRow:", -1), MAXCOMBATSCRIPTROW, "ParseCombatScriptRowChunk",
                               "ScriptRow");
  r.MessageID = static_cast<int8_t>(GetChunkInt("MessageID:", 0));
  r.SendTime = static_cast<uint8_t>(GetChunkInt("SendTime:", 0));
  r.SendTo = static_cast<int8_t>(GetChunkInt("SendTo:", 0));
  r.Formation = static_cast<uint8_t>(GetChunkInt("Formation:", 0));
}

// Finds a gun of one nation by its short name, ignoring case. The name is trimmed in a copy, so
// the chunk's text stays unchanged. Null for a missing name, an empty gun table or no match.
const GUNCSV* strikeGun(int nation, const char* name) {
  if (!name || !_GunCSV[nation]) return nullptr;
  char text[kLineSize];
  CopyText(text, sizeof text, name);
  const char* trimmed = TrimString(text);
  for (int g = 0; g < _GunCSVCnt[nation]; ++g)
    if (strcasecmp(_GunCSV[nation][g].ShortName, trimmed) == 0) return &_GunCSV[nation][g];
  return nullptr;
}

void linkStrikeAmmo(TArtillery& strike, int nation, const GUNCSV& gun) {
  // A gun's ammunition lies in consecutive records from FirstAmmo to the one marked LastOfGun. The
  // first record of each kind is kept and later ones of that kind are passed over.
  for (int a = gun.FirstAmmo; a < _AmmoCSVCnt[nation]; ++a) {
    AMMOCSV& ammo = _AmmoCSV[nation][a];
    if (ammo.AmmoKind < AMMOKINDS && !strike.Ammo[ammo.AmmoKind]) strike.Ammo[ammo.AmmoKind] = &ammo;
    if (ammo.LastOfGun) break;
  }
}

void parseArtAirStrikes() {
  for (TArtillery& a : _Artillery) a = TArtillery{};
  constexpr char kLetters[2] = {'G', 'A'};
  int64_t total = 0;
  for (int nation = 0; nation < 2; ++nation) {
    int64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
      auto key = [&](int number) {
        // One buffer serves every call, so a key is good only until the next one is built; each is
        // passed straight to a look-up.
        static char text[16];
        std::snprintf(text, sizeof text, "Parm%c%d", kLetters[nation], number);
        return text;
      };
      // The gun key decides whether a strike exists. For nation 1 and i = 2 the keys are ParmA7
      // for the gun, ParmA2 for the count, then ParmA12 and ParmA17, and the record is 1 * 5 + 2 =
      // 7.
      const GUNCSV* gun = strikeGun(nation, GetChunkValue(key(i + 5)));
      if (!gun) continue;
      TArtillery& strike = _Artillery[nation * 5 + i];
      strike.Gun = const_cast<GUNCSV*>(gun);
      linkStrikeAmmo(strike, nation, *gun);
      strike.Count = GetChunkInt(key(i), 0);
      strike.ParmB = GetChunkInt(key(i + 10), 0);
      strike.ParmC = GetChunkInt(key(i + 15), 0);
      sum += strike.Count;
    }
    // Each nation's counter holds its own strikes only.
    _mg.ArtilleryStrikeCount[nation] = ClampToInt32(_mg.ArtilleryStrikeCount[nation] + sum);
    total += sum;
  }
  ArtilleryStrikeTotal = ClampToInt32(total);
}

// Units are created in pass 2, so a user group finds only those standing before it in the file.
int activeUnitWithId(int32_t id) {
  for (int u = 0; u < MAXUNIT; ++u)
    if (_Unit[u].State == 1 && _Unit[u].ID == id) return u;
  return -1;
}

void parseUserDefGroup(int index) {
  if (!indexInRange(index, MAXUSERDEFGROUP, "ParseUserDefGroupChunk", "ChunkItemIndex out of range %d")) return;
  TUserDefGroup& g = UserDefGroup[index];
  // prepareRecords filled the record with 0xFF, so the count has to be set to 0 before it can be
  // raised.
  g.Count = 0;
  for (int id = 0; id < 64; ++id) {
    char key[12];
    numberedKey(key, sizeof key, "ID", id);
    const int32_t value = GetChunkInt(key, 0);
    // Bit 0x8000 marks a used entry. The look-up compares the whole number, so the unit's own ID
    // must carry the bit too.
    if (!(value & 0x8000)) continue;
    const int unit = activeUnitWithId(value);
    if (unit < 0) {
      _AddToLog(0, "ParseUserDefGroupChunk", "ID not found ID:%d Tab:%d", value, index);
      continue;
    }
    // Members stay at the number of their key and aren't moved together; unused places keep the
    // 0xFF from prepareRecords. Count is therefore not the index of the last member.
    g.Member[id] = static_cast<uint8_t>(unit);
    ++g.Count;
  }
}

void parseBehaviourSet(int index) {
  if (index < 0 || index >= MAXBEHAVIOURSET) return;
  TBehaviourSet& set = BehaviourSet[index];
  const char* name = GetChunkValue("Name:");
  // A name beginning with "_" switches the set off, while a set without a name is on.
  set.Enabled = !name || name[0] != '_';
  for (int row = 0; row < 7; ++row) {
    char key[12];
    numberedKey(key, sizeof key, "Row", row);
    int32_t v[3];
    valueCount(key, v, 3);
    // The table is stored by column first: the three numbers of line "Row4:" go to Value[0][4],
    // Value[1][4] and Value[2][4].
    for (int k = 0; k < 3; ++k) set.Value[k][row] = v[k];
    // In rows 0 to 2 the first number is doubled, so 5 is stored as 10. The product is 64 bits
    // wide and limited to the 32-bit range.
    if (row <= 2) set.Value[0][row] = ClampToInt32(int64_t{set.Value[0][row]} * 2);
  }
  if (set.Value[0][6] == 3) set.Value[0][6] = 2;
}

// ---------------------------------------------------------------- the passes

void runPass(int pass) {
  g_load.pass = pass;
  // Both positions go back to the start, the stream's and the copy's, as readPiece uses one or the
  // other depending on the file.
  std::fseek(g_load.file, g_load.start, SEEK_SET);
  g_load.at = static_cast<size_t>(g_load.start);
  int kind;
  while ((kind = ReadSCNChunk()) != CHUNK_EOF) {
    const int index = g_chunk.Index;
    switch (kind) {
      case CHUNK_COMBATGROUP: parseCombatGroup(index); break;
      case CHUNK_AREA: parseArea(index); break;
      case CHUNK_PATHNODE: parsePathNode(index); break;
      case CHUNK_PATH: parsePath(index); break;
      case CHUNK_COMBATSCRIPT: parseCombatScript(index); break;
      case CHUNK_GLOBALSETTINGS: ParseGlobalSettingsChunk(g_load.variation); break;
      default:
        // In pass 1 only the kinds above are parsed. The others wait for pass 2, when all names
        // and path links are present; unknown chunks are thus logged once and not twice.
        if (pass == 1) break;
        switch (kind) {
          case CHUNK_UNKNOWN:
            _AddToLog(0, "SCNFileLoader", "LoadSCNFile: ctERROR %s", g_chunk.Line[0]);
            break;
          case CHUNK_UNIT: parseUnit(); break;
          case CHUNK_NODE: parseNode(index); break;
          case CHUNK_PREDEFPOS: parseStrongPoint(index); break;
          case CHUNK_SCRIPTROW: parseScriptRow(index); break;
          case CHUNK_ARTAIRSTRIKES: parseArtAirStrikes(); break;
          case CHUNK_USERDEFGROUP: parseUserDefGroup(index); break;
          case CHUNK_BEHAVIOURSET: parseBehaviourSet(index); break;
          default: break;
        }
    }
  }
}

// Needs the arrays from AllocSCNArrays and must run before pass 1, which already writes path
// nodes. Links start at -1 because 0 is a valid index, and filling with 0xFF bytes gives -1 in
// every signed field.
void prepareRecords() {
  ConvoyGroup = GlobalScriptGroup = -1;
  std::memset(UserDefGroup, 0xFF, sizeof UserDefGroup);
  _PlayerPlatoon = -1;
  UserFlag1 = UserFlag2 = UserFlag3 = 0;
  for (int s = 0; s < MAXCOMBATSCRIPT; ++s)
    _CombatScript[s].FirstScriptRow = _CombatScript[s].NextScript = _CombatScript[s].ResumeRow = -1;
  for (int r = 0; r < MAXCOMBATSCRIPTROW; ++r) _CombatScriptRow[r].NextRow = _CombatScriptRow[r].PrevRow = -1;
  std::memset(PathNode, 0xFF, sizeof(TPathNode) * MAXPATHNODE);
}

// When only one nation has player groups in this variation, every defined goal is that nation's.
void assignGoalSides() {
  bool hasPlayer[2] = {};
  for (int i = 0; i < MAXPLATOON; ++i) {
    const TPlatoon& p = _Platoon[i];
    if (p.Name[0] && p.PlayerPlatoon && p.Variation[g_load.variation] && (p.Nation == 0 || p.Nation == 1))
      hasPlayer[p.Nation] = true;
  }
  // With player groups on both sides or on neither, the goals keep the side read from the file.
  if (hasPlayer[0] == hasPlayer[1]) return;
  const int8_t nation = hasPlayer[0] ? 0 : 1;
  for (TMissionGoal& g : _MissionGoal)
    if (g.Defined) g.Nation = nation;
}

// A scenario name is a plain file name inside the scenario folder.
bool safeScenarioName(const char* name) {
  if (!name || !*name) return false;
  if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
  return std::strstr(name, "..") == nullptr;
}

bool openScenario(const char* name) {
  // The name must fit scenarioName with its closing zero. With at most 127 characters, the file
  // name built below also fits its buffer with ".scn" added.
  if (!safeScenarioName(name) || std::strlen(name) >= sizeof g_load.scenarioName) {
    _AddToLog(0, "LoadSCNFile", "Invalid scenario name: %s", name ? name : "");
    return false;
  }
  CopyText(g_load.scenarioName, sizeof g_load.scenarioName, name);
  char fileName[160];
  std::snprintf(fileName, sizeof fileName, "%s.scn", name);
  const plat::LookupBatch lookups;  // found, then opened: one look at the changes
  if (!DataFilePath(33, fileName, _mg.ScenarioPath, sizeof _mg.ScenarioPath)) {
    _AddToLog(0, "LoadSCNFile", "Scenario path too long: %s", fileName);
    return false;
  }
  g_load.file = myOpen(_mg.ScenarioPath, "rt");
  if (!g_load.file) return false;
  g_load.start = std::ftell(g_load.file);
  g_load.copy = plat::streamFileCopy(g_load.file);
  // The direct reading counts every byte, while fgets with strlen stops at a zero byte. Files with
  // zero bytes, or without a known start position, are therefore read through the stream.
  if (g_load.copy && (g_load.copy->hasZeroByte() || g_load.start < 0)) g_load.copy = nullptr;
  g_load.at = static_cast<size_t>(std::max(g_load.start, 0L));
  return true;
}

// May be called with no file open. Afterwards readPiece reports the end of the file, since it
// tests the stream pointer first.
void closeScenario() {
  if (g_load.file) std::fclose(g_load.file);
  g_load.file = nullptr;
  g_load.copy = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- exported and library interface

int ReadSCNChunk() {
  ChunkBuffer& c = g_chunk;
  // A new number makes the pair masks of the previous chunk out of date; chunkPairs rebuilds them
  // when it sees the change.
  ++g_chunkSerial;
  c.EndLine = 0;
  c.Index = 0;
  size_t length = 0;
  // Lines outside a chunk are passed over until the next header.
  do {
    if (!readPiece(c.Line[0], &length)) return CHUNK_EOF;
  } while (!holds(c.Line[0], length, "[Chunk:"));
  stripNewline(c.Line[0], length);
  c.Index = chunkIndexOf(c.Line[0]);
  // A refused chunk is still read to its end line, so that the next call starts behind it and not
  // in the middle of its body.
  bool refused = c.Index < 0;
  if (refused) _AddToLog(0, "SCNFileLoader", "Chunk index too long: %s", c.Line[0]);

  // Body lines fill slots 1 to 97; the end line lands after them. Further
  // lines of an overlong chunk keep overwriting the last slot.
  int n = 1;
  for (;;) {
    if (!readPiece(c.Line[n], &length)) {
      // The file ended inside a chunk. The chunk is reported as unknown, and the next call returns
      // CHUNK_EOF.
      c.EndLine = n;
      return CHUNK_UNKNOWN;
    }
    stripNewline(c.Line[n], length);
    if (holds(c.Line[n], length, "[ChunkEnd]")) break;
    if (n < kChunkLines - 1) {
      ++n;
    } else if (!refused) {
      _AddToLog(0, "SCNFileLoader", "Too many lines in chunk: %s", c.Line[0]);
      refused = true;
    }
  }
  c.EndLine = n;
  return refused ? CHUNK_UNKNOWN : kindOfHeader(c.Line[0]);
}

namespace {

// Which pairs of neighbouring bytes a text holds, folded into 64 bits: a line
// lacking one of a key's pairs cannot hold the key, so most lines are passed
// over without a search. Built once per chunk, at the first look-up in it.
uint64_t pairMask(const char* text) {
  uint64_t mask = 0;
  // Different pairs may share one of the 64 bits, so a mask can only rule a line out; a line that
  // passes still needs the search. A key of one character has no pairs and rules out nothing.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p[0] && p[1]; ++p)
    mask |= uint64_t{1} << ((p[0] * 31u + p[1]) & 63u);
  return mask;
}

struct ChunkPairs {
  // -1 never equals the chunk counter at the start, so the first look-up builds the masks.
  int serial = -1;
  uint64_t line[kChunkLines];
};
ChunkPairs g_pairs;

const ChunkPairs& chunkPairs() {
  if (g_pairs.serial != g_chunkSerial) {
    for (int i = 1; i < g_chunk.EndLine && i < kChunkLines; ++i) g_pairs.line[i] = pairMask(g_chunk.Line[i]);
    g_pairs.serial = g_chunkSerial;
  }
  return g_pairs;
}

}  // namespace

// Returns the text after a line's first colon, or null when no body line holds the key. The key
// may stand anywhere in the line and the first such line wins, so the order of lines matters when
// one key is part of another.
const char* GetChunkValue(const char* key) {
  if (!key) return nullptr;
  const uint64_t keyPairs = pairMask(key);
  const ChunkPairs& pairs = chunkPairs();
  for (int i = 1; i < g_chunk.EndLine && i < kChunkLines; ++i) {
    const char* line = g_chunk.Line[i];
    if ((pairs.line[i] & keyPairs) != keyPairs || !std::strstr(line, key)) continue;
    const char* colon = std::strchr(line, ':');
    // The colon is searched from the start of the line, so a key given without one, such as
    // "ParmG5", works too. A line with no colon gives an empty text and not null.
    return colon ? colon + 1 : line + std::strlen(line);
  }
  return nullptr;
}

int32_t GetChunkInt(const char* key, int32_t def) {
  const char* v = GetChunkValue(key);
  // The default stands only for a missing key; a key with an empty value goes through TextToInt.
  return v ? TextToInt(v) : def;
}

int ChunkLoaderPass() { return g_load.pass; }
int ChunkLoaderVariation() { return g_load.variation; }
void SetChunkLoaderVariation(int variation) { g_load.variation = variation; }
const char* ChunkLoaderScenarioName() { return g_load.scenarioName; }

int FindPathOfPathNode(int pathNode) {
  if (!Path || !PathNode) return -1;
  for (int p = 0; p < MAXPATH; ++p) {
    // A path without a name is an unused slot, whose first node would mean nothing.
    if (!Path[p].Name[0]) continue;
    // At most one step per path node, so that a cyclic chain ends.
    int node = Path[p].FirstPathNode;
    for (int steps = 0; node >= 0 && node < MAXPATHNODE && steps < MAXPATHNODE; ++steps) {
      if (node == pathNode) return p;
      node = PathNode[node].Next;
    }
  }
  return -1;
}

void* DriveSectionBlock(int unit) {
  static char* area = nullptr;
  if (unit < 0 || unit >= MAXUNIT) return nullptr;
  // Allocated once at first use for all units and kept, so a slot has the same block in every
  // load: unit 2 starts at byte 2 * 3584 = 7168.
  if (!area) area = static_cast<char*>(plat::arenaCalloc(size_t{MAXUNIT} * kDriveSectionBytes));
  return area ? area + size_t(unit) * kDriveSectionBytes : nullptr;
}

int LoadSCNFile(const char* name, int gameType, int nationality, int variation) {
  // -1 is a request of its own and is kept; any other value outside 0 to 2 becomes 0, as it
  // indexes the three variation flags.
  if (variation != -1 && (variation < 0 || variation > 2)) variation = 0;
  if (!openScenario(name)) return 0;
  // This short form reads only the campaign name and the variation weights and returns before any
  // record array is allocated.
  if (variation == -1) {
    g_load.pass = 1;
    for (int kind; (kind = ReadSCNChunk()) != CHUNK_EOF;)
      if (kind == CHUNK_GLOBALSETTINGS) ParseGlobalSettingsChunk(-1);
    closeScenario();
    return 1;
  }
  AllocSCNArrays();
  if (!_Unit || !_Platoon || !_Node || !_Area || !Path || !PathNode || !StrongPoint || !_CombatScript ||
      !_CombatScriptRow) {
    _AddToLog(0, "LoadSCNFile", "Scenario records could not be allocated");
    closeScenario();
    return 0;
  }
  // The state lives on between loads, so it is reset here. The unit counter needs no second reset
  // between the passes, because units are read only in pass 2.
  g_load.variation = variation;
  g_load.currentGroup = -1;
  g_load.skipUnits = false;
  g_load.unitCounter = 0;
  g_load.groupLookAt = 0;
  prepareRecords();
  runPass(1);
  runPass(2);
  closeScenario();
  ScnContextText[0] = 0;
  // Only pass 2 finds the global script group, so the test comes after both passes. A scenario
  // without one ends the process.
  if (GlobalScriptGroup == -1) {
    _AddToLog(0, "LoadSCNFile", "No GlobalScript found");
    plat::exitProcess(1);
  }
  // Has to wait until both passes are over, as it compares all groups and changes goals that were
  // read in pass 2.
  assignGoalSides();
  return 1;
}
int _LoadSCNFile(const char*, int, int, int) AI_ALIAS(LoadSCNFile);
