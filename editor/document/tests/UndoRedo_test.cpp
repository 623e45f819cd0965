// The ring of ten undo snapshots.
#include "DocumentTestEnv.h"

namespace scn::test {
namespace {

class UndoTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    // Each test gets a ring of its own with its files in dir, so neither the counts nor the
    // position carry over.
    ring = std::make_unique<UndoRing>(dir);
  }
  // Adds one node and snapshots; the document then holds n nodes.
  void EditAndSnapshot() {
    int slot = GetFreeNode(0);
    ScenarioDocument.Nodes[slot] = {100 + slot, 100, 1, 1, 0};
    // A failed assert here ends this helper, not the test that called it.
    ASSERT_TRUE(ring->TakeSnapshot());
  }
  static int NodeCount() {
    int n = 0;
    for (const auto& node : ScenarioDocument.Nodes) n += node.X != 0 || node.Y != 0;
    return n;
  }
  std::unique_ptr<UndoRing> ring;
};

TEST_F(UndoTest, NineStepsBackThenRedo) {
  for (int i = 0; i < 12; ++i) EditAndSnapshot();
  EXPECT_EQ(ring->UndoCount(), 10);
  // Twelve snapshots leave the last ten, the states with 3 to 12 nodes. The newest is the document
  // as it stands, so nine undos are possible, from 11 down to 3 nodes.
  for (int expected = 11; expected >= 3; --expected) {
    ASSERT_TRUE(ring->CanUndo());
    ring->Undo();
    EXPECT_EQ(NodeCount(), expected);
  }
  EXPECT_FALSE(ring->CanUndo());
  int position = ring->Position();
  ring->Undo();
  EXPECT_EQ(NodeCount(), 3) << "a tenth undo changes nothing";
  EXPECT_EQ(ring->Position(), position);
  ring->Redo();
  EXPECT_EQ(NodeCount(), 4);
}

TEST_F(UndoTest, CountersOfTheRing) {
  EditAndSnapshot();
  EXPECT_FALSE(ring->CanUndo());
  EXPECT_FALSE(ring->CanRedo());

  EditAndSnapshot();
  EditAndSnapshot();
  int position = ring->Position(), undo = ring->UndoCount();
  ring->Undo();
  EXPECT_EQ(NodeCount(), 2);
  ring->Redo();
  EXPECT_EQ(NodeCount(), 3);
  EXPECT_EQ(ring->Position(), position);
  EXPECT_EQ(ring->UndoCount(), undo);
  EXPECT_EQ(ring->RedoCount(), 0);

  for (int i = 0; i < 8; ++i) EditAndSnapshot();
  EXPECT_EQ(ring->Position(), 1) << "the eleventh snapshot wrapped round to slot 0";
  // Slot 0 now holds the state with eleven nodes, so it contains node 10, which its first snapshot
  // did not.
  EXPECT_EQ(ReadText(ring->SlotFile(0)).find("[Chunk:Node(10)]") != std::string::npos, true);
}

TEST_F(UndoTest, ANewChangeDropsTheRedoStates) {
  for (int i = 0; i < 4; ++i) EditAndSnapshot();  // 1..4 nodes
  ring->Undo();
  ring->Undo();
  EXPECT_EQ(NodeCount(), 2);
  EXPECT_TRUE(ring->CanRedo());

  ScenarioDocument.Nodes[7] = {900, 900, 2, 1, 0};  // a different change
  // Until here the states with 3 and 4 nodes lay ahead for redo; this snapshot drops both.
  ASSERT_TRUE(ring->TakeSnapshot());
  EXPECT_FALSE(ring->CanRedo());
  ring->Redo();
  EXPECT_EQ(ScenarioDocument.Nodes[7].X, 900) << "redo must not bring back the undone line";
  EXPECT_EQ(NodeCount(), 3);
  ring->Undo();
  EXPECT_EQ(NodeCount(), 2);
  EXPECT_EQ(ScenarioDocument.Nodes[7].X, 0);
}

TEST_F(UndoTest, AMissingSnapshotChangesNothing) {
  EditAndSnapshot();
  EditAndSnapshot();
  // Slot 0 holds the state with one node, the one the undo needs. The counters must stay as well,
  // so that the ring still matches the document.
  std::filesystem::remove(ring->SlotFile(0));
  int position = ring->Position();
  ring->Undo();
  EXPECT_EQ(NodeCount(), 2);
  EXPECT_EQ(ring->Position(), position);
  EXPECT_TRUE(ring->CanUndo());
}

TEST_F(UndoTest, TheEditorsRingLivesInThePrivateFolder) {
  EXPECT_EQ(UndoRedoRing().SlotFile(3), TempFolder() + "/Undo3.tmp");
  EXPECT_EQ(ring->SlotFile(9), dir + "/Undo9.tmp");
}

// Without its private folder the editor writes neither "temp.scn" nor the
// ring anywhere else. A fresh process, so that the folder is made here.
TEST(TempFolderDeathTest, WithoutThePrivateFolderNothingIsWritten) {
  // The threadsafe style starts the test program again for the child instead of only forking, so
  // no folder made earlier in this process is carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 when the folder name is empty, both calls failed and the ring has not
  // moved. The box handler answers at once, so no box waits for a user.
  EXPECT_EXIT(
      {
        setenv("TMPDIR", "/nonexistent-missionsmith-parent/sub", 1);
        plat::setMessageBoxHandler([](const char*, const char*) { return 1; });
        bool rebuilt = RebuildTreeView();
        bool snapshot = UndoRedoRing().TakeSnapshot();
        std::exit(TempFolder().empty() && !rebuilt && !snapshot && UndoRedoRing().Position() == 0
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace scn::test
