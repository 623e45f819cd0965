// The AI test harness: runs the AI debug library's test entry under the AI
// library's allocation tracer at idle priority. Its exit code is the number of
// traced blocks the run left allocated (0: none).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SplitFields.h"
#include "ai/SarvathAI.h"
#include "ext/trialai/trialai.h"
#include "platform/Platform.h"

namespace {

constexpr int kCommandLineSize = 512;  // at most 511 characters are kept
constexpr int kMaxFields = 32;
constexpr int kNiceIdle = 19;

// The program's arguments as one line, as the system hands a command line over.
std::string commandLineOf(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  return line;
}

// The configured working directory; without one the current directory stays,
// as it does when the configured one is missing.
void enterWorkingDirectory() {
  std::string dir;
  if (!plat::registryReadString(plat::kInstallKey, "AIProbeDir", dir) || dir.empty()) return;
  const std::string path = plat::resolvePath(dir);
  if (chdir(path.c_str()) != 0)
    std::fprintf(stderr, "aiprobe: %s: %s; staying in the current directory\n", path.c_str(),
                 std::strerror(errno));
}

std::string currentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  std::string dir = cwd ? cwd : ".";
  std::free(cwd);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  setpriority(PRIO_PROCESS, 0, kNiceIdle);

  char commandLine[kCommandLineSize];
  std::snprintf(commandLine, sizeof commandLine, "%s", commandLineOf(argc, argv).c_str());
  char* fields[kMaxFields];
  SplitFields(commandLine, fields, kMaxFields, ' ');  // the fields are not used further

  enterWorkingDirectory();
  const std::string workDir = currentDirectory();
  InitAllocTracer(workDir.c_str());
  TrialAI(0, 0, 800, 600, (workDir + "/Error").c_str());
  // An exit code keeps 8 bits: a count of 256 must not read as a clean run.
  return std::min(ShutDownAllocTracer(), 255);
}
