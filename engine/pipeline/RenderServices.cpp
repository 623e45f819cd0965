/*
 * Keeps the callbacks the pipeline calls while drawing; installing a group replaces all of its
 * entries, so one left empty also drops the callable installed before it.
 */
#include "RenderServices.h"

#include <utility>

RenderServices renderServices;

void vxInstallLandscapeServices(LandscapeServices services) { renderServices.landscape = std::move(services); }
void vxInstallSpriteServices(SpriteServices services) { renderServices.sprites = std::move(services); }
void vxInstallMarkerServices(MarkerServices services) { renderServices.markers = std::move(services); }
void vxInstallViewServices(ViewServices services) { renderServices.view = std::move(services); }
void vxInstallLabelServices(LabelServices services) { renderServices.labels = std::move(services); }
// Assigning a fresh table also destroys the stored callables and whatever they captured.
void vxClearRenderServices() { renderServices = RenderServices{}; }
