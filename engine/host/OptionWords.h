// The words of an engine command line after the scenario word. An option is a
// whole word: no scenario name or other word can switch one by containing it.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> vxOptionWords(const char* line);
// A whole option word, compared with case.
bool vxHasOption(const char* line, const char* option);
// The same without regard to case.
bool vxHasOptionNoCase(const char* line, const char* option);
