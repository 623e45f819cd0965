// Saving the whole scenario in its fixed chunk order, loading it back with
// renumbered group and unit slots, the tree rebuild through "temp.scn", and
// the "has been modified" prompt.

#include "platform/Platform.h"
#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

// Writes a scenario as a fixed sequence of chunks and reads such a file back into an emptied
// document. Which group a unit belongs to is told by order alone: a group chunk takes the next
// slot and becomes the current group in LoadState, and the unit chunks behind it join that group.
// Saving therefore walks the tree and writes each group directly before its units. What does not
// fit is collected in LoadNotes and shown once at the end, while a ChunkError ends the reading and
// keeps what was read. RebuildTreeView chains a save and a load to number the slots afresh.
constexpr const char* kLoadCaption = "TFileIO.LoadCombatGroups";
constexpr const char* kSaveCaption = "TFileIO.SaveScenario";
// Also serves as the mark of a group that stands on the map: ReadUnit tests the node's image
// against it.
constexpr int kPlacedGroupImage = 7;
constexpr int kUnitImageBase = 8;
constexpr size_t kNotesShown = 8;

TScenarioDocument& Doc() { return ScenarioDocument; }

// Runs before every write and after every load, so whatever name a file gave the global group, the
// fixed one takes its place.
void ResetReservedEntries() {
  auto& doc = Doc();
  TScnCombatGroup& global = doc.CombatGroups[GlobalGroup];
  for (auto& flag : global.Variation) flag = 1;
  SetText(global.Name, GlobalScriptName);
  doc.CombatScripts[GlobalScriptEntry].NameShort = GlobalScriptName;
  doc.CombatScripts[GlobalScriptEntry].NameLong = GlobalScriptName;
}

void ShowList(const std::string& title, const std::vector<std::string>& lines,
              const char* caption) {
  if (lines.empty()) return;
  std::string text = title;
  // Eleven lines, for example, show the first eight and then "... and 3 more".
  for (size_t i = 0; i < lines.size() && i < kNotesShown; ++i) text += "\n" + lines[i];
  if (lines.size() > kNotesShown)
    text += "\n... and " + std::to_string(lines.size() - kNotesShown) + " more";
  plat::messageBox(text.c_str(), caption);
}

void Skip(const std::string& why) {
  // The note starts with the first line of the chunk in the buffer, so it must be made before the
  // next chunk is read.
  LoadNotes().push_back(Doc().ChunkLineBuffer.Lines[0] + ": " + why);
}

std::string GroupTreeText(const TScnCombatGroup& g) {
  std::string flags;
  if (g.Variation[0]) flags += "A,";
  if (g.Variation[1]) flags += "B,";
  if (g.Variation[2]) flags += "C,";
  std::string text = "[" + flags;
  // The comma behind the last flag becomes the closing bracket: A and C give "[A,C," and then
  // "[A,C]". ReadGroup sets at least one flag before it asks for the text.
  if (!flags.empty()) text.back() = ']';
  if (g.PlayerPlatoon == 1) text += "[Player]";
  return text + " " + g.Name;
}

// Symbols are numbered row by row: the remainder by SymbolColumns is the column, the quotient the
// row.
int SymbolLeft(int symbol) { return (symbol % SymbolColumns) * SymbolWidth; }
int SymbolTop(int symbol) { return (symbol / SymbolColumns) * SymbolHeight; }

// ---------------------------------------------------------------- reading groups and units

void ReadGlobalGroup() {
  auto& doc = Doc();
  TScnCombatGroup& global = doc.CombatGroups[GlobalGroup];
  int32_t first = GetChunkInt("FirstCombatScript:", -1);
  // -1 means no script and is kept as it is. Any other number is checked before it is used as an
  // index into the remap table, and one outside ends the load through the exception.
  if (first != -1) {
    if (first < 0 || first >= static_cast<int32_t>(doc.RemapTables.CombatScripts.size()))
      throw ChunkError("Slot " + std::to_string(first) +
                       " lies outside the combat-script table in " + doc.ChunkLineBuffer.Lines[0]);
    first = doc.RemapTables.CombatScripts[static_cast<size_t>(first)];
  }
  global.FirstCombatScript = first;
  SetText(global.Name, GetChunkString("Name:"));
}

void ReadGroup(int index) {
  auto& doc = Doc();
  TLoadState& state = doc.LoadState;
  // Slots are given in the order of the file; the index in the chunk is compared with GlobalGroup
  // and not used as the slot.
  int slot = state.NextGroupSlot++;
  // Cleared before the early returns, so units behind the global group or a skipped group are
  // skipped too and do not join the group read before.
  state.CurrentGroup = -1;
  if (index == GlobalGroup) {
    ReadGlobalGroup();
    return;
  }
  // The slots from GlobalGroup on are not open to ordinary groups.
  if (slot >= GlobalGroup) {
    Skip("no combat-group slot left; the group and its units are skipped");
    return;
  }

  TScnCombatGroup& group = doc.CombatGroups[slot];
  ReadCombatGroupKeys(group);
  // A group without any variation would add to none of the unit totals. It is put into all three
  // and marked as a player platoon.
  if (!group.Variation[0] && !group.Variation[1] && !group.Variation[2]) {
    group.Variation[0] = group.Variation[1] = group.Variation[2] = 1;
    group.PlayerPlatoon = 1;
  }
  // Kept for ReadUnit, which adds these flags to the totals for each unit of the group.
  for (int v = 0; v < 3; ++v) state.Variation[v] = group.Variation[v];
  group.SlotIndex = slot;
  // The group's units take consecutive slots from here on. If it has none, this number goes to the
  // first unit of a later group.
  group.FirstUnitSlot = state.NextUnitSlot;
  group.SpriteIndex = -1;
  // Must come before the tree is asked for the nationality's root, as the number is used as its
  // index.
  if (group.Nationality < 0 || group.Nationality >= CombatGroupTree::RootCount) {
    Skip("nationality " + std::to_string(group.Nationality) + " is unknown; german taken");
    group.Nationality = 0;
  }

  TreeRootNode& root = doc.Tree.GetNationalityNode(group.Nationality);
  TreeGroupNode node;
  node.Slot = slot;
  node.Text = GroupTreeText(group);
  // Only both coordinates at 0 mean "not on the map"; a group on the map's edge with one of them
  // at 0 is placed.
  bool placed = group.PositionX != 0 || group.PositionY != 0;
  node.Image = node.SelectedImage = placed ? kPlacedGroupImage : 0;
  root.Groups.push_back(std::move(node));
  // The flag in the group's chunk belongs to the root. Saving writes the same value into every
  // group of a root, so it does not matter that the last one read wins.
  root.Expanded = group.NodeExpanded != 0;
  int groupIndex = static_cast<int>(root.Groups.size()) - 1;
  group.TreeNode = doc.Tree.AbsoluteIndex(group.Nationality, groupIndex);

  // The node is remembered by root and position, not by pointer, since a later push_back may move
  // the nodes in memory.
  state.CurrentGroup = slot;
  state.CurrentGroupRoot = group.Nationality;
  state.CurrentGroupNode = groupIndex;
}

void ReadUnit() {
  auto& doc = Doc();
  TLoadState& state = doc.LoadState;
  // Tested before anything is read or written, so a unit without a group changes no slot and no
  // total.
  if (state.CurrentGroup < 0) {
    Skip("the unit belongs to no combat group that was loaded; skipped");
    return;
  }
  if (state.NextUnitSlot >= MaxSceneUnits) {
    Skip("no scene-unit slot left; the unit is skipped");
    return;
  }
  int slot = state.NextUnitSlot;
  TUnits& unit = doc.Units[slot];
  TScnCombatGroup& group = doc.CombatGroups[state.CurrentGroup];
  TreeGroupNode& groupNode =
      doc.Tree.GetNationalityNode(state.CurrentGroupRoot).Groups[state.CurrentGroupNode];
  ReadUnitKeys(unit);

  int type = FindUnitType(unit.Name);
  if (type < 0) {
    plat::messageBox(("Unbekannter UnitName: " + std::string(unit.Name)).c_str(), "Warnung");
    // An unknown unit stays in the scenario under its own name, but takes its long name, symbol
    // and the other type values from entry 0.
    type = 0;
  }
  const TUnits& tmpl = doc.UnitTypeList.Types[static_cast<size_t>(type)];
  // From here on the load and the type list decide these fields; whatever the chunk's keys put
  // into them is replaced.
  unit.SlotIndex = slot;
  unit.CombatGroup = state.CurrentGroup;
  unit.TypeIndex = type;
  SetText(unit.LongName, tmpl.LongName);
  unit.SymbolIndex = tmpl.SymbolIndex;
  unit.ComboIndex = tmpl.ComboIndex;
  unit.AvailableFrom = tmpl.AvailableFrom;
  unit.AvailableTo = tmpl.AvailableTo;

  bool groupPlaced = groupNode.Image == kPlacedGroupImage;
  // A unit without a position in a placed group is scattered around the group, in steps of 16 from
  // -80 to +64 on each axis. A random value of 20000 gives 200000 / 32768 = 6, less 5 is 1, so 16
  // is added.
  if (unit.PositionX == 0 && unit.PositionY == 0 && groupPlaced) {
    unit.PositionX = group.PositionX + (plat::rand15() * 10 / 32768 - 5) * 16;
    unit.PositionY = group.PositionY + (plat::rand15() * 10 / 32768 - 5) * 16;
  }
  unit.SpriteIndex = -1;
  // Tested after the scattering, so units that have just been given a position get their sprite as
  // well.
  if (unit.PositionX != 0 || unit.PositionY != 0) {
    int symbol = unit.SymbolIndex;
    unit.SpriteIndex = AddSprite(unit.PositionX, unit.PositionY, SymbolLeft(symbol),
                                           SymbolTop(symbol), SymbolWidth, SymbolHeight, slot,
                                           false);
    // The group's own sprite comes with its first unit, because it uses that unit's symbol, taken
    // one symbol height further down. A placed group without units therefore keeps -1.
    if (slot == group.FirstUnitSlot && groupPlaced)
      group.SpriteIndex = AddSprite(group.PositionX, group.PositionY, SymbolLeft(symbol),
                                              SymbolTop(symbol) + SymbolHeight, SymbolWidth,
                                              SymbolHeight, state.CurrentGroup, true);
  }

  TreeUnitNode node;
  node.Slot = slot;
  node.Text = std::string(unit.Name) + " (" + unit.LongName + ")";
  // The image follows the experience: 0 shows image 8, 2 shows image 10.
  node.Image = node.SelectedImage = unit.Experience + kUnitImageBase;
  groupNode.Units.push_back(std::move(node));
  // The unit's flag holds the state of its group node, as SaveCombatGroupTree writes it: the same
  // value for all units of the group.
  groupNode.Expanded = unit.NodeExpanded != 0;
  unit.TreeNode = doc.Tree.AbsoluteIndex(state.CurrentGroupRoot, state.CurrentGroupNode,
                                         static_cast<int>(groupNode.Units.size()) - 1);

  // Moved on only when the unit is complete, so one whose reading ends in an exception uses up no
  // slot and is not in the totals.
  ++state.NextUnitSlot;
  // A unit of a group with the flags 1, 0, 1 raises the first and the third total by one.
  for (int v = 0; v < 3; ++v) state.UnitTotals[v] += state.Variation[v];
}

bool InTable(int index, int size) { return index >= 0 && index < size; }

// One chunk of a whole load.
void LoadChunk(int kind) {
  auto& doc = Doc();
  int index = doc.ChunkLineBuffer.Index;
  // The readers take the index as a table slot, so the range is tested here for all of them. A
  // chunk outside is noted and the load goes on.
  auto indexed = [&](int size, void (*reader)(int)) {
    if (InTable(index, size))
      reader(index);
    else
      Skip("the index lies outside the table; skipped");
  };
  switch (kind) {
    case ctERROR:
      plat::messageBox("RetValue=ctERROR", kLoadCaption);
      break;
    case ctCombatGroup: ReadGroup(index); break;
    case ctUnit: ReadUnit(); break;
    case ctNode: indexed(MaxNodes, ReadNode); break;
    case ctArea: indexed(MaxAreas, ReadArea); break;
    case ctPathNode: indexed(MaxPathNodes, ReadPathNode); break;
    case ctPath: indexed(MaxPaths, ReadPath); break;
    case ctPreDefPos: indexed(MaxPreDefPos, ReadPreDefPos); break;
    // One less than the table's size: a chunk for the last entry is skipped with a note.
    case ctCombatScript: indexed(MaxCombatScripts - 1, ReadCombatScript); break;
    case ctScriptRow: indexed(MaxScriptRows, ReadScriptRow); break;
    case ctGlobalSettings: ReadGlobalSettings(); break;
    case ctArtAirStrikes: ReadArtAirStrikes(); break;
    case ctUserDefGroup: indexed(UserDefGroups, ReadUserDefGroup); break;
    case ctBehaviourSetNew:
      // The macro sets of a scenario file are not taken; they come from the data file.
      if (index >= FirstMacroBehaviourSet) break;
      if (index < 0)
        Skip("the index lies outside the table; skipped");
      else
        ReadBehaviourSet(doc.RemapTables.CombatScripts[static_cast<size_t>(index)]);
      break;
    // Other kinds are passed over without a note.
    default:
      break;
  }
}

// Every group's unit count is the number of units actually loaded under it.
void MatchUnitCounts() {
  auto& doc = Doc();
  for (int r = 0; r < CombatGroupTree::RootCount; ++r)
    for (const auto& node : doc.Tree.GetNationalityNode(r).Groups)
      doc.CombatGroups[static_cast<size_t>(node.Slot)].NrUnits =
          static_cast<int8_t>(node.Units.size());
}

// Also runs when a ChunkError cut the load short, so the counts and reserved entries agree with
// what was read. It needs the event batch of LoadCombatGroups: some events are raised before the
// last corrections and must not be delivered until these are done.
void FinishLoad() {
  auto& doc = Doc();
  StoreStrongpointTypes();
  // A load replaces every part the scenario file holds.
  for (DocumentEvent event : {DocumentEvent::MapChanged, DocumentEvent::GroupsChanged,
                              DocumentEvent::ScriptsChanged, DocumentEvent::BehaviourSetsChanged})
    NotifyDocument(event);
  ResetReservedEntries();
  MatchUnitCounts();
  GetFreeNode(0);
  const auto& totals = doc.LoadState.UnitTotals;
  doc.StatusText = "UnitCnt (A,B,C):" + std::to_string(totals[0]) + "," +
                   std::to_string(totals[1]) + "," + std::to_string(totals[2]);
  NotifyDocument(DocumentEvent::UnitTotalsChanged);
}

}  // namespace

// ---------------------------------------------------------------- saving

void SaveCombatGroupTree(ChunkWriter& w) {
  // The tree, not the slot tables, decides what is written and in which order. A group or unit
  // without a node is left out, and the next load numbers the slots in tree order.
  auto& doc = Doc();
  for (int r = 0; r < CombatGroupTree::RootCount; ++r) {
    const TreeRootNode& root = doc.Tree.GetNationalityNode(r);
    for (const TreeGroupNode& node : root.Groups) {
      // Also keeps out the global group, which WriteScenario writes itself.
      if (!InTable(node.Slot, GlobalGroup)) continue;
      TScnCombatGroup& group = doc.CombatGroups[static_cast<size_t>(node.Slot)];
      // The tree holds the current state, so the record is brought into line before it is written:
      // a group now under another root gets that root's number as its nationality. Saving thus
      // changes the document's records too.
      group.NrUnits = static_cast<int8_t>(node.Units.size());
      group.Nationality = static_cast<int8_t>(r);
      group.NodeExpanded = root.Expanded ? 1 : 0;
      WriteCombatGroup(w, node.Slot);
      for (const TreeUnitNode& unitNode : node.Units) {
        if (!InTable(unitNode.Slot, MaxSceneUnits)) continue;
        // The group node's state is kept in its units, where ReadUnit looks for it.
        doc.Units[static_cast<size_t>(unitNode.Slot)].NodeExpanded = node.Expanded ? 1 : 0;
        WriteUnit(w, unitNode.Slot);
      }
    }
  }
}

namespace {

// Both the file and the text of ScenarioText come from here, so the two cannot drift apart.
void WriteScenario(ChunkWriter& w) {
  ResetReservedEntries();
  WriteGlobalSettings(w);
  WriteNodes(w);
  WriteAreas(w);
  WritePathNodes(w);
  WritePaths(w);
  WritePreDefPos(w);
  WriteArtAirStrikes(w);
  SaveCombatGroupTree(w);
  // Comes after all other groups and their units. On loading, this chunk clears the current group,
  // so a unit chunk behind it would be skipped.
  WriteCombatGroup(w, GlobalGroup);
  WriteCombatScripts(w);
  WriteScriptRows(w);
  WriteBehaviourSets(w);
  WriteUserDefGroups(w);
}

}  // namespace

// Gives the scenario as text without a file and without a message. A caller that passes null for
// the list is not told that values were changed to fit.
std::string ScenarioText(std::vector<std::string>* changes) {
  ChunkWriter w;
  WriteScenario(w);
  if (changes) *changes = w.Changes();
  return w.TakeText();
}

bool SaveScenario(const std::string& fileName) {
  ChunkWriter w;
  WriteScenario(w);
  // Only a view into the writer's text, so the writer must outlive the write below.
  const std::string_view text = w.Text();
  const std::vector<std::string>& changes = w.Changes();
  std::string error;
  // The file a save replaces is usually there under its own name; the folder
  // need not be listed again for it after the last save changed it.
  if (!WriteFileAtomically(ExactOrResolvedPath(fileName), text, error)) {
    std::string message = "Can\xB4t write " + fileName + ": " + error;
    plat::messageBox(message.c_str(), kSaveCaption);
    return false;
  }
  // Comes only after the file has been written: changed values are reported, but the save still
  // counts as done.
  ShowList("Some values did not fit the scenario file and were written changed:", changes,
           kSaveCaption);
  return true;
}

// ---------------------------------------------------------------- loading

bool LoadCombatGroups(const std::string& fileName) {
  std::string text, error;
  // A file there under exactly its name is read at once; any other name
  // is resolved without regard to case.
  const bool read = (IsPlainPath(fileName) && ReadWholeFile(fileName, text, error)) ||
                    ReadWholeFile(plat::resolvePath(fileName), text, error);
  // The whole file is in memory before the document is touched, so a file that cannot be read
  // leaves the open scenario as it is.
  if (!read) {
    std::string message = "Can\xB4t open " + fileName + " for reading";
    plat::messageBox(message.c_str(), kLoadCaption);
    return false;
  }
  auto& doc = Doc();
  // Lives until the function returns, so the observers hear of the load once and see the finished
  // document. Inside RebuildTreeView the surrounding edit tells them instead.
  DocumentEventBatch batch;
  ClearScenario();
  CreateComboBoxIndex();
  // Starts the slot counters, the current group and the unit totals afresh; without this the load
  // would go on counting from the one before.
  doc.LoadState = TLoadState{};
  doc.Tree.DeleteAllGroups();
  // A whole load keeps the file's own numbers for scripts, so each entry maps to itself.
  doc.RemapTables.SetIdentity();
  LoadNotes().clear();

  bool complete = true;
  try {
    ChunkReader reader(std::move(text));
    for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk()) LoadChunk(kind);
  } catch (const ChunkError& error) {
    plat::messageBox(error.what(), kLoadCaption);
    complete = false;
  }
  FinishLoad();
  ShowList("Some parts of " + fileName + " did not fit and were skipped or mended:", LoadNotes(),
           kLoadCaption);
  // False means the reading was cut short; the earlier scenario is gone in that case too. Chunks
  // that were merely skipped still give true.
  return complete;
}

// ---------------------------------------------------------------- the tree rebuild

bool RebuildTreeView() {
  // Without the private folder there is no safe place for the file; the
  // folder's own message has said why.
  if (TempFolder().empty()) return false;
  bool loaded = false;
  // The load raises its events inside this edit and so joins it: the whole rebuild becomes one
  // undo step and one round of events.
  ApplyEdit("Rebuild tree", [&](TScenarioDocument&) {
    std::string file = TempFolder() + "/temp.scn";
    // Loads only after a successful save, because the load empties the document and the file is
    // then what it is filled from.
    if (SaveScenario(file)) loaded = LoadCombatGroups(file);
  });
  return loaded;
}

// ---------------------------------------------------------------- the "has been modified" prompt

SaveQuery BuildSaveQuery(const std::string& fileName,
                                           const std::string& extension) {
  static constexpr std::pair<const char*, const char*> kKinds[] = {
      {"SCN", "Scenario"},      {"SCP", "Landscape"},     {"MGS", "Mapgenerator settings"},
      {"OBS", "Object blocks"}, {"QXP", "Ostrel Project"},
  };
  std::string ext = extension;
  // Raised to capitals to match the keys, so "scn" finds "Scenario". An extension not in the table
  // leaves Kind at its default.
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  SaveQuery query;
  for (const auto& [key, kind] : kKinds)
    if (ext == key) query.Kind = kind;
  // Up to 36 characters are shown whole. Longer names become the first 12, " ... " and the last
  // 25, always 42 characters, so the end of the path stays readable.
  query.ShownName = fileName.size() <= 36
                        ? fileName
                        : fileName.substr(0, 12) + " ... " + fileName.substr(fileName.size() - 25);
  // Without a file name there is nothing to save under directly, and the label names the kind
  // instead: "Scenario has been modified".
  query.SaveEnabled = !fileName.empty();
  query.Label = (fileName.empty() ? query.Kind : query.ShownName) + " has been modified";
  return query;
}

int ShowSaveQuery(const std::string& fileName, const std::string& extension) {
  const auto& hooks = Doc().Services;
  SaveQuery query = BuildSaveQuery(fileName, extension);
  // Without a dialog the answer is 3, which saves nothing.
  int result = hooks.ShowSaveQueryDialog ? hooks.ShowSaveQueryDialog(query.Label, query.SaveEnabled)
                                         : 3;
  if (result == 1 && hooks.SaveByExtension) {
    hooks.SaveByExtension(fileName);
  } else if (result == 2 && hooks.AskSaveAsName) {
    const std::string& project = Doc().ProjectFileName;
    // Takes the last four characters off the project's name, so "map1.qxp" proposes "map1". A name
    // of four characters or fewer proposes nothing.
    std::string proposed = project.size() > 4 ? project.substr(0, project.size() - 4) : "";
    std::string filter = query.Kind + " (*." + extension + ")|*." + extension;
    std::string chosen = hooks.AskSaveAsName(filter, extension, proposed);
    // An empty name means that no file was chosen. Nothing is saved then, yet the function still
    // returns 2, so the result tells the answer given and not whether a file was written.
    if (!chosen.empty() && hooks.SaveByExtension) hooks.SaveByExtension(chosen);
  }
  return result;
}

}  // namespace scn

// ---------------------------------------------------------------- for the merges

namespace scn {

// These three run single steps of a load without the setup LoadCombatGroups does. The caller must
// first set the slot counters in LoadState and the remap tables, pass each group before its units,
// and match the counts at the end.
void ReadCombatGroupChunk(int index) { ReadGroup(index); }
void ReadUnitChunk() { ReadUnit(); }
void MatchGroupUnitCounts() { MatchUnitCounts(); }

}  // namespace scn
