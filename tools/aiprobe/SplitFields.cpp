/*
 * Splits a line by overwriting separators with zeros, so the caller's text must be writable.
 */
#include "SplitFields.h"

#include "ai/SarvathAI.h"

int SplitFields(char* text, char** fields, int maximum, char separator) {
  static char empty[1] = "";
  if (!fields || maximum <= 0) return 0;
  for (int i = 0; i < maximum; ++i) fields[i] = empty;
  if (!text) return 0;
  fields[0] = text;
  int count = 1;
  for (char* p = text; *p; ++p) {
    if (*p != separator) continue;
    *p = 0;
    // With maximum 3, "a b c d" is cut before d and gives 3.
    if (count == maximum) break;  // the last field ends at this separator
    fields[count++] = p + 1;
  }
  for (int i = 0; i < count; ++i) fields[i] = TrimString(fields[i]);
  return count;
}
