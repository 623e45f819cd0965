// CombatScripts.txt and the picker lists.
//
// CombatScripts.txt, lines of text (CR LF or LF); markers are found anywhere
// in the lower-cased line, names and values are taken as they stand:
//   free text ...
//   [command]                 starts an entry
//   <kind line>               "[scriptcommand]", "[event]", "[priority]",
//                             "[insertobject]" or "[artairstrikes]"
//   <name>
//   ... [parameter1]          lines up to it are skipped
//   <value>                   always stored, even when empty
//   <value> ...               up to an empty line
//   ... [parameter2]
//   <value> ...               up to the empty line that ends the entry
//   [end]                     ends the file
#include "CommandTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Paths.h"
#include "platform/Platform.h"

namespace scn {

namespace {

// Parses the command file into one shared table, turns an entry's parameter column into picker
// lists, and stores the picked answers in the scenario document. Each entry holds ranges into two
// string pools, one per column, so its values lie side by side in the order read. A lookup goes
// from name to pool range to lists, where strings starting with an asterisk are replaced by names
// taken from the current document. The table has to be read before any lookup, and lists are built
// anew on each call, so they follow changes in the document.
constexpr const char* kReadCaption = "ReadCombatScriptFile";
// The position plus one becomes the entry's Kind, so the order must match CommandKind:
// "[priority]" at index 2 gives 3, ckPriority.
constexpr std::array<const char*, 5> kKindMarkers = {"[scriptcommand]", "[event]", "[priority]",
                                                    "[insertobject]", "[artairstrikes]"};

std::string Lower(std::string s) {
  // The cast matters for bytes above 127, as std::tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Just the line is lower-cased, so a marker must be given in lower case to be found.
bool Has(const std::string& line, const char* marker) {
  return Lower(line).find(marker) != std::string::npos;
}
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Strips blanks but not tabs. A string of nothing but blanks gives an empty one.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Keeps a reference to the stream, which must outlive this object.
class LineSource {
 public:
  explicit LineSource(std::istream& in) : in_(in) {}
  bool Next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    // The file is opened in binary mode, so the CR of a CR LF ending can still be there after
    // getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  std::istream& in_;
};

// Reads one entry's parameter column; false when the file ended.
bool ReadColumn(LineSource& src, TCommandTable& t, int column, TCommandEntry* entry, bool& poolFull) {
  const char* marker = column == 0 ? "[parameter1]" : "[parameter2]";
  std::string line;
  do {
    if (!src.Next(line)) return false;
  } while (!Has(line, marker));
  bool first = true;
  for (;;) {
    if (!src.Next(line)) return false;
    if (!first && line.empty()) return true;
    first = false;
    int& used = column == 0 ? t.Parm1Used : t.Parm2Used;
    // The entry is null once the command table is full. Its lines are still consumed, so the
    // reader stays in step with the file.
    if (!entry) continue;
    if (used >= MaxPoolStrings) {
      // The flag is shared by both columns and all entries, so the box appears once per file.
      if (!poolFull)
        plat::messageBox(("CombatScripts.txt: more than " + std::to_string(MaxPoolStrings) +
                          " values in a parameter column; the rest is left out")
                             .c_str(),
                         kReadCaption);
      poolFull = true;
      continue;
    }
    (column == 0 ? t.Parm1Pool : t.Parm2Pool)[static_cast<size_t>(used++)] = line;
    // Grows just for stored values, so First and Count describe strings that are really in the
    // pool.
    ++(column == 0 ? entry->Parm1Count : entry->Parm2Count);
  }
}

void LogRefusal(const std::string& what) {
  std::fprintf(stderr, "picker: %s\n", what.c_str());
}

}  // namespace

TCommandTable& CommandTable() {
  static TCommandTable table;
  return table;
}

CommandFileResult ReadCombatScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::messageBox("CombatScripts.txt not found", "");
    return CommandFileResult::NotFound;
  }
  TCommandTable& t = CommandTable();
  // Clears the earlier contents so a second read does not append. A missing file returns before
  // this and leaves the old table in place.
  t = TCommandTable{};
  LineSource src(in);
  bool tableFull = false, poolFull = false;
  auto truncated = [] {
    plat::messageBox("Unexpected end of file: CombatScripts.txt", kReadCaption);
    return CommandFileResult::Truncated;
  };
  std::string line;
  for (;;) {
    if (!src.Next(line)) return truncated();
    // Tested before "[command]", so a line holding both markers ends the file.
    if (Has(line, "[end]")) return CommandFileResult::Read;
    if (!Has(line, "[command]")) continue;
    std::string kindLine, name;
    if (!src.Next(kindLine)) return truncated();
    uint8_t kind = 0;
    // There is no break, so the last matching marker wins. With no match the kind stays 0, ckNone.
    for (size_t k = 0; k < kKindMarkers.size(); ++k)
      if (Has(kindLine, kKindMarkers[k])) kind = static_cast<uint8_t>(k + 1);
    if (!src.Next(name)) return truncated();
    TCommandEntry* entry = nullptr;
    if (t.EntryCount < MaxCommandEntries) {
      entry = &t.Entries[static_cast<size_t>(t.EntryCount)];
      *entry = TCommandEntry{name, kind, t.Parm1Used, t.Parm2Used, 0, 0};
    } else if (!tableFull) {
      tableFull = true;
      plat::messageBox(("CombatScripts.txt: more than " + std::to_string(MaxCommandEntries) +
                        " commands; the rest is left out")
                           .c_str(),
                       kReadCaption);
    }
    // Both columns are read even without an entry, because their lines belong to the refused
    // command and must be passed over.
    if (!ReadColumn(src, t, 0, entry, poolFull)) return truncated();
    if (!ReadColumn(src, t, 1, entry, poolFull)) return truncated();
    if (entry) ++t.EntryCount;
  }
}

void ReadCombatScriptFileOrExit(const std::string& editorDir) {
  std::string path = editorDir.empty() ? CombatScriptFile : editorDir + "/" + CombatScriptFile;
  // Only a missing file ends the program; after a truncated one the editor carries on with what
  // was read.
  if (ReadCombatScriptFile(path) == CommandFileResult::NotFound) plat::exitProcess(1);
}

// Compares names exactly, including case, and the first match wins. The search stops at the first
// entry with an empty name, so names must be stored without gaps.
bool FindCommandEntry(int& first, int& count, int column, const std::string& name) {
  first = -1;
  const TCommandTable& t = CommandTable();
  for (const auto& e : t.Entries) {
    if (e.Name.empty()) break;
    if (e.Name == name) {
      first = column == 0 ? e.FirstParm1 : e.FirstParm2;
      count = column == 0 ? e.Parm1Count : e.Parm2Count;
      return true;
    }
  }
  char text[512];
  // Cutting the name to 400 characters leaves room for the 20 fixed ones and the terminator within
  // the 512 bytes.
  std::snprintf(text, sizeof text, "Command \"%s\" not found", name.substr(0, 400).c_str());
  plat::messageBox(text, "Warning");
  return false;
}

// The lists share one Items vector, each owning a run of it. An index past the last list gives an
// empty result.
std::vector<std::string> TPickerLists::ItemsOf(size_t list) const {
  std::vector<std::string> out;
  if (list >= Lists.size()) return out;
  const TPickerList& l = Lists[list];
  for (int i = l.First; i < l.First + l.Count && i < static_cast<int>(Items.size()); ++i)
    out.push_back(Items[static_cast<size_t>(i)]);
  return out;
}

namespace {

// Appends items to the list opened last, which keeps each list's run in Items unbroken. A list
// must therefore be filled before the next one is opened.
class ListBuilder {
 public:
  explicit ListBuilder(TPickerLists& out) : out_(out) {}
  bool List(const std::string& name) {
    if (out_.Lists.size() >= static_cast<size_t>(MaxPickerLists)) {
      Refuse("more than " + std::to_string(MaxPickerLists) + " lists; \"" + name + "\" is left out");
      // Without this, the items of the refused list would be counted into the list before it.
      open_ = false;
      return false;
    }
    out_.Lists.push_back({name, static_cast<int32_t>(out_.Items.size()), 0});
    open_ = true;
    return true;
  }
  void Item(const std::string& item) {
    if (!open_) return;
    if (out_.Items.size() >= static_cast<size_t>(MaxPickerItems)) {
      Refuse("more than " + std::to_string(MaxPickerItems) + " items; \"" + item + "\" and later ones are left out");
      return;
    }
    out_.Items.push_back(item);
    ++out_.Lists.back().Count;
  }

 private:
  void Refuse(const std::string& what) {
    // Only the first refusal is logged; later ones merely leave the flag set.
    if (!out_.Refused) LogRefusal(what);
    out_.Refused = true;
  }
  TPickerLists& out_;
  bool open_ = false;
};

// Expands one marker string into lists. The match is exact, and an unknown marker adds nothing. A
// list is created even when the document has no names for it.
void AddSpecial(ListBuilder& b, const std::string& s) {
  const auto& doc = ScenarioDocument;
  if (s == "*path") {
    if (b.List("path"))
      for (const auto& p : doc.Paths)
        if (p.Name[0]) b.Item(std::string(p.Name, strnlen(p.Name, sizeof p.Name)));
  } else if (s == "*area") {
    if (b.List("area"))
      for (const auto& a : doc.Areas)
        if (!a.Name.empty()) b.Item(a.Name);
  } else if (s == "*cg") {
    if (b.List("cg"))
      for (int g = 0; g < GlobalGroup; ++g) {
        const auto& cg = doc.CombatGroups[static_cast<size_t>(g)];
        // The name is a fixed array that may be full with no terminator, so strnlen bounds the
        // read.
        if (cg.Name[0]) b.Item(std::string(cg.Name, strnlen(cg.Name, sizeof cg.Name)));
      }
  } else if (s == "*artandairstrike") {
    // One marker makes two lists, each with the items 1 to 5.
    for (const char* name : {"Artillery", "Airstrike"})
      if (b.List(name))
        for (const char* n : {"1", "2", "3", "4", "5"}) b.Item(n);
  } else if (s == "*scriptname") {
    if (b.List("ScriptName"))
      for (int i = 0; i < GlobalScriptEntry; ++i) {
        const auto& cs = doc.CombatScripts[static_cast<size_t>(i)];
        if (!cs.NameShort.empty()) b.Item(cs.NameShort);
      }
  } else if (s == "*missiongoals") {
    if (b.List("MissionGoal"))
      for (const auto& g : doc.MissionGoals) {
        if (!g.Description[0]) continue;
        std::string priority(g.Priority, strnlen(g.Priority, sizeof g.Priority));
        // At most two characters of the priority are used: "123" with the goal "Hold" gives
        // "12-Hold", and an empty priority gives "xx-Hold".
        std::string prefix = priority.empty() ? "xx-" : priority.substr(0, 2) + "-";
        b.Item(prefix + std::string(g.Description, strnlen(g.Description, sizeof g.Description)));
      }
  } else if (s == "*unitlist") {
    if (b.List("UnitList"))
      for (const char* item : UnitListItems) b.Item(item);
  }
}

}  // namespace

// Works in two passes: plain strings are gathered in "Misc", then the markers are expanded. The
// strings "a", "*cg", "b" give Misc with a and b, followed by the cg list, whatever their order in
// the pool.
TPickerLists BuildParameterLists(int column, int first, int last) {
  TPickerLists out;
  const TCommandTable& t = CommandTable();
  first = std::max(first, 0);
  last = std::min(last, MaxPoolStrings - 1);
  if (first > last) return out;
  ListBuilder b(out);
  auto str = [&](int i) -> const std::string& { return t.Pool(column, i); };
  // A range starting with "00" gets one list with that single value; its other plain strings are
  // not offered.
  if (StartsWith(str(first), "00")) {
    if (b.List("00:00")) b.Item(str(first));
  } else {
    // Checks for a plain string first, so a range of markers alone creates no empty "Misc" list.
    bool plain = false;
    for (int i = first; i <= last; ++i) plain = plain || !StartsWith(str(i), "*");
    if (plain && b.List("Misc"))
      for (int i = first; i <= last; ++i)
        if (!StartsWith(str(i), "*")) b.Item(str(i));
  }
  for (int i = first; i <= last; ++i)
    if (StartsWith(str(i), "*")) AddSpecial(b, str(i));
  return out;
}

TPickerLists ParameterListsOf(const std::string& name, int column, bool* found) {
  int first = -1, count = 0;
  bool ok = FindCommandEntry(first, count, column, name);
  if (found) *found = ok;
  if (!ok) return {};
  // The end is inclusive: first 10 and count 3 give 10 to 12. A count of 0 puts the end before the
  // start, which yields no lists.
  return BuildParameterLists(column, first, first + count - 1);
}

// Looks only at the column's first value. An unknown name also brings up the warning from
// FindCommandEntry.
bool IsFreeTextColumn(const std::string& name, int column) {
  int first = -1, count = 0;
  if (!FindCommandEntry(first, count, column, name) || count <= 0 || first < 0 ||
      first >= MaxPoolStrings)
    return false;
  const std::string& s = CommandTable().Pool(column, first);
  return s == "00:00" || s == "0%" || s == "engt";
}

// Undoes the spaced form FormatParameter makes: "00:00 : 00:30" gives back "00:30".
std::string FreeTextStart(const std::string& caption) {
  size_t blank = caption.rfind(' ');
  return blank == std::string::npos ? caption : caption.substr(blank + 1);
}

// Both parts are trimmed and the group is compared without regard to case. " cg " with "Alpha"
// gives "CG:Alpha", "path" with "Road" gives "path : Road", and "Misc" leaves the value alone.
std::string FormatParameter(const std::string& group, const std::string& value) {
  std::string g = Trim(group), v = Trim(value);
  std::string lower = Lower(g);
  if (lower == "misc") return v;
  if (lower == "cg") return "CG:" + v;
  if (lower == "area") return "Area:" + v;
  return g + " : " + v;
}

std::vector<std::string> EntryNamesOfKind(int kind) {
  std::vector<std::string> names;
  for (const auto& e : CommandTable().Entries) {
    if (e.Name.empty()) break;
    if (e.Kind == kind) names.push_back(e.Name);
  }
  return names;
}

ParameterValue DefaultParameter(const std::string& name, int column) {
  ParameterValue v;
  TPickerLists lists = ParameterListsOf(name, column);
  if (!lists.Lists.empty()) v.Group = lists.Lists.front().Name;
  if (!lists.Items.empty()) v.Value = lists.Items.front();
  return v;
}

// Replaces the row's earlier parameters with the new command's defaults and hands the same values
// back through the references. A row outside the table returns early and leaves the references
// untouched.
void StoreCommand(int row, const std::string& name, ParameterValue& parm1, ParameterValue& parm2) {
  if (row < 0 || row >= MaxScriptRows) return;
  TScriptRow& r = ScenarioDocument.ScriptRows[static_cast<size_t>(row)];
  r.Command = name;
  parm1 = DefaultParameter(name, 0);
  parm2 = DefaultParameter(name, 1);
  r.Parm1Group = parm1.Group;
  r.Parm1 = parm1.Value;
  r.Parm2Group = parm2.Group;
  r.Parm2 = parm2.Value;
}

void StoreParameter(int row, int column, const ParameterValue& value) {
  if (row < 0 || row >= MaxScriptRows) return;
  TScriptRow& r = ScenarioDocument.ScriptRows[static_cast<size_t>(row)];
  (column == 0 ? r.Parm1Group : r.Parm2Group) = value.Group;
  (column == 0 ? r.Parm1 : r.Parm2) = value.Value;
}

// Only the event name goes into the script; the default parameters are handed back but not stored
// here.
void StoreEvent(int script, const std::string& name, ParameterValue& parm1, ParameterValue& parm2) {
  if (script < 0 || script >= MaxCombatScripts) return;
  ScenarioDocument.CombatScripts[static_cast<size_t>(script)].Event = name;
  parm1 = DefaultParameter(name, 0);
  parm2 = DefaultParameter(name, 1);
}

bool StorePriority(int script, const std::string& text) {
  int value;
  // Parsing comes before the index check, so bad text shows its message even when no script is
  // selected.
  if (!ParseWholeNumber(text, value)) {
    plat::messageBox(("'" + text + "' is not a valid integer value").c_str(), "Error");
    return false;
  }
  if (script < 0 || script >= MaxCombatScripts) return false;
  ScenarioDocument.CombatScripts[static_cast<size_t>(script)].Priority = value;
  return true;
}

}  // namespace scn

namespace scn {

// One context is shared by all callers. Its indexes start at -1, which the store functions reject
// by their range checks, so nothing is written until a form has set them.
ScriptEditContext& ScriptEdit() {
  static ScriptEditContext context;
  return context;
}

void StoreBehSetField(int row, int field, const std::string& text) {
  if (row < 0 || row >= MaxBSListRows) return;
  TBehaviourSetRow& r = ScenarioDocument.BSListRows[static_cast<size_t>(row)];
  switch (field) {
    case 0: r.State1 = text; break;
    case 1: r.Operator = text; break;
    case 2: r.State2 = text; break;
    case 3: r.Behaviour = text; break;
    default: break;
  }
}

}  // namespace scn
