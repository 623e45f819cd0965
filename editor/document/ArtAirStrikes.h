// Artillery and air strikes: the pick lists read from ArtAir.txt (calibres,
// aircraft and their cannons and bombs) and the strike grid of each side,
// whose 45 texts the scenario stores.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace scn {

constexpr int kCalibres = 6, kAircraft = 5, kPoolSize = 64, kStrikeRows = 5, kStrikeColumns = 9;

struct StrikeAircraft {
  std::string name;  // at most 15 characters
  int firstCannon = 0, firstBomb = 0, cannons = 0, bombs = 0;
};

struct ArtAirLists {
  std::array<std::array<std::string, kCalibres>, 2> calibres;  // German, American
  std::array<std::array<StrikeAircraft, kAircraft>, 2> aircraft{};
  std::array<int, 2> aircraftCount{};
  std::vector<std::string> cannonPool, bombPool;  // at most kPoolSize each
};

// Reads ArtAir.txt. Every pass that ends with more than 64 cannons or bombs
// read, or an aircraft count above 5, shows "Array overflow (ArtAirUnit,
// FormCreate)"; the excess names are read and dropped.
ArtAirLists ReadArtAir(std::istream& in);
// "<editor>\EditDirs\ScnEdDat\Data\ArtAir.txt"; a missing file shows
// "ArtAir.txt not found" and ends the program with exit code 0.
ArtAirLists LoadArtAir(const std::string& editorDir);

// One drop-down list of the grid: its items and the selected one (-1 none).
struct StrikeList {
  std::vector<std::string> items;
  int selected = -1;
  std::string text() const {
    return selected >= 0 && selected < static_cast<int>(items.size()) ? items[static_cast<size_t>(selected)]
                                                                      : std::string();
  }
};

// One side's grid: columns 1, 3, 4 and 6 are edits, 2, 7, 8 and 9 lists, 5 nothing.
struct StrikeGrid {
  std::array<std::array<std::string, kStrikeRows>, kStrikeColumns + 1> edits;  // by column 1-9
  std::array<std::array<StrikeList, kStrikeRows>, kStrikeColumns + 1> lists{};
  static bool IsList(int column) { return column == 2 || column == 7 || column == 8 || column == 9; }
  static bool IsEdit(int column) { return column == 1 || column == 3 || column == 4 || column == 6; }
};

class ArtAirForm {
 public:
  // The lists of both sides' grids filled from the pick lists.
  void Fill(const ArtAirLists& lists);
  // The row's cannon and bomb lists for the aircraft chosen in it.
  void FillPlaneWeapons(int side, int row);
  void ChooseAircraft(int side, int row, int item);
  void ChooseCalibre(int side, int row, int item);

  // The 45 texts of a side, entry (column - 1) x 5 + (row - 1).
  std::array<std::string, 45> GridToTable(int side) const;
  void TableToGrid(int side, const std::array<std::string, 45>& table);

  StrikeGrid grid[2];
  ArtAirLists lists;
};

// The scenario's side texts through the grid: before writing a side the
// document's table takes the grid's texts, after reading the grid takes them.
void ArtAirGridToTable(ArtAirForm& form, int side);
void ArtAirTableToGrid(ArtAirForm& form, int side);
// A designer's change in the grid: both sides' texts into the document, as one edit.
void StoreStrikeGrid(const ArtAirForm& form);

}  // namespace scn
