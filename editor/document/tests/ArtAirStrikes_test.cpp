// Strikes: ArtAir.txt's pick lists, the overflow rule, and the grid's 45
// texts per side in both directions.
#include <sstream>

#include "DocumentTestEnv.h"
#include "editor/document/ArtAirStrikes.h"

namespace scn::test {
namespace {

// Thrown by the exit hook, so that code which would end the program comes back to the test with
// its exit code.
struct ExitCalled {
  int code;
};

class ArtAirTest : public DocumentTest {
 protected:
  static ArtAirLists Read(const std::string& text) {
    std::istringstream in(text);
    return ReadArtAir(in);
  }
  int OverflowBoxes() const {
    int n = 0;
    // Only the exact overflow text is counted; other boxes do not disturb the number.
    for (const auto& b : boxes) n += b.text == "Array overflow (ArtAirUnit, FormCreate)";
    return n;
  }
};

// A list's count includes its "---" entry: 3 means "---" and two names. An aircraft's section
// holds a cannon count with its names, then a bomb count with its names. The mixed case, the text
// after a heading and the trailing blank are there on purpose.
const char* kSmall =
    "[GermanKaliber]\n3\n---\n7.5cm\n10.5cm\n"
    "[GERMANPLANES] and more\n3\n---\nJu 87\nFw 190\n"
    "[ju 87]\n2\nBK 3.7\nMG 81\n1\nSC 250\n"
    "[Fw 190] \n1\nMG 151\n2\nSC 250\nSC 50\n"
    "[AmericanKaliber]\n1\n---\n[AmericanPlanes]\n2\n---\nP-47\n[P-47]\n0\n1\nHVAR\n";

TEST_F(ArtAirTest, ReadsTheListsAndThePools) {
  const ArtAirLists l = Read(kSmall);
  EXPECT_EQ(l.calibres[0][1], "7.5cm");
  EXPECT_EQ(l.calibres[0][3], "");
  ASSERT_EQ(l.aircraftCount[0], 3);  // "[GERMANPLANES] and more" matched as a prefix
  EXPECT_EQ(l.aircraft[0][1].name, "Ju 87");
  EXPECT_EQ(l.aircraft[0][1].firstCannon, 0);
  EXPECT_EQ(l.aircraft[0][1].cannons, 2);
  EXPECT_EQ(l.aircraft[0][2].firstCannon, 2);  // "[Fw 190] " matched after its blank was dropped
  EXPECT_EQ(l.aircraft[0][2].bombs, 2);
  // Both sides share one pool and equal names are not merged: the Ju 87 takes bomb 0, the Fw 190
  // takes 1 and 2, so the P-47 starts at 3.
  EXPECT_EQ(l.aircraft[1][1].firstBomb, 3);
  EXPECT_EQ(l.cannonPool, (std::vector<std::string>{"BK 3.7", "MG 81", "MG 151"}));
  EXPECT_EQ(l.bombPool, (std::vector<std::string>{"SC 250", "SC 250", "SC 50", "HVAR"}));
  EXPECT_EQ(OverflowBoxes(), 0);
}

TEST_F(ArtAirTest, ASectionBeforeItsListIsNotRecognised) {
  // A weapon section is matched against the aircraft names read so far, and here the name comes
  // only after it.
  const ArtAirLists l = Read("[Ju 87]\n1\nBK\n0\n[GermanPlanes]\n2\n---\nJu 87\n");
  EXPECT_EQ(l.aircraft[0][1].cannons, 0);
  EXPECT_TRUE(l.cannonPool.empty());
}

TEST_F(ArtAirTest, TooManyNamesAreDroppedInStepAndReported) {
  // One more cannon than the pool's 64. The 65th name must still be read and dropped, or it would
  // be taken for the bomb count.
  std::string text = "[GermanPlanes]\n2\n---\nJu 87\n[Ju 87]\n65\n";
  for (int i = 0; i < 65; ++i) text += "gun" + std::to_string(i) + "\n";
  // Eight entries with "---", of which the first six are kept, so c5 at index 5 is the last.
  text += "1\nSC 250\n[GermanKaliber]\n8\n---\nc1\nc2\nc3\nc4\nc5\nc6\nc7\n";
  const ArtAirLists l = Read(text);
  EXPECT_EQ(l.cannonPool.size(), 64u);
  EXPECT_EQ(l.aircraft[0][1].cannons, 64);
  EXPECT_EQ(l.bombPool, std::vector<std::string>{"SC 250"});  // still in step after the excess
  EXPECT_EQ(l.calibres[0][5], "c5");
  // One box at the end of the aircraft's pass and of the calibres' pass.
  EXPECT_EQ(OverflowBoxes(), 2);
  // Seven entries with "---", of which five are kept.
  const ArtAirLists many = Read("[GermanPlanes]\n7\n---\na\nb\nc\nd\ne\nf\n[AmericanKaliber]\n1\n---\n");
  EXPECT_EQ(many.aircraftCount[0], 5);
  EXPECT_EQ(many.calibres[1][0], "---");  // the excess aircraft did not swallow the next section
}

TEST_F(ArtAirTest, LongLinesStayOneLine) {
  // The name is cut to 31 characters, and the rest of the line must be skipped so that it does not
  // count as further lines.
  const std::string longName(300, 'x');
  const ArtAirLists l = Read("[GermanKaliber]\n2\n---\n" + longName + "\n[GermanPlanes]\n2\n---\nJu 87\n");
  EXPECT_EQ(l.calibres[0][1], std::string(31, 'x'));
  EXPECT_EQ(l.aircraft[0][1].name, "Ju 87");
}

TEST_F(ArtAirTest, GridTextsInBothDirections) {
  ArtAirForm form;
  form.Fill(Read(kSmall));
  EXPECT_EQ(form.grid[0].lists[2][0].items.size(), 6u);  // always six calibre items
  // The 45 texts are nine rows of five columns. Rows of edits and lists count from 1, so the index
  // is (row - 1) * 5 + column: edits[1][0] goes to 0, the calibre in lists[2][0] to 5, the
  // aircraft in lists[7][0] to 30, with its cannon at 35 and its bomb at 40.
  form.grid[0].edits[1][0] = "1";
  form.ChooseCalibre(0, 0, 2);
  form.ChooseAircraft(0, 0, 2);
  form.ChooseAircraft(0, 1, 1);
  form.ChooseAircraft(0, 1, 0);  // none again: no weapons written
  auto table = form.GridToTable(0);
  EXPECT_EQ(table[0], "1");
  EXPECT_EQ(table[5], "10.5cm");
  EXPECT_EQ(table[30], "Fw 190");
  EXPECT_EQ(table[35], "MG 151");
  EXPECT_EQ(table[40], "SC 250");
  EXPECT_EQ(table[31], "");
  EXPECT_EQ(table[36], "");
  EXPECT_EQ(table[41], "");
  for (int i = 20; i < 25; ++i) EXPECT_EQ(table[size_t(i)], "");

  // Back into a fresh grid: case-blind matching, weapons matched against the new lists.
  std::array<std::string, 45> in{};
  in[7] = "7.5CM";
  // Texts 20 to 24 come out empty whatever was put in, so this one must be gone on the way back.
  in[20] = "ignored";
  in[32] = "ju 87";
  in[37] = "mg 81";
  in[42] = "no such bomb";
  ArtAirForm other;
  other.Fill(Read(kSmall));
  other.TableToGrid(0, in);
  auto back = other.GridToTable(0);
  EXPECT_EQ(back[7], "7.5cm");
  EXPECT_EQ(back[20], "");
  EXPECT_EQ(back[32], "Ju 87");
  EXPECT_EQ(back[37], "MG 81");
  // Choosing the Ju 87 selects its first bomb, and the unknown name does not change that.
  EXPECT_EQ(back[42], "SC 250");  // no match keeps the first-item selection
}

TEST_F(ArtAirTest, TheDocumentsSideTextsGoThroughTheGrid) {
  ArtAirForm form;
  form.Fill(Read(kSmall));
  // Column 4 of the American side: the aircraft lands at 30 + 4 and its bomb at 40 + 4.
  form.ChooseAircraft(1, 4, 1);
  ArtAirGridToTable(form, 1);
  EXPECT_EQ(ScenarioDocument.Settings.ArtAirAmerican[34], "P-47");
  EXPECT_EQ(ScenarioDocument.Settings.ArtAirAmerican[44], "HVAR");
  EXPECT_EQ(ScenarioDocument.ArtAirTable[34], "P-47");
  ScenarioDocument.Settings.ArtAirGerman[30] = "Ju 87";
  ArtAirTableToGrid(form, 0);
  EXPECT_EQ(form.grid[0].lists[7][0].text(), "Ju 87");
  EXPECT_EQ(form.grid[0].lists[8][0].text(), "BK 3.7");
  // Cleared first, so that the flag found set below must come from StoreStrikeGrid.
  ScenarioDocument.ScenarioChanged = false;
  form.grid[0].edits[4][2] = "3";
  StoreStrikeGrid(form);
  // Row 4, column 2 gives (4 - 1) * 5 + 2 = 17.
  EXPECT_EQ(ScenarioDocument.Settings.ArtAirGerman[17], "3");
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged);
}

TEST_F(ArtAirTest, TheDemoFileAndAMissingOne) {
  const ArtAirLists l = LoadArtAir(std::string(BR_SOURCE_ROOT) + "/data/target");
  EXPECT_EQ(l.aircraftCount[0], 3);
  EXPECT_EQ(l.aircraftCount[1], 3);
  EXPECT_EQ(l.calibres[1][1], "75mm M1A1");
  EXPECT_EQ(l.aircraft[1][2].bombs, 1);
  EXPECT_EQ(OverflowBoxes(), 0);
  plat::setExitHook([](int code) { throw ExitCalled{code}; });
  // No exit leaves -1 here, so the 0 expected below also proves that the hook was called.
  int code = -1;
  try {
    LoadArtAir(dir);
  } catch (const ExitCalled& e) {
    code = e.code;
  }
  // The hook is removed before the checks, so no later test meets an exception from it.
  plat::setExitHook(nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(SawBox("ArtAir.txt not found", "File not found"));
}

}  // namespace
}  // namespace scn::test
