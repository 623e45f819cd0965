// ArtAir.txt, text, one item a line:
//   "[GermanKaliber]", count, calibre names (the first meaning none)
//   "[GermanPlanes]", count, aircraft names (the first meaning none)
//   "[<aircraft>]" per aircraft: cannon count, cannon names, bomb count, bomb names
//   then the same for "[AmericanKaliber]" and "[AmericanPlanes]".
// Section headers match by prefix and case-blind; aircraft sections whole.
#include "ArtAirStrikes.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "DocumentEdit.h"
#include "ScenarioDocument.h"
#include "platform/Platform.h"

namespace scn {

namespace {

// Longest names kept, in bytes; ReadArtAir cuts longer ones with substr, without a message.
constexpr size_t kCalibreChars = 31, kAircraftChars = 15, kWeaponChars = 23;
constexpr const char* kOverflow = "Array overflow (ArtAirUnit, FormCreate)";

// A whole line without its line end and trailing blanks; long lines stay one line.
bool ReadTextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // LoadArtAir opens the file in binary mode, so the '\r' of a CR LF line end arrives here. It has
  // to go first, as the loop that strips trailing blanks would otherwise stop at it.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool BeginsWith(const std::string& line, const std::string& head) {
  return line.size() >= head.size() && Lower(line.substr(0, head.size())) == Lower(head);
}

// A line that has no digit after its leading blanks, such as an empty one or "-3", gives 0. The
// limit is tested before a digit is taken, so the result is at most 9999999 and fits an int:
// "12345678" gives 1234567.
int LeadingCount(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  long v = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && v < 1000000; ++i)
    v = v * 10 + (line[i] - '0');
  return static_cast<int>(v);
}

}  // namespace

// Makes one pass over the stream. A header found in the loop has its counts and names consumed at
// once, so the loop goes on with the line after the section. Aircraft sections are recognised by
// the names read so far, so a side's plane list must come before the sections of its aircraft.
ArtAirLists ReadArtAir(std::istream& in) {
  ArtAirLists out;
  int cannonsRead = 0, bombsRead = 0;
  bool countOverflow = false;
  std::string line;
  // At the end of the stream this returns an empty line, which LeadingCount turns into 0.
  auto next = [&]() {
    std::string l;
    ReadTextLine(in, l);
    return l;
  };
  // Calls keep for the excess names too, so the lines of a long list are consumed and not taken
  // for headers. The stream test ends the loop when the count promises more lines than the file
  // has.
  auto readNames = [&](int n, size_t chars, auto keep) {
    for (int i = 0; i < n && in; ++i) keep(i, next().substr(0, chars));
  };
  const char* kaliber[2] = {"[GermanKaliber]", "[AmericanKaliber]"};
  const char* planes[2] = {"[GermanPlanes]", "[AmericanPlanes]"};
  while (ReadTextLine(in, line)) {
    for (int side = 0; side < 2; ++side) {
      if (BeginsWith(line, kaliber[side])) {
        readNames(LeadingCount(next()), kCalibreChars, [&](int i, const std::string& name) {
          if (i < kCalibres) out.calibres[side][static_cast<size_t>(i)] = name;
        });
      }
      if (BeginsWith(line, planes[side])) {
        const int m = LeadingCount(next());
        countOverflow = countOverflow || m > kAircraft;
        // Capped because later loops use it as the bound for the fixed array: a count of 7 reads
        // seven names and keeps five.
        out.aircraftCount[side] = std::min(m, kAircraft);
        readNames(m, kAircraftChars, [&](int i, const std::string& name) {
          // Assigning a whole new record also zeroes the weapon ranges, so an aircraft without a
          // section of its own has no weapons.
          if (i < kAircraft) out.aircraft[side][static_cast<size_t>(i)] = StrikeAircraft{name};
        });
      }
      for (int a = 0; a < out.aircraftCount[side]; ++a) {
        StrikeAircraft& plane = out.aircraft[side][static_cast<size_t>(a)];
        if (Lower(line) != Lower("[" + plane.name + "]")) continue;
        // All aircraft of both sides share the two pools, and each keeps a first index and a
        // count. With 3 cannons in the pool and 2 in this section, firstCannon is 3 and cannons
        // becomes 2.
        plane.firstCannon = static_cast<int>(out.cannonPool.size());
        const int k = LeadingCount(next());
        readNames(k, kWeaponChars, [&](int, const std::string& name) {
          ++cannonsRead;
          if (out.cannonPool.size() < kPoolSize) out.cannonPool.push_back(name);
        });
        // Taken from the growth of the pool, not from k, so the range stays inside the pool: with
        // 63 entries held and 3 names read, one is stored and the count is 1.
        plane.cannons = static_cast<int>(out.cannonPool.size()) - plane.firstCannon;
        plane.firstBomb = static_cast<int>(out.bombPool.size());
        const int l = LeadingCount(next());
        readNames(l, kWeaponChars, [&](int, const std::string& name) {
          ++bombsRead;
          if (out.bombPool.size() < kPoolSize) out.bombPool.push_back(name);
        });
        plane.bombs = static_cast<int>(out.bombPool.size()) - plane.firstBomb;
        break;
      }
    }
    // The counters include dropped names, which is how an overflow shows although the pools stop
    // growing at 64. Exactly 64 is still accepted.
    if (cannonsRead > kPoolSize || bombsRead > kPoolSize || countOverflow) plat::messageBox(kOverflow, "");
  }
  return out;
}

ArtAirLists LoadArtAir(const std::string& editorDir) {
  std::ifstream in(plat::resolvePath(editorDir + "\\EditDirs\\ScnEdDat\\Data\\ArtAir.txt"), std::ios::binary);
  if (!in) {
    plat::messageBox("ArtAir.txt not found", "File not found");
    plat::exitProcess(0);
  }
  return ReadArtAir(in);
}

// The lists are copied first because FillPlaneWeapons reads the member. Aircraft go into the
// column 7 lists in table order, so an item's index is also its index in lists.aircraft. With
// nothing selected yet, FillPlaneWeapons just clears the weapon selections.
void ArtAirForm::Fill(const ArtAirLists& from) {
  lists = from;
  for (int side = 0; side < 2; ++side)
    for (int row = 0; row < kStrikeRows; ++row) {
      StrikeList& calibre = grid[side].lists[2][static_cast<size_t>(row)];
      calibre.items.assign(lists.calibres[side].begin(), lists.calibres[side].end());
      calibre.selected = -1;
      StrikeList& plane = grid[side].lists[7][static_cast<size_t>(row)];
      plane.items.clear();
      for (int a = 0; a < lists.aircraftCount[side]; ++a)
        plane.items.push_back(lists.aircraft[side][static_cast<size_t>(a)].name);
      plane.selected = -1;
      FillPlaneWeapons(side, row);
    }
}

void ArtAirForm::FillPlaneWeapons(int side, int row) {
  StrikeGrid& g = grid[side];
  const size_t r = static_cast<size_t>(row);
  StrikeList& plane = g.lists[7][r];
  StrikeList& cannon = g.lists[8][r];
  StrikeList& bomb = g.lists[9][r];
  const int i = plane.selected;
  // Item 0 is the entry meaning none, so it is treated like no selection and turned into -1, which
  // makes text() empty.
  if (i <= 0 || i >= lists.aircraftCount[side]) {
    // "None": the weapons lists keep their items and show nothing.
    cannon.selected = bomb.selected = -1;
    plane.selected = -1;
    return;
  }
  const StrikeAircraft& a = lists.aircraft[side][static_cast<size_t>(i)];
  auto fill = [](StrikeList& list, const std::vector<std::string>& pool, int first, int count) {
    list.items.clear();
    for (int k = first; k < first + count && k < static_cast<int>(pool.size()); ++k)
      list.items.push_back(pool[static_cast<size_t>(k)]);
    // A newly chosen aircraft starts with its first cannon and first bomb selected.
    list.selected = list.items.empty() ? -1 : 0;
  };
  fill(cannon, lists.cannonPool, a.firstCannon, a.cannons);
  fill(bomb, lists.bombPool, a.firstBomb, a.bombs);
}

void ArtAirForm::ChooseAircraft(int side, int row, int item) {
  grid[side].lists[7][static_cast<size_t>(row)].selected = item;
  FillPlaneWeapons(side, row);
}

// The first calibre means none; storing -1 for it makes the table entry empty instead of that
// item's text.
void ArtAirForm::ChooseCalibre(int side, int row, int item) {
  grid[side].lists[2][static_cast<size_t>(row)].selected = item == 0 ? -1 : item;
}

// Entries run column by column: column 2, row index 3 is (2 - 1) * 5 + 3 = 8. Column 5 is neither
// edit nor list, so entries 20 to 24 stay empty.
std::array<std::string, 45> ArtAirForm::GridToTable(int side) const {
  std::array<std::string, 45> table{};
  const StrikeGrid& g = grid[side];
  for (int c = 1; c <= kStrikeColumns; ++c)
    for (int r = 0; r < kStrikeRows; ++r) {
      std::string& entry = table[static_cast<size_t>((c - 1) * 5 + r)];
      if (StrikeGrid::IsEdit(c)) entry = g.edits[static_cast<size_t>(c)][static_cast<size_t>(r)];
      else if (StrikeGrid::IsList(c)) entry = g.lists[static_cast<size_t>(c)][static_cast<size_t>(r)].text();
    }
  return table;
}

void ArtAirForm::TableToGrid(int side, const std::array<std::string, 45>& table) {
  StrikeGrid& g = grid[side];
  // The ascending column order matters: column 7 must be set before 8 and 9, whose items depend on
  // the aircraft.
  for (int c = 1; c <= kStrikeColumns; ++c)
    for (int r = 0; r < kStrikeRows; ++r) {
      const std::string& entry = table[static_cast<size_t>((c - 1) * 5 + r)];
      if (StrikeGrid::IsEdit(c)) g.edits[static_cast<size_t>(c)][static_cast<size_t>(r)] = entry;
      if (!StrikeGrid::IsList(c)) continue;
      StrikeList& list = g.lists[static_cast<size_t>(c)][static_cast<size_t>(r)];
      // Compared without regard to case; when several items match, the last one is selected.
      for (size_t k = 0; k < list.items.size(); ++k)
        if (Lower(list.items[k]) == Lower(entry)) list.selected = static_cast<int>(k);
      // Refills this row's weapon lists now, so that columns 8 and 9 search the right items and
      // replace the default selection with the stored one.
      if (c == 7) FillPlaneWeapons(side, r);
    }
}

// ArtAirTable is one buffer for both sides and holds the side converted last.
void ArtAirGridToTable(ArtAirForm& form, int side) {
  auto& doc = ScenarioDocument;
  doc.ArtAirTable = form.GridToTable(side);
  (side == 0 ? doc.Settings.ArtAirGerman : doc.Settings.ArtAirAmerican) = doc.ArtAirTable;
}

void ArtAirTableToGrid(ArtAirForm& form, int side) {
  auto& doc = ScenarioDocument;
  form.TableToGrid(side, side == 0 ? doc.Settings.ArtAirGerman : doc.Settings.ArtAirAmerican);
}

// Unlike ArtAirGridToTable, this goes through ApplyEdit and leaves ArtAirTable untouched.
void StoreStrikeGrid(const ArtAirForm& form) {
  ApplyEdit("Strikes", [&](TScenarioDocument& doc) {
    doc.Settings.ArtAirGerman = form.GridToTable(0);
    doc.Settings.ArtAirAmerican = form.GridToTable(1);
  });
}

}  // namespace scn
