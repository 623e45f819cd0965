// The harness's splitter for its command line.
#pragma once

// Splits text in place at each separator into at most maximum fields, each
// trimmed; when the maximum is reached the text is cut at the next separator.
// Unused fields point to an empty text. Returns the number of fields found.
int SplitFields(char* text, char** fields, int maximum, char separator);
