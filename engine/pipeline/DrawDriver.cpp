/*
 * Draws a prepared frame into the viewport's surface and supplies the target labels and face light
 * levels that go with it. vxInstallRenderPipeline registers the stages, and vxDoDraw is the last
 * of them: it refreshes the labels, binds the surface, sets the clip, draws the face list and then
 * the markers and edit overlays. The target size is kept in file variables that vxDoDraw must set
 * before vxSetDrawClip reads them. Host services are optional, and an unset one is skipped or
 * replaced by a fallback.
 */
#include "DrawDriver.h"

#include <algorithm>
#include <cstdio>

#include "FaceDrawers.h"
#include "PipelineAccess.h"
#include "RenderList.h"
#include "RenderServices.h"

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

// The fallback's type is also the result type, which is why callers pass int32_t{-1} or a typed
// null pointer.
template <class Service, class... Args>
auto ask(const Service& service, auto fallback, Args... args) -> decltype(fallback) {
  return service ? static_cast<decltype(fallback)>(service(args...)) : fallback;
}

void drawTargetMarker() {
  const auto& drawBox = renderServices.markers.drawPickedActorBox;
  if (!drawBox) return;
  ScapeActor* target = renderFrame.targetActor;
  ActorPart* first = target ? target->parts.get() : nullptr;
  // A part's hit box counts only if the part was stamped in this frame; otherwise the target
  // object, if there is one, is marked instead.
  if (first && static_cast<uint32_t>(first->frameNumber) == engineProcess.renderFrameNumber) {
    drawBox(&first->hitBox[8], 8);
  } else if (renderFrame.targetObjectIndex != -1) {
    drawBox(nullptr, 3);  // the target object's own record
  }
}

void drawEditOverlays() {
  const MarkerServices& markers = renderServices.markers;
  const uint32_t mode = engineProcess.displayModeFlags;
  if (markers.drawEditSelection) markers.drawEditSelection();
  if ((mode & 4) && markers.drawEditGizmo) markers.drawEditGizmo();
  if ((mode & 2) && markers.drawEditBox) {
    // The count may exceed the slots of the list, so it is capped before indexing.
    const int32_t listed = std::min(actorPartList.count, kActorPartListSlots);
    for (int32_t j = 0; j < listed; ++j) markers.drawEditBox(&actorPartList.parts[j]->hitBox[8]);
  }
}

void makeFaceStage(Viewport* viewport, int mode) { vxMakeFace(viewport, mode); }

}  // namespace

void vxSetDrawClip(const ClipRect& clip) {
  // The clip never reaches past the target, nor past the widest span the kernels draw.
  const int32_t right = std::min({clip.right, g_targetWidth, static_cast<int32_t>(kSpanLongMax)});
  const int32_t bottom = std::min(clip.bottom, g_targetHeight);
  // The upper bound is raised to 0 because std::clamp needs low <= high. A clip from 700 to 800 on
  // a 640 wide target becomes 640 to 640, and one ending at -5 becomes 0 to 0: empty, but never
  // reversed.
  const int32_t left = std::clamp(clip.left, 0, std::max(right, 0));
  const int32_t top = std::clamp(clip.top, 0, std::max(bottom, 0));
  vxSetClipRect(left, top, std::max(right, left), std::max(bottom, top));
}

void vxDoDraw(Viewport* viewport, int) {
  if (engineScenario.scenarioStarted) vxUpdateTargetLabels();
  Surface* surface = viewport->surface.get();
  if (!surface) return;
  g_targetWidth = viewport->width;
  g_targetHeight = viewport->height;
  vxSetFrameBuffer(surface, viewport->width, viewport->height);
  // This replaces the shared viewClipRect, not a copy, so the full-screen clip stays after the map
  // closes until something sets another.
  if (renderFrame.mapScreenOpen) viewClipRect = {0, 0, vxScreenWidth(), vxScreenHeight() - 1};
  vxSetDrawClip(viewClipRect);

  if (engineProcess.displayModeFlags & 1)
    vxDrawFaceListWire(viewport);
  else
    vxDrawFaceList(viewport);

  drawTargetMarker();
  if (renderServices.view.debugText) {
    char text[32];
    std::snprintf(text, sizeof text, " WireCount : %d ", wireLineCount);
    renderServices.view.debugText(0, 400, text);
  }
  drawEditOverlays();
}

// "Error" remains only when there is neither a target actor nor a target object. Labels switched
// off by realism[43], a target object alone, or an actor without a unit give empty texts. A unit
// that is known, or any unit when realism[6] is set, shows its name and type; others show only
// their kind.
void vxUpdateTargetLabels() {
  setBothLabels("Error");
  const uint8_t* realism = engineScenario.realismSettings;
  if (realism[43] == 0) {
    setBothLabels("");
    return;
  }
  ScapeActor* target = renderFrame.targetActor;
  if (!target) {
    if (renderFrame.targetObjectIndex != -1) setBothLabels("");
    return;
  }
  const LabelServices& labels = renderServices.labels;
  const int32_t unit = target->owner ? ask(labels.unitOfActor, int32_t{-1}, target) : -1;
  if (unit < 0) {
    setBothLabels("");
    return;
  }
  int32_t kind = 0;
  if (labels.unitTypeKind) labels.unitTypeKind(unit, &kind);
  if (ask(labels.playerKnowsUnit, false, unit) || realism[6] != 0) {
    setLabel(targetNameLabel, ask(labels.unitLabel, static_cast<const char*>(nullptr), unit));
    setLabel(targetTypeLabel, ask(labels.unitTypeName, static_cast<const char*>(nullptr), unit));
    return;
  }
  // A message id without text leaves the label empty.
  setLabel(targetNameLabel, "");
  setLabel(targetTypeLabel, ask(labels.messageText, static_cast<const char*>(nullptr), kTargetKindMessage + kind));
}

// The light product is 16.16 fixed point, and the shift by 12 turns it into sixteenths around a
// middle level of 16. A product of 0.5 gives 8 + 16 = 24, while 1.0 gives 32 and is cut to 30, and
// -1.0 gives 0 and is raised to 2.
int32_t vxFaceLightLevel(const FixVector* normal, uint32_t flags) {
  FixVector n = *normal;
  if ((flags & face::kDoubleSided) && n.y >= 0) {
    // Negating through unsigned keeps the smallest value from overflowing; it wraps to itself.
    auto negate = [](Fixed v) { return static_cast<Fixed>(0u - static_cast<uint32_t>(v)); };
    n = {negate(n.x), negate(n.y), negate(n.z)};
  }
  const FixVector& light = renderFrame.viewLightVector;
  const Fixed d = vxFixAdd(vxFixAdd(vxFixMul(n.x, light.x), vxFixMul(n.y, light.y)), vxFixMul(n.z, light.z));
  return std::clamp((d >> 12) + 16, 2, 30);
}

void vxInstallRenderPipeline() {
  RenderStages stages;
  stages.transform = vxTransform;
  stages.makeFace = makeFaceStage;
  stages.doDraw = vxDoDraw;
  vxSetRenderStages(stages);
}
