// The scenario's GlobalSettings chunk.
#pragma once

void ParseGlobalSettingsChunk(int variation);
// 0 English, 1 German, 2 French: the install's language.
int ScenarioLanguage();
