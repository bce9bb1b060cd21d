#!/usr/bin/env python3
"""Driftline content generator: writes every object template under assets/Prefabs/. The road
sets (this file) are built from the road geometry (content_road.py), the themes
(content_themes.py) and the cars, coin and catch volume (content_cars.py).

    python3 tools/gen_content.py            # write the templates, print a summary
    python3 tools/gen_content.py --check    # write nothing; exit 1 naming every
                                            # template that differs (or is stale)

Standard library only and deterministic (every random choice is seeded), so the
committed files are exactly what this script writes.

What it makes
-------------
Prefabs/Segments/Lobby                  the lobby road (straight, scenic)
Prefabs/Segments/<Set>/Start|MidN|End   three road map sets: City (dusk), Canyon, Neon
Prefabs/Cars/<Name>                     Hatchback, Muscle, Coupe, Buggy, Truck
Prefabs/Coin                            the coin pickup
Prefabs/CatchVolume                     the trigger below the road that ends a fall

Road segments
-------------
* The pivot is the segment's far end: its road spans local z from -length to 0
  and the track lays the next segment at this one's position + that one's
  length, so the far end of one is the near end of the next.
* Both ends sit at x = 0, height 0, run straight along +z and share one cross
  section (road ROAD_HALF each side of the centre, shoulders SHOULDER wide),
  so any segment meets any other without a step or a gap.
* The car keeps its heading along +z unless the player steers, and the
  straightening always brings it back, so every bend here is a lateral shift:
  the road runs along z, shifts sideways, and runs along z again.
* Children: "Road" (first, layer Load: ribbon + MeshCollider; the first mesh
  collider gives the segment's length), "ShoulderL"/"ShoulderR" (GroundLoad,
  solid, a different material: the die zone), "Lines" (paint, no collider),
  "WayPoints" (WP00.. from the near end to the far end along the racing line,
  on the road surface), "Buildings" (GroundBuilding trigger boxes just beyond
  the shoulders), "Scenery" (materials bg_A/bg_B/bg_C, colour in the vertex
  colours so the booster's black tint blacks them out), and the coins as
  direct children (instances of Prefabs/Coin) along the racing line.
* Holes are cut-outs of the road ribbon with nothing below them.

Car models
----------
<Name>                      the model; the car gives it a local yaw of 180, so
                            it is built facing its own +z, x to its right
  Body                      first child: the silhouette (MeshFilter "prism");
                            its bounds are the car's collider
    Wheels                  Body's first child: the ground probe's root, at the
                            model's origin (ground level), local rotation
                            (0, 270, 180): its z is the car's -x and its y
                            points down
      Left, Right           front wheels; B_Left, B_Right rear; BB_Left,
                            BB_Right a third axle (Truck). Each is a cylinder
                            whose axis is its local z (the axle). The probe
                            sets a wheel's local rotation to (0, steer, spin)
                            with spin decreasing over time: a spin about -x of
                            the car rolls it forward, and a positive steer
                            about the downward y turns the wheel to the car's
                            left, which is where a Left turn goes.
                            Car-space point (x, y, z) = Wheels-space (-z, -y, -x).
  OpenEff                   the unlock sparkle (ParticleSystem, not playing)
"""

import argparse
import os
import random
import sys

import generated
from content_cars import cars, coin, catch_volume
from content_objects import OUTPUT, PREFABS, write
from content_road import (CAR_HALF_TRACK, END_LENGTH, END_STRAIGHT, LOBBY_LENGTH, OPENING_COIN_GAP, ROAD_HALF,
                          Course, Segment)
from content_themes import THEMES

# =============================================================================
# [SECTION] The road map sets
# =============================================================================

def course(seed, build, length):
    c = Course(random.Random(seed))
    build(c)
    return c.finish(length)


# Each set: a start as long as the lobby road, middle segments of about 1000,
# an end of END_LENGTH. Distances in world units along z.
SETS = {
    "City": {
        "Start": lambda c: (c.straight(200).sbend(200, 4, 40).hill(300, 4).straight(40).narrow(160, 0.8).straight(160)
                            .sbend(160, -4, 20).hole(40, "ER", lead=20).straight(70).shift(70, 12).straight(20)
                            .shift(70, -12)),
        # The first middle segment opens every replay and every continue: a calm bend first, then a small
        # shift and a hole in plain sight after it.
        "Mid1": lambda c: (c.straight(80).sbend(200, 8, 40).straight(30).shift(80, 4).straight(10)
                           .hole(40, "L", lead=25).shift(80, -4).hill(240, 5).straight(50).chicane(150, 6).straight(40)),
        "Mid2": lambda c: (c.narrow(260, 0.6).straight(260).shift(80, -12).hole(45, "C", lead=15).shift(80, 12)
                           .straight(50).shift(70, 16).straight(40).shift(70, -16).straight(40)),
        "Mid3": lambda c: (c.sbend(220, 18, 60).straight(60).sbend(180, -14, 30).straight(40).hole(40, "R", lead=30)
                           .hill(300, 6).chicane(180, 8).straight(50)),
        # Its third hole is seen down a straight after the shift: right at the shift's end it caught
        # more than half of all passes.
        "Mid4": lambda c: (c.hole(40, "L", lead=30).hole(40, "R", lead=25).shift(90, 14).straight(80)
                           .hole(40, "L", lead=25).shift(90, -14).straight(30).sbend(160, -12, 20).straight(30)
                           .hill(200, 4).straight(60)),
        # Its hole comes after a small shift on the flat, in sight past the narrows, not where the road
        # narrows most (a centre hole there caught nearly every pass).
        "Mid5": lambda c: (c.straight(30).shift(60, 20).straight(80).shift(60, -20).straight(50).hill(200, 4)
                           .shift(60, -20).straight(70).shift(60, 20).straight(60).narrow(220, 0.75).straight(100)
                           .shift(80, -6).straight(10).hole(40, "R", lead=25).shift(80, 6)),
        "End": lambda c: (c.straight(20).hole(40, "L", lead=30).sbend(200, 13, 40).straight(60).narrow(180, 0.7)
                          .straight(180).shift(80, -10).straight(40).shift(80, 10)),
    },
    "Canyon": {
        "Start": lambda c: (c.straight(160).hill(400, 7).sbend(240, 4.5, 40).straight(20).hole(40, "EL", lead=20)
                            .sbend(200, -4, 30).narrow(120, 0.8).straight(200).shift(70, -12).straight(20)
                            .shift(70, 12)),
        # The hole lies on the flat before the crest, seen from well back, not just past it.
        "Mid1": lambda c: (c.sbend(300, 24, 80).straight(40).hole(50, "C", lead=50).hill(360, 8).straight(20)
                           .sbend(260, -20, 60).straight(40)),
        "Mid2": lambda c: (c.shift(120, -18).straight(60).hole(45, "R", lead=20).straight(20).shift(120, 30)
                           .straight(50).narrow(200, 0.6).straight(200).shift(100, -12)),
        "Mid3": lambda c: (c.hill(320, 8).straight(40).sbend(240, 18, 40).hill(300, -5).straight(60)
                           .sbend(240, -18, 40).straight(60).hole(50, "C", lead=20).straight(20)),
        "Mid4": lambda c: (c.shift(70, 20).straight(60).shift(70, -20).straight(40).hole(45, "L", lead=20)
                           .hill(260, 6).sbend(280, 22, 60).straight(40).shift(70, -16).straight(50).shift(70, 16)),
        "Mid5": lambda c: (c.narrow(240, 0.6).straight(90).shift(60, 8).straight(0).shift(60, -8).straight(40)
                           .sbend(300, -24, 100).straight(40).hole(45, "R", lead=20).hill(300, 7)
                           .shift(80, 14).straight(50).shift(80, -14)),
        "End": lambda c: (c.straight(140).hill(300, 6).sbend(280, -16, 80).straight(60).shift(100, 12)
                          .straight(40).shift(100, -12)),
    },
    "Neon": {
        "Start": lambda c: (c.straight(200).chicane(150, 3).straight(40).hole(40, "ER", lead=20).narrow(180, 0.8)
                            .straight(180).sbend(200, 4.5, 20).straight(100).shift(70, 12).straight(20)
                            .shift(70, -12)),
        "Mid1": lambda c: (c.chicane(140, 8).straight(60).chicane(140, -8).straight(60).hole(40, "C", lead=20)
                           .shift(70, 16).straight(40).shift(70, -16).straight(40).hill(200, 4).chicane(160, 6)),
        "Mid2": lambda c: (c.narrow(300, 0.55).straight(100).chicane(120, 5).straight(80).shift(60, 18)
                           .hole(40, "L", lead=20).straight(20).shift(60, -18).straight(40).sbend(200, -15, 40)),
        "Mid3": lambda c: (c.shift(60, -20).straight(40).hole(40, "C", lead=40).shift(60, 20).straight(40)
                           .chicane(150, 8).straight(60).hill(240, 5).sbend(240, 18, 60).straight(40)
                           .hole(40, "R", lead=20)),
        # Three holes in a row, with room between them to change sides.
        "Mid4": lambda c: (c.hole(40, "L", lead=30).hole(40, "R", lead=40).hole(40, "C", lead=40).straight(20)
                           .shift(70, 15).straight(50).shift(70, -15).straight(40).narrow(200, 0.6).chicane(150, 5)
                           .straight(100)),
        "Mid5": lambda c: (c.sbend(200, 20, 20).straight(40).sbend(200, -20, 20).straight(50).hill(260, 6)
                           .chicane(160, 9).straight(60).shift(60, 14).straight(30).shift(60, -14)),
        "End": lambda c: (c.straight(110).chicane(150, 6).straight(80).sbend(200, 14, 40).straight(60)
                          .narrow(160, 0.65).straight(180)),
    },
}

# The car enters a set's first segment at its near end from the straight lobby
# road, at x = 0 heading along +z: its first
# START_ZONE units lie under such a car, a moment to react.
START_ZONE = 200.0


def start_zone_is_safe(c, name, half_track=CAR_HALF_TRACK):
    d = 0.0
    while d <= START_ZONE:
        x, half = c.cx(d), ROAD_HALF * c.scale(d)
        if abs(x) + half_track > half - 0.3:
            raise SystemExit("%s: at %.0f the road (centre %.1f, half width %.1f) is not under a car at x = 0" %
                             (name, d, x, half))
        for d0, d1, l0, l1 in c.holes:
            if d0 <= d <= d1 and l0 < half_track + 0.5 and l1 > -half_track - 0.5:
                raise SystemExit("%s: the hole at %.0f lies under a car at x = 0" % (name, d0))
        d += 2.0


MID_MIN, MID_MAX = 850, 1100  # any segment must be longer than half the longest + 250


def set_segments():
    """(template path, Segment) of every race segment, in set order"""
    out = []
    for si, (set_name, parts) in enumerate(SETS.items()):
        theme = THEMES[set_name]
        mids = sorted(k for k in parts if k.startswith("Mid"))
        for part in ["Start"] + mids + ["End"]:
            seed = 1000 * (si + 1) + sum(map(ord, part))
            if part == "Start":
                length = LOBBY_LENGTH
            elif part == "End":
                length = END_LENGTH
            else:
                length = None  # as long as its features need
            c = course(seed, parts[part], length)
            if part == "Start":
                start_zone_is_safe(c, "%s/%s" % (set_name, part))
            if length is None and not MID_MIN <= c.length <= MID_MAX:
                raise SystemExit("%s/%s is %.0f long; middle segments are %d to %d" % (set_name, part, c.length,
                                                                                    MID_MIN, MID_MAX))
            seg = Segment("%s_%s" % (set_name, part), c, dict(theme), random.Random(seed + 7))
            if part == "Start" or (si == 0 and part == mids[0]):
                seg.coin_gap = OPENING_COIN_GAP
            out.append(("Segments/%s/%s" % (set_name, part), seg))
    return out


def lobby_segment():
    c = course(42, lambda c: c.straight(LOBBY_LENGTH - 2 * END_STRAIGHT), LOBBY_LENGTH)
    return Segment("Lobby", c, dict(THEMES["Lobby"]), random.Random(43))


# =============================================================================
# [SECTION] Main
# =============================================================================

# Folders whose every file this script writes: anything else there is stale.
OWNED = ("Segments", "Cars")


def stale_files(written):
    out = []
    for folder in OWNED:
        for dirpath, _, names in os.walk(os.path.join(PREFABS, folder)):
            for n in sorted(names):
                full = os.path.normpath(os.path.join(dirpath, n))
                if n.endswith(".json") and full not in written:
                    out.append(full)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    generated.add_check_flag(ap)
    args = ap.parse_args()
    lobby = lobby_segment()
    segments = [("Segments/Lobby", lobby)] + set_segments()
    total = 0
    sizes = []
    for path, seg in segments:
        n = write(path, seg.build(centre_coins=path.endswith("Lobby")))
        total += n
        sizes.append((path, seg.L, n))
    models = cars()
    for name, tree in models.items():
        total += write("Cars/" + name, tree)
    total += write("Coin", coin())
    total += write("CatchVolume", catch_volume())
    stale = stale_files({os.path.normpath(p) for p, _ in OUTPUT})
    if generated.write_or_check("gen_content", OUTPUT, args.check,
                                [(p, "not written by tools/gen_content.py (stale?)") for p in stale]):
        sys.exit(1)
    if args.check:
        return
    print("segments (length, bytes):")
    for path, L, n in sizes:
        print("  %-24s %6.0f %8d" % (path, L, n))
    print("total %.2f MB" % (total / 1e6))

if __name__ == "__main__":
    main()
