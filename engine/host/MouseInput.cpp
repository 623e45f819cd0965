/*
 * Turns pointer and key messages into game actions and keeps the current target. A button release
 * is offered to one taker after another, and the first that handles it ends the message; what is
 * left over scrolls the message window, fires a gun or picks an actor. The picked points stay in
 * targetState, where vxSelectTarget averages them into an order point and may send a command to
 * the selected wingmen. Pressing on the size bar arms a drag, moves with the left button held
 * carry it on, and a release or a move without that button ends it.
 */
#include "MouseInput.h"

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "EngineHost.h"
#include "GameMessages.h"
#include "Menus.h"
#include "Sound.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/render/ColourTables.h"
#include "platform/Platform.h"

MessageWindowAreas messageAreas;
TargetState targetState;
MouseServices mouseServices;
int32_t pointerX = 0, pointerY = 0;

namespace {

// An empty service yields a value-initialised result: false, a null pointer, 0 or a zeroed
// PickPoint. Void services take the first branch because they have no result to return.
template <class F, class... A>
auto call(const std::function<F>& f, A&&... a) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (f) f(std::forward<A>(a)...);
  } else {
    return f ? f(std::forward<A>(a)...) : R{};
  }
}

// The function is looked up by name on each call, and the command is dropped when the lookup gives
// null.
void ai(int code) {
  using AICommand = void (*)(int);
  if (auto f = vxAIFunction<AICommand>("_AICommand")) f(code);
}

// Marking the first point is enough: vxSelectTarget tests pick[0].z before it reads the other
// points.
void forgetPick() { targetState.pick[0].z = -1; }

bool anyWingmanSelected() {
  for (int w = 1; w <= 5; ++w)
    if (vxIsWingmanSelected(w)) return true;
  return false;
}

void deselectAll() {
  for (int w = 1; w <= 5; ++w) vxDeselectWingman(w);
}

}  // namespace

// The edges themselves are outside: left 10 and right 20 accept x from 11 to 19, so a zeroed
// rectangle contains no point.
int vxPointInRect(int32_t x, int32_t y, const Rect32& r) {
  return x > r.left && x < r.right && y > r.top && y < r.bottom ? 1 : 0;
}

// Works out the order point and unit first, then lets a click on a wingman toggle his selection,
// then sends a command to the wingmen selected earlier, and last sets the marker. Null is a valid
// actor and means bare ground or no target, depending on the pick.
void vxSelectTarget(ScapeActor* actor) {
  TargetState& t = targetState;
  PickPoint point{-1, -1, -1};
  // The order point is the mean of the three picked points: x values of 100, 200 and 330 give 210.
  if (t.pick[0].z != -1) {
    point = {(t.pick[0].x + t.pick[1].x + t.pick[2].x) / 3, (t.pick[0].y + t.pick[1].y + t.pick[2].y) / 3,
             (t.pick[0].z + t.pick[1].z + t.pick[2].z) / 3};
  }
  int unit = actor ? call(mouseServices.unitOfActor, actor) : -1;
  if (!actor) unit = -1;
  // Only an actor that is no unit needs its own position as the order point; a unit is passed on
  // by number.
  if (actor && point.x == -1 && unit == -1) point = call(mouseServices.actorPosition, actor);
  const bool radioOut = call(mouseServices.radioOperatorOut);
  const int wingman = unit >= 0 ? vxWingmanNumber(unit) : -1;
  if (wingman >= 1 && wingman <= 5) {
    // Report 11 is RADIOOPD.WAV. The early return leaves the selection and the former target as
    // they were.
    if (radioOut) {
      vxPlayReport(11);
      return;
    }
    // Read before deselectAll clears it, so that a click on the selected wingman switches him off
    // and leaves no target.
    const bool wasSelected = vxIsWingmanSelected(wingman) != 0;
    deselectAll();
    if (!wasSelected) {
      vxSelectWingman(wingman);
      vxSendWingmanSelection();
    } else {
      vxSendWingmanSelection();
      point = {-1, -1, -1};
      unit = -1;
      actor = nullptr;
    }
  }
  // Unit and point are stored before the commands below, so whatever those reach already finds the
  // new target.
  vxSetOrderTargetUnit(unit);
  t.orderPoint = point;
  // The test on wingman keeps the click that has just selected one from also counting as an order.
  if (anyWingmanSelected() && !radioOut && wingman < 1) {
    if (unit == -1 && point.x != -1) {
      if (commands.alt) {
        ai(18);
      } else {
        ai(29);
        // The pick must be forgotten before the nested call. That call then has neither point nor
        // unit, so it cannot enter this branch again.
        deselectAll();
        forgetPick();
        vxSelectTarget(nullptr);
        return;
      }
    } else if (unit >= 0 && vxUnitSide(unit) != vxPlayerSide()) {
      ai(18);
    }
  }
  if (unit >= 0) {
    t.markerColour = vxPackColour(vxUnitSpotted(vxPlayerUnit, unit) ? 0xFFFFFF : 0x808080);
    t.markerShape = 1;
  } else {
    t.markerColour = vxPackColour(0xFFFF);
    t.markerShape = 0;
  }
  t.actor = actor;
  // The debug text shows the unit at (640, 40) while debug text is on.
}

// The pick is forgotten before the selection, or its average would be stored as the order point
// again.
void vxClearTarget() {
  deselectAll();
  forgetPick();
  vxSelectTarget(nullptr);
}

void vxKeyboardInput(int key) {
  if (commands.chatTyping || commands.chatMode) {
    call(mouseServices.chatKey, key);
    return;
  }
  const uint8_t* keys = plat::keyState();
  if (!engineScenario.scenarioStarted && call(mouseServices.editObjectLoaded)) {
    // Each press of H, Left, Right, Numpad 7 or Numpad 1 moves its part once.
    auto pressed = [keys](int vk) { return (keys[vk] & 0x80) != 0; };
    if (pressed('H')) call(mouseServices.toggleEditHatch);
    if (pressed(0x25)) call(mouseServices.turnEditPart, 4, 2, -4096);
    if (pressed(0x27)) call(mouseServices.turnEditPart, 4, 2, 4096);
    if (pressed(0x67)) call(mouseServices.turnEditPart, 5, 0, 512);
    if (pressed(0x61)) call(mouseServices.turnEditPart, 5, 0, -512);
  }
  // Keys are only added here, so a press stays recorded after the key is up. The editor's keys
  // above are recorded too.
  for (int c = 0; c < 256; ++c) engineHost.input[c] |= keys[c];
}

void vxMouseDownInput(int32_t x, int32_t y, int) {
  pointerX = x, pointerY = y;
  // A value other than kNoDrag arms the drag; the first move replaces it with the centre of the
  // bar.
  if (messageAreas.shown && vxPointInRect(x, y, messageAreas.sizeBar)) {
    messageAreas.dragAnchor = y;
    messageWindow.redraw = 1;
  }
}

void vxMouseUpInput(int32_t x, int32_t y, int code) {
  pointerX = x, pointerY = y;
  // Ends the drag before the returns below, so a release that a menu takes cannot leave the bar
  // attached to the pointer.
  messageAreas.dragAnchor = kNoDrag;
  // The third argument is 1 for a release, 2 for a move with the left button held and 0 for a move
  // without it.
  if (vxMenuMouse(x, y, 1)) return;
  if (call(mouseServices.mapScreenMouse, x, y, 1)) return;
  if (engineHost.mouseTankSwitch && call(mouseServices.mouseTankMouse, x, y, 1)) return;
  if (messageAreas.shown) {
    if (vxPointInRect(x, y, messageAreas.upArrow)) {
      messageWindow.redraw = 1;
      return vxExecuteCommand(UC_SCROLL_UP_MSGWIN, 0, 0);
    }
    if (vxPointInRect(x, y, messageAreas.downArrow)) {
      messageWindow.redraw = 1;
      return vxExecuteCommand(UC_SCROLL_DOWN_MSGWIN, 0, 0);
    }
  }
  // Another button drops the target but, unlike vxClearTarget, keeps the wingmen selected.
  if (code != kButtonLeft) {
    forgetPick();
    return vxSelectTarget(nullptr);
  }
  const int view = engineHost.currentView.view;
  if (view == 8) return vxExecuteCommand(UC_KANNON_SHOOT, 0, 0);
  if (view == 14) return vxExecuteCommand(UC_MG1_SHOOT, 0, 0);
  ScapeActor* actor = nullptr;
  // Control skips pick mode 0 and goes straight to mode 1, which otherwise runs only when mode 0
  // finds no actor.
  if (!commands.control) actor = call(mouseServices.pickActor, x, y, 0, targetState.pick);
  if (!actor) actor = call(mouseServices.pickActor, x, y, 1, targetState.pick);
  if (actor) {
    const PickPoint at = call(mouseServices.actorPosition, actor);
    const char* area = vxAreaNameAt(at.x, at.y);
    const char* model = call(mouseServices.actorModelName, actor);
    if (area && *area && model && (std::strcmp(model, "AASIGNA") == 0 || std::strcmp(model, "AASIGNB") == 0)) {
      using SendLog = int (*)(int, const char*, ...);
      if (auto log = vxAIFunction<SendLog>("_SendLogMessage")) log(5, " '%s' ", area);
    }
  }
  // A null actor is passed on too, since the picked points may still give an order point on the
  // ground.
  vxSelectTarget(actor);
}

void vxMouseMoveInput(int32_t x, int32_t y, int code) {
  pointerX = x, pointerY = y;
  if (messageAreas.upHover || messageAreas.downHover) {
    messageAreas.upHover = messageAreas.downHover = 0;
    messageWindow.redraw = 1;
  }
  // The code is tested as a bit here, so 24, both buttons together, also counts as left.
  const bool left = (code & kButtonLeft) != 0;
  if (left) {
    if (vxMenuMouse(x, y, 2)) return;
    if (call(mouseServices.mapScreenMouse, x, y, 2)) return;
    if (engineHost.mouseTankSwitch && !messageWindow.redraw) call(mouseServices.mouseTankMouse, x, y, 2);
  } else {
    vxMenuMouse(x, y, 0);
    call(mouseServices.mapScreenMouse, x, y, 0);
    if (engineHost.mouseTankSwitch) call(mouseServices.mouseTankMouse, x, y, 0);
    messageAreas.dragAnchor = kNoDrag;
    return;
  }
  if (messageAreas.dragAnchor != kNoDrag) {
    // The anchor follows the centre of the bar as last drawn, so the distance shrinks as the
    // window catches up with the pointer.
    const int32_t anchor = (messageAreas.sizeBar.top + messageAreas.sizeBar.bottom) / 2;
    messageAreas.dragAnchor = anchor;
    if (y < anchor - 16) {
      // Sixteen pixels either way do nothing; beyond that it is one step plus one for each full 32
      // pixels. With the anchor at 200, y 150 gives 50 / 32 + 1 = 2 steps.
      for (int n = (anchor - y) / 32 + 1; n > 0; --n) vxExecuteCommand(UC_SIZE_UP_MSGWIN, 0, 0);
      return;
    }
    if (y > anchor + 16) {
      for (int n = (y - anchor) / 32 + 1; n > 0; --n) vxExecuteCommand(UC_SIZE_DOWN_MSGWIN, 0, 0);
      return;
    }
  }
  if (messageAreas.shown) {
    if (vxPointInRect(x, y, messageAreas.upArrow)) messageWindow.redraw = 1, messageAreas.upHover = 1;
    if (vxPointInRect(x, y, messageAreas.downArrow)) messageWindow.redraw = 1, messageAreas.downHover = 1;
  }
}
