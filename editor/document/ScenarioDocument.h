// The editor's scenario document: one global record of fixed tables, the
// scenario chunk file that saves, loads and rebuilds it, the language text
// file, the macro behaviour sets and the undo ring. Plain C++; the editor's
// forms sit on top of this and index the tables directly by slot.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scn {

// ---------------------------------------------------------------- table sizes

constexpr int MaxNodes = 2048;
constexpr int MaxPreDefPos = 129;
constexpr int MaxPathNodes = 2048;
constexpr int MaxPaths = 513;
constexpr int MaxAreas = 128;
constexpr int MaxCombatScripts = 130;  // slot 129 is the reserved global entry
constexpr int MaxScriptRows = 1025;
constexpr int MaxSceneUnits = 129;
constexpr int MaxCombatGroups = 34;  // slot 33 is the reserved global group
constexpr int MaxBSListSets = 129;
constexpr int MaxBSListRows = 1025;
constexpr int MaxBehaviourSets = 256;
constexpr int MaxMissionGoals = 16;
constexpr int ArtAirTexts = 45;
constexpr int UserDefGroups = 3;
constexpr int UserDefEntries = 129;
constexpr int MAXUNIT = 160;
constexpr int MaxMapSprites = 256;

constexpr int GlobalGroup = 33;
constexpr int GlobalScriptEntry = 129;
constexpr const char* GlobalScriptName = "Global Script";

constexpr int FirstMacroBehaviourSet = 128;
constexpr int MacroBehaviourSets = 12;

// Map coordinates are stored with this offset; the file holds them without it.
constexpr int MapOrigin = 64;

// ---------------------------------------------------------------- records

struct TScnNode {
  int32_t X = 0, Y = 0;  // both 0: free
  uint8_t BelongsTo = 0;  // 1 path, 7 road, 2 area outline, 3 strongpoint position, 4 its direction
  int32_t Width = 0;      // path width; strongpoint type on a position node
  uint8_t DrawFlags = 0;  // map view's marks, not saved

  bool operator==(const TScnNode&) const = default;
};

struct TScnPreDefPos {
  int32_t Area = 0;
  int32_t Nodes[2] = {0, 0};  // both 0: free
  int32_t Type = 0;

  bool operator==(const TScnPreDefPos&) const = default;
};

struct TScnPathNode {
  int32_t Node = -1;  // -1: free
  int32_t NPNode[2] = {-1, -1};

  bool operator==(const TScnPathNode&) const = default;
};

struct TScnPath {
  char Name[32] = {};  // empty: free
  int32_t SENode[2] = {0, 0};
  uint8_t Defensive = 0, Offensive = 0, Retreat = 0;
  uint8_t PathType = 0;  // 1 road
  int32_t RoadTextur = 0;

  bool operator==(const TScnPath&) const = default;
};

struct TScnArea {
  std::string Name;  // empty: free
  uint8_t Type = 0;
  int32_t Nodes[2] = {0, 0};
  int32_t NPArea[3] = {0, 0, 0};  // next, previous, root of the chain
  int32_t Flags = 0;
  uint8_t MergeMark = 0;  // not saved
  uint8_t Link = 0;

  bool operator==(const TScnArea&) const = default;
};

struct TCombatScript {
  std::string NameShort, NameLong;  // empty NameShort: free
  std::string Event, EventParm1, EventParm1Group, EventParm2, EventParm2Group;
  std::string BehaviourSet;
  int32_t Priority = 0, ScriptSet = 0;
  int32_t FirstScriptRow = 0;
  int32_t NextScript = 0;
  uint8_t Collapsed = 0;
  int32_t RemoveOnExit = 0, ReturnToTop = 0;

  bool operator==(const TCombatScript&) const = default;
};

struct TScriptRow {
  std::string Command;  // empty: free
  std::string Parm1Group, Parm1, Parm2Group, Parm2;
  int32_t Formation = 0;
  int32_t NextRow = 0, PrevRow = 0;
  int32_t MessageID = 0;
  int8_t SendTime = 0, SendTo = 0;

  bool operator==(const TScriptRow&) const = default;
};

// The type data a scene unit copies from its template.
struct TUnitData {
  int32_t Modification[8] = {};  // low 15 bits option id (255 none), bit 15 chosen
  char LongName[64] = {};
  char Name[32] = {};  // empty: free
  std::string GunNames[5];

  // The arrays compared whole: a field-by-field compare walks them a byte at a time.
  bool operator==(const TUnitData& other) const {
    return std::memcmp(Modification, other.Modification, sizeof Modification) == 0 &&
           std::memcmp(LongName, other.LongName, sizeof LongName) == 0 &&
           std::memcmp(Name, other.Name, sizeof Name) == 0 &&
           std::equal(std::begin(GunNames), std::end(GunNames), std::begin(other.GunNames));
  }
};

struct TUnits : TUnitData {
  int32_t ComboIndex = 0, TypeIndex = 0, SlotIndex = 0, CombatGroup = 0;
  uint8_t NodeExpanded = 0;
  int32_t TreeNode = 0;
  int32_t SpriteIndex = 0;
  int8_t Nationality = 0;  // 0 German, 1 American
  int8_t Experience = 0;
  int32_t Score = 0;
  int32_t PositionX = 0, PositionY = 0;  // both 0: not placed
  int32_t LookAtNode = 0;
  int32_t LookAngle = 0;  // computed by the map view, not saved
  int32_t AvailableFrom = 0, AvailableTo = 0;
  int32_t FuelLevel = 0, AmmoLevel = 0;
  int8_t SymbolIndex = 0;
  int32_t ID = 0;

  bool operator==(const TUnits&) const = default;
};

struct TScnCombatGroup {
  char Name[48] = {};  // empty: free
  int8_t Nationality = 0;  // 0 german, 1 american, 2 british
  int8_t NrUnits = 0;
  // Wider than a byte so that scene-unit slot 128 can start a group.
  int32_t FirstUnitSlot = 0;
  uint8_t NodeExpanded = 0;
  int32_t SlotIndex = 0;
  int32_t TreeNode = 0;
  int32_t SpriteIndex = 0;
  uint8_t Variation[3] = {0, 0, 0};
  uint8_t PlayerPlatoon = 0, Reinforcement = 0, LoadedInfantry = 0, MultiPlayer = 0;
  int32_t Score = 0, DefaultFormation = 0;
  int32_t PositionX = 0, PositionY = 0;
  int32_t LookAtNode = 0;
  int32_t LookAngle = 0;
  int32_t FirstCombatScript = 0;
  uint8_t Collapsed = 0;

  bool operator==(const TScnCombatGroup&) const = default;
};

struct TBSListBehSet {
  std::string Name;  // empty: free
  int32_t FirstRow = 0;
  uint8_t Collapsed = 0;

  bool operator==(const TBSListBehSet&) const = default;
};

struct TBehaviourSetRow {
  std::string State1, Operator, State2, Behaviour;  // empty State1: free
  int32_t NextRow = 0, PrevRow = 0;

  bool operator==(const TBehaviourSetRow&) const = default;
};

struct TScnBehaviourSet {
  char Name[32] = {};
  int32_t Used = 0;
  int32_t RowValues[3][7] = {};  // value k of row r is RowValues[k][r]

  bool operator==(const TScnBehaviourSet&) const = default;
};

struct TScnMissionGoal {
  char Description[32] = {}, Priority[32] = {}, GoalType[32] = {};
  int32_t Percent = 0;
  char Parm1Group[32] = {}, Parm1[32] = {}, Parm2Group[32] = {}, Parm2[32] = {};

  bool operator==(const TScnMissionGoal&) const = default;
};

static_assert(sizeof(TScnBehaviourSet) == 120);
static_assert(offsetof(TScnBehaviourSet, Used) == 32);
static_assert(offsetof(TScnBehaviourSet, RowValues) == 36);
static_assert(sizeof(TScnMissionGoal) == 228);
static_assert(offsetof(TScnMissionGoal, Priority) == 32);
static_assert(offsetof(TScnMissionGoal, GoalType) == 64);
static_assert(offsetof(TScnMissionGoal, Percent) == 96);
static_assert(offsetof(TScnMissionGoal, Parm1Group) == 100);
static_assert(offsetof(TScnMissionGoal, Parm1) == 132);
static_assert(offsetof(TScnMissionGoal, Parm2Group) == 164);
static_assert(offsetof(TScnMissionGoal, Parm2) == 196);

// The unit-type catalogue: German types first, then American.
struct TUnitTypeList {
  std::array<TUnits, MAXUNIT> Types;
  int32_t GermanCount = 0, AmericanCount = 0, Total = 0;
  std::array<int32_t, MAXUNIT + 1> ComboToType{};
};

// ---------------------------------------------------------------- combat-group tree

// The combat-group tree: three nationality roots, groups under them, units
// under the groups. It decides structure and order; records hold the rest.
struct TreeUnitNode {
  int Slot = -1;
  std::string Text;
  int Image = 0, SelectedImage = 0;

  bool operator==(const TreeUnitNode&) const = default;
};

struct TreeGroupNode {
  int Slot = -1;
  std::string Text;
  int Image = 0, SelectedImage = 0;
  bool Expanded = false;
  std::vector<TreeUnitNode> Units;

  bool operator==(const TreeGroupNode&) const = default;
};

struct TreeRootNode {
  std::string Text;
  int Image = 0;
  bool Expanded = false;
  std::vector<TreeGroupNode> Groups;

  bool operator==(const TreeRootNode&) const = default;
};

class CombatGroupTree {
 public:
  static constexpr int RootCount = 3;
  CombatGroupTree();
  TreeRootNode& GetNationalityNode(int n) { return roots_.at(static_cast<size_t>(n)); }
  const TreeRootNode& GetNationalityNode(int n) const { return roots_.at(static_cast<size_t>(n)); }
  void DeleteAllGroups();
  // Position of a node in the whole tree, counted from the first root.
  int AbsoluteIndex(int root, int group = -1, int unit = -1) const;
  int GroupCount() const;
  bool operator==(const CombatGroupTree&) const = default;

 private:
  std::array<TreeRootNode, RootCount> roots_;
};

// ---------------------------------------------------------------- map symbols

struct MapSprite {
  int32_t X = 0, Y = 0;
  int32_t Width = 0, Height = 0;
  int32_t Source[4] = {};  // left, top, right, bottom in the symbol sheet
  int32_t Dest[4] = {};
  uint8_t Used = 0, Visible = 0, Selected = 0;
  int32_t Ref = 0;
  uint8_t IsGroup = 0;

  bool operator==(const MapSprite&) const = default;
};

constexpr int SymbolWidth = 22;
constexpr int SymbolHeight = 23;
constexpr int SymbolColumns = 11;

// ---------------------------------------------------------------- global settings and texts

// What the global-settings, weather, border and strike windows show. The forms
// display these values; the chunk file reads and writes them here.
struct TWeatherRow {
  int EventIndex = 0;  // -1: no item selected
  std::string EventText;  // a text of the file that names no item, kept as read
  std::string Start, Stop, Parm1, Parm2;

  bool operator==(const TWeatherRow&) const = default;
};

constexpr int WeatherRows = 6;
constexpr int BorderBoxes = 8;
constexpr std::array<const char*, 6> WeatherEventItems = {
    "nothing",
    "Wind (Force / Direction)",
    "Rain (Intensity / Thickness)",
    "Snow (Intensity / Thickness)",
    "Hail (Intensity / Thickness)",
    "Thunderstorm (Intensity)",
};
constexpr std::array<const char*, 5> CloudItems = {
    "none - blue Sky",
    "light - puffy clouds",
    "medium - puffy to large clouds",
    "large - large clouds, 10% blue only",
    "overcast - clouds only",
};

struct TGlobalSettings {
  std::string ScenarioName = "Mir f\xE4llt nix ein!";
  std::string VarA = "30", VarB = "40", VarC = "30";
  std::string Date = "28.07.1942", Time = "15:00", Duration = "00:30";
  std::string BriefMapFilename = "edFilenameBriefingMap";
  std::string Temperature = "30\xB0";
  int CloudIndex = 0;  // -1: no item selected
  std::string CloudText;  // a text of the file that names no item, kept as read
  std::array<bool, BorderBoxes> Border{};  // clockwise from the top middle; checked = German
  std::array<TWeatherRow, WeatherRows> Weather{};
  std::string DefWindForce, DefWindDirection;
  std::string Campaign = "Normandy";
  int MapWidthCells = 0, MapHeightCells = 0;  // the landscape's size
  std::array<std::string, ArtAirTexts> ArtAirGerman{}, ArtAirAmerican{};

  bool operator==(const TGlobalSettings&) const = default;
};

// The compass index of the middle of the German border (first) and of the
// Allied border (second), from the eight border boxes.
struct BorderMid {
  int Mid0 = 0, Mid1 = 0;
};
BorderMid BorderMiddles(const std::array<bool, BorderBoxes>& boxes);

// One mission text in its two languages, as lines.
struct TTextPair {
  std::vector<std::string> German;
  std::vector<std::string> Allied{"Memo2"};

  bool operator==(const TTextPair&) const = default;
};

// The six mission texts in the order of the global-settings window.
enum TextIndex { BriefingText, GoalsText, FailuresText, SuccessText, AidText, SCNDescription };
constexpr int TextCount = 6;
constexpr std::array<const char*, TextCount> TextSections = {
    "[Chunk:BriefingText", "[Chunk:GoalsText", "[Chunk:FailuresText",
    "[Chunk:SuccessText",  "[Chunk:AidText",   "[Chunk:SCNDescription",
};
// The order in which the language file holds them.
constexpr std::array<int, TextCount> LanguageFileOrder = {GoalsText,  BriefingText, AidText,
                                                          SuccessText, FailuresText, SCNDescription};
constexpr std::array<const char*, 2> LanguageNames = {"English", "German"};

struct TLanguageState {
  std::array<TTextPair, TextCount> Texts{};
  std::array<bool, TextCount> MemoModified{};
  int CurrentLanguage = -1;
  std::string LanguageFileName = "-";
  std::string LanguageField = "English";  // the global-settings window's language field
  bool TextsModified = false;
};

// ---------------------------------------------------------------- services

// What the document asks of the program on top of it: answers it cannot give
// itself. Every service may be empty. What changed is told through the
// document's events (DocumentEdit.h), not here.
struct TDocumentServices {
  // Language file: the message list appends its section after the texts and
  // reads it back after them.
  std::function<void(const std::string& file)> SaveMessageList;
  std::function<void(const std::string& file)> LoadMessageList;
  // The "has been modified" prompt: shows the dialog and returns 1-4.
  std::function<int(const std::string& label, bool saveEnabled)> ShowSaveQueryDialog;
  std::function<bool(const std::string& file)> SaveByExtension;
  std::function<std::string(const std::string& filter, const std::string& ext,
                            const std::string& proposed)> AskSaveAsName;
};

// ---------------------------------------------------------------- reader working buffers

constexpr int ChunkLines = 100;
constexpr int MaxChunkValueLines = 98;
constexpr int SplitFields = 9;
constexpr int MaxSplitField = 255;

using SplitFieldArray = std::array<std::string, 9>;

struct TChunkLineBuffer {
  std::array<std::string, ChunkLines> Lines{};  // 0: header, 1..Count: value lines
  int32_t Index = 0;
  int32_t Count = 0;
};

struct TLoadState {
  int NextGroupSlot = 0, NextUnitSlot = 0;
  uint8_t Variation[3] = {0, 0, 0};
  int UnitTotals[3] = {0, 0, 0};
  int Nationality = 0;
  int CurrentGroup = -1;  // the group units are read into; -1 none
  int CurrentGroupRoot = -1, CurrentGroupNode = -1;
  std::vector<int> StrongpointsRead;  // in file order, for StoreStrongpointTypes
};

// Old-to-new slot maps of a load or merge.
struct TRemapTables {
  std::array<int32_t, MaxNodes> Nodes{};
  std::array<int32_t, MaxPaths> Paths{};
  std::array<int32_t, MaxPathNodes> PathNodes{};
  std::array<int32_t, MaxAreas> Areas{};
  std::array<int32_t, MaxPreDefPos> PreDefPos{};
  std::array<int32_t, MaxCombatScripts - 1> CombatScripts{};
  std::array<int32_t, MaxScriptRows> ScriptRows{};
  void SetIdentity();
};

// ---------------------------------------------------------------- the document

struct TScenarioDocument {
  std::array<TScnNode, MaxNodes> Nodes{};
  std::array<TScnPreDefPos, MaxPreDefPos> PreDefPos{};
  std::array<TScnPathNode, MaxPathNodes> PathNodes{};
  std::array<TScnPath, MaxPaths> Paths{};
  std::array<TScnArea, MaxAreas> Areas{};
  std::array<TCombatScript, MaxCombatScripts> CombatScripts{};
  std::array<TScriptRow, MaxScriptRows> ScriptRows{};
  std::array<TUnits, MaxSceneUnits> Units{};
  std::array<TScnCombatGroup, MaxCombatGroups> CombatGroups{};
  std::array<TBSListBehSet, MaxBSListSets> BSListSets{};
  std::array<TBehaviourSetRow, MaxBSListRows> BSListRows{};
  std::array<TScnBehaviourSet, MaxBehaviourSets> BehaviourSets{};
  std::array<TScnMissionGoal, MaxMissionGoals> MissionGoals{};
  std::array<std::string, ArtAirTexts> ArtAirTable{};
  int32_t UserDefGroupTable[UserDefGroups][UserDefEntries] = {};
  TUnitTypeList UnitTypeList;

  CombatGroupTree Tree;
  std::array<MapSprite, MaxMapSprites> MapSprites{};
  TGlobalSettings Settings;
  TLanguageState Language;
  bool ScenarioChanged = false;
  std::string ProjectFileName;  // proposes the name of "Save As"
  std::string NodeCounterText, StatusText;

  TChunkLineBuffer ChunkLineBuffer;
  SplitFieldArray SplitFieldBuffer{};
  TLoadState LoadState;
  TRemapTables RemapTables;

  TDocumentServices Services;
};

// The one document of the process.
extern TScenarioDocument& ScenarioDocument;

// Puts the whole document, settings, texts and catalogue included, back to
// its state at program start (services stay).
void ResetDocument();

// ---------------------------------------------------------------- document operations
// Plain functions, so that the windows' classes stay free to use the names.

// Empties the tables (behaviour sets, goals, strikes, user groups, the
// catalogue and the settings stay).
void ClearScenario();
// The combat script 0-127 whose row chain holds the row, and the combat group
// whose script chain holds the script; -1 when none.
int GetScriptOfRow(int row);
int GetGroupOfScript(int script);
// The same for every row and every script at once (-1 where none), in one
// walk of each chain.
void ScriptsOfRows(std::array<int16_t, MaxScriptRows>& owners);
void GroupsOfScripts(std::array<int16_t, MaxCombatScripts>& owners);
// The slots of a group's script chain and of a script's row chain, in chain
// order; a chain that leaves its table or loops ends there.
std::vector<int> ScriptChain(int firstScript);
std::vector<int> RowChain(int firstRow);

// The map's unit and group symbols.
int AddSprite(int x, int y, int sourceLeft, int sourceTop, int width, int height, int ref,
              bool isGroup);
void ClearSprites();

// Free-slot searches: the first free slot, or -1. They warn when the slot lies
// among the last of its table or none is free. The node search also renews
// the node counter. A search does not mark the slot used.
int GetFreeNode(int start);
int GetFreePreDefPos(int start);
int GetFreePathNode();
int GetFreePath();
int GetFreeArea();
int GetFreeCombatScript();
int GetFreeScriptRow();
int GetFreeSceneUnit();
int GetFreeCombatGroup();
int GetFreeBehSet();
int GetFreeBehSetRow();

// A unit id with bit 15 set whose low 15 bits no scene unit has.
int NewUnitID();

// Numbers each catalogue entry within its nation's selection list.
void CreateComboBoxIndex();
// Appends a template to the catalogue (German types before American ones);
// false when the catalogue is full.
bool AddUnitType(const TUnits& type);
// The catalogue entry whose Name equals the name without regard to case; -1 none.
int FindUnitType(const char* name);

// Walks a chain of slots from first through next(slot) until -1. A chain
// that leaves the table or runs longer than the table (a cycle) stops there.
template <class Next, class Visit>
void WalkChain(int first, int tableSize, Next next, Visit visit) {
  int slot = first;
  for (int steps = 0; slot >= 0 && slot < tableSize && steps < tableSize; ++steps) {
    if (visit(slot)) return;
    slot = next(slot);
  }
}

// Copies text into a char[n] field, cutting it to n - 1 characters.
template <size_t N>
void SetText(char (&field)[N], std::string_view text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  for (size_t i = n; i < N; ++i) field[i] = 0;
}

// ---------------------------------------------------------------- chunk file

enum ChunkKind {
  ctEOF = 0,
  ctERROR = 1,
  ctCombatGroup = 2,
  ctUnit = 3,
  ctNode = 4,
  ctArea = 5,
  ctPathNode = 6,
  ctPath = 7,
  ctPreDefPos = 8,
  ctCombatScript = 9,
  ctScriptRow = 10,
  ctGlobalSettings = 11,
  ctBehaviourSetRow = 13,
  ctArtAirStrikes = 14,
  ctUserDefGroup = 15,
  ctBehaviourSetNew = 16,
};

// A bad value in a file: the load stops with this message.
class ChunkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole number as the chunk file writes it: leading blanks and a sign, "$"
// or "0x" for hexadecimal; nothing else. False for anything else.
bool ParseChunkInt(std::string_view text, int32_t& value);

// Splits a value at the separator into nine fields (SplitFieldBuffer in the
// readers). An empty value leaves the fields as they were; text after the
// ninth field is dropped. A field over 255 characters throws.
void SplitChunkValue(std::string_view value, SplitFieldArray& fields, char separator);

// Reads chunks from an open stream (read whole at the first chunk) or a
// file's text into the document's ChunkLineBuffer.
class ChunkReader {
 public:
  explicit ChunkReader(std::istream& in) : in_(&in) {}
  // Over a file's whole text, already read.
  explicit ChunkReader(std::string text) : in_(nullptr), buf_(std::move(text)), end_(true) {}
  int ReadChunk();

 private:
  void fill();
  std::istream* in_;
  std::string buf_;  // the whole text; chunks are taken from pos_
  size_t pos_ = 0;
  bool end_ = false;
};

// Value getters over the current chunk. FindChunkValue leaves a view of the
// value in the line buffer, valid until the next chunk is read.
bool FindChunkValue(std::string_view key, std::string_view& value);
bool FindChunkLine(std::string_view key, std::string& value);
std::string GetChunkString(std::string_view key);
// The value under key into text (empty without the key).
void AssignChunkString(std::string& text, std::string_view key);
// The whole number under key; false, value untouched, without the key.
bool GetChunkIntIf(std::string_view key, int32_t& value);
int32_t GetChunkInt(std::string_view key, int32_t def);
int32_t GetChunkIntRange(std::string_view key, int32_t def, int32_t lo, int32_t hi);
uint8_t GetChunkByte(std::string_view key, uint8_t def);

// Writes chunks as CR LF text into a buffer. Lines the AI library's reader
// cannot take are shortened, and each such change is remembered for the report.
class ChunkWriter {
 public:
  static constexpr size_t MaxLineLength = 127;
  static constexpr int MaxValueLines = 97;

  ChunkWriter() : text_(new char[16 * 1024]), capacity_(16 * 1024) {}

  void Header(std::string_view kind, int index);  // indexed kinds
  void Header(std::string_view kind);             // unindexed kinds
  void Key(std::string_view key, std::string_view value);
  void Key(std::string_view key, const std::string& value) { Key(key, std::string_view(value)); }
  void Key(std::string_view key, const char* value) { Key(key, std::string_view(value)); }
  void Key(std::string_view key, int64_t value);
  void RawLine(std::string_view line);
  void End();
  int ValueLines() const { return valueLines_; }
  std::string_view Text() const { return {text_.get(), size_}; }
  std::string TakeText() const { return std::string(Text()); }
  const std::vector<std::string>& Changes() const { return changes_; }
  void NoteChange(const std::string& what) { changes_.push_back(what); }

 private:
  void line(std::string_view text);
  void keyLine(std::string_view key, std::string_view value);
  [[gnu::noinline]] void longKeyLine(std::string_view key, std::string_view value);
  [[gnu::noinline]] void suspectKeyLine(std::string_view key, std::string_view value);
  char* grow(size_t n);
  // The text in a buffer of its own: room is made without filling it first.
  std::unique_ptr<char[]> text_;
  size_t size_ = 0, capacity_ = 0;
  void header(std::string_view kind, std::string_view index);
  std::string chunk() const;  // the current header, for notes
  std::string chunk_;         // a header too long for its line, as given
  size_t headerAt_ = 0, headerSize_ = 0;
  bool headerInText_ = false;
  int valueLines_ = 0;
  std::vector<std::string> changes_;
};

// A path with "/" between non-empty names other than "." and "..", and no
// "\\": one that names an existing entry under exactly its own spelling is
// also what matching without regard to case gives, as the exact name comes
// first.
bool IsPlainPath(std::string_view path);
// The file's name as it exists, by one look at the file system when it is
// plain and exists under that spelling, else resolved like any system path.
std::string ExactOrResolvedPath(const std::string& fileName);

// Reads a file whole. False, with the reason in error, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// Writes a file whole: into a temporary file beside it, then renamed over it.
// On failure the old file is intact and the reason is in error.
bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         std::string& error);

// ---------------------------------------------------------------- chunk readers and writers

void ReadNode(int slot);
void ReadArea(int slot);
void ReadPathNode(int slot);
void ReadPath(int slot);
void ReadPreDefPos(int slot);
// Each strongpoint read since the last call stores its Type in the Width of
// its position node. Called once every chunk is read, so that the result does
// not depend on whether a file holds the node before or after the strongpoint.
void StoreStrongpointTypes();
void ReadCombatScript(int slot);
void ReadScriptRow(int slot);
void ReadGlobalSettings();
void ReadArtAirStrikes();
void ReadUserDefGroup(int group);
void ReadBehaviourSet(int slot);
void ReadCombatGroupKeys(TScnCombatGroup& group);
void ReadUnitKeys(TUnits& unit);

void WriteGlobalSettings(ChunkWriter& w);
void WriteNodes(ChunkWriter& w);
void WriteAreas(ChunkWriter& w);
void WritePathNodes(ChunkWriter& w);
void WritePaths(ChunkWriter& w);
void WritePreDefPos(ChunkWriter& w);
void WriteArtAirStrikes(ChunkWriter& w);
void WriteCombatGroup(ChunkWriter& w, int slot);
void WriteUnit(ChunkWriter& w, int slot);
void WriteCombatScripts(ChunkWriter& w);
void WriteScriptRows(ChunkWriter& w);
void WriteBehaviourSets(ChunkWriter& w);
void WriteUserDefGroups(ChunkWriter& w);

// ---------------------------------------------------------------- loading and saving

// What the last load found wrong and mended or skipped (also shown in one box).
std::vector<std::string>& LoadNotes();

// Writes the whole scenario; false (with a message) when the file cannot be written.
bool SaveScenario(const std::string& fileName);
// The scenario as the file would hold it.
std::string ScenarioText(std::vector<std::string>* changes = nullptr);
void SaveCombatGroupTree(ChunkWriter& w);
// Clears the document and loads the file; false when it could not be opened
// (nothing cleared) or a bad value stopped the load (the tables keep what was read).
bool LoadCombatGroups(const std::string& fileName);

// The "has been modified" prompt.
struct SaveQuery {
  std::string Kind, ShownName, Label;
  bool SaveEnabled = false;
};
SaveQuery BuildSaveQuery(const std::string& fileName, const std::string& extension);
int ShowSaveQuery(const std::string& fileName, const std::string& extension);

// Macro behaviour sets and the language text file.
void LoadMacroBehaviourSets(const std::string& fileName);
bool SaveLanguage(const std::string& fileName);
bool LoadLanguage(const std::string& fileName);

// Names the behaviour sets as at program start ("---" unused, the macro sets
// "Set 1" to "Set 12" in use), then reads the macro sets from
// EditDirs/ScnEdDat/Data/BehaviourSet.scn below the editor's folder when it exists.
void InitBehaviourSetNames();
void SetUpMacroBehaviourSets(const std::string& editorDir);

// Reads one text pair of the language file (rewound by the caller) into the text.
void LoadText(std::istream& file, int textIndex, const std::string& section);

// True for a text line the language file cannot hold as text: one that starts
// with "[Chunk" in any case (it would read as a header or an end mark) or
// that holds "[Messages]" (where the AI library looks for the game messages).
bool BreaksLanguageFile(const std::string& line);

// Takes the lines a designer entered into one memo of a mission text (an
// edit). A line the language file cannot hold is refused with a message and
// the text keeps what it held; false then.
bool EnterMissionText(int textIndex, bool allied, const std::vector<std::string>& lines);

// ---------------------------------------------------------------- temporary folder

// A folder private to this process for "temp.scn" and the undo ring; made on
// first use and removed when the process ends.
const std::string& TempFolder();

// Saves to "temp.scn" and loads it straight back, as one edit: group and unit
// slots follow the tree afterwards. An undo snapshot is taken.
bool RebuildTreeView();

// ---------------------------------------------------------------- undo and redo

// Ten whole-scenario snapshots used as a ring. The ring tells nobody what it
// restored: the editor undoes and redoes through Undo and Redo of
// DocumentEdit.h, which do.
class UndoRing {
 public:
  static constexpr int Slots = 10;
  explicit UndoRing(std::string folder = {}) : folder_(std::move(folder)) {}

  // Writes the document into the ring; the label names the edit that led to it.
  bool TakeSnapshot(const std::string& label = {});
  bool CanUndo() const { return undoCount_ > 1; }
  bool CanRedo() const { return redoCount_ > 0; }
  void Undo();
  void Redo();

  int Position() const { return position_; }
  int UndoCount() const { return undoCount_; }
  int RedoCount() const { return redoCount_; }
  std::string SlotFile(int slot) const;
  // The edit an undo would take back, and the one a redo would bring back;
  // empty when there is none.
  std::string UndoLabel() const;
  std::string RedoLabel() const;

 private:
  std::string folder_;
  int position_ = 0, undoCount_ = 0, redoCount_ = 0;
  std::array<std::string, Slots> labels_{};
};

// The editor's ring, in the process's temporary folder.
UndoRing& UndoRedoRing();

}  // namespace scn
