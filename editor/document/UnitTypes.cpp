// The unit-type catalogue and the unit-selection dialog's rules.
#include "UnitTypes.h"

#include <cstring>

#include "platform/Platform.h"
#include "DocumentEdit.h"
#include "MapEditing.h"

namespace scn {

namespace {

// Builds the catalogue of unit types from the tables of two sides, describes a type for the
// selection dialog and writes the confirmed choice into a unit slot. The order of calls matters:
// BuildUnitCatalogue fills the types and the option names, CreateComboBoxList then maps list
// positions to types for one nation, and ApplyUnitChoice reads that map. The slot and tree node
// being edited come from the shared state of CurrentUnitEdit, which has to be set before a choice
// is applied or cancelled.
TScenarioDocument& Doc() { return ScenarioDocument; }

// The loader gets room for nine formations of 16 floats, while BuildUnitTypeList keeps the first
// eight.
constexpr int kFormationsRead = 9;
constexpr int kFormationFloats = 16;
// Experience is added to this to pick the tree image: experience 2 shows image 10.
constexpr int kUnitImageBase = 8;

// A text field of a fixed size, not necessarily terminated.
template <size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// A whole number in the C locale: optional blanks and sign, then digits only.
bool ParseWhole(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Blanks or a sign alone are no number. On failure the caller's value stays untouched.
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // One more than the largest int32 is let through here, since -2147483648 needs it; the check
    // after the sign is applied rejects it for positive input. Testing at each digit also keeps v
    // from overflowing on long texts.
    if (v > 0x7FFFFFFFLL + 1) return false;
  }
  v = negative ? -v : v;
  if (v > 0x7FFFFFFF || v < -0x7FFFFFFFLL - 1) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// The leading digits of a text as a number, 0 without any.
int LeadingNumber(const std::string& text) {
  int v = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // The bound on v allows at most nine significant digits, so the result stays within an int.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000000; ++i) v = v * 10 + (text[i] - '0');
  return v;
}

// Gives null when any stored index lies outside the tree. The pointer goes into a vector and holds
// only until that vector changes.
TreeUnitNode* EditedUnitNode() {
  const UnitEditState& e = CurrentUnitEdit();
  auto& tree = Doc().Tree;
  if (e.Root < 0 || e.Root >= CombatGroupTree::RootCount) return nullptr;
  auto& groups = tree.GetNationalityNode(e.Root).Groups;
  if (e.Group < 0 || e.Group >= static_cast<int>(groups.size())) return nullptr;
  auto& units = groups[static_cast<size_t>(e.Group)].Units;
  if (e.Unit < 0 || e.Unit >= static_cast<int>(units.size())) return nullptr;
  return &units[static_cast<size_t>(e.Unit)];
}

}  // namespace

UnitOptionTable& UnitOptions() {
  static UnitOptionTable table;
  return table;
}

const char* IndToStr(int id) {
  const UnitOptionTable& t = UnitOptions();
  // The one buffer is shared by all calls, so a caller must copy the name before asking for the
  // next. An unknown id gives null.
  static std::string name;
  for (int i = 0; i < t.Count && i < MAXSTRINGTOINDEX; ++i)
    if (t.Entries[static_cast<size_t>(i)].Value == id) {
      name = Field(t.Entries[static_cast<size_t>(i)].Name);
      return name.c_str();
    }
  return nullptr;
}

std::string GunSlotText(const TGunMount& mount, const GUNCSV* guns, int gunCount) {
  // Read as a signed byte, an index of 0xFF becomes -1 and shows as an empty mount.
  int index = static_cast<int8_t>(mount.GunIndex);
  if (index < 0 || !guns || index >= gunCount) return "---";
  const GUNCSV& gun = guns[index];
  // A full circle is 65536 steps, so 16384 reads as 90 degrees. The unsigned cast keeps arcs of
  // half a circle and more positive: 0x8000 gives 180.
  int angle = static_cast<uint16_t>(mount.GunArc);
  int degrees = static_cast<int>(angle * 360.0 / 65536.0 + 0.5);
  return std::to_string(mount.Count) + "x " + Field(gun.ShortName) + ", " + std::to_string(degrees) +
         "\xB0  (" + Field(gun.LongName) + ")";
}

int BuildUnitTypeList(TUnits* list, int capacity, int first, int side, const UnitTableSource& source) {
  // The option names serve both sides, so they are read only along with side 0.
  if (side == 0 && source.GetUnitOptions) {
    UnitOptionTable& options = UnitOptions();
    options.Entries = {};
    int count = source.GetUnitOptions(options.Entries.data());
    options.Count = count < 0 ? 0 : count > MAXSTRINGTOINDEX ? MAXSTRINGTOINDEX : count;
  }
  if (source.LoadFormationPos) {
    std::array<float, kFormationsRead * kFormationFloats> file{};
    source.LoadFormationPos(file.data());
    FormationTable& offsets = FormationOffsets();
    for (int f = 0; f < 8; ++f)
      for (int m = 0; m < 8; ++m) {
        // Each formation has 16 values in the file, eight for each half of the row. Both halves
        // are divided by 4096 and the second also changes sign: 8192 becomes 2.0 in the first and
        // -2.0 in the second.
        offsets[static_cast<size_t>(f)][static_cast<size_t>(m)] = file[static_cast<size_t>(f * 16 + m)] / 4096.0f;
        offsets[static_cast<size_t>(f)][static_cast<size_t>(8 + m)] =
            -file[static_cast<size_t>(f * 16 + 8 + m)] / 4096.0f;
      }
  }
  if (side < 0 || side > 1 || !source.Units[side]) return 0;
  int count = source.UnitCount[side] < 0 ? 0 : source.UnitCount[side];
  for (int i = 0; i < count && first + i < capacity; ++i) {
    const UNITCSV& csv = source.Units[side][i];
    TUnits& t = list[first + i];
    t = TUnits{};
    t.TypeIndex = first + i;
    t.Nationality = static_cast<int8_t>(side);
    t.Score = csv.Score;
    t.LookAtNode = -1;
    t.AvailableFrom = csv.DateFrom;
    t.AvailableTo = csv.DateUntil;
    t.FuelLevel = t.AmmoLevel = 80;
    // The symbols of side 1 start 22 after those of side 0, so icon 3 of side 1 is symbol 25.
    t.SymbolIndex = static_cast<int8_t>(side * 22 + csv.Icon);
    for (int m = 0; m < 8; ++m) t.Modification[m] = csv.OptionId[m];
    SetText(t.LongName, Field(csv.LongName));
    SetText(t.Name, Field(csv.KeyName));
    for (int g = 0; g < MAXGUNMOUNT; ++g)
      t.GunNames[g] = GunSlotText(csv.Mount[g], source.Guns[side], source.GunCount[side]);
  }
  // Returns the table's full count even when the list had no room for all of it, so that the
  // caller can tell how many were dropped.
  return count;
}

int BuildUnitCatalogue(const UnitTableSource& source) {
  TUnitTypeList& list = Doc().UnitTypeList;
  list.GermanCount = list.AmericanCount = list.Total = 0;
  int german = BuildUnitTypeList(list.Types.data(), MAXUNIT, 0, 0, source);
  // Side 0 fills the list first and side 1 gets what is left. If MAXUNIT were 100, counts of 70
  // and 50 would keep 70 and 30 and report the last 20 of 120 as dropped.
  int keptGerman = std::min(german, MAXUNIT);
  int american = BuildUnitTypeList(list.Types.data(), MAXUNIT, keptGerman, 1, source);
  int keptAmerican = std::min(american, MAXUNIT - keptGerman);
  list.GermanCount = keptGerman;
  list.AmericanCount = keptAmerican;
  list.Total = keptGerman + keptAmerican;
  int all = german + american;
  if (all > MAXUNIT) {
    std::string text = "MaxUnits>MAXUNIT: " + std::to_string(all) + " unit types, the last " +
                       std::to_string(all - MAXUNIT) + " were dropped";
    plat::messageBox(text.c_str(), "TSelUnitForm.FormCreate");
  }
  CreateComboBoxIndex();
  return list.Total;
}

ScenarioDate GetScenarioDate(const std::string& date) {
  SplitFieldArray fields{};
  ScenarioDate d;
  if (date.empty()) return d;
  try {
    SplitChunkValue(date, fields, '.');
  } catch (const ChunkError&) {
    // A date that cannot be split gives the same default date as an empty one.
    return d;
  }
  d.Day = LeadingNumber(fields[0]);
  d.Month = LeadingNumber(fields[1]);
  // Only the last two digits of the year are kept, to match the catalogue's dates: "12.6.1944"
  // gives 12, 6 and 44.
  d.Year = LeadingNumber(fields[2]) % 100;
  return d;
}

UnitTypeView ShowUnitData(const TUnits& type, const std::string& scenarioDate) {
  UnitTypeView v;
  for (int i = 0; i < 8; ++i) {
    v.ModCaption[static_cast<size_t>(i)] = "free " + std::to_string(i + 1);
    int value = type.Modification[i];
    // 255 marks an unused option. Otherwise the low 15 bits are the option's id and the top bit
    // its tick, so 0x8005 is option 5, ticked. An id without a name keeps the "free" caption.
    if (value == 255) continue;
    if (const char* name = IndToStr(value & 0x7FFF)) {
      v.ModCaption[static_cast<size_t>(i)] = name;
      v.ModEnabled[static_cast<size_t>(i)] = true;
      v.ModChecked[static_cast<size_t>(i)] = (value & 0x8000) != 0;
    }
  }
  v.Experience = type.Experience;
  v.Score = std::to_string(type.Score);
  ScenarioDate d = GetScenarioDate(scenarioDate);
  v.AvailDate = "Available: " + std::to_string(type.AvailableFrom % 100) + "." +
                std::to_string(type.AvailableFrom / 100) + " .. " + std::to_string(type.AvailableTo % 100) +
                "." + std::to_string(type.AvailableTo / 100);
  // Availability is stored as year times 100 plus month, so June 44 is 4406 and plain comparison
  // orders the dates. Both end months count as available.
  int when = d.Year * 100 + d.Month;
  v.AvailRed = when < type.AvailableFrom || when > type.AvailableTo;
  for (int g = 0; g < 5; ++g) v.Guns[static_cast<size_t>(g)] = type.GunNames[g];
  v.ScenDate = "ScenDate: " + std::to_string(d.Month) + "." + std::to_string(d.Year);
  return v;
}

std::vector<std::string> CreateComboBoxList(int nation) {
  TUnitTypeList& list = Doc().UnitTypeList;
  std::vector<std::string> items;
  // Positions beyond the new list must read -1, or ApplyUnitChoice would accept a type left over
  // from another nation's list.
  list.ComboToType.fill(-1);
  for (int i = 0; i < list.Total && i < MAXUNIT; ++i) {
    TUnits& t = list.Types[static_cast<size_t>(i)];
    if (t.Nationality != nation) continue;
    t.ComboIndex = static_cast<int32_t>(items.size());
    list.ComboToType[items.size()] = i;
    items.push_back(std::string(t.Name) + "  (" + t.LongName + ")");
  }
  return items;
}

UnitEditState& CurrentUnitEdit() {
  static UnitEditState state;
  return state;
}

UnitOkResult ApplyUnitChoice(const UnitChoice& choice) {
  auto& doc = Doc();
  UnitEditState& edit = CurrentUnitEdit();
  TUnitTypeList& list = doc.UnitTypeList;
  if (choice.Position < 0 || choice.Position >= MAXUNIT) return UnitOkResult::NoType;
  int type = list.ComboToType[static_cast<size_t>(choice.Position)];
  if (type < 0 || type >= list.Total || edit.CurrentUnitSlot < 0 || edit.CurrentUnitSlot >= MaxSceneUnits)
    return UnitOkResult::NoType;
  // The score is checked before anything is changed, so a bad text leaves the type, the unit and
  // the tree as they were.
  int32_t score = 0;
  if (!ParseWhole(choice.Score, score)) {
    std::string text = "'" + choice.Score + "' is not a valid integer value";
    plat::messageBox(text.c_str(), "TSelUnitForm.ButtonOKClick");
    return UnitOkResult::BadScore;
  }
  TUnits& unit = doc.Units[static_cast<size_t>(edit.CurrentUnitSlot)];
  TUnits& t = list.Types[static_cast<size_t>(type)];
  // Copying the type over the unit replaces these four fields too, so they are kept aside and put
  // back inside the edit.
  int32_t id = unit.ID, lookAt = unit.LookAtNode, x = unit.PositionX, y = unit.PositionY;
  t.SlotIndex = edit.CurrentUnitSlot;
  t.Experience = static_cast<int8_t>(choice.Experience);
  TreeUnitNode* node = EditedUnitNode();
  if (node) node->Image = node->SelectedImage = choice.Experience + kUnitImageBase;
  // Score, experience and ticks go into the catalogue entry first. The unit gets them by the copy
  // below, and the entry keeps them for the next unit of this type.
  t.Score = score;
  // Only the tick bit changes: option 5 becomes 0x8005 when ticked and 5 when not.
  for (int m = 0; m < 8; ++m)
    t.Modification[m] = choice.ModChecked[static_cast<size_t>(m)] ? (t.Modification[m] | 0x8000)
                                                                    : (t.Modification[m] & ~0x8000);
  ApplyEdit("Unit type", [&](TScenarioDocument&) {
    unit = t;
    // Only a new unit draws a fresh ID; changing the type of an existing one keeps its ID.
    unit.ID = edit.NewUnit ? NewUnitID() : id;
    unit.LookAtNode = lookAt;
    unit.PositionX = x;
    unit.PositionY = y;
    unit.FuelLevel = choice.Fuel;
    unit.AmmoLevel = choice.Ammo;
    if (node) node->Text = unit.LongName;
  });
  // From here on the unit counts as existing, so a later cancel does not remove it.
  edit.NewUnit = false;
  RebuildTreeView();
  return UnitOkResult::Done;
}

void CancelUnitChoice() {
  auto& doc = Doc();
  UnitEditState& edit = CurrentUnitEdit();
  if (edit.NewUnit) {
    // Cleared first, so that a second cancel cannot erase the unit that moved up to the same
    // index. Cancelling the edit of an existing unit just rebuilds the tree.
    edit.NewUnit = false;
    ApplyEdit("Remove new unit", [&](TScenarioDocument&) {
      // The node lookup serves as the range check for the indices used in the erase. The slot is
      // emptied even when the tree has no such node.
      if (EditedUnitNode()) {
        auto& units = doc.Tree.GetNationalityNode(edit.Root).Groups[static_cast<size_t>(edit.Group)].Units;
        units.erase(units.begin() + edit.Unit);
      }
      if (edit.CurrentUnitSlot >= 0 && edit.CurrentUnitSlot < MaxSceneUnits) {
        TUnits& unit = doc.Units[static_cast<size_t>(edit.CurrentUnitSlot)];
        unit.LongName[0] = 0;
        unit.Name[0] = 0;
      }
    });
  }
  RebuildTreeView();
}

}  // namespace scn
