/*
 * Connects the simulation's functions to the hook tables through which the host, the views and the
 * landscape call it. Each entry is filled only while empty, so whoever installs first keeps it and
 * a second run replaces nothing. vxInstallSimulation sets the map, physics and targeting entries,
 * then runs the crew station, fighting and player command installers in that order. Many of the
 * lambdas only adapt signatures, casting untyped object pointers back to vxMovingObject or turning
 * an actor into its unit index. They read shared state such as bridge.playerVehicle and cockpit
 * when called, not when installed.
 */
#include "Simulation.h"

#include "GroundContact.h"
#include "PhysicsTable.h"
#include "PlayerVehicle.h"
#include "SpottingQueries.h"
#include "TimedImpacts.h"
#include "InfantryAnimation.h"
#include "TankDamage.h"
#include "WeaponMounts.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/EngineHost.h"
#include "engine/host/Impacts.h"
#include "Cockpit.h"
#include "PlayerCamera.h"
#include "engine/host/Views.h"
#include "engine/pipeline/RenderServices.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/scape/UnitActors.h"
#include "engine/host/Commands.h"
#include "engine/host/HostNeighbours.h"
#include "engine/scape/ScapeNeighbours.h"

namespace {

// The cockpit and the player camera in the view change, the landscape, the
// frame's render record and the unit sync.
void installCrewStations() {
  VehicleNeighbours& vehicles = hostNeighbours.vehicles;
  if (!vehicles.loadCockpits) vehicles.loadCockpits = vxLoadCockpits;
  // Clears both ranges in one assignment, the gun sight's and the MG sight's.
  if (!vehicles.zeroSightRanges) vehicles.zeroSightRanges = [] { cockpit.gunSightRange = cockpit.mgSightRange = 0; };
  if (!vehicles.placePlayerCamera)
    vehicles.placePlayerCamera = [](void* object, int32_t dx, int32_t dy) {
      vxPlacePlayerCamera(static_cast<vxMovingObject*>(object), dx, dy);
    };
  // Cockpits and camera are reset together; the camera also forgets that it was placed, so
  // viewerMatrix below answers null until it is placed again.
  if (!vehicles.releaseCrewStations)
    vehicles.releaseCrewStations = [] {
      vxResetCockpits();
      vxResetPlayerCamera(0, 0);
    };
  // The sight and camera commands.
  CommandServices& c = commandServices;
  // Taken here before vxInstallPlayerVehicleCommands runs, which offers _vxScapeCameraTest for the
  // same entry.
  if (!c.turnCamera) c.turnCamera = vxTurnViewCamera;
  // Any nonzero scale selects the MG's, zero the gun's.
  if (!c.selectRangeScale) c.selectRangeScale = [](int scale) { scale ? vxSelectMgScale() : vxSelectGunScale(); };
  // Only a negative direction steps down; zero counts as up.
  if (!c.stepSightRange) c.stepSightRange = [](int direction) { direction < 0 ? vxSightRangeDown() : vxSightRangeUp(); };
  if (!c.setSightZoom) c.setSightZoom = [](int zoom) { vxSetSightZoom(zoom); };
  if (!c.stepSightZoom) c.stepSightZoom = vxToggleSightZoom;
  if (!c.setSightColour)
    c.setSightColour = [](uint32_t colour) {
      // The colour is unpacked from the low byte upwards: 0x804020 passes 0x20, 0x40 and 0x80 in
      // that order.
      vxTintOpticModels(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    };
  ViewNeighbours& views = viewNeighbours;
  if (!views.turretHeading) views.turretHeading = vxPlayerTurretHeading;
  if (!views.resetVehicleControls) views.resetVehicleControls = [] { vxResetVehicleControls(vxPlayerMovingObject()); };
  // The actor stays owned by its moving object; callers get a plain pointer, null without a player
  // object or without an actor.
  if (!views.vehicleActor)
    views.vehicleActor = []() -> ScapeActor* {
      vxMovingObject* m = vxPlayerMovingObject();
      return m ? m->actor.get() : nullptr;
    };
  if (!views.cockpitActor) views.cockpitActor = [] { return cockpit.currentActor; };
  if (!views.selectCockpitSlot) views.selectCockpitSlot = vxSelectCockpitSlot;
  if (!views.currentCockpitSlot) views.currentCockpitSlot = [] { return cockpit.currentSlot; };
  if (!views.startHeadMove) views.startHeadMove = vxStartHeadMove;
  // Until the camera has been placed once the matrix holds no usable view, so callers get null and
  // must check for it.
  if (!views.viewerMatrix)
    views.viewerMatrix = []() -> const FixMatrix* { return playerCamera.placed ? &viewerMatrix : nullptr; };
  if (!scapeNeighbours.cockpitActor) scapeNeighbours.cockpitActor = [] { return cockpit.currentActor; };
  // Works on a copy of the current view services, so the other entries go back unchanged when the
  // whole group is installed again with the clip function added.
  ViewServices render = renderServices.view;
  if (!render.cockpitViewClip) {
    render.cockpitViewClip = vxCockpitViewClip;
    vxInstallViewServices(std::move(render));
  }
}

}  // namespace

// The order of the calls matters because the first function to reach an empty entry stays. The
// crew stations go before the fighting half, and the player's vehicle commands fill what is left.
void vxInstallSimulation() {
  // Only empty entries: a whole map-screen group installed later keeps its own.
  MapScreenNeighbours& map = hostNeighbours.mapScreen;
  if (!map.clearImpacts) map.clearImpacts = vxClearImpacts;
  if (!map.drainNetImpacts) map.drainNetImpacts = vxDrainNetImpacts;
  VehicleNeighbours& vehicles = hostNeighbours.vehicles;
  // Building the physics table and initialising the player's controls form one step for the host,
  // with the table built first.
  if (!vehicles.buildPhysicsTable)
    vehicles.buildPhysicsTable = [] {
      vxBuildPhysicsTable();
      vxInitPlayerControls();
    };
  if (!vehicles.hasSunk)
    vehicles.hasSunk = [](void* object) {
      const VehicleState* v = vxVehicleStateOf(static_cast<vxMovingObject*>(object));
      // An object without vehicle state counts as not sunk.
      return v && v->sunk != 0;
    };
  if (!vehicles.initPlayerSpeedScale)
    vehicles.initPlayerSpeedScale = [](void* object) {
      const VehicleState* v = vxVehicleStateOf(static_cast<vxMovingObject*>(object));
      // The row index is checked against the table before use; if a check fails, speedUnit keeps
      // its previous value. The unit is a ninth of the road speed with its sign reversed, so a
      // roadSpeed of 18 gives -2.
      if (v && vxPhysicsTable && v->physicsIndex >= 0 && v->physicsIndex < kPhysicsRows)
        commands.speedUnit = -vxPhysicsTable[v->physicsIndex].roadSpeed / 9.0f;
    };
  CommandServices& c = commandServices;
  if (!c.markThreat) c.markThreat = vxMarkThreat;
  if (!c.markEnemy) c.markEnemy = vxMarkNearestTarget;
  // A negative step goes back through the targets; zero or a positive step goes forward.
  if (!c.nextTarget) c.nextTarget = [](int step) { step < 0 ? vxPreviousTarget() : vxNextTarget(); };
  if (!c.markCentreTarget) c.markCentreTarget = vxMarkCenterTarget;
  if (!scapeNeighbours.setupVehicle) scapeNeighbours.setupVehicle = vxSetupVehiclePhysics;
  installCrewStations();
  vxInstallFightingSimulation();
  // What the driving step calls of the cockpit, the weapon mounts and the damage model.
  VehicleNeighbours& drive = hostNeighbours.vehicles;
  if (!drive.setInstrumentLevel) drive.setInstrumentLevel = [](int code, int level) { vxSetInstrumentLevel(code, level); };
  if (!drive.setTurretHeading)
    drive.setTurretHeading = [](void* m, int32_t heading) { vxSetTurretHeading(static_cast<vxMovingObject*>(m), heading); };
  if (!drive.updateVehicleWeapons)
    drive.updateVehicleWeapons = [](void* object) {
      auto* m = static_cast<vxMovingObject*>(object);
      // Without an object or an actor the unit index passed on is -1, so the callee is still
      // called and has to accept both a null object and that index.
      vxUpdateVehicleWeapons(m, m && m->actor ? vxActorUnitIndex(m->actor.get()) : -1);
    };
  if (!drive.ammoSpeedValue) drive.ammoSpeedValue = vxAmmoValueA;
  if (!drive.hitReaction) drive.hitReaction = vxHitReaction;
  // The player's vehicle and the AI vehicles have separate driving steps, each with its own
  // landscape entry.
  if (!scapeNeighbours.playerGroundContact) scapeNeighbours.playerGroundContact = vxUpdatePlayerVehicle;
  if (!scapeNeighbours.vehicleMotion) scapeNeighbours.vehicleMotion = vxUpdateAiVehicle;
  vxInstallPlayerVehicleCommands();
}

// Can be called alone, without the cockpit, camera and driving entries. Running it again from
// vxInstallSimulation is harmless to entries already set.
void vxInstallFightingSimulation() {
  ScapeNeighbours& n = scapeNeighbours;
  if (!n.setupInfantry) n.setupInfantry = [](vxMovingObject* m, int32_t unit) { vxSetupInfantry(m, unit); };
  if (!n.infantryAnimation) n.infantryAnimation = [](vxMovingObject* m) { vxUpdateInfantryAnimation(m); };
  if (!n.infantryStateValue)
    n.infantryStateValue = [](const ScapeActor* actor) {
      const InfantryState* s = vxInfantryState(vxActorLocalData(actor));
      // Actors without infantry state report 0, the same value as a squadTarget of 0.
      return s ? s->squadTarget : 0;
    };
  if (!n.damageTank)
    n.damageTank = [](const FixVector* p, const FixVector* a, ScapeActor* actor, int32_t mode, ScapeActor* firing,
                      int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, float direction) {
      return vxDamageTank(p, a, actor, mode, firing, tileX, tileY, subX, subY, direction);
    };
  if (!n.applyBlastDamage) n.applyBlastDamage = [](ScapeActor* actor, int32_t ring) { vxApplyBlastDamage(actor, ring); };
  // Resetting means selecting weapon class 0.
  if (!n.resetWeaponClass) n.resetWeaponClass = [] { vxSetWeaponClass(0); };
  if (!n.unitTypeKind) n.unitTypeKind = [](const ScapeActor* actor) { return vxUnitTypeKind(vxActorUnitIndex(actor)); };
  if (!n.unitIsFootUnit)
    n.unitIsFootUnit = [](const ScapeActor* actor) { return vxUnitIsFootUnit(vxActorUnitIndex(actor)) != 0; };
  if (!n.actorUnitState)
    n.actorUnitState = [](const ScapeActor* actor) {
      const int unit = vxActorUnitIndex(actor);
      // An actor that belongs to no unit has a negative index and reports state 0 without a
      // lookup.
      return unit < 0 ? 0 : vxUnitState(unit);
    };
  // Returns how many actors were written and stops at room, so a full array may mean that more
  // vehicles qualify. The pointers are borrowed from the moving objects.
  if (!n.vehiclesInRect)
    n.vehiclesInRect = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, ScapeActor** actors, int32_t room) {
      // The vehicles standing in the rectangle and filed in the view.
      int32_t count = 0;
      for (int32_t k = 0; k < movingObjectCount && count < room; ++k) {
        const vxMovingObject& m = movingObjects[k];
        const ActorLocalData* d = m.actor ? vxActorLocalData(m.actor.get()) : nullptr;
        // Objects without an actor or local data are passed over, as are kinds other than 1 and 2.
        if (!d || (d->kind != 1 && d->kind != 2) || m.filed != 1) continue;
        // Both edges belong to the rectangle: x0 = 10 and x1 = 12 accept tiles 10, 11 and 12.
        if (m.tileX < x0 || m.tileX > x1 || m.tileY < y0 || m.tileY > y1) continue;
        actors[count++] = m.actor.get();
      }
      return count;
    };
  VehicleNeighbours& v = hostNeighbours.vehicles;
  if (!v.applyCollisionDamage) v.applyCollisionDamage = vxApplyCollisionDamage;
  if (!v.openHatch) v.openHatch = [] { vxOpenUnitHatch(static_cast<vxMovingObject*>(bridge.playerVehicle)); };
  if (!v.setGunElevation)
    v.setGunElevation = [](void* m, int32_t elevation) {
      // vxSetGunElevation takes an address, here that of the lambda's own copy, so a value written
      // back does not reach the caller.
      vxSetGunElevation(static_cast<vxMovingObject*>(m), &elevation);
    };
  if (!v.aimBearingTo)
    v.aimBearingTo = [](void* m, int32_t x, int32_t y, int32_t height) -> uint16_t {
      // The bridge hands the height already in the view's scale.
      ScapeActor* actor = m ? static_cast<vxMovingObject*>(m)->actor.get() : nullptr;
      uint16_t angle = 0;
      // The shift divides the height by 64, so 640 is passed as 10. The angle starts at 0, which
      // is the answer if the call leaves it unwritten.
      vxTurretAngleToPoint(&actor, x, y, height >> 6, &angle);
      return angle;
    };
  CommandServices& c = commandServices;
  if (!c.hatchOpen) c.hatchOpen = [] { return vxHatchOpen() != 0; };
  if (!c.applyMgLimits)
    c.applyMgLimits = [] {
      // Passes the addresses of the command totals themselves, not copies, so the mount works
      // directly on the values that _vxScapeMGTest accumulates.
      vxSetMgMount(static_cast<vxMovingObject*>(bridge.playerVehicle), 0, &commands.mgElevation, &commands.mgTraverse);
    };
  if (!c.applySmokeAim)
    c.applySmokeAim = [] { vxSetSmokeMortarAim(static_cast<vxMovingObject*>(bridge.playerVehicle), commands.smokeAim); };
}
