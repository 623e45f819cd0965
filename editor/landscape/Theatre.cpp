/*
 * Looks up the designer's choice in kTheatres and, with the caller's folder lookup, fills
 * g_theatre and the matching fields of g_folders.
 */
#include "Theatre.h"

#include "LandscapeCommon.h"

namespace land {

TheatreState g_theatre;

const TheatreRow* FindTheatre(int result) {
  for (const TheatreRow& row : kTheatres)
    if (row.result == result) return &row;
  return nullptr;
}

bool ChooseTheatre(int result, const std::function<std::string(int folder)>& dataPath) {
  const TheatreRow* row = FindTheatre(result);
  if (!row || !dataPath) return false;
  // Gathered in a local first, so an exception from dataPath leaves the current theatre unchanged.
  TheatreState t;
  t.result = result;
  // A negative folder builds the path from the install root: result 22 gives the root plus
  // "CustomA\".
  t.objectDir = row->objectFolder >= 0 ? dataPath(row->objectFolder)
                                       : dataPath(kInstallRoot) + row->textureSet + "\\";
  t.textureSetName = row->textureSet;
  t.textureBase = dataPath(kTextureFolder) + row->textureName;
  t.option = row->option;
  t.projectFolder = row->projectFolder;
  t.projectKey = row->projectKey;
  g_theatre = t;
  g_folders.objectDir = t.objectDir;
  g_folders.textureSetName = t.textureSetName;
  return true;
}

}  // namespace land
