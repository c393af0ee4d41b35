#!/usr/bin/env python3
"""Frame cost of each shipped mission's view at each graphics quality under the software driver.

For every mission (and the Ridge's scope and the NightRaid's night vision: pass
--missions "Ridge scope" to time one such view) and quality it writes a windowed scenario that reaches the view (the intro
skipped, the player placed as in the gallery pictures), then runs it twice: with FRAMES frames
there and with none. The difference over FRAMES is what one frame costs, start-up left out: in
wall time, and in processor time over all threads (the driver's two included), which other
programs on the same cores disturb much less.

  taskset -c 0,1 env LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" \\
      bench/render_missions.py build/release/app/longwatch [--frames 1000] [--shots DIR] \\
      [--missions Outpost ...] [--qualities Low ...]
"""
import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

SKIP_INTRO = [
    {"frames": 2},
    {"click": "Intro/IntroCanvas/SkipButton"},
    {"frames": 1},
    {"click": "Intro/IntroCanvas/DoublePower/NoThanksButton"},
    {"frames": 1},
    {"click": "Intro/IntroCanvas/Map/CloseMapButton"},
    {"frames": 75},
]

# (scene, steps to its view, whether it has the briefing intro)
VIEWS = {
    "Outpost": [{"move": "Player", "to": [13, 0.1, -2]},
                {"look_at": "Player/Camera", "to": "Guard3", "offset": [0, 1.4, 0]}],
    "NightRaid": [{"move": "Player", "to": [0, 0.05, -20]},
                  {"look_at": "Player/Camera", "to": [0, 2, 10]}],
    "Ridge": [{"move": "Player", "to": [0, 12.05, -81]},
              {"look_at": "Player/Camera", "to": [0, 4, 20]}],
    "Compound": [{"move": "Player", "to": [0, 0.05, -24]},
                 {"look_at": "Player/Camera", "to": [0, 1.5, -6]}],
    "Holdout": [{"move": "Player", "to": [0, 0.05, -40]},
                {"look_at": "Player/Camera", "to": [0, 2, 0]}],
    # Under the helicopter's camera, as the mission opens.
    "HeliDrop": [],
    "Training": [],
    # The gallery's other heavy views: the ridge's lookout through the scope, the depot through
    # night vision (a full-screen effect).
    "Ridge scope": [{"move": "Player", "to": [0, 12.05, -81]},
                    {"look_at": "Player/Camera", "to": "TowerLookout"},
                    {"call": "Player", "component": "WeaponManager",
                     "method": "SelectWeaponNumber", "arg": 6},
                    {"seconds": 1},
                    {"look_at": "Player/Camera", "to": "TowerLookout", "offset": [0, 1.2, 0]},
                    {"call": "Player", "component": "WeaponManager", "method": "ScopeDown"}],
    "NightRaid night vision": [{"move": "Player", "to": [0, 0.05, -20]},
                               {"look_at": "Player/Camera", "to": [0, 2, 10]},
                               {"key": "J"}],
}
INTRO = {"Outpost", "NightRaid", "Ridge", "Compound", "Holdout"}
QUALITIES = ["Low", "Medium", "High"]


def scenario(view, quality, frames, shot):
    scene = view.split()[0]
    steps = list(SKIP_INTRO) if scene in INTRO else [{"frames": 3}]
    steps += VIEWS[view] + [{"frames": 10}]
    if frames:
        steps.append({"frames": frames})
    if shot:
        steps.append({"screenshot": shot})
    prefs = {"firstTime": 1, "ww": 1, "graphicsQuality": quality,
             "enemySoldierDamage": {"float": 0.0},
             "maxFrameRate": 0, "vsync": 0}
    return {"name": f"{view} at quality {quality}", "window": True, "start": scene,
            "prefs": prefs, "steps": steps}


def run(game, path):
    """Wall seconds and processor seconds (all threads, the driver's too) of one run."""
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([game, "--scenario", path], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("--frames", type=int, default=300)
    ap.add_argument("--shots", help="folder for one picture of each view")
    ap.add_argument("--missions", nargs="*", default=list(VIEWS))
    ap.add_argument("--qualities", nargs="*", default=QUALITIES, choices=QUALITIES)
    args = ap.parse_args()
    # Wall time suffers from whatever else runs on the two cores; processor time much less.
    print("| mission | " + " | ".join(f"{q} ms (processor ms)" for q in args.qualities) + " |")
    print("|---|" + "---|" * len(args.qualities))
    with tempfile.TemporaryDirectory() as tmp:
        for scene in args.missions:
            cells = []
            for name in args.qualities:
                level = QUALITIES.index(name)
                shot = (os.path.abspath(os.path.join(args.shots,
                                                     f"{scene.replace(' ', '_')}_{name}.png"))
                        if args.shots else None)
                timed = []
                for frames in (args.frames, 0):
                    path = os.path.join(tmp, f"{scene.replace(' ', '_')}_{level}_{frames}.json")
                    with open(path, "w") as f:
                        json.dump(scenario(scene, level, frames, shot if frames else None), f)
                    timed.append(run(args.game, path))
                wall, cpu = ((a - b) * 1000.0 / args.frames for a, b in zip(timed[0], timed[1]))
                cells.append(f"{wall:.1f} ({cpu:.1f})")
            print(f"| {scene} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    sys.exit(main())
