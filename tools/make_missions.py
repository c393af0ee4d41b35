#!/usr/bin/python3
"""Writes the missions that share the Outpost's player, heads-up display, screens and intro.

The shared blocks are copied from content/scenes/Outpost.json each time this runs, so a change
to the Outpost's HUD or screens reaches every mission by running the script again. Each level's
own geometry, soldiers, objectives and map markers are the data in the level functions below.

    /usr/bin/python3 tools/make_missions.py            # writes content/scenes/<Level>.json
    /usr/bin/python3 tools/make_missions.py --check    # fails when a written scene is stale
"""

import copy
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

# The Outpost's objects every mission takes as they are (GameManager is rebuilt per level from
# the Outpost's one, keeping its links to the shared blocks).
SHARED = ["CombatFeedback", "Player", "ThirdPersonModel", "ThirdPersonCamera", "Intro",
          "GamePlay", "EventSystem", "MissionScreens", "ButtonClick", "Configuration", "Loadout"]

SURFACE_SCALE = {"concrete": 0.3, "wood": 0.65, "metal": 0.5, "sand": 0.2, "foliage": 0.8,
                 "camouflage": 1.5}
OBJECTIVE_ICON = [1, 0.85, 0.2, 1]
SPAWNED_SOLDIER = "templates/spawned_soldier.json"


def material(surface=None, color=(1, 1, 1, 1), scale=None, emission=None):
    m = {"color": list(color)}
    if surface:
        m["texture"] = {"texture": f"textures/surfaces/{surface}.png"}
        m["normalMap"] = {"texture": f"textures/surfaces/{surface}_normal.png"}
        m["textureScale"] = scale if scale is not None else SURFACE_SCALE[surface]
    if emission:
        m["emissionEnabled"] = True
        m["emission"] = list(emission)
    return m


def renderer(mesh, mat, **extra):
    fields = {"mesh": mesh, "material": mat}
    fields.update(extra)
    return {"type": "MeshRenderer", "fields": fields}


def marker(label, kind="Objective", picture="objective", icon=OBJECTIVE_ICON, size=14, active=None):
    fields = {"label": label, "kind": kind, "picture": {"picture": f"textures/minimap/{picture}.png"},
              "icon": icon, "size": size}
    if active is not None:
        fields["isActive"] = active
    return {"type": "MinimapMarker", "fields": fields}


def trigger(size, center=None, pairs_with=None):
    fields = {"isTrigger": True, "size": list(size)}
    if center:
        fields["center"] = list(center)
    if pairs_with:
        fields["pairsWithTag"] = pairs_with
    return {"type": "BoxCollider", "fields": fields}


class Level:
    """Collects one level's objects; the helpers place the pieces every mission is made of."""

    def __init__(self, name, title):
        self.name = name
        self.title = title
        self.objects = []
        self.objectives = []   # (description, enemy group id or None, started by a door)
        self.markers = {}      # objective number -> marker object id
        self.map_marks = []    # (number or "", text, x, z) for the intro map
        self.map_blocks = []   # (x0, z0, x1, z1, colour) for the intro map
        self.soldiers = 0
        self.intel_count = 0
        self.cameras = 0
        # Set by each level: where the player starts (x, z), facing (degrees about y) and height,
        # the sun and render settings, the minimap's radius, the ground's half size, a clock.
        self.start, self.facing, self.start_y = (0, 0), 0, 0.05
        self.sun, self.render = {}, {}
        self.world_radius = 95
        self.half = 55
        self.clock_seconds = None
        self.player_extra = []

    def add(self, obj):
        self.objects.append(obj)
        return obj

    # Geometry -----------------------------------------------------------------------------

    def box(self, name, pos, size, surface="concrete", color=(1, 1, 1, 1), rot=None,
            solid=True, mesh="Cube", on_map=None):
        scale = list(size)
        collider = {"type": "BoxCollider"}
        if mesh == "Cylinder":  # the primitive is 2 m tall
            scale[1] = size[1] / 2
            collider["fields"] = {"size": [1, 2, 1]}
        obj = {"name": name, "position": list(pos), "scale": scale,
               "components": ([collider] if solid else [])
               + [renderer(mesh, material(surface, color))]}
        if rot:
            obj["rotation"] = list(rot)
        if on_map:
            self.map_blocks.append((pos[0] - size[0] / 2, pos[2] - size[2] / 2,
                                    pos[0] + size[0] / 2, pos[2] + size[2] / 2, on_map))
        return self.add(obj)

    def ground(self, half, surface="sand", color=(1, 1, 1, 1), fence=2.0, fence_surface="concrete",
               fence_color=(0.9, 0.9, 0.88, 1)):
        self.half = half
        self.box("Ground", [0, -0.5, 0], [2 * half + 10, 1, 2 * half + 10], surface, color)
        h = fence
        for name, pos, size in (("FenceNorth", [0, h, half], [2 * half, 2 * h, 1]),
                                ("FenceSouth", [0, h, -half], [2 * half, 2 * h, 1]),
                                ("FenceWest", [-half, h, 0], [1, 2 * h, 2 * half]),
                                ("FenceEast", [half, h, 0], [1, 2 * h, 2 * half])):
            self.box(name, pos, size, fence_surface, fence_color)

    def crates(self, spots, surface="wood"):
        for i, (x, z, s) in enumerate(spots, 1):
            self.box(f"Cover{i}", [x, s / 2, z], [s, s, s], surface)

    def walls(self, prefix, segments, height=3.5, surface="concrete", color=(0.95, 0.95, 0.92, 1),
              thickness=0.4, on_map=(0.55, 0.52, 0.46, 1)):
        """Walls from (x0, z0) to (x1, z1), each along one axis."""
        for i, (x0, z0, x1, z1) in enumerate(segments, 1):
            cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
            sx = abs(x1 - x0) if x1 != x0 else thickness
            sz = abs(z1 - z0) if z1 != z0 else thickness
            self.box(f"{prefix}Wall{i}", [cx, height / 2, cz], [sx, height, sz], surface, color,
                     on_map=on_map)

    def roof(self, name, x0, z0, x1, z1, height=3.5, color=(0.6, 0.6, 0.62, 1)):
        self.box(name, [(x0 + x1) / 2, height + 0.1, (z0 + z1) / 2],
                 [abs(x1 - x0), 0.2, abs(z1 - z0)], "metal", color)

    def lamp(self, name, pos, color=(1, 0.85, 0.55, 1), light=False, rng=14, intensity=1.4):
        x, y, z = pos
        self.box(f"{name}Post", [x, y / 2, z], [0.2, y, 0.2], "metal", (0.35, 0.35, 0.38, 1))
        obj = self.box(f"{name}Lamp", [x, y + 0.15, z], [0.5, 0.3, 0.5], None, color, solid=False,
                       mesh="Sphere")
        obj["components"][0]["fields"]["material"].update(
            {"emissionEnabled": True, "emission": list(color)})
        obj["components"][0]["fields"]["castShadows"] = False
        if light:
            self.add({"name": f"{name}Light", "position": [x, y - 0.3, z],
                      "components": [{"type": "Light", "fields": {
                          "type": "Point", "color": list(color), "intensity": intensity,
                          "range": rng}}]})

    def bushes(self, spots):
        for i, (x, z, s) in enumerate(spots, 1):
            self.box(f"Bush{i}", [x, s * 0.3, z], [s, s * 0.8, s * 1.1], "foliage", solid=False,
                     mesh="Sphere")

    # People -------------------------------------------------------------------------------

    def route(self, rid, points):
        self.add({"name": rid[0].upper() + rid[1:], "id": rid,
                  "components": [{"type": "WaypointGroup"}],
                  "children": [{"name": chr(65 + i), "position": [x, 0, z]}
                               for i, (x, z) in enumerate(points)]})

    def soldier(self, sid, pos, route=None, mode="patrol", active=True, yaw=0, on_death=None,
                extra=()):
        ai = {"walkOnPatrol": mode == "patrol"}
        if route:
            ai["route"] = {"ref": route}
        if mode == "watch":
            ai["standWatch"] = True
        if mode == "hunt":
            ai["huntPlayer"] = True
        override = {"EnemyAI": ai}
        if on_death:
            override["EnemyDamage"] = {"onDeath": on_death}
        name = sid[0].upper() + sid[1:]
        obj = {"template": "templates/soldier.json", "name": name, "id": sid,
               "position": [pos[0], 0, pos[1]] if len(pos) == 2 else list(pos),
               "override": override,
               "components": [{"type": "MyAISaver", "fields": {"aiKey": name}}] + list(extra) + [
                   marker("", "Enemy", "enemy", [1, 0.2, 0.15, 1], 11, active=False),
                   {"type": "AlertMarker"}]}
        if yaw:
            obj["rotation"] = [0, yaw, 0]
        if not active:
            obj["active"] = False
        self.soldiers += 1
        return self.add(obj)

    def spawn_entry(self, sid, pos, name=None):
        """A group entry that places its soldier from the template when it is switched on."""
        self.soldiers += 1
        return self.add({"name": sid[0].upper() + sid[1:], "id": sid, "active": False,
                         "position": [pos[0], 0, pos[1]],
                         "components": [{"type": "EnemySpawner", "fields": {
                             "enemy": {"template": SPAWNED_SOLDIER}, "huntPlayer": True,
                             "enemyName": name or sid}}]})

    def group(self, gid, entries, offset=1.0, area=None):
        """An enemy group; with `area` (centre, size) it is also a spawn area the player enters."""
        obj = {"name": gid[0].upper() + gid[1:], "id": gid, "components": []}
        if area:
            obj["position"] = list(area[0])
            obj["components"].append(trigger(area[1]))
        obj["components"].append({"type": "EnemySpawnersController", "fields": {
            "spawners": [{"ref": e} for e in entries], "timeOffset": offset}})
        return self.add(obj)

    def zone_changer(self, name, pos, size, on_enter):
        return self.add({"name": name, "position": list(pos),
                         "components": [trigger(size), {"type": "ZoneChanger", "fields": {
                             "OnEnter": on_enter, "OnExit": []}}]})

    # Objectives ---------------------------------------------------------------------------

    def objective(self, text, spawner=None, by_door=False):
        """Objective number len+1; `spawner` is its enemy group, started when the objective is
        done, or (by_door) by the door that completes it."""
        self.objectives.append((text, spawner, by_door))
        return len(self.objectives)

    def complete(self, n):
        return [{"target": "gm", "method": "CompleteObjective", "component": "myGameManager",
                 "arg": n}]

    def place(self, n, mid, name, pos, size, label):
        """A place to reach: entering it completes objective n."""
        self.markers[n] = mid
        self.map_marks.append((n, label, pos[0], pos[2]))
        return self.add({"name": name, "id": mid, "position": list(pos), "components": [
            trigger(size),
            {"type": "TriggerEvents", "fields": {"once": True, "onEnter": self.complete(n)}},
            marker(str(n))]})

    def target_mark(self, n, mid, name, pos):
        """The map's mark of a target to shoot (objective n). It stands on its own, not on the
        soldier: a dead soldier's body goes, and its marker with it, before the objective can
        take the mark off the map."""
        self.markers[n] = mid
        return self.add({"name": name, "id": mid, "position": list(pos),
                         "components": [marker(str(n))]})

    def blueprint(self, n, name, pos, prompt, label, table=True):
        """Papers on a table, taken with E (or the prompt's touch button)."""
        mid = f"marker{n}"
        self.markers[n] = mid
        self.map_marks.append((n, label, pos[0], pos[2]))
        if table:
            self.box(f"{name}Table", [pos[0], 0.45, pos[2]], [1.6, 0.9, 1.0], "wood")
        return self.add({"name": name, "id": mid, "position": [pos[0], 0.95, pos[2]],
                         "scale": [0.6, 0.05, 0.4], "components": [
            renderer("Cube", material(None, (0.2, 0.4, 0.9, 1))),
            {"type": "BoxCollider", "fields": {"isTrigger": False}},
            {"type": "blueprintpack", "fields": {
                "map2": {"ref": mid, "component": "MinimapMarker"}, "objectiveNum": n}},
            marker(str(n)),
            {"type": "InteractPrompt", "fields": {
                "prompt": prompt, "key": "E", "reach": 2.5,
                "promptObject": {"ref": "interactPrompt"},
                "promptLabel": {"ref": "interactPromptText", "component": "Text"},
                "onUse": [{"target": mid, "method": "Take", "component": "blueprintpack"}]}}]})

    def machine(self, n, name, pos, label, key, lit_after=None, lit_before=None, needs=None,
                body=(1.6, 1.6, 0.6), cam=(2.5, 1.2, -3, 10, -30)):
        """A security machine: the player stands in it and holds the unlock button."""
        mid = f"marker{n}"
        self.markers[n] = mid
        self.map_marks.append((n, label, pos[0], pos[2]))
        fields = {"isObjectiveMachine": True, "objectiveIndex": n, "count": 10, "animOffset": 1,
                  "cameraPos": {"ref": f"{mid}Cam"}, "thirdPersonPos": {"ref": f"{mid}Stand"},
                  "objectsToActive": [{"ref": r} for r in (lit_after or [])],
                  "objectsToUnActive": [{"ref": r} for r in (lit_before or [])]}
        if needs:
            fields.update({"isObjectivesToComplete": True, "completedObjectIndex": needs})
        return self.add({"name": name, "id": mid, "position": list(pos), "components": [
            trigger([4, 3, 4]),
            {"type": "AudioSource", "enabled": False, "fields": {
                "clip": {"clip": "sfx/unlock_hum.wav"}, "loop": True, "playOnAwake": True}},
            {"type": "ObjectiveMachine", "fields": fields},
            {"type": "ObjectsSaver", "fields": {"key": key}},
            marker(str(n))], "children": [
            {"name": "Body", "position": [0, -0.2, 1.2], "scale": list(body),
             "components": [renderer("Cube", material("metal", (0.55, 0.6, 0.65, 1), 1.0))]},
            {"name": "Stand", "id": f"{mid}Stand", "position": [0, -1, 0.2]},
            {"name": "CamSpot", "id": f"{mid}Cam", "position": list(cam[:3]),
             "rotation": [cam[3], cam[4], 0]}]})

    def light_cube(self, oid, pos, color, active=True):
        obj = {"name": oid[0].upper() + oid[1:], "id": oid, "position": list(pos),
               "scale": [0.3, 0.3, 0.3],
               "components": [renderer("Cube", material(None, color, emission=color),
                                       castShadows=False)]}
        if not active:
            obj["active"] = False
        return self.add(obj)

    def door(self, n, name, pos, label, key, width=3.0, yaw=0, needs=None, spawner=None,
             keypad=False, height=3.0):
        """A sliding double door in a gap `width` wide, opened by holding the unlock button in
        front of it (the -z side in its own frame)."""
        mid = f"marker{n}"
        self.markers[n] = mid
        self.map_marks.append((n, label, pos[0], pos[2]))
        half = width / 2
        fields = {"isObjectiveMachine": True, "objectiveIndex": n, "count": 10, "speed": 1.5,
                  "animOffset": 1, "cameraPos": {"ref": f"{mid}Cam"},
                  "thirdPersonPos": {"ref": f"{mid}Stand"},
                  "movingObjects": [
                      {"movingObject": {"ref": f"{mid}L"}, "targetPosition": {"ref": f"{mid}LOpen"}},
                      {"movingObject": {"ref": f"{mid}R"}, "targetPosition": {"ref": f"{mid}ROpen"}}]}
        if keypad:
            fields.update({"isKeypadDoor": True, "ThirdPrsnKeyPadModel": {"ref": f"{mid}Keypad"}})
        else:
            fields["isDoor"] = True
        if needs:
            fields.update({"isObjectivesToComplete": True, "completedObjectIndex": needs})
        if spawner is not None:
            fields.update({"isSpawnEnemy": True, "spawnerIndex": spawner - 1})
        leaf = [half, height, 0.3]
        metal = material("metal", (0.75, 0.85, 0.95, 1), 0.5)
        children = [
            {"name": "DoorLeft", "id": f"{mid}L", "position": [-half / 2, 0, 0], "scale": leaf,
             "components": [{"type": "BoxCollider"}, renderer("Cube", metal),
                            {"type": "AudioSource", "enabled": False, "fields": {
                                "clip": {"clip": "sfx/door_slide.wav"}, "loop": True,
                                "playOnAwake": True}}]},
            {"name": "DoorRight", "id": f"{mid}R", "position": [half / 2, 0, 0], "scale": leaf,
             "components": [{"type": "BoxCollider"}, renderer("Cube", metal)]},
            {"name": "DoorLeftOpen", "id": f"{mid}LOpen", "position": [-half * 1.5 - 0.1, 0, 0]},
            {"name": "DoorRightOpen", "id": f"{mid}ROpen", "position": [half * 1.5 + 0.1, 0, 0]},
            {"name": "Stand", "id": f"{mid}Stand", "position": [half + 0.7, -height / 2, -1.2]},
            {"name": "CamSpot", "id": f"{mid}Cam", "position": [half + 3.5, 0.5, -6],
             "rotation": [8, -30, 0]}]
        if keypad:
            keys = [{"name": f"Key{r * 3 + c + 1}", "position": [(c - 1) * 0.09, 0.02 - r * 0.09, -0.04],
                     "scale": [0.065, 0.065, 0.03],
                     "components": [renderer("Cube", material(None, (0.8, 0.8, 0.78, 1)))]}
                    for r in range(3) for c in range(3)]
            children.append({"name": "Keypad", "position": [half + 0.5, 0, -0.2], "children": [
                {"name": "Plate", "scale": [0.36, 0.5, 0.06],
                 "components": [renderer("Cube", material("metal", (0.3, 0.32, 0.35, 1), 0.5))]},
                {"name": "Screen", "position": [0, 0.17, -0.04], "scale": [0.28, 0.09, 0.02],
                 "components": [renderer("Cube", material(None, (0.1, 0.9, 0.3, 1),
                                                          emission=(0.1, 0.6, 0.2, 1)))]}] + keys})
            children.append({"name": "KeypadView", "id": f"{mid}Keypad", "active": False,
                             "position": [half + 0.3, 0.05, -1.3], "rotation": [0, 8, 0],
                             "children": [
                                 {"name": "Camera", "components": [{"type": "Camera", "fields": {
                                     "fieldOfView": 40, "depth": 1,
                                     "backgroundColor": [0.1, 0.1, 0.12, 1]}}]}]})
        obj = {"name": name, "id": mid, "position": [pos[0], height / 2, pos[2]],
               "components": [
                   trigger([width + 2, height, 4], [0, 0, -2.2]),
                   {"type": "AudioSource", "enabled": False, "fields": {
                       "clip": {"clip": "sfx/unlock_hum.wav"}, "loop": True, "playOnAwake": True}},
                   {"type": "ObjectiveMachine", "fields": fields},
                   {"type": "ObjectsSaver", "fields": {"key": key}},
                   marker(str(n))], "children": children}
        if yaw:
            obj["rotation"] = [0, yaw, 0]
        return self.add(obj)

    def camera(self, cid, pos, yaw, enemies, pitch=20, sweep=40, view=(8, 6, 14)):
        """A sweeping security camera; the player in its cone sets `enemies` hunting."""
        self.cameras += 1
        num = self.cameras
        keys = [{"time": 0, "value": [pitch, yaw - sweep, 0]},
                {"time": 4, "value": [pitch, yaw + sweep, 0]},
                {"time": 8, "value": [pitch, yaw - sweep, 0]}]

        def part(name, suffix, p, s, mesh, col, active=True, extra=()):
            o = {"name": name, "id": f"{cid}{suffix}", "position": p, "scale": s,
                 "components": [renderer(mesh, material(None, col))] + list(extra)}
            if not active:
                o["active"] = False
            return o

        self.map_marks.append(("", "C", pos[0], pos[2]))
        return self.add({"name": cid[0].upper() + cid[1:], "id": cid, "position": list(pos),
                         "rotation": [pitch, yaw, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [0.8, 0.6, 1.0]}},
            {"type": "Animator", "fields": {"defaultState": "Sweep", "states": [
                {"name": "Sweep", "duration": 8, "loop": True, "tracks": [
                    {"property": "localEulerAngles", "keys": keys, "easing": "EaseInOut"}]}]}},
            {"type": "CameraController", "fields": {
                "enemies": [{"ref": e} for e in enemies], "cameraType": "moving",
                "obj_Camera": {"ref": f"{cid}Model"},
                "haloRed": {"ref": f"{cid}Red", "component": "MeshRenderer"},
                "haloGreen": {"ref": f"{cid}Green", "component": "MeshRenderer"},
                "eventHandler": {"ref": f"{cid}View"}, "particleEffect": {"ref": f"{cid}Smoke"},
                "destroyedCamera": {"ref": f"{cid}Wreck"}, "hitPoints": 1, "camNum": num}},
            {"type": "ObjectsSaver", "fields": {"key": cid[0].upper() + cid[1:], "isCamera": True}},
            marker("C", "Camera", "camera", [1, 0.4, 0.35, 1], 12)], "children": [
            part("Model", "Model", [0, 0, 0], [0.5, 0.4, 0.9], "Cube", (0.85, 0.85, 0.82, 1)),
            part("HaloGreen", "Green", [0, 0.3, 0.4], [0.15, 0.15, 0.15], "Cube", (0.1, 1, 0.2, 1),
                 extra=[{"type": "ColourCue", "fields": {"safeColor": [0.25, 0.55, 1.0, 1.0]}}]),
            part("HaloRed", "Red", [0, 0.3, 0.4], [0.15, 0.15, 0.15], "Cube", (1, 0.1, 0.1, 1),
                 active=False,
                 extra=[{"type": "ColourCue", "fields": {"safeColor": [1.0, 0.6, 0.05, 1.0]}}]),
            part("Smoke", "Smoke", [0, 0.4, 0], [0.6, 0.6, 0.6], "Sphere", (0.2, 0.2, 0.2, 0.8),
                 active=False),
            part("Wreck", "Wreck", [0, -0.2, 0], [0.5, 0.2, 0.7], "Cube", (0.15, 0.15, 0.15, 1),
                 active=False),
            # Its handler reacts to the player only: pairing the cone with nothing else keeps
            # the crates and soldiers it sweeps over out of the physics step.
            {"name": "View", "id": f"{cid}View", "components": [
                trigger(view, [0, -view[1] / 2, view[2] / 2 + 1], pairs_with="Player"),
                {"type": "AudioSource", "enabled": False, "fields": {
                    "clip": {"clip": "sfx/alarm.wav"}, "loop": True, "playOnAwake": True,
                    "volume": 0.6}},
                {"type": "CameraEventHandler"}]}]})

    def intel(self, name, pos, size, note=None, on_entry=False):
        """Intel: inside it the objective button shows `note` for a while (or, `on_entry`,
        it counts the moment the player arrives)."""
        self.intel_count += 1
        nid = None
        if note:
            nid = f"{name[0].lower()}{name[1:]}Note"
            self.add({"name": f"{name}Note", "id": nid, "active": False,
                      "position": [note[0], note[1], note[2]], "scale": [0.4, 0.02, 0.3],
                      "components": [renderer("Cube", material(None, (0.95, 0.95, 0.85, 1)))]})
        self.map_marks.append(("", "i", pos[0], pos[2]))
        return self.add({"name": name, "position": list(pos), "components": [
            trigger(size),
            {"type": "ObjectiveTrigger", "fields": {
                "objective": {"ref": nid} if nid else None, "lastObjective": on_entry}},
            marker("i", "Intel", "intel", [0.45, 0.8, 1, 1], 10)]})

    def pickup(self, name, kind, pos, amount, base=0.0):
        look = {"Ammo": ((0.8, 0.6, 0.5), "wood", (0.55, 0.75, 0.5, 1)),
                "Health": ((0.6, 0.5, 0.6), None, (0.9, 0.9, 0.9, 1)),
                "Grenade": ((0.6, 0.5, 0.6), "metal", (0.65, 0.72, 0.45, 1))}[kind]
        size, surface, col = look
        return self.add({"name": name, "position": [pos[0], base + size[1] / 2, pos[1]],
                         "scale": list(size), "components": [
            {"type": "BoxCollider"},
            renderer("Cube", material(surface, col, 1.0 if surface else None)),
            {"type": "Pickup", "fields": {"kind": kind, "amount": amount}}]})


# --------------------------------------------------------------------------------------------
# The levels


def night_raid():
    lv = Level("NightRaid", "NIGHT RAID - FUEL DEPOT")
    lv.start, lv.facing = (0, -46), 0
    lv.sun = {"rotation": [28, 150, 0], "color": [0.45, 0.55, 0.85, 1], "intensity": 0.18}
    lv.render = {"ambientLight": [0.05, 0.06, 0.1, 1], "fog": True,
                 "fogColor": [0.02, 0.03, 0.06, 1], "fogDensity": 0.03, "sky": True,
                 "skyZenithColor": [0.005, 0.008, 0.03, 1],
                 "skyHorizonColor": [0.04, 0.05, 0.1, 1], "shadowDistance": 35,
                 "shadowStrength": 0.6}
    lv.ground(55, "sand", (0.7, 0.7, 0.75, 1))
    lv.box("Road", [0, 0.01, -22], [6, 0.02, 46], "concrete", (0.5, 0.5, 0.52, 1), solid=False,
           on_map=(0.3, 0.3, 0.3, 1))
    # The depot yard: a fence with the south gate (6 m wide) and a west gap.
    lv.walls("Yard", [(-30, 0, -3, 0), (3, 0, 30, 0), (-30, 0, -30, 14), (-30, 20, -30, 44),
                      (30, 0, 30, 44), (-30, 44, 30, 44)], height=2.6, surface="metal",
             color=(0.55, 0.6, 0.62, 1))
    # Depot office in the west of the yard, doorway 2.4 m on its east side.
    lv.walls("Office", [(-24, 6, -14, 6), (-24, 16, -14, 16), (-24, 6, -24, 16),
                        (-14, 6, -14, 9.8), (-14, 12.2, -14, 16)], height=3.2, surface="wood",
             color=(0.75, 0.7, 0.6, 1))
    lv.roof("OfficeRoof", -24.2, 5.8, -13.8, 16.2, 3.2)
    # Fuel tanks, pump and vehicle shed.
    for i, (x, z) in enumerate(((8, 6), (14, 6), (20, 6)), 1):
        lv.box(f"Tank{i}", [x, 2, z], [4, 4, 4], "metal", (0.7, 0.72, 0.7, 1), mesh="Cylinder",
               on_map=(0.5, 0.5, 0.45, 1))
    lv.walls("Shed", [(-10, 28, -1.6, 28), (1.6, 28, 10, 28), (-10, 28, -10, 40),
                      (10, 28, 10, 40), (-10, 40, 10, 40)], height=4.0, surface="metal",
             color=(0.5, 0.55, 0.5, 1))
    lv.box("ShedLintel", [0, 3.6, 28], [3.2, 0.8, 0.4], "metal", (0.5, 0.55, 0.5, 1))
    lv.roof("ShedRoof", -10.2, 27.8, 10.2, 40.2, 4.0)
    lv.box("Truck", [4, 1.2, 35], [2.4, 2.4, 5], "camouflage")
    lv.crates([(-6, -12, 1.5), (7, -18, 1.5), (-12, -30, 1.5), (12, -34, 1.5), (-4, 10, 1.4),
               (4, 14, 1.4), (-20, 24, 1.5), (22, 22, 1.5), (24, 34, 1.2), (-22, 36, 1.2)])
    lv.bushes([(-40, -40, 2.4), (-44, -20, 2.0), (40, -38, 2.2), (44, -14, 2.6), (-42, 10, 2.2),
               (42, 12, 2.4), (-10, -40, 1.8), (14, -44, 2.0)])
    lv.lamp("GateLamp", (4.5, 4.0, -1), light=True)
    lv.lamp("YardLamp", (0, 4.5, 20), light=True)
    lv.lamp("OfficeLamp", (-12, 4.0, 4), light=True)
    lv.lamp("ShedLamp", (12, 4.5, 27), light=True)
    lv.pickup("AmmoCrate", "Ammo", (3, -40), 60)
    lv.pickup("HealthKit", "Health", (-3, -40), 40)
    lv.pickup("OfficeAmmo", "Ammo", (-22, 14), 60)
    lv.pickup("ShedHealth", "Health", (-6, 38), 40)
    lv.pickup("GrenadeBox", "Grenade", (26, 2), 2)

    lv.route("route1", [(-8, 4), (8, 4), (8, 18), (-8, 18)])
    lv.soldier("yardPatrol", (-8, 4), "route1")
    lv.route("route2", [(24, 10), (24, 40), (14, 40), (14, 24)])
    lv.soldier("tankPatrol", (24, 10), "route2")
    lv.soldier("gateWatch", (2, 5), mode="watch", yaw=180)
    lv.route("route3", [(-26, 20), (-26, 40), (-14, 40)])
    lv.soldier("westPatrol", (-26, 20), "route3", active=False,
               extra=[{"type": "MyNPCController", "fields": {"minOffset": 2.0, "maxOffset": 5.0}}])
    lv.group("westGroup", ["westPatrol"], 0.5)
    lv.zone_changer("WestZone", (-26, 1, 17), (8, 4, 6),
                    [{"target": "westGroup", "component": "EnemySpawnersController",
                      "method": "InitEnemies"}])
    lv.soldier("officeGuard1", (-36, -6), mode="hunt", active=False)
    lv.soldier("officeGuard2", (-36, 26), mode="hunt", active=False)
    lv.group("officeGroup", ["officeGuard1", "officeGuard2"], 1.5)
    lv.soldier("shedGuard", (-6, 34), mode="hunt", active=False)
    lv.group("shedGroup", ["shedGuard"], 1.0)

    lv.objective("Slip through the south gate of the fuel depot.")
    lv.place(1, "marker1", "SouthGate", (0, 1, -1), (6, 4, 4), "1 South gate")
    lv.objective("Take the convoy orders from the depot office.", "officeGroup")
    lv.blueprint(2, "ConvoyOrders", (-19, 0, 11), "E: take the convoy orders", "2 Office")
    lv.objective("Sabotage the fuel pump by the tanks.")
    lv.light_cube("pumpLight", (14, 1.75, 11.2), (0.1, 0.9, 0.2, 1))
    lv.light_cube("pumpFire", (14, 1.75, 11.2), (1, 0.4, 0.05, 1), active=False)
    lv.machine(3, "FuelPump", (14, 1, 10), "3 Fuel pump", "FuelPump", lit_after=["pumpFire"],
               lit_before=["pumpLight"])
    lv.objective("Open the vehicle shed.", "shedGroup", by_door=True)
    lv.door(4, "ShedDoor", (0, 0, 28), "4 Vehicle shed", "ShedDoor", width=3.2, needs=3,
            spawner=4, height=3.2)
    lv.objective("Plant the tracker on the convoy truck.")
    lv.place(5, "marker5", "TruckSpot", (0, 1, 35), (5, 4, 5), "5 Convoy truck")
    lv.intel("GateIntel", (0, 1, -1), (6, 4, 4), on_entry=False, note=(7, 1.02, 1))
    lv.box("GateBooth", [7, 0.5, 1], [1.2, 1.0, 1.0], "wood")
    lv.intel("TruckIntel", (0, 1, 35), (5, 4, 5), on_entry=True)
    lv.world_radius = 70
    return lv


def ridge():
    lv = Level("Ridge", "RIDGE - VALLEY CAMP")
    lv.start, lv.facing = (0, -96), 0
    lv.start_y = 12.05
    lv.sun = {"rotation": [35, -20, 0], "color": [1, 0.95, 0.86, 1], "intensity": 1.2,
              "shadows": True}
    lv.render = {"ambientLight": [0.32, 0.35, 0.42, 1], "fog": True,
                 "fogColor": [0.72, 0.78, 0.84, 1], "fogDensity": 0.002, "sky": True,
                 "skyTexture": {"texture": "textures/sky.png"}, "shadowDistance": 60,
                 "shadowStrength": 0.8}
    lv.ground(110, "sand", (0.85, 0.9, 0.75, 1))
    # The ridge: a flat top 12 m up with a ramp down its east side.
    lv.box("RidgeTop", [0, 6, -90], [40, 12, 24], "concrete", (0.75, 0.7, 0.6, 1),
           on_map=(0.5, 0.45, 0.38, 1))
    lv.box("RidgeRamp", [34.4, 5.09, -90], [32, 0.8, 8], "concrete", (0.75, 0.7, 0.6, 1),
           rot=[0, 0, -24], on_map=(0.5, 0.45, 0.38, 1))
    lv.box("NestWallFront", [0, 12.5, -78.4], [10, 1, 0.6], "wood")
    lv.box("NestWallLeft", [-5, 12.5, -80], [0.6, 1, 3], "wood")
    lv.box("NestWallRight", [5, 12.5, -80], [0.6, 1, 3], "wood")
    lv.bushes([(-16, -80, 2.4), (14, -80, 2.0), (-60, -60, 3), (60, -50, 3), (-80, 0, 3),
               (80, 10, 3), (-40, 60, 3), (40, 70, 3)])
    # The camp in the valley, 80 to 150 m from the nest.
    lv.box("WaterTower", [-20, 5, 0], [3, 10, 3], "metal", (0.6, 0.62, 0.6, 1),
           on_map=(0.45, 0.45, 0.45, 1))
    lv.box("TowerDeck", [-20, 10.2, 0], [5, 0.4, 5], "wood")
    lv.walls("Camp", [(-30, 30, -2, 30), (2, 30, 30, 30), (-30, 30, -30, 70), (30, 30, 30, 70),
                      (-30, 70, 30, 70)], height=2.5, surface="wood", color=(0.7, 0.6, 0.45, 1))
    # An open tent: a roof on poles, closed at the back.
    lv.box("TentRoof", [-14, 2.8, 50], [8, 0.2, 6], "camouflage", on_map=(0.35, 0.4, 0.3, 1))
    lv.box("TentBack", [-14, 1.4, 52.8], [8, 2.8, 0.3], "camouflage")
    for i, x in enumerate((-17.8, -10.2), 1):
        lv.box(f"TentPole{i}", [x, 1.35, 47.2], [0.15, 2.7, 0.15], "wood")
    lv.box("RadioTruck", [16, 1.3, 58], [2.6, 2.6, 6], "camouflage", on_map=(0.3, 0.35, 0.3, 1))
    lv.box("Mast", [16, 6, 63], [0.3, 12, 0.3], "metal")
    lv.crates([(-8, -40, 1.5), (10, -30, 1.5), (-14, -12, 1.5), (18, -6, 1.5), (-4, 20, 1.5),
               (12, 22, 1.5), (-22, 40, 1.2), (20, 44, 1.2), (0, 60, 1.4), (-6, -60, 1.5)])
    lv.pickup("AmmoCrate", "Ammo", (-4, -92), 20, base=12)
    lv.pickup("HealthKit", "Health", (4, -92), 40, base=12)
    lv.pickup("RampAmmo", "Ammo", (44, -80), 60)
    lv.pickup("CampHealth", "Health", (24, 36), 40)
    lv.pickup("GrenadeBox", "Grenade", (-24, 36), 2)

    lv.objective("Reach the sniper nest on the ridge.")
    lv.place(1, "marker1", "SniperNest", (0, 13, -80), (10, 3, 3), "1 Sniper nest")
    lv.objective("Take out the lookout on the water tower.")
    lv.soldier("towerLookout", (-20, 10.4, 0), mode="watch", yaw=180, on_death=lv.complete(2))
    lv.target_mark(2, "marker2", "TowerLookoutMark", (-20, 10.4, 0))
    lv.map_marks.append((2, "2 Water tower", -20, 0))
    lv.objective("Take out the lookout at the camp gate.")
    lv.soldier("gateLookout", (6, 27), mode="watch", yaw=180, on_death=lv.complete(3))
    lv.target_mark(3, "marker3", "GateLookoutMark", (6, 0, 27))
    lv.map_marks.append((3, "3 Camp gate", 6, 27))
    lv.objective("Go down and take the patrol map from the camp tent.", "campGroup")
    lv.blueprint(4, "PatrolMap", (-14, 0, 49), "E: take the patrol map", "4 Tent")
    lv.objective("Send the signal from the radio truck.")
    lv.light_cube("radioIdle", (16, 1.55, 54.2), (0.9, 0.15, 0.1, 1))
    lv.light_cube("radioSent", (16, 1.55, 54.2), (0.1, 0.9, 0.2, 1), active=False)
    lv.machine(5, "RadioTruckConsole", (16, 1, 53), "5 Radio truck", "RadioTruck",
               lit_after=["radioSent"], lit_before=["radioIdle"], needs=4, body=(1.2, 1.2, 0.4))
    lv.objective("Destroy the three security cameras of the camp.")

    lv.route("route1", [(-10, 38), (10, 38), (10, 64), (-10, 64)])
    lv.soldier("campPatrol", (-10, 38), "route1")
    lv.route("route2", [(-40, 10), (40, 10)])
    lv.soldier("valleyPatrol", (-40, 10), "route2")
    lv.soldier("tentGuard1", (-40, 60), mode="hunt", active=False)
    lv.soldier("tentGuard2", (40, 60), mode="hunt", active=False)
    lv.group("campGroup", ["tentGuard1", "tentGuard2"], 1.5)
    # The camp's reserve comes out only once the player has come down: the ramp's foot switches
    # on the volume in front of the camp that starts it.
    lv.soldier("campReserve", (-26, 66), mode="hunt", active=False)
    lv.group("campReserveGroup", ["campReserve"], 1.0)
    zone = lv.zone_changer("CampZone", (0, 1.5, 20), (60, 3, 10),
                           [{"target": "campReserveGroup", "component": "EnemySpawnersController",
                             "method": "InitEnemies"}])
    zone["id"] = "campZone"
    zone["components"][0]["enabled"] = False
    # Clear of the ramp and the ground (a static collider inside would set it off at once).
    lv.add({"name": "RampFoot", "position": [52, 2, -90], "components": [
        trigger([10, 3, 20]),
        {"type": "EdgeClimbTriggerActivate", "fields": {
            "triggerToActivate": {"ref": "campZone", "component": "BoxCollider"}}}]})
    lv.camera("camCamera1", (-2.5, 2.2, 29.7), 180, ["gateLookout", "campPatrol"])
    lv.camera("camCamera2", (29.6, 2.2, 45), 270, ["campPatrol"])
    lv.camera("camCamera3", (-18, 10.8, -1.5), 180, ["valleyPatrol"], pitch=25)
    lv.intel("NestIntel", (0, 13, -86), (6, 3, 4), note=(0, 12.6, -88))
    lv.box("NestTable", [0, 12.3, -88], [1.2, 0.6, 0.8], "wood")
    lv.intel("TruckIntel", (16, 1, 53), (4, 3, 4), on_entry=True)
    lv.world_radius = 120
    return lv


def compound():
    lv = Level("Compound", "COMPOUND - RESEARCH BLOCK")
    lv.start, lv.facing = (0, -30), 0
    lv.sun = {"rotation": [50, 30, 0], "color": [1, 0.96, 0.9, 1], "intensity": 1.0,
              "shadows": True}
    lv.render = {"ambientLight": [0.38, 0.38, 0.42, 1], "fog": True,
                 "fogColor": [0.6, 0.62, 0.66, 1], "fogDensity": 0.008, "sky": True,
                 "skyTexture": {"texture": "textures/sky.png"}, "shadowDistance": 40,
                 "shadowStrength": 0.7}
    lv.ground(40, "concrete", (0.7, 0.7, 0.7, 1))
    # The block: x -20..20, z -10..30, 3.5 m high, no roof so the day lights the corridors.
    # South wall with the loading bay (4 m), the central corridor north, rooms either side.
    w = [(-20, -10, -2, -10), (2, -10, 20, -10), (-20, -10, -20, 30), (20, -10, 20, 30),
         (-20, 30, 20, 30),
         # corridor walls at x = -3 and x = 3, with doorways
         (-3, -4, -3, 2), (-3, 4.4, -3, 12), (-3, 16, -3, 22), (-3, 25.2, -3, 30),
         (3, -4, 3, 4), (3, 7.6, 3, 12), (3, 16, 3, 30),
         # loading bay inner wall (z = -4) with a gap for the corridor
         (-20, -4, -3, -4), (3, -4, 20, -4),
         # cross wall at z = 12 and 16 (the cross corridor x -20..20 between them)
         (-20, 12, -3, 12), (3, 12, 20, 12),
         (-20, 16, -3, 16), (3, 16, 8, 16), (11.2, 16, 20, 16)]
    lv.walls("Block", w, height=3.5, surface="concrete", color=(0.9, 0.9, 0.86, 1))
    lv.map_blocks.insert(0, (-20, -10, 20, 30, (0.45, 0.45, 0.48, 1)))
    lv.crates([(-12, -20, 1.5), (10, -24, 1.5), (-16, -7, 1.2), (14, -7, 1.2), (-10, 6, 1.2),
               (12, 2, 1.2), (-14, 22, 1.2), (14, 26, 1.2), (0, 14, 1.0)])
    lv.box("Shelf1", [-18.5, 1, 4], [1, 2, 4], "metal", (0.6, 0.6, 0.6, 1))
    lv.box("Shelf2", [18.5, 1, 24], [1, 2, 4], "metal", (0.6, 0.6, 0.6, 1))
    lv.bushes([(-30, -30, 2.4), (30, -30, 2.2), (-34, 10, 2.0), (34, 20, 2.6)])
    for i, z in enumerate((-7, 6, 14, 24), 1):
        lv.box(f"CeilingLamp{i}", [0, 3.4, z], [1.2, 0.1, 0.4], None, (1, 1, 0.9, 1),
               solid=False)
    lv.pickup("AmmoCrate", "Ammo", (3, -32), 60)
    lv.pickup("HealthKit", "Health", (-3, -32), 40)
    lv.pickup("StoreAmmo", "Ammo", (-16, 8), 60)
    lv.pickup("LabHealth", "Health", (16, 20), 40)
    lv.pickup("GrenadeBox", "Grenade", (16, -2), 2)

    lv.objective("Get inside through the loading bay.")
    lv.place(1, "marker1", "LoadingBay", (0, 1, -7), (4, 3, 4), "1 Loading bay")
    lv.objective("Hack the keypad of the office wing.", "officeGroup")
    # The office wing (west, z -4..12) opens from the corridor through the doorway at x = -3.
    lv.door(2, "OfficeDoor", (-3, 0, 3.2), "2 Office wing", "OfficeDoor", width=2.4, yaw=270,
            keypad=True)
    lv.objective("Take the access codes from the office.", "labGroup")
    lv.blueprint(3, "AccessCodes", (-12, 0, 2), "E: take the access codes", "3 Office")
    lv.objective("Cut the alarm in the security room.")
    lv.light_cube("alarmOn", (12, 1.75, 9.8), (0.9, 0.15, 0.1, 1))
    lv.light_cube("alarmOff", (12, 1.75, 9.8), (0.1, 0.9, 0.2, 1), active=False)
    lv.machine(4, "AlarmPanel", (12, 1, 8.6), "4 Security room", "AlarmPanel",
               lit_after=["alarmOff"], lit_before=["alarmOn"], needs=3, body=(1.6, 1.6, 0.4))
    lv.objective("Open the vault in the north wing.", "vaultGroup", by_door=True)
    lv.door(5, "VaultDoor", (9.6, 0, 16), "5 Vault", "VaultDoor", width=3.2, needs=4,
            spawner=5)
    lv.objective("Destroy the three security cameras.")

    lv.route("route1", [(0, -2), (0, 26)])
    lv.soldier("corridorPatrol", (0, -2), "route1")
    lv.route("route2", [(-18, 14), (18, 14)])
    lv.soldier("crossPatrol", (-18, 14), "route2")
    lv.soldier("bayWatch", (8, -8), mode="watch", yaw=200)
    lv.soldier("securityGuard", (15, 4), mode="watch", yaw=270)
    lv.soldier("officeGuard", (-10, -20), mode="hunt", active=False)
    lv.group("officeGroup", ["officeGuard"], 1.0)
    lv.soldier("labGuard", (-16, 26), mode="hunt", active=False)
    lv.group("labGroup", ["labGuard"], 1.0)
    lv.soldier("vaultGuard1", (4, 26), mode="hunt", active=False)
    lv.soldier("vaultGuard2", (16, 28), mode="hunt", active=False)
    lv.group("vaultGroup", ["vaultGuard1", "vaultGuard2"], 1.5)
    lv.camera("blockCamera1", (-2.6, 3.0, -3.6), 160, ["corridorPatrol", "bayWatch"],
              view=(4, 4, 10))
    lv.camera("blockCamera2", (2.6, 3.0, 15.6), 200, ["crossPatrol", "corridorPatrol"],
              view=(4, 4, 10))
    lv.camera("blockCamera3", (19.6, 3.0, 0), 270, ["securityGuard"], view=(4, 4, 10))
    lv.intel("BayIntel", (-12, 1, -7), (4, 3, 4), note=(-12, 0.95, -6))
    lv.box("BayTable", [-12, 0.45, -6], [1.4, 0.9, 0.8], "wood")
    lv.intel("VaultIntel", (12, 1, 24), (6, 3, 6), on_entry=True)
    lv.box("Safe", [12, 0.8, 28], [2, 1.6, 1.2], "metal", (0.4, 0.42, 0.45, 1))
    lv.world_radius = 45
    return lv


def holdout():
    lv = Level("Holdout", "HOLDOUT - HILL VILLAGE")
    lv.start, lv.facing = (0, -44), 0
    lv.sun = {"rotation": [18, 60, 0], "color": [1, 0.78, 0.55, 1], "intensity": 1.0,
              "shadows": True}
    lv.render = {"ambientLight": [0.35, 0.3, 0.32, 1], "fog": True,
                 "fogColor": [0.8, 0.66, 0.55, 1], "fogDensity": 0.009, "sky": True,
                 "skyTexture": {"texture": "textures/sky.png"}, "shadowDistance": 45,
                 "shadowStrength": 0.75}
    lv.ground(55, "sand", (1, 0.92, 0.8, 1))
    lv.clock_seconds = 420
    # Houses round the square, the mayor's house west, the supply dump east, the depot north.
    for i, (x, z, sx, sz) in enumerate(((-16, -14, 8, 8), (16, -14, 8, 8), (-16, 14, 8, 6),
                                        (18, 14, 6, 6)), 1):
        lv.box(f"House{i}", [x, 2, z], [sx, 4, sz], "concrete", (0.95, 0.88, 0.78, 1),
               on_map=(0.6, 0.52, 0.42, 1))
    lv.walls("Mayor", [(-40, -6, -30, -6), (-40, 6, -30, 6), (-40, -6, -40, 6),
                       (-30, -6, -30, -1.2), (-30, 1.2, -30, 6)], height=3.2, surface="wood",
             color=(0.8, 0.7, 0.55, 1))
    lv.roof("MayorRoof", -40.2, -6.2, -29.8, 6.2, 3.2)
    lv.box("Dump", [34, 1, 0], [6, 2, 6], "wood", on_map=(0.5, 0.4, 0.3, 1))
    lv.walls("Depot", [(-12, 32, -1.6, 32), (1.6, 32, 12, 32), (-12, 32, -12, 46),
                       (12, 32, 12, 46), (-12, 46, 12, 46)], height=3.5, surface="metal",
             color=(0.6, 0.62, 0.6, 1))
    lv.box("DepotLintel", [0, 3.2, 32], [3.2, 0.6, 0.4], "metal", (0.6, 0.62, 0.6, 1))
    lv.box("Helipad", [0, 0.02, 40], [6, 0.04, 6], "concrete", (0.3, 0.3, 0.32, 1), solid=False)
    lv.box("Well", [0, 0.6, 0], [2.4, 1.2, 2.4], "concrete", mesh="Cylinder")
    lv.crates([(-6, -28, 1.5), (7, -26, 1.5), (-8, -4, 1.2), (8, 6, 1.2), (-24, 4, 1.4),
               (26, -8, 1.4), (-6, 24, 1.5), (8, 24, 1.5), (-26, 24, 1.2), (28, 26, 1.2)])
    lv.bushes([(-44, -40, 2.4), (44, -40, 2.2), (-46, 20, 2.6), (46, 30, 2.4), (-20, 44, 2.0),
               (24, 46, 2.2)])
    lv.pickup("AmmoCrate", "Ammo", (3, -40), 90)
    lv.pickup("HealthKit", "Health", (-3, -40), 40)
    lv.pickup("SquareAmmo", "Ammo", (-3, 4), 60)
    lv.pickup("MayorHealth", "Health", (-38, 4), 40)
    lv.pickup("DumpAmmo", "Ammo", (30, 6), 60)
    lv.pickup("GrenadeBox", "Grenade", (30, -6), 3)
    # A searchlight on the church tower sweeps the square; a volume over the square lights its
    # glow while the beam is on it.
    lv.box("ChurchTower", [-22, 5, 24], [4, 10, 4], "concrete", (0.92, 0.9, 0.85, 1),
           on_map=(0.6, 0.52, 0.42, 1))
    lv.add({"name": "Searchlight", "position": [-22, 10.5, 24],
            "components": [{"type": "Rotatee", "fields": {"axis": "Y_axis", "speed": 0.4}}],
            "children": [{"name": "Head", "position": [0, 0, 0.6], "rotation": [70, 0, 0],
                          "scale": [0.8, 0.4, 0.8], "components": [renderer("Cylinder", material(
                              None, (1, 0.95, 0.75, 1), emission=(1, 0.9, 0.6, 1)),
                              castShadows=False)]},
                         {"name": "Beam", "tag": "npcSpawn", "position": [0, -8, 22],
                          "components": [trigger([3, 3, 3])], "children": [
                              {"name": "Glow", "active": False, "position": [0, -2.4, 0],
                               "scale": [3, 0.05, 3],
                               "components": [renderer("Cylinder", material(
                                   None, (1, 0.95, 0.7, 1), emission=(1, 0.9, 0.6, 1)),
                                   castShadows=False)]}]}]})
    lv.add({"name": "SquareLightVolume", "position": [0, 1.5, 0],
            "components": [trigger([30, 6, 30]), {"type": "OnTriggerNpcActivator"}]})

    # Waves: the first two by objectives, the third by the square's spawn area (soldiers placed
    # from a template), the last by the depot door.
    lv.soldier("wave1a", (-44, -20), mode="hunt", active=False)
    lv.soldier("wave1b", (44, -20), mode="hunt", active=False)
    lv.group("wave1", ["wave1a", "wave1b"], 2.0)
    lv.soldier("wave2a", (-44, 30), mode="hunt", active=False)
    lv.soldier("wave2b", (-20, 40), mode="hunt", active=False)
    lv.group("wave2", ["wave2a", "wave2b"], 2.0)
    lv.spawn_entry("wave3a", (44, 20), "Raider")
    lv.spawn_entry("wave3b", (44, -30), "Raider")
    lv.group("wave3", ["wave3a", "wave3b"], 2.0, area=((28, 1.5, 0), (16, 4, 20)))
    lv.soldier("wave4a", (-6, 44), mode="hunt", active=False)
    lv.soldier("wave4b", (6, 44), mode="hunt", active=False)
    lv.group("wave4", ["wave4a", "wave4b"], 1.5)
    lv.route("route1", [(-8, -8), (8, -8), (8, 8), (-8, 8)])
    lv.soldier("squarePatrol", (-8, -8), "route1")
    lv.soldier("dumpWatch", (36, 6), mode="watch", yaw=270)
    # Whoever walks into the village street is told so (the receiving side takes no action yet).
    lv.add({"name": "StreetActivator", "position": [0, 1.5, -24],
            "components": [trigger([20, 3, 6]), {"type": "PlayerActivator"}]})
    lv.player_extra = [{"type": "ActivationController"}]

    lv.objective("Reach the village square before the raiders do.", "wave1")
    lv.place(1, "marker1", "VillageSquare", (0, 1, -4), (10, 4, 4), "1 Square")
    lv.objective("Take the ledger from the mayor's house.", "wave2")
    lv.blueprint(2, "Ledger", (-35, 0, 0), "E: take the ledger", "2 Mayor's house")
    lv.objective("Set the charges on the supply dump.")
    lv.light_cube("dumpIdle", (34, 1.55, -3.8), (0.9, 0.8, 0.1, 1))
    lv.light_cube("dumpArmed", (34, 1.55, -3.8), (1, 0.1, 0.1, 1), active=False)
    lv.machine(3, "SupplyDump", (34, 1, -5), "3 Supply dump", "SupplyDump",
               lit_after=["dumpArmed"], lit_before=["dumpIdle"], body=(1.2, 1.2, 0.4))
    lv.objective("Open the depot gate.", "wave4", by_door=True)
    lv.door(4, "DepotGate", (0, 0, 32), "4 Depot gate", "DepotGate", width=3.2, needs=3,
            spawner=4)
    lv.objective("Reach the helipad inside the depot.")
    lv.place(5, "marker5", "HelipadZone", (0, 1, 40), (6, 4, 6), "5 Helipad")
    lv.intel("SquareIntel", (-8, 1, -4), (4, 4, 4), note=(-8, 1.25, -4))
    lv.intel("HelipadIntel", (0, 1, 40), (6, 4, 6), on_entry=True)
    lv.world_radius = 70
    return lv


LEVELS = [night_raid, ridge, compound, holdout]

# --------------------------------------------------------------------------------------------
# Putting a scene together


def by_name(scene):
    return {o["name"]: o for o in scene["objects"]}


def find(obj, name):
    for child in obj.get("children", []):
        if child.get("name") == name:
            return child
    raise KeyError(name)


def component(obj, kind):
    for c in obj.get("components", []):
        if c["type"] == kind:
            return c
    raise KeyError(kind)


def map_children(lv):
    """The intro map's picture of the level: its buildings and numbered places."""
    half = lv.half
    out = []

    def anchor(x, z):
        return [round((x + half) / (2 * half), 3), round((z + half) / (2 * half), 3)]

    for i, (x0, z0, x1, z1, col) in enumerate(lv.map_blocks, 1):
        out.append({"name": f"Block{i}", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": anchor(x0, z0),
                                                 "anchorMax": anchor(x1, z1),
                                                 "anchoredPosition": [0, 0],
                                                 "sizeDelta": [0, 0]}},
            {"type": "Image", "fields": {"color": list(col), "raycastTarget": False}}]})
    numbered = [m for m in lv.map_marks if m[0] != ""]
    for number, text, x, z in numbered:
        a = anchor(x, z)
        out.append({"name": f"Marker{number}", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": a, "anchorMax": a,
                                                 "anchoredPosition": [0, 0],
                                                 "sizeDelta": [150, 22]}},
            {"type": "Text", "fields": {"text": text, "fontSize": 14, "alignment": "MiddleCenter",
                                        "color": [0.95, 0.3, 0.25, 1]}}]})
    a = anchor(lv.start[0], lv.start[1])
    out.append({"name": "Start", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": a, "anchorMax": a,
                                             "anchoredPosition": [0, 0], "sizeDelta": [80, 22]}},
        {"type": "Text", "fields": {"text": "YOU", "fontSize": 14, "alignment": "MiddleCenter",
                                    "color": [0.55, 1, 0.6, 1]}}]})
    return out


def build(lv, outpost):
    shared = by_name(outpost)
    scene = []
    scene.append(copy.deepcopy(shared["CombatFeedback"]))
    sun = {"type": "Directional", "shadows": True}
    sun.update({k: v for k, v in lv.sun.items() if k != "rotation"})
    scene.append({"name": "Sun", "rotation": lv.sun["rotation"],
                  "components": [{"type": "Light", "fields": sun}]})
    scene.append({"name": "RenderSettings",
                  "components": [{"type": "RenderSettings", "fields": lv.render}]})
    scene.extend(lv.objects)

    player = copy.deepcopy(shared["Player"])
    player["position"] = [lv.start[0], lv.start_y, lv.start[1]]
    if lv.facing:
        player["rotation"] = [0, lv.facing, 0]
    player["components"].extend(lv.player_extra)
    scene.append(player)
    scene.append(copy.deepcopy(shared["ThirdPersonModel"]))
    scene.append(copy.deepcopy(shared["ThirdPersonCamera"]))

    gm = copy.deepcopy(shared["GameManager"])
    fields = component(gm, "myGameManager")["fields"]
    count = len(lv.objectives)
    fields["objectives"] = [{"description": text, "des_Completed": "Done.", "index": i + 1,
                             "spawnEnemy": spawner is not None and not by_door, "isShowAD": False}
                            for i, (text, spawner, by_door) in enumerate(lv.objectives)]
    fields["objectiveMarkers"] = [{"ref": lv.markers[n], "component": "MinimapMarker"}
                                  for n in range(1, count + 1) if n in lv.markers]
    assert len(fields["objectiveMarkers"]) == min(count, 5), lv.name
    fields["spawners"] = [{"ref": s, "component": "EnemySpawnersController"} if s else None
                          for _, s, _ in lv.objectives]
    fields["totalCameras"] = lv.cameras if count >= 6 else 0
    scene.append(gm)

    intro = copy.deepcopy(shared["Intro"])
    canvas = find(intro, "IntroCanvas")
    map_ui = find(canvas, "Map")
    component(find(map_ui, "Title"), "Text")["fields"]["text"] = lv.title + " - MISSION MAP"
    find(map_ui, "Ground")["children"] = map_children(lv)
    scene.append(intro)

    gameplay = copy.deepcopy(shared["GamePlay"])
    hud = find(gameplay, "HUD")
    bar = component(hud, "StatusBar")["fields"]
    bar["totalEnemy"] = lv.soldiers
    # The status bar ends the mission as won once it has counted `totalTask` tasks (intel read).
    # One more than the level's intel keeps that from ending a mission whose objectives are not
    # all done: here only the objectives win.
    bar["totalTask"] = lv.intel_count + 1
    component(find(hud, "Minimap"), "Minimap")["fields"]["worldRadius"] = lv.world_radius
    seconds = lv.clock_seconds
    if seconds:
        hud["children"].append({"name": "MissionClock", "id": "missionClock", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                                 "anchoredPosition": [0, -112],
                                                 "sizeDelta": [150, 40]}},
            {"type": "Image", "fields": {"color": [0.05, 0.07, 0.09, 0.75],
                                         "raycastTarget": False}},
            {"type": "MissionClock", "fields": {
                "seconds": seconds, "label": {"ref": "missionClockText", "component": "Text"}}}],
            "children": [{"name": "Text", "id": "missionClockText", "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                     "anchoredPosition": [0, 0],
                                                     "sizeDelta": [0, 0]}},
                {"type": "Text", "fields": {"text": "", "fontSize": 24,
                                            "alignment": "MiddleCenter",
                                            "color": [1, 0.85, 0.4, 1]}}]}]})
    scene.append(gameplay)
    for name in ("EventSystem", "MissionScreens", "ButtonClick", "Configuration", "Loadout"):
        scene.append(copy.deepcopy(shared[name]))

    names = [o["name"] for o in scene]
    missing = [n for n in SHARED if n not in names]
    assert not missing, missing
    return {"objects": scene}


def spawned_soldier():
    return {"objects": [{"name": "SpawnedSoldier", "children": [
        {"name": "Soldier", "template": "templates/soldier.json"}]}]}


def text_of(data):
    return json.dumps(data, indent=1, ensure_ascii=False) + "\n"


def main(argv):
    check = "--check" in argv
    outpost = json.loads((CONTENT / "scenes/Outpost.json").read_text(encoding="utf-8"))
    files = {CONTENT / SPAWNED_SOLDIER: text_of(spawned_soldier())}
    for make in LEVELS:
        lv = make()
        files[CONTENT / "scenes" / f"{lv.name}.json"] = text_of(build(lv, outpost))
    stale = []
    for path, text in files.items():
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(path)
        else:
            path.write_text(text, encoding="utf-8")
            print(f"wrote {path.relative_to(ROOT)}")
    if stale:
        for path in stale:
            print(f"stale: {path.relative_to(ROOT)} (run tools/make_missions.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
