// The reader and the writer of every chunk kind of the scenario file.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

// The readers and writers work on this one global document. That includes its scratch members
// SplitFieldBuffer and ChunkLineBuffer, so a field must be taken out of the split buffer before
// the next list is split, and two readers cannot run at the same time.
TScenarioDocument& Doc() { return ScenarioDocument; }

std::string Num(int64_t value) { return std::to_string(value); }

// "key" followed by n and ":" (as a reader looks it up, or without the ":"
// as the writer writes it), without a heap string.
class IndexedKey {
 public:
  // The key is cut to at most 32 characters, which leaves 16 bytes of text_ for the number and the
  // colon. The longest int, "-2147483648", takes 11, so neither to_chars nor the colon can run
  // past the buffer. "Border" with 3 gives "Border3:" for a lookup and "Border3" for the writer.
  IndexedKey(std::string_view key, int n, bool colon = true) {
    size_ = std::min(key.size(), sizeof text_ - 16);
    std::memcpy(text_, key.data(), size_);
    size_ = size_t(std::to_chars(text_ + size_, text_ + sizeof text_ - 1, n).ptr - text_);
    if (colon) text_[size_++] = ':';
  }
  // The view points into this object and is not null-terminated. A temporary key lasts until the
  // end of the full expression, which covers a call it is passed to; a key needed for longer must
  // be a named variable, as in the mission goal loop.
  operator std::string_view() const { return {text_, size_}; }

 private:
  char text_[48];
  size_t size_;
};

// A missing key is not reported: the result of the search is dropped and the view starts out
// empty. Use it where a missing key and an empty value mean the same.
std::string_view ChunkValue(std::string_view key) {
  std::string_view value;
  FindChunkValue(key, value);
  return value;
}

// Splits a list value into fresh fields: a missing or empty value gives no
// fields at all rather than the fields of the previous list.
bool ReadList(std::string_view key, char separator) {
  auto& fields = Doc().SplitFieldBuffer;
  // Because the whole buffer is cleared before the split, a short list such as "4,5" leaves field
  // 2 empty. ReadArea relies on that to tell whether a third number was given.
  for (auto& field : fields) field.clear();
  std::string_view value;
  FindChunkValue(key, value);
  if (value.empty()) return false;
  SplitChunkValue(value, fields, separator);
  return true;
}

// Reads field k of the list that was split last, so the key serves only for the error text and
// must name that same list. Text that does not parse throws a ChunkError instead of turning into
// 0.
int32_t FieldInt(int k, std::string_view key) {
  const std::string& text = Doc().SplitFieldBuffer[k];
  int32_t value = 0;
  if (!ParseChunkInt(text, value))
    throw ChunkError("Field " + std::to_string(k) + " \"" + text + "\" of " + std::string(key) +
                     " is not a whole number in " + Doc().ChunkLineBuffer.Lines[0]);
  return value;
}

// Does not return, so callers can index right after their range test. The exception leaves a
// reader half done: fields stored before the bad value stay in the record.
[[noreturn]] void OutsideTable(const char* table, int32_t value) {
  throw ChunkError("Slot " + std::to_string(value) + " lies outside the " + table + " table in " +
                   Doc().ChunkLineBuffer.Lines[0]);
}

// Translates a slot number from the file through a remap table of the document. Negative values
// throw as well, -1 included, so a caller that allows "no link" must handle it before calling.
template <size_t N>
int32_t Remap(const std::array<int32_t, N>& table, const char* name, int32_t value) {
  if (value < 0 || value >= static_cast<int32_t>(N)) OutsideTable(name, value);
  return table[static_cast<size_t>(value)];
}

int32_t RemapNode(int32_t v) { return Remap(Doc().RemapTables.Nodes, "node", v); }
int32_t RemapPathNode(int32_t v) { return Remap(Doc().RemapTables.PathNodes, "path-node", v); }
int32_t RemapScript(int32_t v) { return Remap(Doc().RemapTables.CombatScripts, "combat-script", v); }
int32_t RemapRow(int32_t v) { return Remap(Doc().RemapTables.ScriptRows, "script-row", v); }

// A link that does not name a slot of its table (or -1) becomes -1.
int32_t CheckedLink(int32_t value, int tableSize, const std::string& what) {
  // Unlike Remap this only checks the number and does not translate it, and a bad value costs a
  // load note instead of the whole chunk. With a table of 100 slots, -1 and 99 pass unchanged,
  // while -2 and 100 are noted and become -1.
  if (value >= -1 && value < tableSize) return value;
  LoadNotes().push_back(what + " " + std::to_string(value) + " in " +
                        Doc().ChunkLineBuffer.Lines[0] + " names no slot; cleared");
  return -1;
}

// Both bounds are inclusive. The fallback is not checked itself, so it must lie in the range the
// caller wants.
int32_t CheckedRange(int32_t value, int32_t lo, int32_t hi, int32_t fallback,
                     const std::string& what) {
  if (value >= lo && value <= hi) return value;
  LoadNotes().push_back(what + " " + std::to_string(value) + " in " +
                        Doc().ChunkLineBuffer.Lines[0] + " is out of range; set to " +
                        std::to_string(fallback));
  return fallback;
}

// Guards the slot number of a chunk header before a reader takes a reference into its table; a bad
// number throws and nothing has been stored yet.
void CheckSlot(int slot, int tableSize) {
  if (slot < 0 || slot >= tableSize) OutsideTable("chunk's", slot);
}

// The text of a group's name as the file holds it: without a tree prefix.
std::string GroupNameForFile(const char* name) {
  std::string text = name;
  // Cuts after the first bracket only, then trims blanks and tabs at both ends: "[2] Alpha "
  // becomes "Alpha", and "[2] A] B" becomes "A] B". A name with nothing but a prefix and blanks
  // gives an empty text.
  size_t bracket = text.find(']');
  if (bracket != std::string::npos) text.erase(0, bracket + 1);
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A list value: texts and numbers joined by a separator, in one buffer.
class ListText {
 public:
  explicit ListText(char separator) : separator_(separator) {}
  ListText& Add(std::string_view part) {
    // Parts are counted rather than testing text_ for emptiness, because an empty first part still
    // needs its separator: adding "" and then "a" with ';' must give ";a", or the later fields
    // would move up by one when read back.
    if (parts_++ > 0) text_ += separator_;
    text_ += part;
    return *this;
  }
  ListText& Add(int64_t number) {
    // 24 characters hold any int64_t, whose longest form has 20 including the sign. The digits are
    // copied into text_ before this array goes out of scope.
    char digits[24];
    return Add(std::string_view(digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits)));
  }
  ListText& Add(int32_t number) { return Add(int64_t{number}); }
  // The separator after the last part as well.
  ListText& Close() {
    // Ends the list, since a later Add would put in a second separator. The behaviour set rows use
    // it: 3, 1 and 0 become "3;1;0;".
    text_ += separator_;
    return *this;
  }
  // The view is valid only while this object lives and no further part is added; the writers pass
  // it on within the same expression.
  operator std::string_view() const { return text_; }

 private:
  char separator_;
  int parts_ = 0;
  std::string text_;
};



// Compares exactly, case and blanks included. The -1 for an unlisted text matters to the writer,
// which then writes the stored text instead of a list entry.
template <class Item, size_t N>
int IndexOfItem(const std::array<Item, N>& items, const std::string& text) {
  for (size_t i = 0; i < N; ++i)
    if (text == items[i]) return static_cast<int>(i);
  return -1;
}

template <class Item, size_t N>
std::string_view ItemText(const std::array<Item, N>& items, int index) {
  // An index outside the list gives an empty text, so -1 can be passed without a test.
  return index >= 0 && index < static_cast<int>(N) ? std::string_view(items[index]) : std::string_view();
}

// The slots whose record is used, in order, from a table that is mostly
// free: a block of records is first judged whole, with reads only.
template <class Record, size_t N, class IsUsed>
int UsedSlots(const std::array<Record, N>& table, std::array<uint16_t, N>& used, IsUsed isUsed) {
  // Slots are stored as uint16_t, whose highest value is 65535; a larger table would have its slot
  // numbers cut.
  static_assert(N <= 65536);
  constexpr size_t kBlock = 32;
  int count = 0;
  for (size_t at = 0; at < N; at += kBlock) {
    const size_t end = std::min(N, at + kBlock);
    bool any = false;
    // No early exit on purpose of the scheme described above: the block is read to its end without
    // a branch on the records, and a block of 32 free slots is then skipped by one test.
    for (size_t i = at; i < end; ++i) any |= isUsed(table[i]);
    if (!any) continue;
    for (size_t i = at; i < end; ++i) {
      // The slot is written first and kept only if count then moves on; otherwise the next slot
      // overwrites it. With slots 2 and 5 used, the result starts 2, 5 and count is 2. Entries
      // from count onwards are meaningless. The write stays in bounds because count never exceeds
      // i.
      used[static_cast<size_t>(count)] = static_cast<uint16_t>(i);
      count += isUsed(table[i]) ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

std::vector<std::string>& LoadNotes() {
  // One list for the whole program, created at the first call. Nothing here empties it, so notes
  // of several loads add up unless the caller clears the returned reference.
  static std::vector<std::string> notes;
  return notes;
}

// ---------------------------------------------------------------- readers

void ReadNode(int slot) {
  // A node chunk numbered -1 is skipped quietly, while other slots outside the table throw.
  if (slot == -1) return;
  CheckSlot(slot, MaxNodes);
  TScnNode& node = Doc().Nodes[slot];
  if (ReadList("Position:", ',')) {
    // Positions in the file do not include MapOrigin, so it is added here and taken off again in
    // WriteNodes. Both sides have to change together. Without a position line the coordinates
    // already in the slot stay.
    node.X = FieldInt(0, "Position:") + MapOrigin;
    node.Y = FieldInt(1, "Position:") + MapOrigin;
  }
  // Missing keys get their default here, so Width is overwritten by each node chunk. That is why
  // strongpoint types are stored in the nodes later, by StoreStrongpointTypes.
  node.BelongsTo = static_cast<uint8_t>(GetChunkInt("BelongsTo:", 0));
  node.Width = GetChunkInt("Width:", 1);
}

void ReadArea(int slot) {
  CheckSlot(slot, MaxAreas);
  TScnArea& area = Doc().Areas[slot];
  AssignChunkString(area.Name, "Name:");
  area.Type = static_cast<uint8_t>(GetChunkIntRange("Type:", 0, 0, 255));
  // The root starts as the area's own slot and may be replaced by a third number in "Nodes:", then
  // by one in "NPArea:", which wins. Slot 12 with "4,5,9" and "-1,-1" gets root 9; with "-1,-1,3"
  // it gets 3. WriteAreas puts the root in the second list only.
  int32_t root = slot;
  if (ReadList("Nodes:", ',')) {
    // Corners must name real nodes: a negative number is not taken as "none" here but makes
    // RemapNode throw.
    area.Nodes[0] = RemapNode(FieldInt(0, "Nodes:"));
    area.Nodes[1] = RemapNode(FieldInt(1, "Nodes:"));
    if (!Doc().SplitFieldBuffer[2].empty()) root = FieldInt(2, "Nodes:");
  } else {
    // Corner nodes are indices the map and the area tools follow; without
    // them the area keeps the cleared corners, which the file can carry back.
    area.Nodes[0] = area.Nodes[1] = 0;
  }
  if (ReadList("NPArea:", ',')) {
    area.NPArea[0] = CheckedLink(FieldInt(0, "NPArea:"), MaxAreas, "NPArea");
    area.NPArea[1] = CheckedLink(FieldInt(1, "NPArea:"), MaxAreas, "NPArea");
    // The chain's root as the file gives it; the area editor recomputes it anyway.
    if (!Doc().SplitFieldBuffer[2].empty()) root = FieldInt(2, "NPArea:");
  } else {
    area.NPArea[0] = area.NPArea[1] = -1;
  }
  area.NPArea[2] = CheckedLink(root, MaxAreas, "NPArea root");
  // The root is never left at -1: if it is negative or was cleared by the check, the area becomes
  // its own root.
  if (area.NPArea[2] < 0) area.NPArea[2] = slot;
  area.Link = GetChunkByte("Link:", 0);
  area.Flags = GetChunkInt("Flags:", 0);
}

void ReadPathNode(int slot) {
  CheckSlot(slot, MaxPathNodes);
  TScnPathNode& pathNode = Doc().PathNodes[slot];
  int32_t node = GetChunkInt("Node:", -1);
  // -1 is also the mark of a free path node, so a chunk without a valid node number leaves a slot
  // that WritePathNodes passes over.
  pathNode.Node = node >= 0 ? RemapNode(node) : -1;
  pathNode.NPNode[0] = pathNode.NPNode[1] = -1;
  if (ReadList("NPNode:", ',')) {
    for (int k = 0; k < 2; ++k) {
      int32_t link = FieldInt(k, "NPNode:");
      // Negative links are kept as they are, because -1 ends a chain while -2 is ClosedPathMark.
      // Folding them into -1 would open closed paths, and passing them to RemapPathNode would
      // throw.
      pathNode.NPNode[k] = link >= 0 ? RemapPathNode(link) : link;
    }
  }
}

void ReadPath(int slot) {
  CheckSlot(slot, MaxPaths);
  TScnPath& path = Doc().Paths[slot];
  SetText(path.Name, ChunkValue("Name:"));
  path.SENode[0] = path.SENode[1] = -1;
  if (ReadList("SENode:", ',')) {
    for (int k = 0; k < 2; ++k) {
      int32_t link = FieldInt(k, "SENode:");
      // The two ends have no closed mark, so any negative number simply means no node, in contrast
      // to the links in ReadPathNode.
      path.SENode[k] = link < 0 ? -1 : RemapPathNode(link);
    }
  }
  // A missing flag counts as set for these three, so a path chunk without them is usable for all
  // three purposes.
  path.Defensive = GetChunkByte("Defensive:", 1);
  path.Offensive = GetChunkByte("Offensive:", 1);
  path.Retreat = GetChunkByte("Retreat:", 1);
  path.PathType = static_cast<uint8_t>(GetChunkInt("PathType:", 0));
  path.RoadTextur = GetChunkInt("RoadTextur:", 0);
}

void ReadPreDefPos(int slot) {
  CheckSlot(slot, MaxPreDefPos);
  auto& doc = Doc();
  TScnPreDefPos& pos = doc.PreDefPos[slot];
  pos.Area = CheckedLink(GetChunkInt("Area:", -1), MaxAreas, "Area");
  if (ReadList("Nodes:", ',')) {
    pos.Nodes[0] = RemapNode(FieldInt(0, "Nodes:"));
    pos.Nodes[1] = RemapNode(FieldInt(1, "Nodes:"));
  }
  pos.Type = GetChunkInt("Type:", 7);
  // The type cannot go into the node yet, because a node chunk read later would overwrite Width.
  // The slot is remembered for StoreStrongpointTypes instead.
  doc.LoadState.StrongpointsRead.push_back(slot);
}

// Copies each remembered strongpoint's type into the Width of its first node. It has to run after
// the last ReadNode of a load, since ReadNode sets Width unconditionally. If two strongpoints
// share a first node, the one read later wins.
void StoreStrongpointTypes() {
  auto& doc = Doc();
  for (int slot : doc.LoadState.StrongpointsRead) {
    const TScnPreDefPos& pos = doc.PreDefPos[static_cast<size_t>(slot)];
    if (pos.Nodes[0] >= 0 && pos.Nodes[0] < MaxNodes) doc.Nodes[static_cast<size_t>(pos.Nodes[0])].Width = pos.Type;
  }
  // Emptied so that the next load does not store types for slots of this one.
  doc.LoadState.StrongpointsRead.clear();
}

void ReadCombatScript(int slot) {
  // The limit is one below the table size, so the last script slot cannot be filled from a file.
  CheckSlot(slot, MaxCombatScripts - 1);
  TCombatScript& script = Doc().CombatScripts[slot];
  AssignChunkString(script.NameShort, "NameShort:");
  AssignChunkString(script.NameLong, "NameLong:");
  script.Priority = GetChunkInt("Priority:", 0);
  script.ScriptSet = GetChunkInt("ScriptSet:", 0);
  AssignChunkString(script.Event, "Event:");
  AssignChunkString(script.EventParm1, "EventParm1:");
  AssignChunkString(script.EventParm2, "EventParm2:");
  AssignChunkString(script.EventParm1Group, "EventParm1Group:");
  AssignChunkString(script.EventParm2Group, "EventParm2Group:");
  AssignChunkString(script.BehaviourSet, "BehaviourSet:");
  int32_t first = GetChunkInt("FirstScriptRow:", -1);
  // Only -1 means no row. Other negative numbers reach RemapRow and throw, unlike the path links,
  // where they are accepted. NextScript below follows the same rule.
  script.FirstScriptRow = first == -1 ? -1 : RemapRow(first);
  int32_t next = GetChunkInt("NextScript:", -1);
  script.NextScript = next == -1 ? -1 : RemapScript(next);
  script.Collapsed = GetChunkByte("Collapsed:", 0);
  script.RemoveOnExit = GetChunkInt("RemoveOnExit:", 0);
  script.ReturnToTop = GetChunkInt("ReturnToTop:", 1);
}

void ReadScriptRow(int slot) {
  CheckSlot(slot, MaxScriptRows);
  TScriptRow& row = Doc().ScriptRows[slot];
  AssignChunkString(row.Command, "Command:");
  AssignChunkString(row.Parm1, "Parm1:");
  AssignChunkString(row.Parm1Group, "Parm1Group:");
  AssignChunkString(row.Parm2, "Parm2:");
  AssignChunkString(row.Parm2Group, "Parm2Group:");
  row.Formation = GetChunkInt("Formation:", 0);
  // Formations run from 0 to 3; anything else becomes 0 without a load note, whereas a bad SendTo
  // below is noted.
  if (row.Formation >= 4 || row.Formation < 0) row.Formation = 0;
  int32_t next = GetChunkInt("NextRow:", -1);
  row.NextRow = next == -1 ? -1 : RemapRow(next);
  int32_t prev = GetChunkInt("PrevRow:", -1);
  row.PrevRow = prev == -1 ? -1 : RemapRow(prev);
  row.MessageID = GetChunkInt("MessageID:", 0);
  row.SendTime = static_cast<int8_t>(GetChunkIntRange("SendTime:", 0, -128, 127));
  row.SendTo = static_cast<int8_t>(
      CheckedRange(GetChunkIntRange("SendTo:", 0, -128, 127), 0, 2, 0, "SendTo"));
}

void ReadGlobalSettings() {
  auto& doc = Doc();
  TGlobalSettings& s = doc.Settings;
  AssignChunkString(s.ScenarioName, "ScenarioName:");
  AssignChunkString(s.BriefMapFilename, "BriefMapFilename:");
  AssignChunkString(s.Date, "Date:");
  AssignChunkString(s.Time, "Time:");
  AssignChunkString(s.Duration, "Duration:");
  AssignChunkString(s.Temperature, "Temperature:");
  AssignChunkString(s.CloudText, "Clouds:");
  // A text that is not in the list gives -1, but CloudText keeps it, and WriteGlobalSettings
  // writes that text back. Weather events are handled the same way, so unknown entries survive
  // loading and saving.
  s.CloudIndex = IndexOfItem(CloudItems, s.CloudText);
  for (int i = 0; i < BorderBoxes; ++i) s.Border[i] = GetChunkByte(IndexedKey("Border", i), 0) != 0;
  AssignChunkString(s.VarA, "VarA:");
  AssignChunkString(s.VarB, "VarB:");
  AssignChunkString(s.VarC, "VarC:");

  auto& fields = doc.SplitFieldBuffer;
  for (int g = 0; g < MaxMissionGoals; ++g) {
    const IndexedKey key("MissionGoal", g);
    std::string_view value;
    FindChunkValue(key, value);
    // Stands for an empty goal: seven separators make eight fields, the fourth being the
    // percentage 0. A goal missing from the file thus clears what the slot held before.
    if (value.empty()) value = ";;;0;;;;";
    for (auto& field : fields) field.clear();
    SplitChunkValue(value, fields, ';');
    TScnMissionGoal& goal = doc.MissionGoals[g];
    SetText(goal.Description, fields[0]);
    SetText(goal.Priority, fields[1]);
    SetText(goal.GoalType, fields[2]);
    // Files of other writers leave the percentage of an empty goal row empty.
    goal.Percent = fields[3].empty() ? 0 : FieldInt(3, key);
    SetText(goal.Parm1Group, fields[4]);
    SetText(goal.Parm1, fields[5]);
    SetText(goal.Parm2Group, fields[6]);
    SetText(goal.Parm2, fields[7]);
  }
  NotifyDocument(DocumentEvent::GoalsChanged);

  for (int r = 0; r < WeatherRows; ++r) {
    TWeatherRow& row = s.Weather[r];
    // The row is reset before the lookup, so a weather line missing from the file leaves a blank
    // row and not the one of the previous scenario.
    row = TWeatherRow{};
    if (!ReadList(IndexedKey("Weather", r), ';')) continue;
    row.EventText = fields[0];
    row.EventIndex = IndexOfItem(WeatherEventItems, fields[0]);
    row.Start = fields[1];
    row.Stop = fields[2];
    row.Parm1 = fields[3];
    row.Parm2 = fields[4];
  }
  AssignChunkString(s.DefWindForce, "DefWindForce:");
  AssignChunkString(s.DefWindDirection, "DefWindDirection:");
  doc.Language.TextsModified = false;
  NotifyDocument(DocumentEvent::SettingsChanged);
}

// ArtAirTable serves as the work table for both sides: the German texts must be copied out before
// the second loop overwrites them. Afterwards the table holds the American texts.
void ReadArtAirStrikes() {
  auto& doc = Doc();
  for (int i = 0; i < ArtAirTexts; ++i) AssignChunkString(doc.ArtAirTable[i], IndexedKey("ParmG", i));
  doc.Settings.ArtAirGerman = doc.ArtAirTable;
  for (int i = 0; i < ArtAirTexts; ++i) AssignChunkString(doc.ArtAirTable[i], IndexedKey("ParmA", i));
  doc.Settings.ArtAirAmerican = doc.ArtAirTable;
}

// Fills all 128 entries. A missing one becomes 0, which lacks the 0x8000 bit and therefore counts
// as free in WriteUserDefGroups.
void ReadUserDefGroup(int group) {
  CheckSlot(group, UserDefGroups);
  for (int k = 0; k < 128; ++k)
    Doc().UserDefGroupTable[group][k] = GetChunkInt(IndexedKey("  ID", k), 0);
}

void ReadBehaviourSet(int slot) {
  CheckSlot(slot, MaxBehaviourSets);
  auto& doc = Doc();
  TScnBehaviourSet& set = doc.BehaviourSets[slot];
  SetText(set.Name, ChunkValue("Name:"));
  // This flag, not the name, decides whether WriteBehaviourSets saves the set, so a set without a
  // name is kept as well.
  set.Used = 1;
  auto& fields = doc.SplitFieldBuffer;
  for (int r = 0; r < 7; ++r) {
    const IndexedKey key("Row", r);
    // The split buffer still holds the previous row, so the three fields are preset here; "0" is
    // used rather than an empty text because FieldInt needs a number.
    fields[0] = fields[1] = fields[2] = "0";
    std::string_view value;
    FindChunkValue(key, value);
    SplitChunkValue(value, fields, ';');
    int32_t v[3] = {FieldInt(0, key), FieldInt(1, key), FieldInt(2, key)};
    // The limits depend on the row. In rows 4 and 5 the columns may go up to 8, 1 and 8, and a
    // larger value becomes 0: "9;1;3" is stored as 0, 1, 3. Row 6 goes up to 3 and falls back to
    // 1: "5;2;4" becomes 1, 2, 1. The other rows are stored as read.
    if (r == 4 || r == 5) {
      if (v[0] > 8) v[0] = 0;
      if (v[1] > 1) v[1] = 0;
      if (v[2] > 8) v[2] = 0;
    } else if (r == 6) {
      for (auto& value : v)
        if (value > 3) value = 1;
    }
    // The table is indexed by column first and row second; WriteBehaviourSets reads it in the same
    // order.
    for (int k = 0; k < 3; ++k) set.RowValues[k][r] = v[k];
  }
}

void ReadCombatGroupKeys(TScnCombatGroup& group) {
  SetText(group.Name, ChunkValue("Name:"));
  group.Nationality = static_cast<int8_t>(GetChunkIntRange("Nationality:", 0, -128, 127));
  group.NrUnits = static_cast<int8_t>(GetChunkIntRange("NrUnits:", 0, -128, 127));
  int32_t position = 0;
  // A missing position becomes 0, not MapOrigin, so it differs from a position of 0 given in the
  // file. WriteCombatGroup writes such a 0 as -MapOrigin, which comes back as 0 on the next load.
  // Units follow the same rule.
  group.PositionX = GetChunkIntIf("PositionX:", position) ? position + MapOrigin : 0;
  group.PositionY = GetChunkIntIf("PositionY:", position) ? position + MapOrigin : 0;
  group.LookAtNode = CheckedLink(GetChunkInt("LookAtNode:", -1), MaxNodes, "LookAtNode");
  group.NodeExpanded = GetChunkByte("NodeExpanded:", 0);
  int32_t first = GetChunkInt("FirstCombatScript:", -1);
  group.FirstCombatScript = first == -1 ? -1 : RemapScript(first);
  group.Collapsed = GetChunkByte("Collapsed:", 0);
  group.Score = GetChunkInt("Score:", 0);
  group.Reinforcement = GetChunkByte("Reinforcement:", 0);
  group.LoadedInfantry = GetChunkByte("LoadedInfantry:", 0);
  group.DefaultFormation =
      CheckedRange(GetChunkInt("DefaultFormation:", 0), 0, 3, 0, "DefaultFormation");
  group.MultiPlayer = GetChunkByte("MultiPlayer:", 0);
  for (int v = 0; v < 3; ++v) group.Variation[v] = GetChunkByte(IndexedKey("Variation", v), 1);
  group.PlayerPlatoon = GetChunkByte("PlayerPlatoon:", 0);
}

void ReadUnitKeys(TUnits& unit) {
  SetText(unit.Name, ChunkValue("Name:"));
  unit.Nationality = static_cast<int8_t>(GetChunkIntRange("Nationality:", 0, -128, 127));
  unit.Experience = static_cast<int8_t>(GetChunkIntRange("Experience:", 0, -128, 127));
  unit.Score = GetChunkInt("Score", 0);
  int32_t position = 0;
  unit.PositionX = GetChunkIntIf("PositionX:", position) ? position + MapOrigin : 0;
  unit.PositionY = GetChunkIntIf("PositionY:", position) ? position + MapOrigin : 0;
  unit.LookAtNode = CheckedLink(GetChunkInt("LookAtNode:", -1), MaxNodes, "LookAtNode");
  unit.NodeExpanded = GetChunkByte("NodeExpanded:", 0);
  unit.FuelLevel = GetChunkInt("FuelLevel:", 100);
  unit.AmmoLevel = GetChunkInt("AmmoLevel:", 100);
  unit.ID = GetChunkInt("ID:", 0);
  // 0 stands for "no ID", so a unit without one, or with an explicit 0, is given a new number
  // while loading.
  if (unit.ID == 0) unit.ID = NewUnitID();
  for (int m = 0; m < 8; ++m) unit.Modification[m] = GetChunkInt(IndexedKey("Modification", m), 0);
}

// ---------------------------------------------------------------- writers

void WriteGlobalSettings(ChunkWriter& w) {
  const auto& doc = Doc();
  const TGlobalSettings& s = doc.Settings;
  bool multiPlayer = false;
  // The scenario counts as multiplayer as soon as one of the first 32 combat groups has the flag;
  // the value is derived at each save.
  for (int g = 0; g < 32; ++g) multiPlayer = multiPlayer || doc.CombatGroups[g].MultiPlayer;
  BorderMid mid = BorderMiddles(s.Border);

  w.Header("Globalsettings");
  // The file gives the size without 8 of the cells and in units of a tenth of a cell: 108 cells
  // are written as (108 - 8) * 10 = 1000. The height is derived likewise.
  w.Key("ScenarioWidth", int64_t{(s.MapWidthCells - 8) * 10});
  w.Key("ScenarioHeight", int64_t{(s.MapHeightCells - 8) * 10});
  w.Key("ScenarioName", s.ScenarioName);
  w.Key("MultiPlayer", int64_t{multiPlayer ? 1 : 0});
  w.Key("BriefMapFilename", s.BriefMapFilename);
  w.Key("Date", s.Date);
  w.Key("Time", s.Time);
  w.Key("Duration", s.Duration);
  w.Key("Temperature", s.Temperature);
  w.Key("Clouds", s.CloudIndex < 0 ? std::string_view(s.CloudText) : ItemText(CloudItems, s.CloudIndex));
  for (int i = 0; i < BorderBoxes; ++i) w.Key(IndexedKey("Border", i, false), int64_t{s.Border[i] ? 1 : 0});
  w.Key("VarA", s.VarA);
  w.Key("VarB", s.VarB);
  w.Key("VarC", s.VarC);
  w.Key("BorderMid0", int64_t{mid.Mid0});
  w.Key("BorderMid1", int64_t{mid.Mid1});
  for (int g = 0; g < MaxMissionGoals; ++g) {
    const TScnMissionGoal& goal = doc.MissionGoals[g];
    // The order of the eight parts must match the field numbers 0 to 7 in ReadGlobalSettings.
    // Empty parts still produce their separators, which keeps later fields in place.
    w.Key(IndexedKey("MissionGoal", g, false), ListText(';')
                                                   .Add(goal.Description)
                                                   .Add(goal.Priority)
                                                   .Add(goal.GoalType)
                                                   .Add(goal.Percent)
                                                   .Add(goal.Parm1Group)
                                                   .Add(goal.Parm1)
                                                   .Add(goal.Parm2Group)
                                                   .Add(goal.Parm2));
  }
  for (int r = 0; r < WeatherRows; ++r) {
    const TWeatherRow& row = s.Weather[r];
    const std::string_view event =
        row.EventIndex < 0 ? std::string_view(row.EventText) : ItemText(WeatherEventItems, row.EventIndex);
    w.Key(IndexedKey("Weather", r, false),
          ListText(';').Add(event).Add(row.Start).Add(row.Stop).Add(row.Parm1).Add(row.Parm2));
  }
  w.Key("DefWindForce", s.DefWindForce);
  w.Key("DefWindDirection", s.DefWindDirection);
  w.Key("Campaign", s.Campaign);
  w.End();
}

void WriteNodes(ChunkWriter& w) {
  const auto& nodes = Doc().Nodes;
  std::array<uint16_t, MaxNodes> used;
  // A node counts as free when both stored coordinates are 0; the bitwise or is nonzero as soon as
  // one of them is. The test uses stored values, before MapOrigin is taken off.
  const int count = UsedSlots(nodes, used, [](const TScnNode& node) { return (node.X | node.Y) != 0; });
  for (int u = 0; u < count; ++u) {
    const int i = used[static_cast<size_t>(u)];
    const TScnNode& node = nodes[i];
    w.Header("Node", i);
    w.Key("Position", ListText(',').Add(node.X - MapOrigin).Add(node.Y - MapOrigin));
    w.Key("BelongsTo", int64_t{node.BelongsTo});
    w.Key("Width", int64_t{node.Width});
    w.End();
  }
}

void WriteAreas(ChunkWriter& w) {
  const auto& areas = Doc().Areas;
  for (int i = 0; i < MaxAreas; ++i) {
    const TScnArea& area = areas[i];
    // The name is the mark of a used area, so an area whose name is emptied disappears from the
    // saved file.
    if (area.Name.empty()) continue;
    w.Header("Area", i);
    w.Key("Name", area.Name);
    w.Key("Type", int64_t{area.Type});
    w.Key("Nodes", ListText(',').Add(area.Nodes[0]).Add(area.Nodes[1]));
    w.Key("NPArea", ListText(',').Add(area.NPArea[0]).Add(area.NPArea[1]).Add(area.NPArea[2]));
    w.Key("Link", int64_t{area.Link});
    w.Key("Flags", int64_t{area.Flags});
    w.End();
  }
}

void WritePathNodes(ChunkWriter& w) {
  const auto& pathNodes = Doc().PathNodes;
  std::array<uint16_t, MaxPathNodes> used;
  const int count = UsedSlots(pathNodes, used, [](const TScnPathNode& pathNode) { return pathNode.Node != -1; });
  for (int u = 0; u < count; ++u) {
    const int i = used[static_cast<size_t>(u)];
    const TScnPathNode& pathNode = pathNodes[i];
    w.Header("PathNode", i);
    w.Key("Node", int64_t{pathNode.Node});
    // Links are written raw, so -1 and ClosedPathMark reach the file and ReadPathNode gets them
    // back unchanged.
    w.Key("NPNode", ListText(',').Add(pathNode.NPNode[0]).Add(pathNode.NPNode[1]));
    w.End();
  }
}

void WritePaths(ChunkWriter& w) {
  const auto& paths = Doc().Paths;
  std::array<uint16_t, MaxPaths> used;
  const int count = UsedSlots(paths, used, [](const TScnPath& path) { return path.Name[0] != 0; });
  for (int u = 0; u < count; ++u) {
    const int i = used[static_cast<size_t>(u)];
    const TScnPath& path = paths[i];
    w.Header("Path", i);
    w.Key("Name", std::string(path.Name));
    w.Key("SENode", ListText(',').Add(path.SENode[0]).Add(path.SENode[1]));
    w.Key("Defensive", int64_t{path.Defensive});
    w.Key("Offensive", int64_t{path.Offensive});
    w.Key("Retreat", int64_t{path.Retreat});
    w.Key("PathType", int64_t{path.PathType});
    w.Key("RoadTextur", int64_t{path.RoadTextur});
    w.End();
  }
}

void WritePreDefPos(ChunkWriter& w) {
  const auto& table = Doc().PreDefPos;
  for (int i = 0; i < MaxPreDefPos; ++i) {
    const TScnPreDefPos& pos = table[i];
    // A slot is free when both nodes are 0; one nonzero node is enough for it to be written.
    if (pos.Nodes[0] == 0 && pos.Nodes[1] == 0) continue;
    w.Header("PreDefPos", i);
    w.Key("Area", int64_t{pos.Area});
    w.Key("Nodes", ListText(',').Add(pos.Nodes[0]).Add(pos.Nodes[1]));
    w.Key("Type", int64_t{pos.Type});
    w.End();
  }
}

void WriteArtAirStrikes(ChunkWriter& w) {
  // The document is not const here because ArtAirTable is filled with each side's texts in turn.
  // Saving therefore replaces the table's contents and leaves the American texts in it, just as
  // loading does.
  auto& doc = Doc();
  w.Header("ArtAirStrikes");
  doc.ArtAirTable = doc.Settings.ArtAirGerman;
  for (int i = 0; i < ArtAirTexts; ++i) w.Key(IndexedKey("ParmG", i, false), doc.ArtAirTable[i]);
  doc.ArtAirTable = doc.Settings.ArtAirAmerican;
  for (int i = 0; i < ArtAirTexts; ++i) w.Key(IndexedKey("ParmA", i, false), doc.ArtAirTable[i]);
  w.End();
}

// Writes the slot without testing whether it is used; that choice belongs to the caller. The same
// goes for WriteUnit.
void WriteCombatGroup(ChunkWriter& w, int slot) {
  const TScnCombatGroup& g = Doc().CombatGroups[slot];
  w.Header("CombatGroup", slot);
  w.Key("Name", GroupNameForFile(g.Name));
  w.Key("Nationality", int64_t{g.Nationality});
  w.Key("NrUnits", int64_t{g.NrUnits});
  w.Key("PositionX", int64_t{g.PositionX} - MapOrigin);
  w.Key("PositionY", int64_t{g.PositionY} - MapOrigin);
  w.Key("LookAtNode", int64_t{g.LookAtNode});
  w.Key("NodeExpanded", int64_t{g.NodeExpanded});
  w.Key("FirstCombatScript", int64_t{g.FirstCombatScript});
  w.Key("Collapsed", int64_t{g.Collapsed});
  w.Key("Score", int64_t{g.Score});
  w.Key("Reinforcement", int64_t{g.Reinforcement});
  w.Key("LoadedInfantry", int64_t{g.LoadedInfantry});
  w.Key("DefaultFormation", int64_t{g.DefaultFormation});
  w.Key("MultiPlayer", int64_t{g.MultiPlayer});
  for (int v = 0; v < 3; ++v) w.Key(IndexedKey("Variation", v, false), int64_t{g.Variation[v]});
  w.Key("PlayerPlatoon", int64_t{g.PlayerPlatoon});
  w.End();
}

void WriteUnit(ChunkWriter& w, int slot) {
  const TUnits& u = Doc().Units[slot];
  w.Header("Unit", slot);
  w.Key("Name", std::string(u.Name));
  w.Key("Nationality", int64_t{u.Nationality});
  w.Key("Experience", int64_t{u.Experience});
  w.Key("Score", int64_t{u.Score});
  w.Key("PositionX", int64_t{u.PositionX} - MapOrigin);
  w.Key("PositionY", int64_t{u.PositionY} - MapOrigin);
  w.Key("LookAtNode", int64_t{u.LookAtNode});
  w.Key("NodeExpanded", int64_t{u.NodeExpanded});
  w.Key("FuelLevel", int64_t{u.FuelLevel});
  w.Key("AmmoLevel", int64_t{u.AmmoLevel});
  w.Key("ID", int64_t{u.ID});
  for (int m = 0; m < 8; ++m) w.Key(IndexedKey("Modification", m, false), int64_t{u.Modification[m]});
  w.End();
}

void WriteCombatScripts(ChunkWriter& w) {
  const auto& scripts = Doc().CombatScripts;
  std::array<int16_t, MaxCombatScripts> groups;
  // Finds the group of every script once before the loop. The result goes into the CombatGroup
  // key, which ReadCombatScript does not read; the real links are FirstCombatScript and
  // NextScript.
  GroupsOfScripts(groups);
  // Stops before GlobalScriptEntry, so that entry is never saved, whatever it holds.
  for (int i = 0; i < GlobalScriptEntry; ++i) {
    const TCombatScript& s = scripts[i];
    if (s.NameShort.empty()) continue;
    w.Header("CombatScript", i);
    w.Key("NameShort", s.NameShort);
    w.Key("NameLong", s.NameLong);
    w.Key("Priority", int64_t{s.Priority});
    w.Key("ScriptSet", int64_t{s.ScriptSet});
    w.Key("Event", s.Event);
    w.Key("EventParm1", s.EventParm1);
    w.Key("EventParm2", s.EventParm2);
    w.Key("EventParm1Group", s.EventParm1Group);
    w.Key("EventParm2Group", s.EventParm2Group);
    w.Key("BehaviourSet", s.BehaviourSet);
    w.Key("FirstScriptRow", int64_t{s.FirstScriptRow});
    w.Key("NextScript", int64_t{s.NextScript});
    w.Key("Collapsed", int64_t{s.Collapsed});
    w.Key("RemoveOnExit", int64_t{s.RemoveOnExit});
    w.Key("ReturnToTop", int64_t{s.ReturnToTop});
    w.Key("CombatGroup", int64_t{groups[static_cast<size_t>(i)]});
    w.End();
  }
}

void WriteScriptRows(ChunkWriter& w) {
  const auto& rows = Doc().ScriptRows;
  std::array<int16_t, MaxScriptRows> scripts;
  std::array<int16_t, MaxCombatScripts> groups;
  // Both lookups are needed: the first leads from a row to its script, the second from that script
  // to its group. ReadScriptRow ignores the two resulting keys, so they carry no links of their
  // own.
  ScriptsOfRows(scripts);
  GroupsOfScripts(groups);
  std::array<uint16_t, MaxScriptRows> used;
  const int count = UsedSlots(rows, used, [](const TScriptRow& row) { return !row.Command.empty(); });
  for (int u = 0; u < count; ++u) {
    const int i = used[static_cast<size_t>(u)];
    const TScriptRow& r = rows[i];
    const int script = scripts[static_cast<size_t>(i)];
    w.Header("ScriptRow", i);
    w.Key("Command", r.Command);
    w.Key("Parm1", r.Parm1);
    w.Key("Parm1Group", r.Parm1Group);
    w.Key("Parm2", r.Parm2);
    w.Key("Parm2Group", r.Parm2Group);
    w.Key("Formation", int64_t{r.Formation});
    w.Key("NextRow", int64_t{r.NextRow});
    w.Key("PrevRow", int64_t{r.PrevRow});
    w.Key("MessageID", int64_t{r.MessageID});
    w.Key("SendTime", int64_t{r.SendTime});
    w.Key("SendTo", int64_t{r.SendTo});
    w.Key("CombatScript", int64_t{script});
    // A row that belongs to no script has -1 here, which must not be used as an index into groups;
    // its group is then written as -1 too.
    w.Key("CombatGroup", int64_t{script == -1 ? -1 : groups[static_cast<size_t>(script)]});
    w.End();
  }
}

void WriteBehaviourSets(ChunkWriter& w) {
  const auto& sets = Doc().BehaviourSets;
  for (int i = 0; i < MaxBehaviourSets; ++i) {
    const TScnBehaviourSet& set = sets[i];
    if (set.Used == 0) continue;
    w.Header("BehaviourSetNew", i);
    w.Key("Name", std::string(set.Name));
    for (int r = 0; r < 7; ++r) {
      ListText row(';');
      for (int k = 0; k < 3; ++k) row.Add(set.RowValues[k][r]);
      w.Key(IndexedKey("Row", r, false), row.Close());
    }
    w.End();
  }
}

void WriteUserDefGroups(ChunkWriter& w) {
  const auto& table = Doc().UserDefGroupTable;
  for (int g = 0; g < UserDefGroups; ++g) {
    // The header comes before any test, so a group without entries still gets an empty chunk.
    w.Header("UserDefGroup", g);
    int written = 0, dropped = 0;
    for (int k = 0; k < 128; ++k) {
      // The 0x8000 bit marks an occupied entry; the stored number is written with the bit still in
      // it. The key carries the table index k, so gaps between entries remain visible in the file.
      if ((table[g][k] & 0x8000) == 0) continue;
      // Both readers take a limited number of lines per chunk.
      if (written >= ChunkWriter::MaxValueLines) {
        ++dropped;
        continue;
      }
      w.Key(IndexedKey("ID", k, false), int64_t{table[g][k]});
      ++written;
    }
    if (dropped > 0)
      w.NoteChange("[Chunk:UserDefGroup(" + Num(g) + ")]: " + Num(dropped) +
                   " units left out, a group holds at most 97 in the file");
    w.End();
  }
}

// ---------------------------------------------------------------- border middles

BorderMid BorderMiddles(const std::array<bool, BorderBoxes>& boxes) {
  // Treats the eight boxes as a ring. Index 8 is box 0 again, and the extra + 8 makes negative
  // indices wrap as well.
  auto b = [&](int i) { return boxes[static_cast<size_t>(((i % 8) + 8) % 8)]; };
  // Looks at eight boxes from the start and returns the last box of the first run in the wanted
  // state. The result is not wrapped and can exceed 7, which the averages below need. If all boxes
  // are alike no run ends, and keep is returned.
  auto endOfRun = [&](int from, bool checked, int keep) {
    for (int i = from; i < from + 8; ++i)
      if (b(i) == checked && b(i + 1) != checked) return i;
    return keep;
  };
  // With boxes 0 to 2 checked, a becomes 2 and e, searched from there, becomes 7: the unchecked
  // run is a + 1 to e, that is 3 to 7.
  int a = endOfRun(0, true, 0);
  int e = endOfRun(a, false, 0);
  // The middle of a + 1 to e, rounded down: (2 + 7 + 1) / 2 = 5 in the example.
  int first = ((a + e + 1) / 2) % 8;
  // Now the other way round, for the checked run. In the example e stays 7 and a is found at 10,
  // which is box 2 one turn further, so (7 + 10 + 1) / 2 = 9 wraps to box 1. Wrapping a beforehand
  // would give a wrong average.
  e = endOfRun(0, false, e);
  a = endOfRun(e, true, a);
  int second = ((e + a + 1) / 2) % 8;
  // The order is swapped: Mid0 gets the middle of the checked run and Mid1 that of the unchecked
  // one, so the example returns 1 and 5. If all boxes are alike, both are 0.
  return BorderMid{second, first};
}

}  // namespace scn
