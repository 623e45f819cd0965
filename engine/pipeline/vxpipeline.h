// The 3-D pipeline's interface for the host: transform, render list, face
// drawers and draw driver. It works on the scene's records (engine/scape).
#pragma once

#include "engine/scape/vxscape.h"
#include "Transform.h"
#include "RenderList.h"
#include "FaceDrawers.h"
#include "DrawDriver.h"
#include "RenderFrame.h"
#include "RenderServices.h"
