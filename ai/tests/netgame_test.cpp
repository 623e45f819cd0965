// A network game of two processes on 127.0.0.1, each the fixture engine with
// its own AI library: the German host and the US client join, start, keep
// their mission times and units in step and chat; then the host leaves and
// the client notices.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "ext/netlib/netlib.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Port 0 in the zeroed address lets the kernel pick an unused loopback port, which getsockname
// then reads back. The socket is closed before returning so that a player process can bind the
// port itself.
int freeUdpPort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One player's process: joins, plays `frames` frames and writes what it saw.
pid_t startPlayer(bool host, int port, int frames, const fs::path& report) {
  const pid_t pid = ::fork();
  // The parent gets the pid back at once and collects the exit code later with waitFor. The child
  // never returns from this function: it leaves through _exit, so it runs neither the rest of the
  // test nor the parent's exit handlers.
  if (pid != 0) return pid;
  // Declared outside the block below so that it outlives it: the session, the landscape and the
  // install are destroyed at the block's end, which _exit alone would not do, and only then is the
  // report written.
  std::string out;
  {
    hostrun::Install install(testsupport::demoDataDir().c_str());
    const fs::path data = install.root / "target" / "DATA";
    const std::string settings = (install.root / "netlib.ini").string();
    plat::iniWriteString("Session", "Role", host ? "Host" : "Client", settings.c_str());
    plat::iniWriteString("Session", "Address", "127.0.0.1", settings.c_str());
    plat::iniWriteString("Session", "Port", std::to_string(port).c_str(), settings.c_str());
    plat::iniWriteString("Session", "Players", "2", settings.c_str());
    plat::iniWriteString("Session", "Name", host ? "Host" : "Client", settings.c_str());
    plat::iniWriteString("Session", "JoinTimeout", "20", settings.c_str());
    plat::iniWriteString("NetTest", "TimeOut", "2", (data / "AISettings.INI").c_str());
    plat::iniWriteString("NetTest", "MinDelay", "100", (data / "AISettings.INI").c_str());
    plat::iniWriteString("Misc", "WarningLevel", "3", (data / "AISettings.INI").c_str());
    // Set after the fork, so only this player's environment changes.
    setenv(kNetSettingsVariable, settings.c_str(), 1);
    hostrun::g_counter = plat::kPerfFrequency;
    plat::setCounterSource(hostrun::counterSource);
    FixtureLandscape land;
    hostrun::Session s;
    // Code 3 reaches the test through waitFor and fails its comparison with 0; no report is
    // written.
    if (!s.ready()) ::_exit(3);
    s.start(install, land, host ? "Demo -german -variationa -multi" : "Demo -us -variationa -multi");
    auto sendChat = s.sym<int (*)(int, const char*)>("_SendChatMsg");
    auto* chat = s.sym<MCHATMSG*>("_mChatMsg");
    auto* gameType = s.sym<int32_t*>("_GameType");
    out += "type " + std::to_string(*gameType) + "\n";
    for (int f = 0; f < frames; ++f) {
      s.step();
      if (f == 40) sendChat(1, host ? "from the host" : "from the client");
      // The pointer is read again after each step, not kept across frames.
      TUnit* u = *s.units;
      out += "t " + std::to_string(s.timing[TIM_MISSION_TIME]) + " sync " +
             std::to_string(s.timing[TIM_HOST_TIME_AT_SYNC]) + "\n";
      for (int i = 0; i < MAXUNIT; ++i) {
        if (!u[i].State) continue;
        // parse reads these fields back in this order and swallows the "h" as a word, so both
        // places must change together.
        out += "u " + std::to_string(i) + " " + std::to_string(u[i].ControlFlags) + " " + std::to_string(u[i].PosX) +
               " " + std::to_string(u[i].PosY) + " h " + std::to_string(u[i].PosHistory[1].X) + " " +
               std::to_string(u[i].PosHistory[1].Y) + "\n";
      }
      // Real time has to pass for the other process to run and its messages to arrive: 150 frames
      // take at least 1.5 seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const TChatSlot& c : chat->Slot)
      if (c.Target) out += std::string("chat ") + c.Text + "\n";
    out += "stop " + std::to_string(chat->Stop) + "\n";
    s.shutDown();
    out += s.transcript;
    std::string log = install.log();
    // The searches in the test expect bare line feeds, as in "\nSync\ndone".
    std::erase(log, '\r');
    out += "LOG\n" + log;
  }
  std::ofstream(report, std::ios::binary) << out;
  ::_exit(0);
}

// Values of one report: mission times, times of the host's last time sync,
// and per unit the positions simulated here or last received.
struct Report {
  std::set<long> times;
  // Stays 0 until a frame reports a sync time other than 0.
  long lastSync = 0;
  std::map<int, std::set<std::pair<long, long>>> own;
  std::map<int, std::pair<long, long>> received;
};
Report parse(const std::string& text) {
  Report r;
  std::istringstream in(text);
  std::string word;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    l >> word;
    if (word == "t") {
      long t, sync;
      l >> t >> word >> sync;
      r.times.insert(t);
      if (sync) r.lastSync = sync;
    } else if (word == "u") {
      int i, flags;
      long x, y, hx, hy;
      l >> i >> flags >> x >> y >> word >> hx >> hy;
      // Bit 1 of the flags separates the two kinds: flags 3 count as received, flags 1 as
      // simulated here.
      if (flags & 2) {
        // Later lines overwrite earlier ones, so the last position with a nonzero X remains.
        if (hx) r.received[i] = {hx, hy};
      } else {
        // The low 8 bits are dropped, so 1000 becomes 768. Received positions are compared with
        // these as they are and match only if their low 8 bits are zero.
        r.own[i].insert({x >> 8 << 8, y >> 8 << 8});
      }
    }
  }
  return r;
}

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A process ended by a signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NetGame, TwoProcessesJoinPlayChatAndTheClientSeesTheHostLeave) {
  testsupport::ScratchDir dir{"netgame"};
  const int port = freeUdpPort();
  const fs::path hostReport = dir.path() / "host.txt", clientReport = dir.path() / "client.txt";
  const pid_t host = startPlayer(true, port, 150, hostReport);
  // The client plays twice as many frames as the host, so that it is still stepping when the host
  // shuts down.
  const pid_t client = startPlayer(false, port, 300, clientReport);
  // Both processes must have ended before the reports are read, since each writes its report as
  // its last act.
  EXPECT_EQ(waitFor(host), 0);
  EXPECT_EQ(waitFor(client), 0);
  const std::string h = testsupport::readFile(hostReport), c = testsupport::readFile(clientReport);
  ASSERT_FALSE(h.empty());
  ASSERT_FALSE(c.empty());
  EXPECT_NE(h.find("type 6"), std::string::npos);
  EXPECT_NE(c.find("type 5"), std::string::npos);
  EXPECT_NE(h.find("\nSync AIReady Server\ndone"), std::string::npos);
  EXPECT_NE(c.find("\nClient Join\ndone"), std::string::npos);
  EXPECT_NE(c.find("\nSync AIReady\ndone"), std::string::npos);
  for (const std::string* log : {&h, &c}) EXPECT_NE(log->find("\nSync\ndone"), std::string::npos);
  const Report hr = parse(h), cr = parse(c);
  EXPECT_NE(cr.lastSync, 0);
  // The sync time must equal a mission time the host recorded after one of its steps; a value
  // merely close to one fails.
  EXPECT_TRUE(hr.times.count(cr.lastSync)) << "the client runs on the host's time sync";
  EXPECT_GE(*cr.times.rbegin(), cr.lastSync);
  ASSERT_FALSE(cr.received.empty()) << "no host unit arrived";
  for (const auto& [unit, at] : cr.received) {
    ASSERT_TRUE(hr.own.count(unit)) << unit;
    // The host's whole track is searched, not its latest position, because a received position
    // lags by an unknown number of frames.
    EXPECT_TRUE(hr.own.at(unit).count(at)) << "unit " << unit << " arrived at a position the host never had";
  }
  ASSERT_FALSE(hr.received.empty()) << "no client unit arrived";
  EXPECT_NE(h.find("chat from the client"), std::string::npos);
  EXPECT_NE(c.find("chat from the host"), std::string::npos);
  // The hits are counted over the whole report, though a failure prints only the part from the LOG
  // marker on.
  EXPECT_EQ(countOf(c, " 480 "), 1) << c.substr(c.find("LOG"));
  EXPECT_NE(c.find("stop 1"), std::string::npos);
  // The host's traffic log counts Unit messages sent.
  const size_t unitLine = h.find("ID:Unit (1)");
  // Without this check the next one would also pass when the log has no such line at all.
  ASSERT_NE(unitLine, std::string::npos);
  EXPECT_EQ(h.find("ID:Unit (1)  0 Bytes sent"), std::string::npos);
}

}  // namespace
