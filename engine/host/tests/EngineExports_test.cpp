// Every name of the engine's editor-facing export tables is a dynamic symbol
// of the engine library, under each of its file names.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

std::set<std::string> dynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> image(in ? size_t(in.tellg()) : 0);
  in.seekg(0);
  in.read(image.data(), std::streamsize(image.size()));
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  auto section = [&](size_t i) {
    Elf64_Shdr sh{};
    const size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (at + sizeof sh <= image.size()) std::memcpy(&sh, image.data() + at, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr str = section(sym.sh_link);
    for (size_t off = sym.sh_offset; off + sizeof(Elf64_Sym) <= sym.sh_offset + sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, image.data() + off, sizeof s);
      if (s.st_shndx == SHN_UNDEF || s.st_name >= str.sh_size) continue;
      const char* name = image.data() + str.sh_offset + s.st_name;
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  return names;
}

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
