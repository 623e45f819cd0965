// The text part of the demo install: the files under data/target and
// data/source copied into the install's two roots. Only what changed is
// written, so that a file's time tells when its source last changed; a file
// copied before whose source is gone is removed. The list of copied files is
// kept beside the install folder.
#pragma once

#include <filesystem>
#include <string>

struct DemoTextResult {
  int files = 0;    // text files of the install
  int written = 0;  // of those, new or changed this time
  int removed = 0;  // copied before, gone from data/ since
};

// Throws std::filesystem::filesystem_error when a file cannot be read or written.
DemoTextResult installDemoText(const std::filesystem::path& data, const std::filesystem::path& demo);

// Where installDemoText keeps its list of copied files: "<demo>.files".
std::filesystem::path demoTextList(const std::filesystem::path& demo);
