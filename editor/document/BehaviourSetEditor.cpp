// BehaviourSet.txt, text; each section found by searching from the start:
//   a line containing "[ThreatLow]" (situation 0), "[ThreatMed]" (1),
//   "[ThreatHigh]" (2), "[EngageTactic]" (3), "[StopEngage]" (4 and 5),
//   "[UnderAttack]" (6); after it, for t = 0, 1, 2: a count line (0-8), then
//   that many "name=value" lines.
#include "BehaviourSetEditor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "DocumentEdit.h"
#include "ScenarioDocument.h"
#include "platform/Platform.h"

namespace scn {

const char* const kBehSeparator =
    "-Macros---(click to copy)-------------------------------------------------------------------------------";

// Each entry gives the control's number, its situation and the values it covers: {5, 1, {1}} is
// control 5 for value 1 of situation 1. Situations 3 and 5 have no control, so StoreSet leaves
// their values alone. The value list must not be empty, because StoreSet takes its last element.
const std::array<BehControl, 11> kBehControls = {{
    {1, 0, {0}}, {4, 0, {1}}, {7, 0, {2}},
    {2, 1, {0}}, {5, 1, {1}}, {8, 1, {2}},
    {3, 2, {0}}, {6, 2, {1}}, {9, 2, {2}},
    {13, 4, {0}}, {19, 6, {0, 1, 2}},
}};

namespace {

// Indexed by situation. "[StopEngage]" stands twice, so situations 4 and 5 read the same section
// and get equal options.
constexpr const char* kSections[kSituations] = {"[ThreatLow]",   "[ThreatMed]",    "[ThreatHigh]", "[EngageTactic]",
                                                "[StopEngage]", "[StopEngage]", "[UnderAttack]"};
constexpr size_t kNameChars = 15;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Skips blanks, takes one sign and reads digits until another character: " -12x" gives -12, and
// text without digits gives 0. The limit is tested before each digit, so the magnitude is at most
// 999999999 and fits an int.
int LeadingNumber(const std::string& text, size_t from = 0) {
  size_t i = from;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 100000000; ++i)
    v = v * 10 + (text[i] - '0');
  return static_cast<int>(negative ? -v : v);
}

auto& Sets() { return ScenarioDocument.BehaviourSets; }

// The stored name is a fixed character array; strnlen keeps the read inside it even without a
// terminating zero.
std::string SetName(int set) {
  const auto& n = Sets()[static_cast<size_t>(set)].Name;
  return std::string(n, strnlen(n, sizeof n));
}

}  // namespace

bool ReadBehSet(std::istream& in, BehOptionTable& out, std::string& missing) {
  out = {};
  std::string line;
  for (int s = 0; s < kSituations; ++s) {
    // A search that ran to the end of the file leaves the stream in a failed state, and seekg
    // would then not move it. Starting over for each section makes their order in the file
    // irrelevant.
    in.clear();
    in.seekg(0);
    const std::string wanted = Lower(kSections[s]);
    bool found = false;
    while (!found && ReadLine(in, line)) found = Lower(line).find(wanted) != std::string::npos;
    if (!found) {
      missing = kSections[s];
      return false;
    }
    for (int t = 0; t < kBehValues; ++t) {
      // When the file ends inside a section, the remaining option lists stay empty and the section
      // still counts as found.
      if (!ReadLine(in, line)) break;
      const int count = std::max(0, LeadingNumber(line));
      // Every line of the count is read, so the section stays in step; the
      // first eight are kept.
      for (int k = 0; k < count && ReadLine(in, line); ++k) {
        if (k >= kMaxBehOptions) continue;
        const size_t eq = line.find('=');
        BehOption o;
        // Without a '=' eq is npos, so the minimum is 15 and the line's start becomes the name,
        // with value 0. "Range=3" gives "Range" and 3.
        o.name = line.substr(0, std::min(eq, kNameChars));
        o.value = eq == std::string::npos ? 0 : LeadingNumber(line, eq + 1);
        out[static_cast<size_t>(s)][static_cast<size_t>(t)].push_back(o);
      }
    }
  }
  return true;
}

BehOptionTable LoadBehSet(const std::string& path) {
  std::ifstream in(plat::resolvePath(path), std::ios::binary);
  if (!in) {
    plat::messageBox(("Can\xb4t open " + path).c_str(), "LoadBehSet");
    plat::exitProcess(1);
  }
  BehOptionTable table;
  std::string missing;
  if (!ReadBehSet(in, table, missing)) {
    plat::messageBox((path + ": the section " + missing + " is missing").c_str(), "LoadBehSet");
    plat::exitProcess(1);
  }
  return table;
}

// The options must be in place before FillSetList, which shows the first listed set and looks its
// values up in them.
void BehSetEditor::Create(const BehOptionTable& table) {
  options = table;
  selected.fill(-1);
  mark = -1;
  FillSetList(-1);
}

int BehSetEditor::Selected(int control) const {
  for (size_t i = 0; i < kBehControls.size(); ++i)
    if (kBehControls[i].number == control) return selected[i];
  return -1;
}

void BehSetEditor::Choose(int control, int option) {
  for (size_t i = 0; i < kBehControls.size(); ++i)
    if (kBehControls[i].number == control) selected[i] = option;
}

void BehSetEditor::ShowSet(int set) {
  current = set;
  name = SetName(set);
  const TScnBehaviourSet& b = Sets()[static_cast<size_t>(set)];
  for (size_t i = 0; i < kBehControls.size(); ++i) {
    const BehControl& c = kBehControls[i];
    // A control of several values is set once per value and ends at the last.
    for (int t : c.values) {
      const auto& list = options[static_cast<size_t>(c.situation)][static_cast<size_t>(t)];
      // The first option is selected when no option has the stored value; -1 is left for an empty
      // list.
      selected[i] = list.empty() ? -1 : 0;
      for (size_t k = 0; k < list.size(); ++k)
        if (list[k].value == b.RowValues[t][c.situation]) {
          selected[i] = static_cast<int>(k);
          break;
        }
    }
  }
}

// Writes the editor's name and selections into the given set, which need not be the one shown.
// Numbers outside the table are ignored.
void BehSetEditor::StoreSet(int set) {
  if (set < 0 || set >= MaxBehaviourSets) return;
  ApplyEdit("Behaviour set", [&](TScenarioDocument& doc) {
    TScnBehaviourSet& b = doc.BehaviourSets[static_cast<size_t>(set)];
    // Zeroed first, so a shorter name leaves nothing of the old one; copying at most one byte less
    // than the array keeps a terminating zero.
    std::memset(b.Name, 0, sizeof b.Name);
    std::memcpy(b.Name, name.data(), std::min(name.size(), sizeof b.Name - 1));
    for (size_t i = 0; i < kBehControls.size(); ++i) {
      const BehControl& c = kBehControls[i];
      // The items are the options of the control's last value.
      const auto& list = options[static_cast<size_t>(c.situation)][static_cast<size_t>(c.values.back())];
      if (list.empty()) continue;  // no option: the stored value stays
      const int k = selected[i] >= 0 && selected[i] < static_cast<int>(list.size()) ? selected[i] : 0;
      // A control with several values gives them all the same number: control 19 writes its choice
      // to values 0, 1 and 2 of situation 6.
      for (int t : c.values) b.RowValues[t][c.situation] = list[static_cast<size_t>(k)].value;
    }
  });
}

// For a script the list is its set, the separator, then the used macro sets, which is why
// Separator() is 1; without a script the macros start at item 0.
void BehSetEditor::FillSetList(int set) {
  forScript = set >= 0;
  controlsEnabled = !forScript || modifyChecked;
  items.clear();
  if (forScript) {
    // Marks the script's set as used, as it is about to be edited.
    ApplyEdit("Behaviour set", [&](TScenarioDocument& doc) { doc.BehaviourSets[static_cast<size_t>(set)].Used = 1; });
    items.push_back({SetName(set), set});
    items.push_back({kBehSeparator, 0});
  }
  for (int s = FirstMacroBehaviourSet; s < MaxBehaviourSets; ++s)
    if (Sets()[static_cast<size_t>(s)].Used) items.push_back({SetName(s), s});
  selectedItem = items.empty() ? -1 : 0;
  if (selectedItem >= 0) ShowSet(items[0].set);
}

bool BehSetEditor::ClickItem(int item) {
  if (item < 0 || item >= static_cast<int>(items.size())) return false;
  // Must come before ShowSet, which overwrites the name and selections still belonging to the set
  // shown so far.
  StoreSet(current);
  selectedItem = item;
  ShowSet(items[static_cast<size_t>(item)].set);
  // The script's own set and the separator end here; items beyond them are macros.
  if (!forScript || item <= Separator()) return false;
  // A macro clicked for a script: it becomes the script's set.
  const int macro = items[static_cast<size_t>(item)].set;
  const int target = items[0].set;
  ApplyEdit("Behaviour set", [&](TScenarioDocument& doc) {
    // Copies the whole record, name included. The controls already show these values, since
    // ShowSet has just loaded the macro.
    doc.BehaviourSets[static_cast<size_t>(target)] = doc.BehaviourSets[static_cast<size_t>(macro)];
  });
  items[0].text = name;
  selectedItem = 0;
  // From here on edits belong to the script's set; with current left on the macro, the next click
  // would store them there.
  current = target;
  return !modifyChecked;
}

// Changes the editor and the list text; the document gets the name with the next StoreSet.
void BehSetEditor::Rename(const std::string& text) {
  name = text;
  if (selectedItem >= 0) items[static_cast<size_t>(selectedItem)].text = text;
}

void BehSetEditor::Leave() {
  if (selectedItem >= 0) StoreSet(items[static_cast<size_t>(selectedItem)].set);
}

void BehSetEditor::Copy() {
  // Remembers the set's number, not its contents, so Paste copies whatever the document holds for
  // it by then.
  if (selectedItem >= 0) mark = items[static_cast<size_t>(selectedItem)].set;
}

void BehSetEditor::Paste() {
  if (selectedItem < 0 || mark < 0) return;
  const int target = items[static_cast<size_t>(selectedItem)].set;
  // Pasting a set onto itself does nothing and keeps the mark.
  if (target == mark) return;
  const int from = mark;
  ApplyEdit("Paste behaviour set", [&](TScenarioDocument& doc) {
    doc.BehaviourSets[static_cast<size_t>(target)] = doc.BehaviourSets[static_cast<size_t>(from)];
  });
  // Reloads the controls and the name from the pasted record; the item text below relies on that
  // name.
  ShowSet(target);
  // One copy serves one paste; another needs a new Copy.
  mark = -1;
  items[static_cast<size_t>(selectedItem)].text = name;
}

}  // namespace scn
