// The edit seam: what an edit marks, snapshots and tells, and undo and redo
// through it.
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "DocumentTestEnv.h"
#include "editor/document/DocumentEdit.h"

namespace scn::test {
namespace {

using E = DocumentEvent;

// Runs edits, undo, redo, loads and a tree rebuild against the global document and checks what
// each leaves behind: the events an observer hears, the changed flags and the slots written in the
// undo ring. The fixture takes a first snapshot and only then registers its own observer, so heard
// holds nothing from the set-up. Flags and heard events add up over a test, so tests that look at
// one step clear them just before it.
class EditTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    // A failed assertion here ends SetUp, and the test body is then skipped, since undo needs this
    // first step to go back to.
    ASSERT_TRUE(UndoRedoRing().TakeSnapshot("Open"));  // as opening a scenario does
    observer = AddDocumentObserver([this](DocumentEvent e) { heard.push_back(e); });
  }
  void TearDown() override {
    // The callback writes into heard through this, so it has to leave before the fixture is
    // destroyed.
    RemoveDocumentObserver(observer);
    DocumentTest::TearDown();
  }
  // Ring slots written since the position was taken.
  static int SnapshotsSince(int position) {
    // Adding Slots keeps the difference from going negative when the ring wraps. If Slots were 10,
    // going from 8 to 1 would give (1 - 8 + 10) % 10 = 3. A full round of exactly Slots snapshots
    // reads as 0.
    return (UndoRedoRing().Position() - position + UndoRing::Slots) % UndoRing::Slots;
  }
  // Keeps order and repeats, so comparing two of these strings checks both, and a failure prints
  // readable names instead of numbers.
  static std::string Names(const std::vector<DocumentEvent>& events) {
    std::string text;
    for (DocumentEvent e : events) text += std::string(DocumentEventName(e)) + " ";
    return text;
  }
  // True for exactly one telling; a repeated event fails just as a missing one does. Other events
  // in the list are ignored.
  bool Heard(DocumentEvent e) const {
    return std::count(heard.begin(), heard.end(), e) == 1;
  }

  // TearDown runs even when the assertion in SetUp fails before the registration, so the id needs
  // a defined value.
  ObserverId observer = 0;
  std::vector<DocumentEvent> heard;
};

// One row of the table test below. The label serves both as the trace text and as the undo label
// handed to ApplyEdit.
struct EditCase {
  const char* label;
  std::function<void(TScenarioDocument&)> change;
  std::vector<DocumentEvent> events;  // in the order told
  // scenarioChanged also decides whether a snapshot is expected; a change of texts alone sets
  // textsModified and takes none.
  bool scenarioChanged, textsModified;
};

TEST_F(EditTest, AnEditMarksSnapshotsAndTellsThePartsItChanged) {
  const EditCase cases[] = {
      {"Place node", [](auto& d) { d.Nodes[5] = {200, 300, 1, 1, 0}; }, {E::MapChanged}, true,
       false},
      {"Strongpoint kinds", [](auto& d) { d.PreDefPos[2].Type = 4; }, {E::MapChanged}, true,
       false},
      {"Path node", [](auto& d) { d.PathNodes[9].NPNode[1] = 3; }, {E::MapChanged}, true, false},
      {"Name area", [](auto& d) { d.Areas[1].Name = "Ridge"; }, {E::MapChanged}, true, false},
      {"Unit symbol", [](auto&) { AddSprite(100, 120, 0, 0, 22, 23, 4, false); },
       {E::MapChanged}, true, false},
      {"Rename group", [](auto& d) { SetText(d.CombatGroups[3].Name, "Recce"); },
       {E::GroupsChanged}, true, false},
      {"Unit fuel", [](auto& d) { d.Units[40].FuelLevel = 55; }, {E::GroupsChanged}, true, false},
      {"Open tree node", [](auto& d) { d.Tree.GetNationalityNode(1).Expanded = true; },
       {E::GroupsChanged}, true, false},
      {"User group", [](auto& d) { d.UserDefGroupTable[2][5] = 0x8001; }, {E::GroupsChanged},
       true, false},
      {"Script row", [](auto& d) { d.ScriptRows[7].Command = "Move"; }, {E::ScriptsChanged},
       true, false},
      {"Script event", [](auto& d) { d.CombatScripts[128].Event = "Spotted"; },
       {E::ScriptsChanged}, true, false},
      {"List-form set", [](auto& d) { d.BSListSets[0].Name = "Cautious"; },
       {E::BehaviourSetsChanged}, true, false},
      {"Behaviour value", [](auto& d) { d.BehaviourSets[3].RowValues[1][2] = 9; },
       {E::BehaviourSetsChanged}, true, false},
      {"Goal percent", [](auto& d) { d.MissionGoals[15].Percent = 75; }, {E::GoalsChanged}, true,
       false},
      {"Weather", [](auto& d) { d.Settings.Weather[2].Start = "10:00"; }, {E::SettingsChanged},
       true, false},
      {"Strike text", [](auto& d) { d.ArtAirTable[44] = "x"; }, {E::SettingsChanged}, true,
       false},
      {"Briefing", [](auto& d) { d.Language.Texts[BriefingText].Allied = {"Hold the bridge."}; },
       {E::TextsChanged}, false, true},
      {"Node and unit",
       [](auto& d) {
         // Two parts change in one edit, so two events are due, map before groups, but still only
         // one snapshot.
         d.Nodes[6] = {210, 310, 5, 1, 0};
         d.Units[2].LookAtNode = 6;
       },
       {E::MapChanged, E::GroupsChanged}, true, false},
      {"Look for a node", [](auto&) { GetFreeNode(0); }, {E::NodeCountChanged}, false, false},
      {"Nothing", [](auto&) {}, {}, false, false},
  };
  // The document is not reset between rows, so a new row should set a value that no earlier row
  // has left there already.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScenarioDocument.ScenarioChanged = false;
    ScenarioDocument.Language.TextsModified = false;
    heard.clear();
    // Taken anew for each row, so that the count below leaves out the snapshots of earlier rows.
    int position = UndoRedoRing().Position();

    // True is expected for the rows that change nothing as well.
    EXPECT_TRUE(ApplyEdit(c.label, c.change));

    EXPECT_EQ(Names(heard), Names(c.events));
    EXPECT_EQ(ScenarioDocument.ScenarioChanged, c.scenarioChanged);
    EXPECT_EQ(ScenarioDocument.Language.TextsModified, c.textsModified);
    // Only what the scenario file holds is worth an undo step.
    EXPECT_EQ(SnapshotsSince(position), c.scenarioChanged ? 1 : 0);
    // Without a snapshot the newest step still carries the label of an earlier row, so the label
    // is compared only when one was due.
    if (c.scenarioChanged) { EXPECT_EQ(UndoLabel(), c.label); }
  }
}

TEST_F(EditTest, UndoRestoresTheDocumentAndRedoTheEdit) {
  ASSERT_TRUE(ApplyEdit("Place node", [](auto& d) { d.Nodes[0] = {80, 90, 1, 1, 0}; }));
  // The text between the two edits is the state Undo has to reach. Comparing the whole text also
  // catches a change outside the node.
  const std::string before = ScenarioText();
  ASSERT_TRUE(ApplyEdit("Move node", [](auto& d) { d.Nodes[0].X = 400; }));
  const std::string after = ScenarioText();
  ASSERT_TRUE(CanUndo());
  EXPECT_EQ(UndoLabel(), "Move node");

  heard.clear();
  ScenarioDocument.ScenarioChanged = false;
  Undo();
  EXPECT_EQ(ScenarioText(), before);
  EXPECT_EQ(ScenarioDocument.Nodes[0].X, 80);
  EXPECT_TRUE(Heard(E::MapChanged)) << Names(heard);
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged) << "the restored state is not the saved one";
  // One step back, the earlier edit is the next to undo and the one just undone is the next to
  // redo.
  EXPECT_EQ(UndoLabel(), "Place node");
  EXPECT_EQ(RedoLabel(), "Move node");

  heard.clear();
  Redo();
  EXPECT_EQ(ScenarioText(), after);
  EXPECT_TRUE(Heard(E::MapChanged)) << Names(heard);
  EXPECT_EQ(UndoLabel(), "Move node");
  // Back at the newest step there is nothing left to redo, which shows as an empty label.
  EXPECT_EQ(RedoLabel(), "");
}

TEST_F(EditTest, AStepWithNothingToRestoreStillRedrawsTheMap) {
  ASSERT_TRUE(ApplyEdit("Place node", [](auto& d) { d.Nodes[1] = {81, 91, 1, 1, 0}; }));
  // The rest of the test depends on this: after a fresh edit the ring has no later step, so the
  // Redo below finds nothing to restore.
  ASSERT_FALSE(CanRedo());
  const std::string state = ScenarioText();
  ScenarioDocument.ScenarioChanged = false;
  heard.clear();
  Redo();
  EXPECT_EQ(Names(heard), Names({E::MapChanged}));
  EXPECT_EQ(ScenarioText(), state);
  EXPECT_FALSE(ScenarioDocument.ScenarioChanged);
}

TEST_F(EditTest, AnEditInsideAnEditJoinsIt) {
  int position = UndoRedoRing().Position();
  ASSERT_TRUE(ApplyEdit("Outer", [](auto& d) {
    d.Nodes[3] = {120, 130, 2, 1, 0};
    // Runs while the outer change is still under way. Node 4 is set after it returns and must
    // still fall into the same undo step.
    ApplyEdit("Inner", [](auto& inner) { inner.ScriptRows[0].Command = "Hold"; });
    d.Nodes[4] = {140, 150, 2, 1, 0};
  }));
  EXPECT_EQ(SnapshotsSince(position), 1);
  EXPECT_EQ(UndoLabel(), "Outer");
  // Had the inner edit told its own part, the map would be told again after the scripts because of
  // node 4. One telling of each shows that the events wait for the outer edit to end.
  EXPECT_EQ(Names(heard), Names({E::MapChanged, E::ScriptsChanged}));
}

TEST_F(EditTest, AFailedChangeTellsWhatItChangedButTakesNoSnapshot) {
  int position = UndoRedoRing().Position();
  ScenarioDocument.ScenarioChanged = false;
  // The exception must reach the caller. Node 8 was set before the throw, so the map is told and
  // the document marked as changed, though no undo step exists for it.
  EXPECT_THROW(ApplyEdit("Half done",
                         [](auto& d) {
                           d.Nodes[8] = {160, 170, 1, 1, 0};
                           throw std::runtime_error("stopped");
                         }),
               std::runtime_error);
  EXPECT_EQ(SnapshotsSince(position), 0);
  EXPECT_EQ(Names(heard), Names({E::MapChanged}));
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged);
  // The next edit works as ever.
  EXPECT_TRUE(ApplyEdit("Then", [](auto& d) { d.Nodes[9] = {1, 2, 1, 1, 0}; }));
  // Still counted from before the failed edit, so 1 means that only the second edit wrote a slot.
  EXPECT_EQ(SnapshotsSince(position), 1);
}

TEST_F(EditTest, ObserversMayLeaveWhileTheyAreTold) {
  std::vector<std::string> calls;
  // The lambda captures this by reference, because the id is known only after AddDocumentObserver
  // has returned.
  ObserverId once = 0;
  once = AddDocumentObserver([&](DocumentEvent e) {
    calls.push_back(std::string("once:") + DocumentEventName(e));
    // Leaves in the middle of its own call. The observer registered after it must still hear this
    // event, and the second event must no longer come here.
    RemoveDocumentObserver(once);
  });
  ObserverId gone = AddDocumentObserver([&](DocumentEvent) { calls.push_back("gone"); });
  ObserverId last = AddDocumentObserver(
      [&](DocumentEvent e) { calls.push_back(std::string("last:") + DocumentEventName(e)); });
  RemoveDocumentObserver(gone);

  ApplyEdit("Two parts", [](auto& d) {
    d.Nodes[10] = {1, 1, 1, 1, 0};
    d.MissionGoals[0].Percent = 10;
  });
  // The callback refers to the local calls vector, so it has to be removed before the test
  // returns.
  RemoveDocumentObserver(last);
  EXPECT_EQ(calls, (std::vector<std::string>{"once:MapChanged", "last:MapChanged",
                                             "last:GoalsChanged"}));
  EXPECT_EQ(Names(heard), Names({E::MapChanged, E::GoalsChanged}));
}

TEST_F(EditTest, ALoadTellsEveryPartOnce) {
  AddGroup(0, 0, "Panthers", {0, 1}, "PzV", 300, 300);
  SetText(ScenarioDocument.MissionGoals[0].Description, "Take the hill");
  std::string file = Path("told.scn");
  ASSERT_TRUE(SaveScenario(file));
  // Cleared so that a set flag further down could come only from the load.
  ScenarioDocument.ScenarioChanged = false;
  heard.clear();

  ASSERT_TRUE(LoadCombatGroups(file));
  EXPECT_EQ(Names(heard),
            Names({E::MapChanged, E::GroupsChanged, E::ScriptsChanged, E::BehaviourSetsChanged,
                   E::GoalsChanged, E::SettingsChanged, E::NodeCountChanged,
                   E::UnitTotalsChanged}));
  EXPECT_FALSE(ScenarioDocument.ScenarioChanged) << "a load is no edit";

  // The language file replaces the texts without marking them modified.
  ScenarioDocument.Language.Texts[GoalsText].German = {"Nimm den Huegel."};
  ASSERT_TRUE(SaveLanguage(Path("textsGerman.txt")));
  // Emptied after the save, so the text found at the end can come only from the file.
  ScenarioDocument.Language.Texts[GoalsText].German.clear();
  heard.clear();
  ASSERT_TRUE(LoadLanguage(Path("textsGerman.txt")));
  // The language file also carries the scenario name, which is kept in Settings, so that part is
  // told along with the texts.
  EXPECT_EQ(Names(heard), Names({E::SettingsChanged, E::TextsChanged}));
  EXPECT_FALSE(ScenarioDocument.Language.TextsModified);
  EXPECT_EQ(ScenarioDocument.Language.Texts[GoalsText].German,
            (std::vector<std::string>{"Nimm den Huegel."}));
}

TEST_F(EditTest, TheTreeRebuildIsOneEdit) {
  // The group is put in slot 9 on purpose: the rebuild moves it to slot 0, where it is looked up
  // below. Slot numbers held from before a rebuild may therefore no longer fit.
  AddGroup(9, 1, "Shermans", {30, 31}, "M4", 500, 500);
  ScenarioDocument.ScenarioChanged = false;
  int position = UndoRedoRing().Position();
  ASSERT_TRUE(RebuildTreeView());
  EXPECT_EQ(SnapshotsSince(position), 1);
  EXPECT_EQ(UndoLabel(), "Rebuild tree");
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged);
  EXPECT_STREQ(ScenarioDocument.CombatGroups[0].Name, "Shermans");
  // Checks that each of the three is told once, but neither their order nor whether other events
  // came too.
  EXPECT_TRUE(Heard(E::MapChanged) && Heard(E::GroupsChanged) && Heard(E::UnitTotalsChanged))
      << Names(heard);
}

}  // namespace
}  // namespace scn::test
