// The goals window, the message list and its chunk, and the user-defined
// unit groups.
#include <cstring>
#include <fstream>

#include "DocumentTestEnv.h"
#include "editor/document/MessageList.h"
#include "editor/document/MissionGoals.h"
#include "editor/document/UserDefGroups.h"

namespace scn::test {
namespace {

// ---------------------------------------------------------------- goals

class GoalsTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The form is shared by all tests, so a current row or mark left by an earlier one would carry
    // over without this.
    GoalsForm() = MissionGoalsForm{};
  }
  // Fills rows 0 to n - 1 with texts that name their first position, so a moved goal can be
  // recognised. The table has 16 rows, so n may be 16 at most.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      auto& g = ScenarioDocument.MissionGoals[size_t(i)];
      std::snprintf(g.Description, sizeof g.Description, "goal %d", i);
      g.Percent = i * 10;
    }
  }
  std::string Desc(int row) const { return ScenarioDocument.MissionGoals[size_t(row)].Description; }
};

TEST_F(GoalsTest, CopyPasteInsertsBeforeTheCurrentRowAndTheMarkFollows) {
  Fill(8);
  auto& f = GoalsForm();
  f.SelectRow(5);
  f.Copy();
  f.SelectRow(2);
  // Inserting at row 2 moves the old rows 2 to 7 down by one. The copied goal 5 thus sits in row 6
  // afterwards, and the mark has to follow it there.
  f.Paste();
  const char* want[] = {"goal 0", "goal 1", "goal 5", "goal 2", "goal 3", "goal 4", "goal 5", "goal 6", "goal 7", ""};
  for (int r = 0; r < 10; ++r) EXPECT_EQ(Desc(r), want[r]) << r;
  EXPECT_EQ(f.mark, 6);
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged);
}

TEST_F(GoalsTest, PastingIntoAFullTableDropsRow15) {
  Fill(16);
  auto& f = GoalsForm();
  f.SelectRow(15);
  f.Copy();
  f.SelectRow(0);
  f.Paste();
  // The copied goal sits in the very row that the insertion pushes out, yet its text must still
  // arrive in row 0.
  EXPECT_EQ(Desc(0), "goal 15");
  EXPECT_EQ(Desc(15), "goal 14");
  EXPECT_EQ(f.mark, -1);  // its goal left the table
  EXPECT_FALSE(f.CanPaste());
}

TEST_F(GoalsTest, DeletingMovesTheRestUp) {
  Fill(5);
  auto& f = GoalsForm();
  f.SelectRow(3);
  f.Delete();
  const char* want[] = {"goal 0", "goal 1", "goal 2", "goal 4", ""};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Desc(r), want[r]) << r;
  // Compares whole goals, so row 4, which held 40 percent before, must lose its number as well as
  // its text.
  for (int r = 4; r < 16; ++r) EXPECT_EQ(ScenarioDocument.MissionGoals[size_t(r)], TScnMissionGoal{}) << r;
}

TEST_F(GoalsTest, CellsAreFilledFromThePickersOnlyWithACurrentRow) {
  auto& f = GoalsForm();
  f.EditCell(kGoalPriority, {true, "", "Primary"});  // no row yet
  f.EditDescription([](const std::string&) { return std::string("x"); });
  EXPECT_EQ(ScenarioDocument.MissionGoals[0], TScnMissionGoal{});
  f.SelectRow(1);
  f.EditCell(kGoalPriority, {true, "", "Primary"});
  // The number is taken from the front of the picked text: "50 percent" is stored as 50 and shown
  // as "50%" by Lists.
  f.EditCell(kGoalPercent, {true, "", "50 percent"});
  // A parameter keeps both the group of the picker and the entry chosen in it.
  f.EditCell(kGoalParm1, {true, "Areas", "Village"});
  f.EditCell(kGoalParm2, {false, "", ""});  // cancelled: the cell stays
  f.EditDescription([](const std::string& old) { return old + std::string(40, 'd'); });
  const auto& g = ScenarioDocument.MissionGoals[1];
  EXPECT_STREQ(g.Priority, "Primary");
  EXPECT_EQ(g.Percent, 50);
  EXPECT_STREQ(g.Parm1Group, "Areas");
  EXPECT_STREQ(g.Parm1, "Village");
  // The old text was empty, so the 40 letters are what is entered, and they are cut to 31
  // characters.
  EXPECT_EQ(std::strlen(g.Description), 31u);
  // A cancelled pick carries an empty text, which must not be read as 0 percent.
  f.EditCell(kGoalPercent, {false, "", ""});
  EXPECT_EQ(g.Percent, 50);
  const auto lists = f.Lists();
  EXPECT_EQ(lists[kGoalPercent][1], "50%");
  // Row 0 has 0 percent and shows a blank rather than "0%".
  EXPECT_EQ(lists[kGoalPercent][0], " ");
  EXPECT_EQ(lists[kGoalParm1][1], "Village");
}

// ---------------------------------------------------------------- messages

class MessagesTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    MessageList() = MessageListState{};
  }
  void TearDown() override {
    // The list is global too, so it is also reset afterwards for fixtures that do not reset it
    // themselves.
    MessageList() = MessageListState{};
    DocumentTest::TearDown();
  }
};

TEST_F(MessagesTest, ASaveAfterStartUpWritesThreeLines) {
  ASSERT_TRUE(saveMsgList(Path("m.txt")));
  // A fresh list already holds the entry for no message at position 0. This file uses plain LF
  // line ends.
  EXPECT_EQ(ReadText(Path("m.txt")), "[Messages]\n000:---- No Message ----\n[ChunkEnd]\n");
}

TEST_F(MessagesTest, ReadingRenumbersByOrder) {
  WriteText("m.txt", "[Chunk:X]\nfoo\n[MESSAGES]\r\n005:five\r\n009:nine: with colon\r\n002:two\r\n[ChunkEnd]\n"
                     "003:after\n");
  ASSERT_TRUE(LoadMsgList(Path("m.txt")));
  // The numbers 005, 009 and 002 are dropped and the order in the file gives the new ones. Only
  // the first colon separates number and text, the header matches in any case, and the line behind
  // the end mark is ignored.
  EXPECT_EQ(MessageList().texts, (std::vector<std::string>{"five", "nine: with colon", "two"}));
  // The last line of a file without a final line end keeps its last character.
  WriteText("n.txt", "[Messages]\n000:none\n001:last");
  ASSERT_TRUE(LoadMsgList(Path("n.txt")));
  EXPECT_EQ(MessageList().texts, (std::vector<std::string>{"none", "last"}));
  // Without the chunk, or without the file, the list stays.
  WriteText("o.txt", "[Chunk:X]\n");
  EXPECT_FALSE(LoadMsgList(Path("o.txt")));
  EXPECT_FALSE(LoadMsgList(Path("missing.txt")));
  // Still the two entries of n.txt: a failed load must not empty the list, and it shows no box
  // either.
  EXPECT_EQ(MessageList().texts.size(), 2u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MessagesTest, TheWindowAddsChangesAndStoresIntoTheRow) {
  MessageWindow w;
  w.OpenEditor();
  EXPECT_EQ(w.idLabel, "MsgID: 0");
  EXPECT_EQ(w.edit, kNoMessage);
  ASSERT_TRUE(w.ChangeMessage("changed"));  // position 0 stays
  EXPECT_EQ(MessageList().texts[0], kNoMessage);
  // Set even though the entry at position 0 kept its text.
  EXPECT_TRUE(MessageList().languageDataChanged);
  ASSERT_TRUE(w.AddMessage("Enemy tanks ahead"));
  EXPECT_EQ(w.selected, 1);
  ASSERT_TRUE(w.ChangeMessage("Enemy tanks at the bridge"));
  EXPECT_EQ(MessageList().texts[1], "Enemy tanks at the bridge");
  // Texts and lists the AI library's reader could not take are refused.
  EXPECT_FALSE(w.AddMessage(std::string(250, 'x')));
  // The list is stored one message to a line, so a line break would tear the entry apart.
  EXPECT_FALSE(w.ChangeMessage("two\nlines"));
  // 249 characters is the longest text taken here; one more was refused above. This message
  // becomes number 2, which the row picks further down.
  EXPECT_TRUE(w.AddMessage(std::string(249, 'x')));
  MessageList().texts.resize(1000, "m");
  EXPECT_FALSE(w.AddMessage("one too many"));
  EXPECT_EQ(MessageList().texts.size(), 1000u);
  // One box for each of the three refusals: the long text, the line break and the full list.
  EXPECT_EQ(boxes.size(), 3u);

  ScenarioDocument.ScriptRows[7].SendTime = 1;
  ScenarioDocument.ScriptRows[7].MessageID = 1;
  MessageWindow r;
  r.OpenForRow(7);
  EXPECT_EQ(r.sendTime, 1);
  EXPECT_EQ(r.edit, "Enemy tanks at the bridge");
  // Only the window changes with the click; the row gets its new message and receiver from Ok.
  r.Click(2);
  r.sendTo = 2;
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(ScenarioDocument.ScriptRows[7].MessageID, 2);
  EXPECT_EQ(ScenarioDocument.ScriptRows[7].SendTo, 2);
  r.Click(5000);  // no such message: no selection, OK keeps the window open
  EXPECT_FALSE(r.Ok());
}

TEST_F(MessagesTest, TheLanguageFileCarriesTheList) {
  // Has to come before the save, because it ties the message list to the language file.
  UseMessageListServices();
  MessageWindow w;
  w.OpenEditor();
  w.AddMessage("first");
  ASSERT_TRUE(SaveLanguage(Path("sEnglish.txt")));
  const std::string text = ReadText(Path("sEnglish.txt"));
  EXPECT_NE(text.find("[Messages]\n000:---- No Message ----\n001:first\n[ChunkEnd]\n"), std::string::npos);
  // Emptied so that the texts compared below can come only from the file.
  MessageList() = MessageListState{};
  ASSERT_TRUE(LoadLanguage(Path("sEnglish.txt")));
  EXPECT_EQ(MessageList().texts, (std::vector<std::string>{kNoMessage, "first"}));
}

// ---------------------------------------------------------------- user groups

class UserGroupsTest : public DocumentTest {
 protected:
  // Each call also writes group 2 again with its first unit in slot 3, so the units of a test
  // should start at that slot.
  void AddUnit(int slot, int32_t id, const char* name) {
    auto& u = ScenarioDocument.Units[size_t(slot)];
    std::strcpy(u.Name, name);
    std::strcpy(u.LongName, "Long");
    u.ID = id;
    u.CombatGroup = 2;
    auto& g = ScenarioDocument.CombatGroups[2];
    std::strcpy(g.Name, "1. Zug");
    g.FirstUnitSlot = 3;
  }
};

TEST_F(UserGroupsTest, DeletedUnitsArePurgedAndAddsAreOnce) {
  AddUnit(3, 0x8001, "PzIV");
  AddUnit(4, 0x8002, "PzV");
  AddUnit(128, 0x8003, "Slot128");
  auto& table = ScenarioDocument.UserDefGroupTable;
  // Two deleted units in a row, then a live one.
  const int32_t before[] = {0x8001, 0x8077, 0x8078, 0x8002, 0x8003, 0};
  // 0x8077 and 0x8078 belong to no unit. Two in a row show that closing the gap of the first does
  // not skip the second.
  for (int i = 0; i < 6; ++i) table[1][i] = before[i];
  UserDefTypesForm f;
  f.Show();
  ASSERT_EQ(f.allUnits.size(), 2u);  // slot 128 is not listed
  // Slot 4 is the second unit counted from FirstUnitSlot 3, and 32770 is 0x8002 in decimal.
  EXPECT_EQ(f.allUnits[1].line, "1. Zug - 2   (PzV - Long)  [32770]");
  // 0x8003 goes as well: its unit exists, but slot 128 is not in the list that the table is
  // checked against.
  const int32_t after[] = {0x8001, 0x8002, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table[1][i], after[i]) << i;
  f.ChooseGroup(1);
  EXPECT_EQ(f.members.size(), 2u);
  f.ChooseGroup(0);
  // The argument is an index into allUnits, so 1 stands for 0x8002. The repeated call must not
  // enter the unit a second time.
  f.AddUnit(1);
  f.AddUnit(1);
  f.AddUnit(0);
  EXPECT_EQ(table[0][0], 0x8002);
  EXPECT_EQ(table[0][1], 0x8001);
  EXPECT_EQ(table[0][2], 0);
  // Takes a position in the chosen group; the entry behind it moves up and a 0 fills the freed
  // place.
  f.RemoveUnit(0);
  EXPECT_EQ(table[0][0], 0x8001);
  EXPECT_EQ(table[0][1], 0);
}

}  // namespace
}  // namespace scn::test
