/*
 * Runs the scenario runner as a child process and judges it by its exit code, its error output and
 * the files it leaves. The first tests start the program in RUNNER_PROBE_DIR and compare a log of
 * engine calls. The later ones start the one in the program folder on a full demo install and let
 * it play with -Self: alone, recorded and played back, and as two network players. Settings reach
 * the child through environment variables and a registry file, so both must be in place before it
 * is started.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

// The variable that names the network session settings.
constexpr const char* kNetlibSettings = "BRANNOCH_NETLIB";

// Passed to posix_spawn, so that the variables the tests set with setenv reach the child.
extern char** environ;
namespace fs = std::filesystem;

namespace {

struct ChildRun {
  // Stays -1 when the program cannot be started or is ended by a signal, which keeps both apart
  // from a real exit code.
  int exitCode = -1;
  std::string errors;
};

// Runs a program from its argument vector with standard error kept in a file.
ChildRun spawnProgram(const std::vector<std::string>& args, const std::string& errorFile) {
  // The pointers borrow from args, which must stay unchanged until the spawn. The const_cast only
  // fits the parameter type of posix_spawn, which does not write to the texts.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is opened in the child alone, so the test's own error output is untouched.
  // O_TRUNC drops the text of an earlier run.
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ChildRun run;
  // posix_spawn returns an error number, 0 for success, and takes argv[0] as a path without
  // searching PATH.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // The wait comes before the error file is read, so the text is complete.
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.errors = testsupport::readFile(errorFile);
  return run;
}

// Gives a test its own registry, whose Target and Source both name the folder "game" in the
// scratch folder. FIELDTEST_OPTIONS is cleared at both ends, so that words from the caller's
// environment or an earlier test do not join the option line.
class Runner : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"br_runner"};
  void SetUp() override {
    ::setenv("BRANNOCH_REGISTRY", dir.file("registry.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", dir.file("game").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", dir.file("game").c_str());
    ::setenv("FIELDTEST_LOG", dir.file("engine.log").c_str(), 1);
    ::unsetenv("FIELDTEST_OPTIONS");
  }
  void TearDown() override {
    ::unsetenv("BRANNOCH_REGISTRY");
    ::unsetenv("FIELDTEST_LOG");
    ::unsetenv("FIELDTEST_OPTIONS");
  }
  // Writes a zero-filled file of the size of the runner's settings buffer. The runner only needs
  // the file to open; without it the program ends before it loads the engine.
  void settings() { ASSERT_TRUE(testsupport::writeFile(dir.path() / "game" / "DATA" / "Setting.HAL", std::string(36524, '\0'))); }
  ChildRun probe(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(RUNNER_PROBE_DIR) + "/fieldtest");
    return spawnProgram(args, dir.file("stderr.txt"));
  }
  std::vector<std::string> engineLog() {
    std::vector<std::string> lines;
    std::string text = testsupport::readFile(dir.path() / "engine.log"), line;
    // Only lines closed by a line end are returned; an unfinished last line is dropped.
    for (char c : text) {
      if (c == '\n') lines.push_back(line), line.clear();
      else line += c;
    }
    return lines;
  }
};

// The settings file is deliberately not written here. The runner then reports it and returns 0
// before binding the engine, hence the empty log.
TEST_F(Runner, WithoutDisplaySettingsItSaysSoAndEndsWithZero) {
  const ChildRun run = probe({"Bocage", "-Normandy"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("Error Not found"), std::string::npos) << run.errors;
  EXPECT_TRUE(engineLog().empty()) << "the engine is not started";
}

TEST_F(Runner, StartsTheScenarioWordWithTheWholeLineAndForwardsInput) {
  settings();
  const ChildRun run = probe({"Bocage", "-Normandy", "-german"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("_vxActivateSwitch"), std::string::npos) << "a missing entry is reported";
  // A button message gives two lines, because the runner forwards the press or release and then a
  // move at the same place with the same code.
  const std::vector<std::string> expected = {
      "window 640 480 0Brannoch",
      "start 0 0 0[Bocage] [Bocage -Normandy -german]",
      "down 10 20 16", "move 10 20 16",  // right button alone: 16
      "move 11 21 16",
      "move 12 22 8",                    // both held: 8
      "up 12 22 8", "move 12 22 8",
      "key 65",
      "frames 3",
      "release",
  };
  EXPECT_EQ(engineLog(), expected);
}

TEST_F(Runner, EmptyLineStartsScenobjAndEnvironmentWordsJoinTheLine) {
  settings();
  EXPECT_EQ(probe({}).exitCode, 0);
  EXPECT_EQ(engineLog()[1], "start 0 0 0[scenobj] []");
  fs::remove(dir.path() / "engine.log");
  ::setenv("FIELDTEST_OPTIONS", "-Self", 1);
  EXPECT_EQ(probe({"Demo", "-german"}).exitCode, 0);
  EXPECT_EQ(engineLog()[1], "start 0 0 0[Demo] [Demo -german -Self]");
}

TEST_F(Runner, WithoutTheEngineLibraryItEndsWith255) {
  // Needed although the engine is never reached: a missing settings file would end the program
  // with 0 before the library is tried.
  settings();
  // The program is copied into a folder by itself, so that no engine library lies beside it.
  const fs::path alone = dir.path() / "alone";
  fs::create_directories(alone);
  fs::copy_file(std::string(RUNNER_PROBE_DIR) + "/fieldtest", alone / "fieldtest");
  const ChildRun run = spawnProgram({(alone / "fieldtest").string(), "Bocage"}, dir.file("stderr.txt"));
  EXPECT_EQ(run.exitCode, 255);
}

}  // namespace

#include "ai/SarvathAI.h"
#include "devtools/demodata/EngineDataWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "devtools/demodata/TextureLibWriter.h"

namespace {

TEST_F(Runner, DemoSelfTestRunsHeadlessToACleanEnd) {
  const fs::path game = dir.path() / "game";
  // Works on a copy, so that what the run writes does not change the repository's demo data.
  fs::copy(testsupport::demoDataDir() / "target", game, fs::copy_options::recursive);
  fs::copy(testsupport::demoDataDir() / "source" / "UnitData", game / "UnitData", fs::copy_options::recursive);
  ASSERT_TRUE(writeEngineData(game.string()));
  fs::create_directories(game / "SCENARIO" / "SCAPES");
  ASSERT_TRUE(writeScapeFiles((game / "SCENARIO" / "SCAPES").string(), "Demo", makeDemoScape()));
  fs::create_directories(game / "TEXTURE");
  ASSERT_TRUE(makeDemoTextureLib().write((game / "TEXTURE" / "Normandy1.tlb").string()));
  ::unsetenv("FIELDTEST_LOG");
  ::setenv("FIELDTEST_OPTIONS", "-Self", 1);
  const std::string runner = plat::programDir() + "fieldtest";
  const char* argv[] = {runner.c_str(), "Demo", "-german", "-VariationA", "-Normandy", "-single"};
  int exitCode = -1;
  // Two separate results: the call itself returns 1, and the program's own exit code arrives in
  // exitCode.
  EXPECT_EQ(ExecuteProgramArgs(6, argv, &exitCode), 1);
  EXPECT_EQ(exitCode, 0);
  char value[8];
  // The default is an empty text, so a missing key fails the comparison with "1".
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, (game / "DATA" / "BR_MENUSYSTEM.INI").c_str());
  EXPECT_STREQ(value, "1");
  std::string log = testsupport::readFile(plat::programDir() + "OstrelLog.txt");
  // The log beside the program is tried first, then the one in the install's DATA folder.
  if (log.empty()) log = testsupport::readFile(game / "DATA" / "OstrelLog.txt");
  EXPECT_NE(log.find("CloseLog"), std::string::npos) << "the tracer stopped last";
  EXPECT_EQ(log.find("Memory not released"), std::string::npos) << log;
}

}  // namespace

namespace {

// A UDP port nobody holds at the moment, on 127.0.0.1.
int freeUdpPort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  // The port stays 0, which makes bind choose a free one; getsockname then reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  // The port is stored in network byte order: the bytes 0x1F 0x90 stand for 8080.
  return ntohs(a.sin_port);
}

// A headless demo install in `game`.
void makeGame(const fs::path& game) {
  fs::copy(testsupport::demoDataDir() / "target", game, fs::copy_options::recursive);
  fs::copy(testsupport::demoDataDir() / "source" / "UnitData", game / "UnitData", fs::copy_options::recursive);
  // The ASSERT macros return without a value, so this function has to stay void.
  ASSERT_TRUE(writeEngineData(game.string()));
  fs::create_directories(game / "SCENARIO" / "SCAPES");
  ASSERT_TRUE(writeScapeFiles((game / "SCENARIO" / "SCAPES").string(), "Demo", makeDemoScape()));
  fs::create_directories(game / "TEXTURE");
  ASSERT_TRUE(makeDemoTextureLib().write((game / "TEXTURE" / "Normandy1.tlb").string()));
  // Has to follow the copy: fs::copy with these options reports an error for a file that already
  // exists.
  plat::iniWriteString("Misc", "WarningLevel", "3", (game / "DATA" / "AISettings.INI").c_str());
}

std::string gameLog(const fs::path& game) {
  std::string log = testsupport::readFile(game / "DATA" / "OstrelLog.txt");
  // Without carriage returns the tests can search for texts that span lines with a plain \n.
  std::erase(log, '\r');
  return log;
}

std::string leavesOk(const fs::path& game) {
  char value[8];
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, (game / "DATA" / "BR_MENUSYSTEM.INI").c_str());
  return value;
}

TEST_F(Runner, ARecordedRunPlaysBackToItsEnd) {
  const fs::path game = dir.path() / "game";
  makeGame(game);
  ::unsetenv("FIELDTEST_LOG");
  ::setenv("FIELDTEST_OPTIONS", "-Self", 1);
  const std::string runner = plat::programDir() + "fieldtest";
  const ChildRun record = spawnProgram({runner, "Demo", "-german", "-VariationA", "-Normandy", "-record"}, dir.file("rec.txt"));
  EXPECT_EQ(record.exitCode, 0) << record.errors;
  auto video = testsupport::readBytes(game / "DATA" / "BrannochVideo.brv");
  // Keep the first 20 frames, so that the playback runs out long before the self test would end it.
  size_t at = 0;
  // Steps over whole frames: 804 fixed bytes, then 3 for each event, 20 for each impact and the
  // engine's bytes. With 2 events, 1 impact and 10 engine bytes a frame takes 804 + 6 + 20 + 10 =
  // 840. The condition makes sure that the fixed part is in the file before its counts are read.
  for (int frame = 0; frame < 20 && at + 804 <= video.size(); ++frame) {
    uint32_t events, impacts, engine;
    // memcpy, because the variable parts can leave a frame at an address not aligned for a
    // uint32_t.
    std::memcpy(&events, &video[at + 772], 4);
    std::memcpy(&impacts, &video[at + 780], 4);
    std::memcpy(&engine, &video[at + 788], 4);
    at += 804 + 3 * events + 20 * impacts + engine;
  }
  // More than 1608 bytes must have been walked, so an empty or very short recording fails here.
  ASSERT_GT(at, 2u * 804);
  // The loop checks only the fixed part, so a last frame could claim more than the file holds;
  // resize would then pad with zeros instead of cutting.
  ASSERT_LE(at, video.size());
  video.resize(at);
  testsupport::writeBytes(game / "DATA" / "BrannochVideo.brv", video);
  // The recording run's log goes, so that the text found below comes from the playback.
  fs::remove(game / "DATA" / "OstrelLog.txt");
  // Reset for the same reason: the 1 expected below must be written by the playback.
  plat::iniWriteString("MenuSystem", "Leaves_Ok", "0", (game / "DATA" / "BR_MENUSYSTEM.INI").c_str());
  const ChildRun play = spawnProgram({runner, "Demo", "-german", "-VariationA", "-Normandy", "-play"}, dir.file("play.txt"));
  EXPECT_EQ(play.exitCode, 0) << play.errors;
  EXPECT_EQ(leavesOk(game), "1");
  const std::string log = gameLog(game);
  EXPECT_NE(log.find("PlayReplayFrame\nend of the replay"), std::string::npos) << log;
}

// Two runners with installs of their own: a German host and a US client on 127.0.0.1.
TEST_F(Runner, TwoRunnersPlayANetworkGame) {
  const int port = freeUdpPort();
  const std::string runner = plat::programDir() + "fieldtest";
  ::unsetenv("FIELDTEST_LOG");
  ::setenv("FIELDTEST_OPTIONS", "-Self", 1);
  struct Player {
    const char* role;
    const char* nation;
    fs::path game;
    pid_t pid = 0;
  } players[] = {{"Host", "-german", dir.path() / "host"}, {"Client", "-us", dir.path() / "client"}};
  // A child gets its copy of the environment when it is spawned, so the second pass can set the
  // same variables anew without disturbing the first player.
  for (Player& p : players) {
    makeGame(p.game);
    const std::string settings = (p.game / "netlib.ini").string();
    plat::iniWriteString("Session", "Role", p.role, settings.c_str());
    plat::iniWriteString("Session", "Address", "127.0.0.1", settings.c_str());
    plat::iniWriteString("Session", "Port", std::to_string(port).c_str(), settings.c_str());
    plat::iniWriteString("Session", "Players", "2", settings.c_str());
    plat::iniWriteString("Session", "JoinTimeout", "30", settings.c_str());
    const std::string registry = (p.game / "registry.ini").string();
    ::setenv("BRANNOCH_REGISTRY", registry.c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", p.game.c_str());
    plat::registryWrite(plat::kInstallKey, "Source", p.game.c_str());
    ::setenv(kNetlibSettings, settings.c_str(), 1);
    const std::vector<std::string> args = {runner, "Demo", p.nation, "-VariationA", "-Normandy", "-multi"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&p.pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  }
  ::unsetenv(kNetlibSettings);
  // Waiting has a loop of its own because the players need each other: both must be running before
  // the test blocks on one.
  for (Player& p : players) {
    int status = 0;
    ::waitpid(p.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << p.role << " " << status;
    const std::string log = gameLog(p.game);
    // The std::string makes this a comparison of text, not of pointers. The host's log is searched
    // for "Server Join", the client's for "Client Join".
    EXPECT_NE(log.find(std::string(p.role == std::string("Host") ? "Server" : "Client") + " Join\ndone"),
              std::string::npos) << p.role;
    EXPECT_NE(log.find("\nSync\ndone"), std::string::npos) << p.role;
    const size_t unit = log.find("ID:Unit (1)  ");
    ASSERT_NE(unit, std::string::npos) << p.role;
    // Values that sscanf cannot read stay -1 and fail the checks below.
    long sent = -1, received = -1;
    std::sscanf(log.c_str() + unit, "ID:Unit (1)  %ld Bytes sent, %ld Bytes received", &sent, &received);
    EXPECT_GT(sent, 0) << p.role;
    EXPECT_GT(received, 0) << p.role;
  }
}

}  // namespace
