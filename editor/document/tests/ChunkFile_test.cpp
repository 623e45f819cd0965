// The chunk syntax: numbers, splitting, reading chunks and finding values.
#include "DocumentTestEnv.h"

namespace scn::test {
namespace {

TEST(ParseChunkInt, AcceptsOnlyTheWrittenForms) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Blanks may stand before a number but not after it. Hexadecimal covers all 32 bits, so
  // $FFFFFFFF is -1, while the decimal 2147483648 is refused as too large.
  const Case cases[] = {
      {"12", true, 12},          {"  -3", true, -3},     {"+7", true, 7},
      {"$1F", true, 31},         {"0x1f", true, 31},     {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},   {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"", false, 0},            {"  ", false, 0},       {"12 ", false, 0},
      {"1a", false, 0},          {"-", false, 0},        {"$", false, 0},
      {"2147483648", false, 0},  {"$100000000", false, 0}, {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ParseChunkInt(c.text, value), c.ok) << '"' << c.text << '"';
    // After a refusal nothing is asked of the value.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(SplitChunkValue, SplitsIntoNineFields) {
  // One array is used for all the calls, so what an earlier call left in it can be seen by a later
  // one.
  SplitFieldArray f;
  SplitChunkValue("12,-3", f, ',');
  EXPECT_EQ(f[0], "12");
  EXPECT_EQ(f[1], "-3");
  for (int k = 2; k < 9; ++k) EXPECT_EQ(f[k], "");

  SplitChunkValue(",5", f, ',');
  EXPECT_EQ(f[0], "");
  EXPECT_EQ(f[1], "5");

  // The "5" is still the one from ",5".
  SplitChunkValue("", f, ',');
  EXPECT_EQ(f[1], "5") << "an empty value leaves the fields as they were";

  SplitChunkValue("a;b;c;d;e;f;g;h;i;j", f, ';');
  EXPECT_EQ(f[8], "i") << "the tenth field is dropped";

  // A field may have 255 characters; the 256th raises ChunkError.
  EXPECT_THROW(SplitChunkValue(std::string(256, 'x') + ";1", f, ';'), ChunkError);
  EXPECT_NO_THROW(SplitChunkValue(std::string(255, 'x') + ";1", f, ';'));
}

class ChunkReaderTest : public DocumentTest {
 protected:
  std::vector<std::pair<int, int>> KindsOf(const std::string& text) {
    std::istringstream in(text);
    ChunkReader reader(in);
    std::vector<std::pair<int, int>> kinds;
    // Only ctEOF ends the loop, so an unknown chunk is listed and reading goes on. The index is
    // taken at once, because the next chunk overwrites it in the shared line buffer.
    for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk())
      kinds.push_back({kind, ScenarioDocument.ChunkLineBuffer.Index});
    return kinds;
  }
  // Reads the first chunk only, leaving it in the line buffer.
  int ReadOne(const std::string& text) {
    in_.str(text);
    // Reading the former text to its end leaves the stream's end flag set, and without clearing it
    // nothing could be read from the new text.
    in_.clear();
    reader_ = std::make_unique<ChunkReader>(in_);
    return reader_->ReadChunk();
  }
  std::istringstream in_;
  std::unique_ptr<ChunkReader> reader_;
};

TEST_F(ChunkReaderTest, ClassifiesHeadersAsTheReaderDoes) {
  std::string text =
      "junk before the first chunk\r\n"
      "[Chunk:Path(3)]\r\n[ChunkEnd]\r\n\r\n"
      "[Chunk:PathNode(3)]\r\n[ChunkEnd]\r\n"
      "anything between chunks\r\n"
      "[Chunk:Globalsettings]\r\n[ChunkEnd]\r\n"
      "[Chunk:GlobalSettings]\r\n[ChunkEnd]\r\n"
      "[Chunk:Node()]\r\n[ChunkEnd]\r\n"
      "[Chunk:BehaviourSetRow(2)]\r\n[ChunkEnd]\r\n"
      "[Chunk:BehaviourSetNew(130)]\r\n[ChunkEnd]\r\n"
      "[Chunk:UserDefGroup(2)]\r\n[ChunkEnd]\r\n"
      "[Chunk:ArtAirStrikes]\r\n[ChunkEnd]\r\n"
      "[Chunk:Mystery(1)]\r\n[ChunkEnd]\r\n"
      "[Chunk:Unit(5)]\n  Name:LF only\n[ChunkEnd]\n"
      // Two kind texts in one header: the later one in the test order wins, wherever it stands.
      "[Chunk:Unit(1)] [Chunk:Node(2)]\r\n[ChunkEnd]\r\n"
      "x[Chunk:Node(7)][Chunk:Unit(1)]\r\n[ChunkEnd]\r\n"
      "[Chunk:[Chunk:Area(4)]\r\n[ChunkEnd]\r\n"
      "[Chunk:Area(9)]\r\n[ChunkEnd]";  // the last line without its line end
  // Kind texts are case-sensitive: "Globalsettings" is known and "GlobalSettings" is an error. The
  // index comes from the first pair of brackets in the line, whichever kind wins, so "Unit(1)]
  // [Chunk:Node(2)" gives a node with index 1. Empty brackets give 0.
  std::vector<std::pair<int, int>> expected = {
      {ctPath, 3},         {ctPathNode, 3},           {ctGlobalSettings, 0},
      {ctERROR, 0},        {ctNode, 0},               {ctBehaviourSetRow, 2},
      {ctBehaviourSetNew, 130}, {ctUserDefGroup, 2},  {ctArtAirStrikes, 0},
      {ctERROR, 0},        {ctUnit, 5},               {ctNode, 1},
      {ctNode, 7},         {ctArea, 4},               {ctArea, 9},
  };
  EXPECT_EQ(KindsOf(text), expected);
  EXPECT_EQ(ReadOne("[Chunk:Unit(5)]\n  Name:LF only\n[ChunkEnd]\n"), ctUnit);
  EXPECT_EQ(GetChunkString("Name:"), "LF only");
}

TEST_F(ChunkReaderTest, MissingEndMarksAndLongChunks) {
  // Without its end mark a chunk runs on into the next one.
  std::string runOn = "[Chunk:Node(1)]\r\n  Width:2\r\n[Chunk:Node(2)]\r\n  Width:3\r\n[ChunkEnd]\r\n";
  EXPECT_EQ(KindsOf(runOn).size(), 1u);
  EXPECT_EQ(ReadOne(runOn), ctNode);
  // Three lines: the first width, the second heading taken as an ordinary line, and the second
  // width. The first width is the one found.
  EXPECT_EQ(ScenarioDocument.ChunkLineBuffer.Count, 3);
  EXPECT_EQ(GetChunkInt("Width:", 0), 2);

  // If the text ends before any end mark, the chunk is reported as an error and its content is not
  // used.
  EXPECT_EQ(KindsOf("[Chunk:Node(1)]\r\n  Width:2\r\n"), (std::vector<std::pair<int, int>>{{ctERROR, 0}}));

  // 98 value lines still fit into the buffer; the 99th raises ChunkError.
  std::string full = "[Chunk:Node(1)]\r\n";
  for (int i = 0; i < 98; ++i) full += "  X" + std::to_string(i) + ":1\r\n";
  EXPECT_NO_THROW(KindsOf(full + "[ChunkEnd]\r\n"));
  EXPECT_THROW(KindsOf(full + "  X98:1\r\n[ChunkEnd]\r\n"), ChunkError);
  EXPECT_THROW(KindsOf("[Chunk:Node(abc)]\r\n[ChunkEnd]\r\n"), ChunkError);
}

TEST_F(ChunkReaderTest, FindsKeysAsWritten) {
  // "NPNode:" contains "Node:", so both orders of the two lines are tried. A plain search for the
  // text would find the wrong line in the second one.
  ReadOne(
      "[Chunk:PathNode(4)]\r\n  Node:17\r\n  NPNode:3,-1\r\n[ChunkEnd]\r\n");
  EXPECT_EQ(GetChunkInt("Node:", -1), 17);
  ReadOne("[Chunk:PathNode(4)]\r\n  NPNode:3,-1\r\n  Node:18\r\n[ChunkEnd]\r\n");
  EXPECT_EQ(GetChunkInt("Node:", -1), 18) << "a key at the start of a line wins";

  // The name's value contains "Date:" on an earlier line than the real date, and the lookup must
  // not stop there.
  ReadOne(
      "[Chunk:Globalsettings]\r\n  ScenarioName:Date: none\r\n  Date:28.07.1942\r\n"
      "  Width:$1F\r\n  Bad:12x\r\n  Byte:257\r\n  Small:200\r\n  Empty:\r\n  Odd:a:b\r\n[ChunkEnd]\r\n");
  EXPECT_EQ(GetChunkString("Date:"), "28.07.1942");
  EXPECT_EQ(GetChunkString("ScenarioName:"), "Date: none");
  EXPECT_EQ(GetChunkString("Odd:"), "a:b");
  EXPECT_EQ(GetChunkInt("Width:", 0), 31);
  EXPECT_EQ(GetChunkInt("Missing:", 42), 42);
  // A byte keeps the low eight bits: 257 becomes 1. The range check used for "Small:" raises an
  // error instead of cutting 200 down.
  EXPECT_EQ(GetChunkByte("Byte:", 0), 1);
  EXPECT_EQ(GetChunkByte("Missing:", 9), 9);
  // The default is for a missing key only. A key that is there without a readable number raises
  // ChunkError.
  EXPECT_THROW(GetChunkInt("Bad:", 0), ChunkError);
  EXPECT_THROW(GetChunkInt("Empty:", 0), ChunkError);
  EXPECT_THROW(GetChunkIntRange("Small:", 0, -128, 127), ChunkError);
}

// The line a key is found on, scanned line by line: the first line that
// starts with the key after its blanks, else the first that contains it.
int ReferenceLine(const std::string& key) {
  const auto& buffer = ScenarioDocument.ChunkLineBuffer;
  auto skip = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    return t;
  };
  for (int i = 1; i <= buffer.Count; ++i)
    if (skip(buffer.Lines[i]).starts_with(skip(key))) return i;
  for (int i = 1; i <= buffer.Count; ++i)
    if (buffer.Lines[i].find(key) != std::string::npos) return i;
  return -1;
}

// Each key is looked up in each chunk and must be found exactly when ReferenceLine finds it, with
// the value of that line. The chunks and keys cover repeated names, keys that are only part of a
// name, and keys that stand inside a value.
TEST_F(ChunkReaderTest, EveryKeyIsFoundOnTheLineALineByLineScanFinds) {
  const std::string chunks[] = {
      "[Chunk:Unit(1)]\r\n  Name:Tiger\r\n  NameLong:Tiger I\r\n    Nationality:0\r\nState:Name:x\r\n"
      "  Comment:Node:5 PositionX:1\r\n\r\n  PositionX:12\r\n  PositionX:13\r\n   :colon first\r\n  Tab\tKey:1\r\n[ChunkEnd]\r\n",
      "[Chunk:Node(2)]\r\n[ChunkEnd]\r\n",  // no value lines at all
      "[Chunk:Node(3)]\r\n  Odd:a\r\n  Od:b\r\n  O:c\r\n  Odd:d\r\n[ChunkEnd]\r\n",
      // Keys found only inside other lines: in a value, or at the end of a longer name.
      "[Chunk:Node(4)]\r\n  Comment:see LongKey:7\r\n  MyLongKey:8\r\n  Time:10:30\r\n[ChunkEnd]\r\n",
      // More colons than the chunk keeps a note of.
      "[Chunk:Node(5)]\r\n  Many:" + [] {
        std::string colons;
        for (int i = 0; i < 300; ++i) colons += "k" + std::to_string(i) + ":";
        return colons;
      }() + "\r\n  Last:1\r\n[ChunkEnd]\r\n",
      // Names that come again: a later line of a name never hides the first.
      "[Chunk:Node(6)]\r\n  A:1\r\n  B:2\r\n  A:3\r\n  B:4\r\n  C:5\r\n  C:6\r\n[ChunkEnd]\r\n",
  };
  const std::string keys[] = {
      "Name:", "NameLong:", "Nationality:", "State:", "Comment:", "PositionX:", "Node:", "Missing:", "",
      "  ", "  Name:", "Nam", "ame:", "Tiger I", ":", " :colon", "Tab\tKey:", "Name:Tiger", "x\nName:",
      "Odd:", "Od", "O", "d:d", "PositionX:13",
      "LongKey:", "gKey:", "yLongKey:", "Key:", "10:30", "Time:1", "0:30", "k299:", "k150:", "Last:", "ast:",
      "Many:k0:", "k0:k1:", "Odd:a:", "Time:10:", "ScenarioName:Date:",
  };
  // The second order goes back to earlier lines and asks for the same key twice, then runs through
  // all the keys backwards. A result must not depend on which key was asked for before.
  std::vector<std::string> orders[2] = {{std::begin(keys), std::end(keys)}, {"A:", "B:", "C:", "B:", "A:", "C:", "C:"}};
  orders[1].insert(orders[1].end(), std::rbegin(keys), std::rend(keys));  // the readers' order, and others
  for (const std::string& chunk : chunks)
  for (const auto& order : orders) {
    // Read anew for each order, so that each starts without earlier lookups.
    ReadOne(chunk);
    for (const std::string& key : order) {
      SCOPED_TRACE(::testing::Message() << chunk.substr(0, 16) << " key \"" << key << '"');
      const int line = ReferenceLine(key);
      std::string value = "unchanged";
      ASSERT_EQ(FindChunkLine(key, value), line >= 0);
      if (line < 0) continue;
      const std::string& text = ScenarioDocument.ChunkLineBuffer.Lines[line];
      // The value starts after the first colon of the line, even if the key was found further on:
      // "LongKey:" in "  Comment:see LongKey:7" gives "see LongKey:7".
      const size_t colon = text.find(':');
      EXPECT_EQ(value, colon == std::string::npos ? std::string() : text.substr(colon + 1));
    }
  }
  // A chunk that did not read whole leaves the lines it read to a plain scan.
  std::string tooLong = "[Chunk:Node(1)]\r\n";
  // One line too many, so reading breaks off with an error. The lines read up to then stay in the
  // buffer, and the lookup must agree with the scan on them.
  for (int i = 0; i < 99; ++i) tooLong += "  X" + std::to_string(i) + ":" + std::to_string(i) + "\r\n";
  EXPECT_THROW(ReadOne(tooLong + "[ChunkEnd]\r\n"), ChunkError);
  std::string value;
  EXPECT_EQ(FindChunkLine("X5:", value), ReferenceLine("X5:") >= 0);
}

// A text far longer than the writer's first buffer comes out whole and in order.
TEST(ChunkWriter, LongTextsComeOutWhole) {
  ChunkWriter w;
  std::string expected;
  for (int chunk = 0; chunk < 400; ++chunk) {
    w.Header("Node", chunk);
    expected += "[Chunk:Node(" + std::to_string(chunk) + ")]\r\n";
    for (int k = 0; k < 20; ++k) {
      // Lengths run from 0 to 95, so the empty value is covered and no line reaches the length at
      // which it would be cut. Each chunk has 950 value characters, 380000 in all.
      const std::string value(static_cast<size_t>(k * 5), static_cast<char>('a' + k));
      w.Key("K" + std::to_string(k), value);
      expected += "  K" + std::to_string(k) + ":" + value + "\r\n";
    }
    w.End();
    expected += "[ChunkEnd]\r\n\r\n";
  }
  ASSERT_GT(expected.size(), 200000u);
  EXPECT_EQ(w.Text(), expected);
  EXPECT_EQ(w.TakeText(), expected);
  // An entry here would mean that a value was altered or shortened.
  EXPECT_TRUE(w.Changes().empty());
}

// Putting the document back empties the line buffer: the chunk read before
// is gone for every lookup.
TEST_F(ChunkReaderTest, NothingIsFoundAfterTheDocumentIsPutBack) {
  ASSERT_EQ(ReadOne("[Chunk:Node(1)]\r\n  Width:2\r\n  LongerName:3\r\n[ChunkEnd]\r\n"), ctNode);
  // Makes sure the chunk is really there first, so that the misses below are due to ResetDocument.
  ASSERT_EQ(GetChunkInt("Width:", 0), 2);
  ResetDocument();
  std::string value;
  // Whole keys, parts of keys and the empty key are tried. The empty key fits any line at all, so
  // it fails only if no line is left.
  for (const char* key : {"Width:", "LongerName:", "Width", "dth:", ""}) EXPECT_FALSE(FindChunkLine(key, value)) << key;
  EXPECT_EQ(GetChunkInt("Width:", 7), 7);
}

TEST(ChunkWriter, WritesCrLfChunksAndKeepsLinesReadable) {
  ChunkWriter w;
  w.Header("Node", 5);
  w.Key("Width", int64_t{-3});
  w.End();
  w.Header("Globalsettings");
  // Carriage return and line feed become one blank each, hence the two blanks expected. The
  // bracket that opens a chunk mark becomes "(", so the value cannot be read back as the end of
  // the chunk.
  w.Key("ScenarioName", "two\r\nlines [ChunkEnd]");
  // A line is cut at 127 characters without its line end. "  Long:" takes 7 of them, which leaves
  // 120 of the 200.
  w.Key("Long", std::string(200, 'x'));
  w.End();
  std::string expected =
      "[Chunk:Node(5)]\r\n  Width:-3\r\n[ChunkEnd]\r\n\r\n"
      "[Chunk:Globalsettings]\r\n  ScenarioName:two  lines (ChunkEnd]\r\n  Long:" +
      std::string(127 - 7, 'x') + "\r\n[ChunkEnd]\r\n\r\n";
  EXPECT_EQ(w.Text(), expected);
  // One note for the replaced characters and one for the shortened line; the chunk with the
  // negative width adds none.
  ASSERT_EQ(w.Changes().size(), 2u);
  EXPECT_EQ(w.Changes()[0], "[Chunk:Globalsettings] ScenarioName: line breaks or chunk marks replaced");
  EXPECT_EQ(w.Changes()[1].substr(0, 28), "[Chunk:Globalsettings]   Lon");

  // A header too long for its line is shortened, and its notes name it whole.
  ChunkWriter longHeader;
  // "[Chunk:" takes 7 of the 127 characters, so 120 letters remain and the index and the closing
  // bracket are lost.
  const std::string kind(130, 'K');
  longHeader.Header(kind, 7);
  longHeader.Key("Bad", "a\nb");
  EXPECT_EQ(longHeader.Text(), "[Chunk:" + std::string(120, 'K') + "\r\n  Bad:a b\r\n");
  ASSERT_EQ(longHeader.Changes().size(), 2u);
  // The first note belongs to the shortened header itself, so the one for the key is second.
  EXPECT_EQ(longHeader.Changes()[1], "[Chunk:" + kind + "(7)] Bad: line breaks or chunk marks replaced");
}

}  // namespace
}  // namespace scn::test
