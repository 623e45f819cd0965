// The patch launcher: confirms the patch in the language of the installed
// game, deletes its display settings when asked to, and runs the patch-data
// installers from the launcher's folder (the current directory).
#pragma once

#include <string>

namespace patch {

constexpr const char* kCaption = "Patch";
constexpr const char* kNotFound = "Brannoch not found";
constexpr const char* kIniName = "launcher.ini";
constexpr const char* kDefaultText = "xxx";

// 1 after patching, 0 when stopped (no install key, answered No, or a failed step).
int RunPatchLauncher();

}  // namespace patch
