// Starting programs: always an argument vector, never a shell.
#include "Platform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace plat {

// A quote only switches the quoted state and is dropped, wherever it stands in a word: a"b c"d
// gives the one word ab cd. Backslashes are plain characters, so Windows paths survive, and an
// unclosed quote runs to the end of the line.
std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      // Set here too, so that an empty pair of quotes still yields an empty word.
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word), word.clear(), inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// When neither place holds an executable, the first resolved path is returned, so a failed start
// reports the path that was asked for.
std::string programFileFor(const std::string& systemPath) {
  std::string p = systemPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() > 4) {
    std::string ext = p.substr(p.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".exe") p.resize(p.size() - 4);
  }
  std::string resolved = resolvePath(p);
  if (access(resolved.c_str(), X_OK) == 0) return resolved;
  // A program of the system is looked for beside this one as well.
  const std::string base = p.substr(p.rfind('/') + 1);
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so base is the whole name.
  std::string beside = resolvePath(programDir() + base);
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return resolved;
}

ProcessResult runProgram(const std::vector<std::string>& argv) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program named";
    return result;
  }
  const std::string program = programFileFor(argv[0]);
  // The pointers borrow from program and argv, which both outlive the spawn call.
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program.c_str()));
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number itself, hence rc and not errno below, and it does not
  // search PATH.
  int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    result.error = program + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;
  int status = 0;
  // A signal caught by this process can interrupt the wait; giving up then would leave the child
  // unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = std::strerror(errno);
      return result;
    }
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else result.error = "ended by signal " + std::to_string(WTERMSIG(status));
  return result;
}

}  // namespace plat
