// The scenario's GlobalSettings chunk.
#pragma once

void ParseGlobalSettingsChunk(int variation);
// 0 English, 1 German, 2 French: the install's language as stored (logged
// and 0 when the key or the value is missing).
int GetLanguage();
