// Writes the demo install's sound folder:
//   makesounds <WAVE folder> <global message texts> <scenario message texts>
// Synthesised 16-bit PCM: the 39 crew and status reports (two-tone chirps),
// the effects p00.wav..p31.wav (noise bursts), the engine and track loops;
// and speech spoken by espeak-ng: the first global messages into
// global/ger, global/us, global/geror, global/usor, and the scenario's own
// messages into scenario/Demo.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "devtools/demodata/WavWriter.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
// Counts messages, not files: each one is spoken into four folders, so the limit of 24 gives at
// most 96 files.
constexpr int kSpokenGlobalMessages = 24;

// A name's position is the number passed to chirp, so reordering the list changes how the reports
// sound.
const char* const kReports[39] = {
    "ONTARGET.WAV",        "FIREDUPON.WAV",       "SPOTTEDBLIND.WAV",   "GUNNERDEAD.WAV",     "RADIOOPDEAD.WAV",
    "DRIVERDEAD.WAV",      "COMMANDERDEAD.WAV",   "LOADERDEAD.WAV",     "GUNNERUNAVAILW.WAV", "GUNNERUNAVAILD.WAV",
    "RADIOOPW.WAV",        "RADIOOPD.WAV",        "LOADERW.WAV",        "LOADERD.WAV",        "DRIVERW.WAV",
    "DRIVERD.WAV",         "GUNNERWOUNDED.WAV",   "RADIOOPWOUNDED.WAV", "LOADERWOUNDED.WAV",  "DRIVERWOUNDED.WAV",
    "COMMANDERWOUNDED.WAV", "INFPANIC.WAV",       "INFPINNED.WAV",      "INFDIED.WAV",        "OUTOFAPHE.WAV",
    "OUTOFMGAMMO.WAV",     "TURRETTUR.WAV",       "TURRETTRAVBROKEN.WAV", "CANNONUP.WAV",     "CANNONDOWN.WAV",
    "CANNOND.WAV",         "LOADED.WAV",          "RELOAD.WAV",         "PLAYERDROP.WAV",     "INCOMINGCHAT.WAV",
    "OUTSIDE_OFF_GER.WAV", "OUTSIDE_ON_GER.WAV",  "OUTSIDE_OFF_US.WAV", "OUTSIDE_ON_US.WAV"};

// The second tone starts 200 above the first and gains 5 less with each step, so it stays higher
// for all 39 reports: 300 and 500 at n = 0, 1060 and 1070 at n = 38.
std::vector<int16_t> chirp(int n) {
  std::vector<int16_t> a = demo::tone(300 + 20 * n, 0.15, 12000, kRate);
  std::vector<int16_t> b = demo::tone(500 + 15 * n, 0.2, 10000, kRate);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The remainders of n vary the length from 0.2 to 0.41 s and the decay time from 0.05 to 0.09 s,
// so neighbouring effects differ. The hum beneath the noise rises from 60 Hz to 184 Hz at n = 31.
std::vector<int16_t> burst(int n, std::mt19937& rng) {
  const size_t len = size_t(kRate * (0.2 + 0.03 * (n % 8)));
  std::normal_distribution<double> noise(0, 9000);
  std::vector<int16_t> out(len);
  for (size_t i = 0; i < len; ++i) {
    const double env = std::exp(-double(i) / (kRate * (0.05 + 0.01 * (n % 5))));
    // Normally distributed noise has no upper limit, so the sum is clamped before the cast; a
    // value outside the int16_t range would make the conversion undefined.
    out[i] = int16_t(std::clamp(noise(rng) * env + 6000 * env * std::sin(2 * M_PI * (60 + 4 * n) * i / kRate), -32000.0, 32000.0));
  }
  return out;
}

// One second of a rumble whose length is a whole number of periods, so that it loops cleanly.
std::vector<int16_t> rumble(double hz, double rough, std::mt19937& rng) {
  // hz must be a whole number for both sines to end on a full period. No clamp is needed: with the
  // largest rough used, 0.5, the sum stays within 1.4, and 9000 * 1.4 = 12600.
  std::uniform_real_distribution<double> noise(-1, 1);
  std::vector<int16_t> out(kRate);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    const double v = 0.6 * std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(2 * M_PI * 2 * hz * t) + rough * noise(rng);
    out[i] = int16_t(9000 * v);
  }
  return out;
}

// "NNN:text" lines of a message file; placeholders in brackets are left out.
std::vector<std::pair<int, std::string>> messages(const std::string& file) {
  std::vector<std::pair<int, std::string>> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The three digit checks also ensure that stoi below gets a valid number. A line with nothing
    // after the colon is skipped; a file that cannot be opened gives an empty list.
    if (line.size() < 5 || line[3] != ':' || !isdigit(line[0]) || !isdigit(line[1]) || !isdigit(line[2])) continue;
    std::string text;
    // depth counts open brackets, so nested ones are dropped whole: "012:Hit [a[b]] now" gives 12
    // and "Hit  now" with both spaces. A ']' without an opening bracket stays in the text, and an
    // unclosed '[' drops the rest of the line.
    for (size_t i = 4, depth = 0; i < line.size(); ++i) {
      if (line[i] == '[') ++depth;
      else if (line[i] == ']' && depth) --depth;
      else if (!depth) text += line[i];
    }
    out.emplace_back(std::stoi(line.substr(0, 3)), text);
  }
  return out;
}

bool speak(const std::string& voice, const std::string& text, const fs::path& out) {
  fs::create_directories(out.parent_path());
  const plat::ProcessResult r = plat::runProgram({"/usr/bin/espeak-ng", "-v", voice, "-s", "165", "-w", out.string(), text});
  return r.started && r.exitCode == 0 && fs::exists(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: makesounds <WAVE folder> <global messages> <scenario messages>\n");
    return 2;
  }
  const fs::path root = argv[1];
  fs::create_directories(root);
  int failures = 0;
  auto write = [&](const fs::path& p, const std::vector<int16_t>& s) {
    fs::create_directories(p.parent_path());
    if (!demo::writeWav(p.string(), s, kRate)) {
      std::fprintf(stderr, "makesounds: cannot write %s\n", p.c_str());
      ++failures;
    }
  };
  // The fixed seed makes runs repeatable. Bursts and rumbles draw from this one generator in turn,
  // so adding or reordering a sound changes the noise in those after it.
  std::mt19937 rng(1944);
  for (int n = 0; n < 39; ++n) write(root / kReports[n], chirp(n));
  for (int n = 0; n < 32; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.wav", n);
    write(root / name, burst(n, rng));
  }
  struct Loop {
    const char* file;
    double hz, rough;
  } loops[] = {{"outside_track_ger.wav", 31, 0.5}, {"outside_track_us.wav", 29, 0.5}, {"outside_ger.wav", 40, 0.2},
               {"outside_us.wav", 44, 0.2},        {"highrpm_1.wav", 55, 0.15},       {"highrpm_2.wav", 70, 0.15},
               {"highrpm_3.wav", 85, 0.15},        {"highrpm_4.wav", 100, 0.15},      {"highrpm_5.wav", 120, 0.15}};
  for (const Loop& l : loops) write(root / l.file, rumble(l.hz, l.rough, rng));

  // Checked only now, so the synthesised sounds are already written when speech is impossible.
  if (!fs::exists("/usr/bin/espeak-ng")) {
    std::fprintf(stderr, "makesounds: espeak-ng is missing (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  const auto global = messages(argv[2]);
  struct Folder {
    const char* name;
    const char* voice;
  } folders[] = {{"ger", "de"}, {"us", "en-us"}, {"geror", "de"}, {"usor", "en-us"}};
  int spoken = 0;
  for (const auto& [id, text] : global) {
    // The id test comes first, so messages below 100 do not use up the limit. The scenario loop
    // below takes the opposite range, ids under 100.
    if (id < 100 || spoken++ >= kSpokenGlobalMessages) continue;
    char name[16];
    std::snprintf(name, sizeof name, "%03d.wav", id);
    for (const Folder& f : folders)
      if (!speak(f.voice, text, root / "global" / f.name / name)) ++failures;
  }
  for (const auto& [id, text] : messages(argv[3])) {
    if (id >= 100) continue;
    char name[16];
    std::snprintf(name, sizeof name, "%03d.wav", id);
    if (!speak("en-us", text, root / "scenario" / "Demo" / name)) ++failures;
  }
  if (failures) return 1;
  std::printf("makesounds: sounds in %s\n", root.c_str());
  return 0;
}
