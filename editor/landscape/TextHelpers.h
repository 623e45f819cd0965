// Small text helpers the editor's windows and readers share: the option id of
// a name, a line search in text files, whether a file opens, and the leading
// number of an edit's text.
#pragma once

#include <istream>
#include <string>

namespace land {

// The id of the first unit option whose name begins with `name` (case
// ignored); -1 for an empty name. An unknown name is reported and ends the
// program with exit code 1.
int StrToInd(const std::string& name);

// Reads whole lines until one contains `text` (case ignored); true with the
// stream positioned after that line, false at the end of the stream.
bool FindLineContaining(std::istream& file, const std::string& text);
// As FindLineContaining; a missing text is reported and ends the program
// with exit code 1.
void SearchStringInFile(std::istream& file, const std::string& text);

// 1 when the file opens for reading, else 0.
int CanOpenFile(const std::string& name);

// The leading decimal number of a text (blanks and a sign allowed before it);
// 0 without one. Values beyond the int range are clamped.
int TextToInt(const std::string& text);
// The leading number of a text ("1.5e3", "-2,5" reads -2); 0 without one.
float TextToFloat(const std::string& text);

}  // namespace land
