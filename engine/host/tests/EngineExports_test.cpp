// Every name of the engine's editor-facing export tables is a dynamic symbol
// of the engine library, under each of its file names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

using testsupport::dynamicSymbols;

constexpr const char* kExports[] = {
    // life cycle, frame and input
    "_vxInitRender", "_vxScapeWindowInfo", "_vxScapeStart", "_vxScapeTest", "_vxReleaseRender", "_vxQuitGame",
    "_vxSyncPlayer", "_vxDisplayRender", "_vxDisplayRenderCamera", "_vxDirectXStart", "_vxDirectXStop",
    "_vxGetKeyboardInput", "_vxGetMouseDownInput", "_vxGetMouseUpInput", "_vxGetMouseMoveInput",
    // render target and scene view
    "_vxSetRenderSize", "_vxSetBackgroundColor", "_vxSetDisplayMode", "_vxLoadScapeMesh", "_vxFreeScapeMesh",
    "_vxSetScapePos", "_vxFindScapeObj", "_vxSetScapeCameraPos", "_vxGetScapeCameraPos", "_vxScapeCamera",
    "_vxScapeUpdate", "_vxScapeResizeTest", "_vxSetupBackground", "_vxHierachieTest", "_vxSetSubActorDir",
    // edit model
    "_vxLoadGameMesh", "_vxSaveGameMesh", "_vxSetActorPos", "_vxResetObject", "_vxSetSelection", "_vxFindSelection",
    "_vxGetAllSelection", "_vxGetAllObjects", "_vxSetAllObjects", "_vxRotateObjectBounding", "_vxGenObjectBounding",
    "_vxSetMaterialSelection", "_vxGetMaterialSelection", "_vxSetAttributSelection", "_vxGetAttributSelection",
    "_vxSetHideSelection", "_vxUnhideAll", "_vxFlipSelection", "_vxMergeSelection", "_vxDivideSelection",
    "_vxSplitSelection", "_vxGetSortSelection", "_vxSetSortSelection", "_vxSetTextureSelection",
    "_vxRotateTextureSelection", "_vxSetObjName", "_vxGetObjName", "_vxGetObjPosInfo", "_vxFinalObjectTexture",
    // textures and materials
    "_vxLoadTextureLibs", "_vxSetupTextureLib", "_vxSendTexturePal", "_vxSendTexturePart", "_vxFinalTextureLib",
    "_vxSendGlobalMaterial", "_vxLoadMaterialList", "_vxInitColorTabelle", "_vxSaveTextureBMP",
    // the player's vehicle and the AI's callbacks
    "_vxScapeTankTest", "_vxScapeTankSpeed", "_vxScapeTurmTest", "_vxScapeKannonTest", "_vxScapeCameraTest",
    "_vxScapeHatchTest", "_vxScapeMGTest", "_vxScapeShootMGTest", "_vxScapeSmokeTest", "_vxScapeSmokeMTest",
    "_vxScapeCollisionTest", "_vxFlipDebugInfo",
    // AI callbacks and raw ports
    "_vxGetHitBox", "_vxActivateSwitch", "_vxOutport", "_vxInport",
};

TEST(EngineExports, EveryNameOfTheTablesIsADynamicSymbolOfEachLibraryName) {
  for (const char* file : {"vxobj.so", "vxnop.so", "vxscen.so"}) {
    const auto names = dynamicSymbols(plat::programDir() + file);
    ASSERT_GT(names.size(), 50u) << file;
    for (const char* e : kExports) EXPECT_TRUE(names.count(e)) << file << ": " << e;
  }
}

}  // namespace
