#include "DrawDriver.h"

#include <algorithm>
#include <cstdio>

#include "FaceDrawers.h"
#include "PipelineAccess.h"
#include "RenderList.h"

uint32_t displayModeFlags = 0;
int32_t scenarioStarted = 0;
FixVector viewLightVector = {0, -kFixOne, 0};
uint8_t realismSettings[64] = {};
char targetNameLabel[kLabelSize] = "Error";
char targetTypeLabel[kLabelSize] = "Error";

namespace {

int32_t g_targetWidth = 0;
int32_t g_targetHeight = 0;

void setLabel(char (&label)[kLabelSize], const char* text) {
  std::snprintf(label, sizeof label, "%s", text ? text : "");
}

void setBothLabels(const char* text) {
  setLabel(targetNameLabel, text);
  setLabel(targetTypeLabel, text);
}

template <class Hook, class... Args>
auto ask(const Hook& hook, auto fallback, Args... args) -> decltype(fallback) {
  return hook ? static_cast<decltype(fallback)>(hook(args...)) : fallback;
}

void drawTargetMarker() {
  if (!renderNeighbours.drawPickedActorBox) return;
  ScapeActor* target = ask(renderNeighbours.targetActor, static_cast<ScapeActor*>(nullptr));
  ActorPart* first = target ? target->parts.get() : nullptr;
  if (first && static_cast<uint32_t>(first->frameNumber) == renderFrameNumber) {
    renderNeighbours.drawPickedActorBox(&first->hitBox[8], 8);
  } else if (ask(renderNeighbours.targetObjectIndex, int32_t{-1}) != -1) {
    renderNeighbours.drawPickedActorBox(nullptr, 3);  // the target object's own record
  }
}

void drawEditOverlays() {
  if (renderNeighbours.drawEditSelection) renderNeighbours.drawEditSelection();
  if ((displayModeFlags & 4) && renderNeighbours.drawEditGizmo) renderNeighbours.drawEditGizmo();
  if ((displayModeFlags & 2) && renderNeighbours.drawEditBox) {
    const int32_t listed = std::min(actorPartList.count, kActorPartListSlots);
    for (int32_t j = 0; j < listed; ++j) renderNeighbours.drawEditBox(&actorPartList.parts[j]->hitBox[8]);
  }
}

void makeFaceStage(Viewport* viewport, int mode) { vxMakeFace(viewport, mode); }

}  // namespace

void vxSetDrawClip(const ClipRect& clip) {
  // The clip never reaches past the target, nor past the widest span the kernels draw.
  const int32_t right = std::min({clip.right, g_targetWidth, static_cast<int32_t>(kSpanLongMax)});
  const int32_t bottom = std::min(clip.bottom, g_targetHeight);
  const int32_t left = std::clamp(clip.left, 0, std::max(right, 0));
  const int32_t top = std::clamp(clip.top, 0, std::max(bottom, 0));
  vxSetClipRect(left, top, std::max(right, left), std::max(bottom, top));
}

void vxDoDraw(Viewport* viewport, int) {
  if (scenarioStarted) vxUpdateTargetLabels();
  Surface* surface = viewport->surface.get();
  if (!surface) return;
  g_targetWidth = viewport->width;
  g_targetHeight = viewport->height;
  vxSetFrameBuffer(surface, viewport->width, viewport->height);
  if (ask(renderNeighbours.mapScreenOpen, false)) viewClipRect = {0, 0, vxScreenWidth(), vxScreenHeight() - 1};
  vxSetDrawClip(viewClipRect);

  if (displayModeFlags & 1)
    vxDrawFaceListWire(viewport);
  else
    vxDrawFaceList(viewport);

  drawTargetMarker();
  if (renderNeighbours.debugText) {
    char text[32];
    std::snprintf(text, sizeof text, " WireCount : %d ", wireLineCount);
    renderNeighbours.debugText(0, 400, text);
  }
  drawEditOverlays();
}

void vxUpdateTargetLabels() {
  setBothLabels("Error");
  if (realismSettings[43] == 0) {
    setBothLabels("");
    return;
  }
  ScapeActor* target = ask(renderNeighbours.targetActor, static_cast<ScapeActor*>(nullptr));
  if (!target) {
    if (ask(renderNeighbours.targetObjectIndex, int32_t{-1}) != -1) setBothLabels("");
    return;
  }
  const int32_t unit = target->owner ? ask(renderNeighbours.unitOfActor, int32_t{-1}, target) : -1;
  if (unit < 0) {
    setBothLabels("");
    return;
  }
  int32_t kind = 0;
  if (renderNeighbours.unitTypeKind) renderNeighbours.unitTypeKind(unit, &kind);
  if (ask(renderNeighbours.playerKnowsUnit, false, unit) || realismSettings[6] != 0) {
    setLabel(targetNameLabel, ask(renderNeighbours.unitLabel, static_cast<const char*>(nullptr), unit));
    setLabel(targetTypeLabel, ask(renderNeighbours.unitTypeName, static_cast<const char*>(nullptr), unit));
    return;
  }
  // A message id without text leaves the label empty.
  setLabel(targetNameLabel, "");
  setLabel(targetTypeLabel, ask(renderNeighbours.messageText, static_cast<const char*>(nullptr), kTargetKindMessage + kind));
}

int32_t vxFaceLightLevel(const FixVector* normal, uint32_t flags) {
  FixVector n = *normal;
  if ((flags & face::kDoubleSided) && n.y >= 0) {
    auto negate = [](Fixed v) { return static_cast<Fixed>(0u - static_cast<uint32_t>(v)); };
    n = {negate(n.x), negate(n.y), negate(n.z)};
  }
  const Fixed d = vxFixAdd(vxFixAdd(vxFixMul(n.x, viewLightVector.x), vxFixMul(n.y, viewLightVector.y)),
                           vxFixMul(n.z, viewLightVector.z));
  return std::clamp((d >> 12) + 16, 2, 30);
}

void vxInstallRenderPipeline() {
  RenderStages stages;
  stages.transform = vxTransform;
  stages.makeFace = makeFaceStage;
  stages.doDraw = vxDoDraw;
  vxSetRenderStages(stages);
}
