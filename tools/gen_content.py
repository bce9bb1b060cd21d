#!/usr/bin/env python3
"""Driftline content generator: writes every object template under assets/Prefabs/.

    python3 tools/gen_content.py            # write the templates, print a summary
    python3 tools/gen_content.py --verify   # also drive every segment with a
                                            # simulated player and fail on trouble
    python3 tools/gen_content.py --verify=City/Mid2   # only the segments named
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
import json
import math
import os
import random
import sys

import game_constants
import generated

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFABS = os.path.join(ROOT, "assets", "Prefabs")
CAR_TABLE = os.path.join(ROOT, "assets", "Data", "CarInfo.json")

# =============================================================================
# [SECTION] Numbers the game shares (assets/Data/GameConstants.json)
# =============================================================================
STEPS_PER_SECOND = game_constants.get("stepsPerSecond")         # speed x this = world units per second
SPEED_RAMP_RATE = game_constants.get("speedRampRate")           # speed units per second
STRAIGHTEN_DEGREES = game_constants.get("straightenDegrees")    # AutoRotateTime straightens this much
CRUISE_TIME_SCALE = game_constants.get("cruiseTimeScale")       # scaled seconds per real second
CAR_HALF_TRACK = game_constants.get("carHalfTrack")             # world units

# =============================================================================
# [SECTION] Cross section shared by every segment (world units)
# =============================================================================
ROAD_HALF = 7.0        # road from -7 to +7 about the centreline
SHOULDER = 4.0         # solid shoulder each side, beyond the road
CAMBER = 0.015         # crown: height drop per unit of lateral offset
ROAD_THICK = 1.2       # slab depth shown at the road's open edges
SAMPLE = 2.0           # centreline sampling step along z before thinning
END_STRAIGHT = 40.0    # straight run at each end of every segment

LOBBY_LENGTH = 1200.0  # the race's start segment is as long (the asset check's rule)
COIN_SIDE = 3.8        # a coin line's offset from the racing line (before the width scale)
COIN_CLEAR = 2.8       # world units a coin keeps from the racing line: its radius and half a car
END_LENGTH = 900.0
FLOOR = -80.0          # the ground far below the road: under the catch volume (about 60 below)


# =============================================================================
# [SECTION] Output helpers
# =============================================================================

def num(v):
    r = round(float(v), 3)
    if r == int(r):
        return int(r)
    return r


def vec(*v):
    return [num(x) for x in v]


def hexc(c):
    """(r, g, b[, a]) in 0..1, or '#rrggbb' -> '#rrggbb[aa]'."""
    if isinstance(c, str):
        return c
    parts = [max(0, min(255, int(round(x * 255)))) for x in c]
    if len(parts) == 4 and parts[3] == 255:
        parts = parts[:3]
    return "#" + "".join("%02x" % p for p in parts)


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def shade(h, k):
    r, g, b = rgb(h)
    return hexc((min(1, r * k), min(1, g * k), min(1, b * k)))


def mix(a, b, t):
    ra, rb = rgb(a), rgb(b)
    return hexc(tuple(x + (y - x) * t for x, y in zip(ra, rb)))


def mesh(shape, **kw):
    c = {"type": "MeshFilter", "shape": shape}
    for k, v in kw.items():
        if k in ("color", "color2"):
            c[k] = hexc(v)
        elif k == "size":
            c[k] = vec(*v)
        elif k == "points":
            c[k] = [vec(*p) for p in v]
        elif isinstance(v, list):
            c[k] = [num(x) for x in v]
        elif isinstance(v, float):
            c[k] = num(v)
        else:
            c[k] = v
    return c


def renderer(material):
    return {"type": "MeshRenderer", "material": material}


def box_trigger(size):
    return {"type": "BoxCollider", "isTrigger": True, "size": vec(*size)}


def obj(name, components=None, children=None, position=None, rotation=None, layer=None, template=None):
    o = {"name": name}
    if template:
        o["template"] = template
    if layer:
        o["layer"] = layer
    if position is not None and any(abs(x) > 5e-4 for x in position):
        o["position"] = vec(*position)
    if rotation is not None and any(abs(x) > 5e-4 for x in rotation):
        o["rotation"] = vec(*rotation)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


OUTPUT = []  # (path, text) of every template made, written (or checked) at the end


def write(path, data):
    text = json.dumps(data, separators=(",", ":")) + "\n"
    OUTPUT.append((os.path.join(PREFABS, path + ".json"), text))
    return len(text)


# =============================================================================
# [SECTION] The ribbon, as the engine builds it
# =============================================================================

class Line:
    """A centreline with per-point width scale. Mirrors the engine's ribbon:
    arc length in 3D, right-hand laterals mitred at the joins, linear in between."""

    def __init__(self, pts, scale):
        self.p = pts
        self.sc = scale
        n = len(pts)
        self.arc = [0.0]
        for k in range(1, n):
            self.arc.append(self.arc[-1] + math.dist(pts[k - 1], pts[k]))
        seg = []
        last = (1.0, 0.0, 0.0)
        for k in range(n - 1):
            dx, dz = pts[k + 1][0] - pts[k][0], pts[k + 1][2] - pts[k][2]
            ln = math.hypot(dx, dz)
            if ln > 1e-6:
                last = (dz / ln, 0.0, -dx / ln)
            seg.append(last)
        self.lat = []
        for k in range(n):
            if k == 0:
                self.lat.append(seg[0])
            elif k == n - 1:
                self.lat.append(seg[-1])
            else:
                mx, mz = seg[k - 1][0] + seg[k][0] + 1e-7, seg[k - 1][2] + seg[k][2]
                ln = math.hypot(mx, mz)
                mx, mz = mx / ln, mz / ln
                f = max(mx * seg[k][0] + mz * seg[k][2], 0.5)
                self.lat.append((mx / f, 0.0, mz / f))

    @property
    def length(self):
        return self.arc[-1]

    def _seg(self, s):
        lo, hi = 0, len(self.arc) - 2
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.arc[mid] <= s:
                lo = mid
            else:
                hi = mid - 1
        k = lo
        ln = self.arc[k + 1] - self.arc[k]
        t = 0.0 if ln < 1e-9 else min(max((s - self.arc[k]) / ln, 0.0), 1.0)
        return k, t

    def frame(self, s):
        """centre, lateral (unit right, mitred), width scale at arc length s"""
        k, t = self._seg(s)
        a, b = self.p[k], self.p[k + 1]
        c = tuple(a[i] + (b[i] - a[i]) * t for i in range(3))
        la, lb = self.lat[k], self.lat[k + 1]
        lat = tuple(la[i] + (lb[i] - la[i]) * t for i in range(3))
        sc = self.sc[k] + (self.sc[k + 1] - self.sc[k]) * t
        return c, lat, sc

    def at(self, s, l, lift=0.0, camber=CAMBER):
        """the ribbon surface point at arc length s, lateral offset l (before scaling)"""
        c, lat, sc = self.frame(s)
        ls = l * sc
        return (c[0] + lat[0] * ls, c[1] + lift - camber * abs(ls), c[2] + lat[2] * ls)

    def s_at_z(self, z):
        """arc length where the centreline reaches z (the line runs along +z)"""
        p = self.p
        lo, hi = 0, len(p) - 2
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if p[mid][2] <= z:
                lo = mid
            else:
                hi = mid - 1
        k = lo
        dz = p[k + 1][2] - p[k][2]
        t = 0.0 if dz < 1e-9 else min(max((z - p[k][2]) / dz, 0.0), 1.0)
        return self.arc[k] + (self.arc[k + 1] - self.arc[k]) * t

    def heading(self, s):
        """yaw in degrees of the line at s (0 = +z, positive towards +x)"""
        k, _ = self._seg(s)
        a, b = self.p[k], self.p[k + 1]
        return math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))

    def sub(self, s0, s1):
        """points and scales of the line between two arc lengths"""
        s0, s1 = max(0.0, s0), min(self.length, s1)
        pts, sc = [], []
        c, _, k0 = self.frame(s0)
        pts.append(c)
        sc.append(k0)
        for k in range(len(self.p)):
            if s0 + 1e-3 < self.arc[k] < s1 - 1e-3:
                pts.append(self.p[k])
                sc.append(self.sc[k])
        c, _, k1 = self.frame(s1)
        pts.append(c)
        sc.append(k1)
        return pts, sc


# =============================================================================
# [SECTION] A course: what the road does along one segment
# =============================================================================

def ease(t):
    t = min(max(t, 0.0), 1.0)
    return 0.5 - 0.5 * math.cos(math.pi * t)


class Course:
    """Features along the distance d from the near end (0) to the far end (length).
    Built with a cursor: straight(), shift(), sbend(), chicane() advance it;
    hole(), narrow(), hill() overlay the stretch that follows the cursor."""

    def __init__(self, rng):
        self.rng = rng
        self.d = END_STRAIGHT
        self.shifts = []     # (d0, d1, dx) lateral transitions of the centreline
        self.hills = []      # (d0, d1, height) bumps up and back down
        self.narrows = []    # (d0, d1, scale) the cross section shrinks to scale
        self.holes = []      # (d0, d1, l0, l1) cut-outs, lateral offsets before scaling
        self.line = []       # (d0, d1, dl) lateral transitions of the racing line
        self.x = 0.0
        self.length = None

    # -- cursor features --
    def straight(self, length):
        self.d += length
        return self

    def shift(self, length, dx):
        self.shifts.append((self.d, self.d + length, dx))
        self.d += length
        self.x += dx
        return self

    def sbend(self, length, dx, mid=0.0):
        self.shift(length / 2, dx)
        self.straight(mid)
        return self.shift(length / 2, -dx)

    def chicane(self, length, dx):
        # quick left-right-left back to where it was
        q = length / 3
        self.shift(q, dx)
        self.shift(q, -2 * dx)
        return self.shift(q, dx)

    # -- overlays --
    def hole(self, length, side, lead=45.0, free=None):
        """a hole starting `lead` after the cursor; side L, R or C (the racing
        line moves to the free part of the road first and back after it), or
        EL, ER: a bite out of the left or right edge that the line ignores."""
        d0 = self.d + lead
        d1 = d0 + length
        if side in ("EL", "ER"):  # a bite out of one edge: the middle of the road stays whole
            l0, l1 = (-ROAD_HALF - 0.01, -3.2) if side == "EL" else (3.2, ROAD_HALF + 0.01)
            self.holes.append((d0, d1, l0, l1))
            self.d = max(self.d, d1 + 10)
            return self
        if side == "L":
            l0, l1, line = -ROAD_HALF - 0.01, -0.5, 3.6
        elif side == "R":
            l0, l1, line = 0.5, ROAD_HALF + 0.01, -3.6
        else:
            l0, l1 = -2.4, 2.4
            line = free if free is not None else (4.7 if self.rng.random() < 0.5 else -4.7)
        self.holes.append((d0, d1, l0, l1))
        self.line.append((d0 - 50, d0 - 8, line))
        self.line.append((d1 + 6, d1 + 45, -line))
        self.d = max(self.d, d1 + 45)
        return self

    def narrow(self, length, scale, ramp=40.0):
        self.narrows.append((self.d, self.d + length, scale, ramp))
        return self

    def hill(self, length, height):
        self.hills.append((self.d, self.d + length, height))
        return self

    def finish(self, length=None):
        """closes the course: back to x = 0 and a straight end."""
        assert abs(self.x) < 1e-6, "the course must come back to x = 0 (at %.2f)" % self.x
        need = self.d + END_STRAIGHT
        self.length = float(length if length is not None else math.ceil(need / 10.0) * 10.0)
        assert self.length >= need - 1e-6, "course of %.0f does not fit in %.0f" % (need, self.length)
        for (d0, d1, _, _, *_) in self.holes:
            assert d1 < self.length - END_STRAIGHT
        return self

    # -- profile functions of d --
    def cx(self, d):
        return sum(dx * ease((d - d0) / (d1 - d0)) for d0, d1, dx in self.shifts)

    def cy(self, d):
        y = 0.0
        for d0, d1, h in self.hills:
            if d0 < d < d1:
                y += h * (0.5 - 0.5 * math.cos(2 * math.pi * (d - d0) / (d1 - d0)))
        return y

    def scale(self, d):
        k = 1.0
        for d0, d1, sc, ramp in self.narrows:
            if d0 < d < d1:
                t = min(ease((d - d0) / ramp), ease((d1 - d) / ramp))
                k = min(k, 1.0 + (sc - 1.0) * t)
        return k

    def line_off(self, d):
        return sum(dl * ease((d - d0) / (d1 - d0)) for d0, d1, dl in self.line)

    def build_line(self):
        """samples the course and thins the points; returns the engine-exact Line"""
        L = self.length
        n = int(round(L / SAMPLE))
        raw = []
        for i in range(n + 1):
            d = L * i / n
            raw.append((d, self.cx(d), self.cy(d), self.scale(d)))
        keep = thin(raw)
        pts = [(num(x), num(y), num(d - L)) for (d, x, y, _) in keep]
        sc = [num(s) for (_, _, _, s) in keep]
        pts[0] = (0, 0, num(-L))
        pts[-1] = (0, 0, 0)
        return Line(pts, sc)


def thin(raw, tol=0.02, stol=0.002, max_step=60.0):
    """keeps the samples needed to stay within tol of the fine polyline"""
    keep = [raw[0]]
    i = 0
    while i < len(raw) - 1:
        j = i + 1
        best = j
        while j < len(raw):
            a, b = raw[i], raw[j]
            if b[0] - a[0] > max_step:
                break
            ok = True
            for k in range(i + 1, j):
                t = (raw[k][0] - a[0]) / (b[0] - a[0])
                if (abs(a[1] + (b[1] - a[1]) * t - raw[k][1]) > tol or abs(a[2] + (b[2] - a[2]) * t - raw[k][2]) > tol
                        or abs(a[3] + (b[3] - a[3]) * t - raw[k][3]) > stol):
                    ok = False
                    break
            if not ok:
                break
            best = j
            j += 1
        keep.append(raw[best])
        i = best
    return keep


# =============================================================================
# [SECTION] Segment assembly
# =============================================================================

def flat_holes(line, course):
    L = course.length
    out = []
    for d0, d1, l0, l1 in course.holes:
        out += [line.s_at_z(d0 - L), line.s_at_z(d1 - L), l0, l1]
    return out


def ribbon(line, inner, outer, color, color2=None, lift=0.0, thickness=0.0, dash=0.0, gap=0.0, holes=None,
           camber=CAMBER, pts=None, scales=None):
    pts = line.p if pts is None else pts
    scales = line.sc if scales is None else scales
    kw = dict(points=pts, inner=inner, outer=outer, color=color)
    if any(abs(s - 1) > 1e-6 for s in scales):
        kw["widthScale"] = list(scales)
    if camber:
        kw["camber"] = camber
    if lift:
        kw["lift"] = lift
    if thickness:
        kw["thickness"] = thickness
        kw["color2"] = color2 or shade(color, 0.6)
    if dash:
        kw["dash"] = dash
        kw["gap"] = gap
    if holes:
        kw["holes"] = holes
    return mesh("ribbon", **kw)


class Segment:
    """Collects one segment's objects while a theme decorates it."""

    def __init__(self, name, course, theme, rng):
        self.name = name
        self.course = course
        self.theme = theme
        self.rng = rng
        self.line = course.build_line()
        self.L = course.length
        self.holes = flat_holes(self.line, course)
        self.buildings = []   # objects on GroundBuilding
        self.scenery = []     # bg_ objects
        self.lines = []       # paint
        self.boxes = []       # building footprints for the simulated driver: (corners xz)

    # -- geometry helpers, by distance d from the near end --
    def s(self, d):
        return self.line.s_at_z(d - self.L)

    def at(self, d, l, lift=0.0):
        return self.line.at(self.s(d), l, lift)

    def scale(self, d):
        return self.line.frame(self.s(d))[2]

    def heading(self, d):
        return self.line.heading(self.s(d))

    def edge(self, d):
        """lateral distance from the centre to the outside of the shoulder at d"""
        return (ROAD_HALF + SHOULDER) * self.scale(d)

    def clearance(self, x, z):
        """how far (x, z) lies outside the shoulders (negative: on or over them)"""
        best = None
        p = self.line.p
        for k in range(len(p) - 1):
            ax, az, bx, bz = p[k][0], p[k][2], p[k + 1][0], p[k + 1][2]
            vx, vz = bx - ax, bz - az
            ll = vx * vx + vz * vz
            t = 0.0 if ll < 1e-9 else min(max(((x - ax) * vx + (z - az) * vz) / ll, 0.0), 1.0)
            dist = math.hypot(x - ax - vx * t, z - az - vz * t)
            sc = self.line.sc[k] + (self.line.sc[k + 1] - self.line.sc[k]) * t
            c = dist - (ROAD_HALF + SHOULDER) * sc
            if best is None or c < best:
                best = c
        return best

    # -- placing things beside the road --
    def beside(self, d, side, gap, depth, length, height, base, make, name="Block", min_clear=0.3):
        """puts a box-like object of footprint length x depth just beyond the
        shoulder on `side` (-1 left, +1 right), turned with the road; pushes it
        out until no corner overhangs the shoulders. `make(size)` gives the
        components. Returns the object, or None if it cannot be placed."""
        yaw = self.heading(d)
        off = self.edge(d) + gap + depth / 2
        for _ in range(6):
            c = self.at(d, 0)
            _, lat, _ = self.line.frame(self.s(d))
            cx, cz = c[0] + lat[0] * side * off, c[2] + lat[2] * side * off
            fx, fz = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
            rx, rz = fz, -fx
            corners = []
            for u in (-0.5, 0.0, 0.5):
                for v in (-0.5, 0.5):
                    corners.append((cx + fx * length * u + rx * depth * v, cz + fz * length * u + rz * depth * v))
            worst = min(self.clearance(x, z) for x, z in corners)
            if worst >= min_clear:
                break
            off += min_clear - worst + 0.2
        else:
            return None
        top = self.at(d, 0)[1] + height
        size = (depth, top - base, length)
        self.boxes.append([p for i, p in enumerate(corners) if i in (0, 1, 4, 5)])
        return obj(name, make(size), position=(cx, (top + base) / 2, cz), rotation=(0, yaw, 0))

    def far(self, d, l, y, make, name, yaw=0.0):
        """scenery at lateral l (unscaled) from the centreline"""
        c = self.at(d, 0)
        _, lat, _ = self.line.frame(self.s(d))
        return obj(name, make, position=(c[0] + lat[0] * l, y, c[2] + lat[2] * l), rotation=(0, yaw, 0))

    # -- assembly --
    def build(self, centre_coins=False):
        t = self.theme
        line, holes = self.line, self.holes
        road = obj("Road", [ribbon(line, -ROAD_HALF, ROAD_HALF, t["road"], t["slab"], thickness=ROAD_THICK, holes=holes),
                            renderer(t["road_mat"]), {"type": "MeshCollider"}], layer="Load")
        shoulders = []
        for nm, side in (("ShoulderL", -1), ("ShoulderR", 1)):
            a, b = sorted((side * ROAD_HALF, side * (ROAD_HALF + SHOULDER)))
            shoulders.append(obj(nm, [ribbon(line, a, b, t["shoulder"], t["slab"], lift=-0.06, thickness=ROAD_THICK),
                                      renderer("shoulder"), {"type": "MeshCollider"}], layer="GroundLoad"))
        self.paint()
        kids = [road] + shoulders
        kids.append(obj("Lines", children=self.lines))
        kids.append(obj("WayPoints", children=self.waypoints()))
        t["decorate"](self)
        for b in self.buildings:  # a crash into any of them ends the run
            b["layer"] = "GroundBuilding"
        kids.append(obj("Buildings", children=self.buildings))
        kids.append(obj("Scenery", children=self.scenery))
        kids += self.centre_coins() if centre_coins else self.coins()
        return obj(self.name, children=kids)

    def paint(self):
        t, line, holes = self.theme, self.line, self.holes
        mat = t["line_mat"]
        for nm, a, b in (("EdgeL", -6.55, -6.25), ("EdgeR", 6.25, 6.55)):
            self.lines.append(obj(nm, [ribbon(line, a, b, t["line"], lift=0.025, holes=holes), renderer(mat)]))
        self.lines.append(obj("Centre", [ribbon(line, -0.16, 0.16, t["dash"], lift=0.025, dash=4.0, gap=6.0, holes=holes),
                                         renderer(mat)]))
        # kerb stripes along the inside of both shoulders
        ka, kb = t["kerb"]
        for nm, a, b in (("KerbL", -ROAD_HALF - 0.9, -ROAD_HALF), ("KerbR", ROAD_HALF, ROAD_HALF + 0.9)):
            self.lines.append(obj(nm, [ribbon(line, a, b, ka, lift=-0.04), renderer("line")]))
            self.lines.append(obj(nm + "Dash", [ribbon(line, a, b, kb, lift=-0.03, dash=2.0, gap=2.0), renderer("line")]))
        # hazard borders around every hole: striped sides, solid ends
        for i in range(0, len(holes), 4):
            s0, s1, l0, l1 = holes[i:i + 4]
            l0, l1 = max(l0, -ROAD_HALF), min(l1, ROAD_HALF)
            pts, sc = line.sub(s0 - 0.8, s1 + 0.8)
            for a, b in ((l0 - 0.6, l0), (l1, l1 + 0.6)):
                if a < -ROAD_HALF + 0.01 or b > ROAD_HALF - 0.01:
                    continue
                self.lines.append(obj("Hazard", [ribbon(line, a, b, t["hazard"][0], lift=0.03, pts=pts, scales=sc),
                                                 renderer("hazard")]))
                self.lines.append(obj("HazardDash", [ribbon(line, a, b, t["hazard"][1], lift=0.04, dash=1.0, gap=1.0,
                                                            pts=pts, scales=sc), renderer("hazard")]))
            for e0, e1 in ((s0 - 0.8, s0), (s1, s1 + 0.8)):
                pts2, sc2 = line.sub(e0, e1)
                self.lines.append(obj("HazardEnd", [ribbon(line, l0, l1, t["hazard"][0], lift=0.03, pts=pts2, scales=sc2),
                                                    renderer("hazard")]))

    def line_point(self, d, lift=0.0):
        return self.at(d, self.course.line_off(d), lift)

    def waypoints(self):
        wps = []
        n = int((self.L - 20) // 20)
        for i in range(n + 1):
            d = 10 + (self.L - 20) * i / n
            wps.append(obj("WP%02d" % i, position=self.line_point(d)))
        return wps

    def coin_spot(self, d, side):
        """lateral offset (before scaling) of a coin COIN_SIDE beside the racing
        line at d on `side`, or None where the road has no room or a hole"""
        c = self.course
        sc = c.scale(d)
        if COIN_SIDE * sc < COIN_CLEAR:  # too narrow to keep the coin off the booster's line
            return None
        lc = c.line_off(d) + side * COIN_SIDE
        if abs(lc) > ROAD_HALF - 1.2:
            return None
        for d0, d1, l0, l1 in c.holes:
            # No coin draws a player off the racing line on the way round a hole.
            if d0 - 55 <= d <= d1 + 45:
                return None
        return lc

    def centre_coins(self):
        """the lobby road's coins, which the game shows in the tutorial alone:
        rows on the centre line, where the car drives by itself, so that the
        tutorial's booster page fills a gauge while it is read"""
        out = []
        d = 90.0
        while d < self.L - 70:
            for k in range(5):
                out.append(obj("Coin%02d" % len(out), template="Prefabs/Coin", position=self.at(d + k * 7.0, 0, lift=1.1)))
            d += 5 * 7.0 + 80.0
        return out

    def coins(self):
        """coin lines beside the racing line, never on it: the booster drives the
        racing line (the waypoints) and so picks up none, and a gauge is earned
        by steering to them"""
        out = []
        d = 90.0
        L = self.L
        while d < L - 70:
            count = self.rng.choice((4, 5, 5, 6))
            side = self.rng.choice((-1, 1))
            for k in range(count):
                dk = d + k * 7.0
                lc = self.coin_spot(dk, side)
                if lc is None:
                    lc = self.coin_spot(dk, -side)
                if lc is None:
                    continue
                p = self.at(dk, lc, lift=1.1)
                out.append(obj("Coin%02d" % len(out), template="Prefabs/Coin", position=p))
            d += count * 7.0 + self.rng.uniform(70, 130)
        return out


# =============================================================================
# [SECTION] A simulated player (--verify)
# =============================================================================
# The car's turning as the game drives it: the turn rate eases (quartic out) up
# to RotateMax over RotateMaxTime while a screen half is held; on release the
# heading and the rate ease (quadratic in-out) back to straight over
# |heading| / STRAIGHTEN_DEGREES x AutoRotateTime; the speed eases (quadratic
# in) to MaxDrift while held and back to MaxAccel once straight, at
# SPEED_RAMP_RATE per second. Speed in world units per second = accel x
# STEPS_PER_SECOND (scaled time).

def _quart_out(t):
    return 1 - (1 - t) ** 4


def _quad_inout(t):
    return 2 * t * t if t < 0.5 else 1 - ((2 - 2 * t) ** 2) / 2


def _quad_in(t):
    return t * t


class _Tween:
    __slots__ = ("a", "b", "dur", "f", "t", "done")

    def __init__(self, a, b, dur, f):
        self.a, self.b, self.dur, self.f, self.t, self.done = a, b, dur, f, 0.0, False

    def step(self, dt):
        if self.t >= self.dur:
            self.done = True
            return self.b
        v = self.a + (self.b - self.a) * self.f(self.t / self.dur)
        self.t += dt
        return v

    def clone(self):
        c = _Tween(self.a, self.b, self.dur, self.f)
        c.t, c.done = self.t, self.done
        return c


class SimCar:
    __slots__ = ("spec", "acc", "phi", "rate", "side", "rate_tw", "rot_tw", "rrate_tw", "acc_tw", "x", "z")

    def __init__(self, spec):
        self.spec = spec
        self.acc = spec["MaxAccel"]
        self.phi = self.rate = 0.0
        self.side = 0
        self.rate_tw = self.rot_tw = self.rrate_tw = self.acc_tw = None
        self.x = self.z = 0.0

    def clone(self):
        c = SimCar.__new__(SimCar)
        for k in SimCar.__slots__:
            v = getattr(self, k)
            setattr(c, k, v.clone() if isinstance(v, _Tween) else v)
        return c

    def _ramp(self, to):
        self.acc_tw = None if abs(self.acc - to) < 1e-9 else _Tween(self.acc, to, abs(self.acc - to) / SPEED_RAMP_RATE, _quad_in)

    def press(self, side):
        self.side = side
        self._ramp(self.spec["MaxDrift"])
        self.rot_tw = self.rrate_tw = None
        self.rate_tw = _Tween(self.rate, self.spec["RotateMax"], self.spec["RotateMaxTime"], _quart_out)

    def release(self):
        self.side = 0
        self.rate_tw = None
        d = abs(self.phi) / STRAIGHTEN_DEGREES * self.spec["AutoRotateTime"]
        self.rot_tw = _Tween(self.phi, 0.0, d, _quad_inout)
        self.rrate_tw = _Tween(self.rate, 0.0, d, _quad_inout)

    def step(self, dt):
        if self.acc_tw:
            self.acc = self.acc_tw.step(dt)
            if self.acc_tw.done:
                self.acc_tw = None
        if self.rate_tw:
            self.rate = self.rate_tw.step(dt)
        if self.rot_tw:
            self.phi = self.rot_tw.step(dt)
            self.rate = self.rrate_tw.step(dt)
            if self.rot_tw.done:
                self.rot_tw = self.rrate_tw = None
                self._ramp(self.spec["MaxAccel"])
        if self.side:
            self.phi += self.side * self.rate * dt
        v = self.acc * STEPS_PER_SECOND
        r = math.radians(self.phi)
        self.x += v * math.sin(r) * dt
        self.z += v * math.cos(r) * dt

    def wheels(self):
        hw, fz, rz = self.spec["track"], self.spec["front"], self.spec["rear"]
        r = math.radians(self.phi)
        s, c = math.sin(r), math.cos(r)
        return [(self.x + lx * c + lz * s, self.z - lx * s + lz * c) for lx, lz in
                ((-hw, fz), (hw, fz), (-hw, rz), (hw, rz))]


class Ground:
    """What lies under a point of a segment, for the simulated car: the road's
    centre, heading and width sampled every half unit of z."""

    STEP = 0.5

    def __init__(self, seg):
        self.seg = seg
        self.L = seg.L
        self.holes = seg.course.holes
        self.boxes = seg.boxes
        n = int(self.L / self.STEP) + 2
        self.cx, self.cos, self.sc, self.target = [], [], [], []
        for i in range(n):
            d = min(i * self.STEP, self.L)
            s = seg.s(d)
            c, lat, sc = seg.line.frame(s)
            ln = math.hypot(lat[0], lat[2])
            self.cx.append(c[0])
            self.cos.append(lat[0] / ln)
            self.sc.append(sc)
            self.target.append(seg.at(d, seg.course.line_off(d))[0])
        # building footprints near each 20-unit stretch
        self.buckets = {}
        for q in self.boxes:
            zs = [p[1] + self.L for p in q]
            for b in range(int(min(zs) // 20) - 1, int(max(zs) // 20) + 2):
                self.buckets.setdefault(b, []).append(q)

    def _i(self, d):
        return min(max(int(d / self.STEP + 0.5), 0), len(self.cx) - 1)

    def target_x(self, d):
        return self.target[self._i(d)]

    def under(self, x, d):
        """'load', 'ground' or None (no ground) at x, distance d from the near end"""
        if d < 0 or d > self.L:
            return "load"  # the neighbouring segment (straight at both ends)
        i = self._i(d)
        l, sc = (x - self.cx[i]) * self.cos[i], self.sc[i]
        for d0, d1, l0, l1 in self.holes:
            if d0 < d < d1 and l0 < l / sc < l1:
                return None
        if abs(l) <= ROAD_HALF * sc:
            return "load"
        if abs(l) <= (ROAD_HALF + SHOULDER) * sc:
            return "ground"
        return None

    def boxes_near(self, d):
        i = int(d / 20)
        return self.buckets.get(i)

    def crash(self, pts, d):
        for quad in self.buckets.get(int(d / 20), ()):
            for px, pz in pts:
                if _in_quad(px, pz, quad):
                    return True
        return False


def _in_quad(px, pz, q):
    # q: corners (back-left, back-right, front-left, front-right) of a rotated box
    a, b, c, d = q[0], q[1], q[3], q[2]
    sign = 0
    for (x0, z0), (x1, z1) in ((a, b), (b, c), (c, d), (d, a)):
        cr = (x1 - x0) * (pz - z0) - (z1 - z0) * (px - x0)
        sg = (cr > 0) - (cr < 0)
        if sg == 0:
            continue
        if sign == 0:
            sign = sg
        elif sg != sign:
            return False
    return True


def _status(car, ground):
    """None while fine, else why the run ended; plus whether a wheel is on the road"""
    ws = car.wheels()
    under = [ground.under(x, z) for x, z in ws]
    if sum(1 for u in under if u is None) >= 2:
        return "fell", 0
    if not ground.boxes_near(car.z):
        return None, sum(1 for u in under if u == "load")
    r = math.radians(car.phi)
    s, c = math.sin(r), math.cos(r)
    hw = car.spec["track"] + 0.15
    pts = [(car.x + lx * c + lz * s, car.z - ground.L - lx * s + lz * c) for lx, lz in
           ((-hw, car.spec["front"] + 0.5), (hw, car.spec["front"] + 0.5), (-hw, car.spec["rear"] - 0.5),
            (hw, car.spec["rear"] - 0.5))]
    if ground.crash(pts, car.z):
        return "hit a building", 0
    return None, sum(1 for u in under if u == "load")


def drive(seg, spec, steer=True, dt=1 / 30.0):
    """Drives one segment from its near end at x = 0. Returns (ended, distance,
    seconds with no wheel on the road, seconds). The steering player plans
    ahead: every 0.2 s it tries holding either side for a while, now or a
    little later (or letting go, while it holds), and follows the plan whose
    next 2.4 s stay closest to the racing line with the wheels on the road."""
    ground = Ground(seg)
    car = SimCar(spec)
    t = off = 0.0
    release_at = None
    step = 0
    while car.z < seg.L:
        if steer and step % 6 == 0:
            if car.side == 0:
                options = [None] + [(delay, side, h) for delay in (0.0, 0.25, 0.5) for side in (-1, 1)
                                    for h in (0.1, 0.2, 0.3, 0.45, 0.6, 0.8)]
            else:
                options = [(0.0, car.side, h) for h in (0.0, 0.1, 0.2, 0.35, 0.5)]
            best = min(options, key=lambda o: _rollout(car, ground, o))
            if best is not None and best[0] == 0.0:
                if best[2] == 0.0:
                    car.release()
                    release_at = None
                else:
                    if car.side != best[1]:
                        car.press(best[1])
                    release_at = t + best[2]
        if car.side and release_at is not None and t >= release_at:
            car.release()
            release_at = None
        car.step(dt)
        t += dt
        step += 1
        why, on_load = _status(car, ground)
        if why:
            return why, car.z, off, t
        if not on_load:
            off += dt
    return None, seg.L, off, t


def _rollout(car, ground, opt, horizon=2.4, dt=0.05, react=1.2):
    """cost of following one plan: (delay, side, hold) or None (hands off)"""
    c = car.clone()
    cost = tt = 0.0
    for i in range(int(horizon / dt)):
        if opt is not None:
            delay, side, hold = opt
            if c.side != side and delay - 1e-6 <= tt < delay + hold and (c.side == 0 or tt <= 1e-6):
                if hold > 0:
                    c.press(side)
            elif c.side and tt >= delay + hold - 1e-6:
                c.release()
        c.step(dt)
        tt += dt
        if c.z >= ground.L:
            break
        err = c.x - ground.target_x(c.z)
        cost += err * err
        if i % 2 == 0 and tt <= react:
            # beyond the reaction time a player would correct again: only the line counts there
            why, on_load = _status(c, ground)
            if why:
                return cost + 1e6 * (horizon / dt - i)
            cost += (4 - on_load) * 20.0 + (2000.0 if on_load == 0 else 0.0)
    return cost


# =============================================================================
# [SECTION] Themes: palettes and roadside dressing
# =============================================================================

def _tower(size, color, window, bands_per=4.0, split=0.4, material="bg_A", plain=0.0):
    """a tower whose lowest `plain` units (far below the road, out of sight) have no windows"""
    bands = max(1, int((size[1] - plain) / bands_per))
    kw = dict(lift=plain) if plain > 0 else {}
    return [mesh("tower", size=size, color=color, color2=window, bands=bands, split=split, **kw), renderer(material)]


def _building(size, color, window, bands_per=4.0, split=0.4, plain=0.0):
    return _tower(size, color, window, bands_per, split, plain=plain) + [box_trigger(size)]


def _plain_below(base, road_y, depth=8.0):
    """the windowless part of a building that starts at `base`: down from `depth` under the road"""
    return max(0.0, _q(road_y - depth - base, 2.0))


def _q(v, step):
    """quantised, so that equal buildings share one mesh"""
    return round(v / step) * step


def line_of_buildings(seg, side, lengths, gaps, depths, heights, base, palette, windows, bands_per=4.0, split=0.4,
                      wide_gap=(0.12, 18, 34), start=0.0, stop=None, gap=0.3, name="Block"):
    """fills one roadside with buildings from `start` to `stop` (distances from the near end)"""
    rng = seg.rng
    d = start + rng.uniform(0, 6)
    stop = seg.L if stop is None else stop
    while d < stop:
        ln = rng.choice(lengths)
        if d + ln > stop:
            break
        depth = rng.choice(depths)
        height = _q(rng.choice(heights) * rng.uniform(0.85, 1.15), 2.0)
        color, window = rng.choice(palette), rng.choice(windows)
        top_d = d + ln / 2
        plain = _plain_below(base, seg.at(top_d, 0)[1])
        b = seg.beside(top_d, side, gap, depth, ln, height, base,
                       lambda size, c=color, w=window, p=plain: _building(size, c, w, bands_per, split, p), name)
        if b:
            seg.buildings.append(b)
        d += ln + (rng.uniform(wide_gap[1], wide_gap[2]) if rng.random() < wide_gap[0] else rng.choice(gaps))


def skyline(seg, lo, hi, every, heights, base, palette, windows, widths=(14, 20, 26), bands_per=5.0, split=0.35,
            material="bg_B", shape="tower"):
    rng = seg.rng
    for side in (-1, 1):
        d = rng.uniform(0, every)
        while d < seg.L:
            w = rng.choice(widths)
            h = _q(rng.choice(heights) * rng.uniform(0.8, 1.2), 4.0)
            l = side * rng.uniform(lo, hi)
            y_top = h
            size = (w, y_top - base, rng.choice(widths))
            if shape == "tower":
                comps = _tower(size, rng.choice(palette), rng.choice(windows), bands_per, split, material,
                               plain=_plain_below(base, 0.0, 20.0))
            else:
                comps = [mesh("cone", size=size, color=rng.choice(palette), segments=rng.choice((6, 7, 8)),
                              taper=rng.choice((0.6, 0.7, 0.8))), renderer(material)]
            seg.scenery.append(seg.far(d, l, (y_top + base) / 2, comps, "Far", yaw=rng.choice((0, 15, 30, 45))))
            d += every * rng.uniform(0.6, 1.4)


def ground_plane(seg, y, color, width=900.0, material="bg_C"):
    seg.scenery.append(obj("Floor", [mesh("plane", size=(width, 1, seg.L + 40), color=color), renderer(material)],
                           position=(0, y, -seg.L / 2)))


def lamps(seg, every, pole, head, height=7.5, material="bg_C"):
    d = every / 2
    while d < seg.L - 5:
        for side in (-1, 1):
            c = seg.at(d, side * (seg.edge(d) / seg.scale(d) + 0.15 / seg.scale(d)))
            y = c[1]
            yaw = seg.heading(d)
            seg.scenery.append(obj("Lamp", [mesh("cone", size=(0.3, height, 0.3), color=pole, segments=6), renderer(material)],
                                   position=(c[0], y + height / 2, c[2])))
            r = math.radians(yaw + 90)
            seg.scenery.append(obj("LampHead", [mesh("box", size=(1.8, 0.28, 0.6), color=head), renderer(material)],
                                   position=(c[0] - side * 0.8 * math.sin(r), y + height, c[2] - side * 0.8 * math.cos(r)),
                                   rotation=(0, yaw, 0)))
        d += every


def decorate_city(seg):
    t = seg.theme
    for side in (-1, 1):
        line_of_buildings(seg, side, (14, 18, 22, 26, 30), (2, 3, 4, 6), (10, 14, 18), (14, 20, 28, 40, 54), FLOOR,
                          t["blocks"], t["windows"], bands_per=6.0)
    lamps(seg, 52, "#3a3848", "#ffe3a3")
    skyline(seg, 55, 170, 34, (50, 70, 95, 130), FLOOR, t["far"], t["far_windows"], bands_per=12.0)
    ground_plane(seg, FLOOR, "#3b2c46")


def decorate_canyon(seg):
    t = seg.theme
    rng = seg.rng
    wall = t.get("wall_side") or rng.choice((-1, 1))
    # one side: a continuous red rock wall in layered strata
    line_of_buildings(seg, wall, (12, 16, 20), (0, 0.5, 1), (12, 16, 20), (10, 16, 24, 34), FLOOR, t["rock"],
                      t["strata"], bands_per=9.0, split=0.3, wide_gap=(0.05, 8, 14), name="Rock")
    # the other: the cliff edge with a few boulders on it
    d = rng.uniform(20, 80)
    while d < seg.L - 20:
        size = rng.choice((5, 7, 9))
        b = seg.beside(d, -wall, 0.3, size, size, _q(size * 0.8, 1), seg.at(d, 0)[1] - 3,
                       lambda s: [mesh("cone", size=s, color=rng.choice(t["rock"]), segments=6, taper=0.6), renderer("bg_A"),
                                  box_trigger((s[0] * 0.7, s[1], s[2] * 0.7))], "Boulder")
        if b:
            seg.buildings.append(b)
        d += rng.uniform(60, 150)
    skyline(seg, 90, 260, 70, (30, 45, 60, 80), FLOOR, t["mesa"], t["mesa"], widths=(50, 70, 90, 120), shape="cone")
    ground_plane(seg, FLOOR, "#d49a57")


def decorate_neon(seg):
    t = seg.theme
    rng = seg.rng
    for side in (-1, 1):
        line_of_buildings(seg, side, (16, 20, 24, 30), (3, 4, 6, 8), (12, 16), (18, 30, 45, 70), FLOOR, t["blocks"],
                          t["windows"], bands_per=6.0, split=0.18, wide_gap=(0.15, 20, 36))
    # glowing trim along the outside of both shoulders
    for nm, a, b in (("TrimL", -ROAD_HALF - SHOULDER, -ROAD_HALF - SHOULDER + 0.35),
                     ("TrimR", ROAD_HALF + SHOULDER - 0.35, ROAD_HALF + SHOULDER)):
        seg.lines.append(obj(nm, [ribbon(seg.line, a, b, t["trim"], lift=-0.03), renderer("glow")]))
    # neon gates over the road
    d = rng.uniform(60, 120)
    while d < seg.L - 30:
        c = seg.at(d, 0)
        yaw = seg.heading(d)
        col = rng.choice((t["trim"], t["line"]))
        span = 2 * seg.edge(d) + 1.6
        r = math.radians(yaw + 90)
        for side in (-1, 1):
            seg.scenery.append(obj("GatePost", [mesh("box", size=(0.5, 10, 0.5), color="#1b1d33"), renderer("bg_C")],
                                   position=(c[0] + side * span / 2 * math.sin(r), c[1] + 5, c[2] + side * span / 2 * math.cos(r)),
                                   rotation=(0, yaw, 0)))
        seg.scenery.append(obj("Gate", [mesh("box", size=(span + 0.5, 0.45, 0.45), color=col), renderer("bg_C")],
                               position=(c[0], c[1] + 10, c[2]), rotation=(0, yaw, 0)))
        d += rng.uniform(130, 200)
    skyline(seg, 60, 200, 30, (60, 90, 130, 170), FLOOR, t["far"], t["far_windows"], bands_per=14.0, split=0.14)
    ground_plane(seg, FLOOR, "#06071a")


def decorate_lobby(seg):
    t = seg.theme
    rng = seg.rng
    # the causeway's banks down to the water
    for nm, a, b in (("BankL", -ROAD_HALF - SHOULDER - 6, -ROAD_HALF - SHOULDER), ("BankR", ROAD_HALF + SHOULDER,
                                                                                   ROAD_HALF + SHOULDER + 6)):
        seg.scenery.append(obj(nm, [ribbon(seg.line, a, b, "#e2d3a4", lift=(ROAD_HALF + SHOULDER) * 0.9 - 0.06,
                                           camber=0.9), renderer("bg_C")]))
    ground_plane(seg, -5.6, "#63b4dc")
    # islands with houses and trees, hills on the horizon
    d = rng.uniform(20, 60)
    while d < seg.L - 20:
        side = rng.choice((-1, 1))
        l = side * rng.uniform(32, 90)
        isl = rng.choice((18, 24, 30))
        seg.scenery.append(seg.far(d, l, -5.0, [mesh("cone", size=(isl, 1.4, isl), color="#e8d9a8", segments=9, taper=0.85),
                                                renderer("bg_C")], "Island"))
        if rng.random() < 0.6:
            hw = rng.choice((6, 8))
            seg.scenery.append(seg.far(d, l, -2.0, [mesh("box", size=(hw, 5, hw), color="#f4f1ea"), renderer("bg_A")],
                                       "House", yaw=rng.choice((0, 20, -20))))
            seg.scenery.append(seg.far(d, l, 1.75, [mesh("wedge", size=(hw + 0.6, 2.5, hw / 2 + 0.3), color="#d1495b"),
                                                    renderer("bg_A")], "Roof", yaw=0))
        for k in range(rng.choice((1, 2, 3))):
            tl = l + rng.uniform(-isl / 3, isl / 3)
            h = rng.choice((5, 6, 7))
            seg.scenery.append(seg.far(d + rng.uniform(-6, 6), tl, -4.3 + h / 2,
                                       [mesh("cone", size=(3.2, h, 3.2), color=rng.choice(("#4f9d5d", "#3f8a54")),
                                             segments=6, taper=0), renderer("bg_C")], "Tree"))
        d += rng.uniform(50, 110)
    # a boulevard of trees on the banks
    d = 12.0
    while d < seg.L - 6:
        for side in (-1, 1):
            h = rng.choice((5.0, 6.0, 7.0))
            c = seg.at(d + rng.uniform(-2, 2), side * (ROAD_HALF + SHOULDER + 2.2))
            y = c[1] - 2.0
            seg.scenery.append(obj("Trunk", [mesh("cone", size=(0.5, 2.4, 0.5), color="#7a5a3c", segments=5), renderer("bg_C")],
                                   position=(c[0], y + 1.2, c[2])))
            seg.scenery.append(obj("Crown", [mesh("cone", size=(3.0, h, 3.0), color=rng.choice(("#4f9d5d", "#3f8a54", "#5aa865")),
                                                  segments=6, taper=0), renderer("bg_C")], position=(c[0], y + 2.0 + h / 2, c[2])))
        d += 24.0
    skyline(seg, 110, 240, 70, (24, 36, 48), -6, ("#86bf7e", "#73b06f", "#9ccc8a"), ("#86bf7e",),
            widths=(70, 100, 140), shape="cone")
    # sailboats
    for _ in range(int(seg.L / 200)):
        d = rng.uniform(0, seg.L)
        l = rng.choice((-1, 1)) * rng.uniform(30, 140)
        seg.scenery.append(seg.far(d, l, -5.0, [mesh("box", size=(1.6, 0.8, 4.5), color="#f4f1ea"), renderer("bg_C")], "Boat"))
        seg.scenery.append(seg.far(d, l, -1.6, [mesh("cone", size=(0.2, 5.6, 2.4), color=rng.choice(("#ffffff", "#ffd166")),
                                                     segments=3, taper=0), renderer("bg_C")], "Sail"))


THEMES = {
    "Lobby": dict(road="#5c6270", slab="#8a8f98", road_mat="road", shoulder="#7cb36a", line="#ffffff", dash="#ffffff",
                  line_mat="line", kerb=("#ffffff", "#4a90d9"), hazard=("#ffcc00", "#1a1a1a"), decorate=decorate_lobby),
    "City": dict(road="#4a4c57", slab="#2b2c34", road_mat="road", shoulder="#a4583f", line="#f4f1e8", dash="#ffc857",
                 line_mat="line", kerb=("#f4f1e8", "#d7263d"), hazard=("#ffc400", "#1a1a1a"), decorate=decorate_city,
                 blocks=("#2f7c83", "#3a8f8a", "#c47f3a", "#b86f32", "#5d5a80", "#8c4a44"),
                 windows=("#ffd98a", "#ffe9b0", "#a8f0ff"),
                 far=("#4b3b66", "#3c3556", "#5a4470", "#66406e"), far_windows=("#ffc46b", "#ff9f6b")),
    "Canyon": dict(road="#5a4d48", slab="#7a4a33", road_mat="road", shoulder="#e0a95a", line="#f3e6c8", dash="#f5c04a",
                   line_mat="line", kerb=("#f3e6c8", "#b23a20"), hazard=("#ffd000", "#3a1a10"), decorate=decorate_canyon,
                   rock=("#a5442d", "#b8572f", "#94402a", "#c0603a"), strata=("#7d2f1e", "#d47a45"),
                   mesa=("#c1653a", "#b4532f", "#d07a45", "#a9482c")),
    "Neon": dict(road="#101117", slab="#1d1f30", road_mat="road", shoulder="#3a1652", line="#19f3ff", dash="#19f3ff",
                 line_mat="glow", kerb=("#ff2fb4", "#2a0d3d"), hazard=("#ff2fb4", "#101117"), trim="#ff2fb4",
                 decorate=decorate_neon,
                 blocks=("#14172a", "#1b1f36", "#231a33", "#101528"), windows=("#ff3fd0", "#26f0ff", "#9d5cff"),
                 far=("#0f1226", "#161a33", "#1d1438"), far_windows=("#26f0ff", "#ff3fd0", "#5f7bff")),
}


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
        "Mid1": lambda c: (c.shift(90, 13).straight(40).hole(40, "L", lead=30).shift(90, -13).straight(40).hill(240, 5)
                           .sbend(200, 15, 40).straight(50).chicane(150, 6).straight(40)),
        "Mid2": lambda c: (c.narrow(260, 0.6).straight(260).shift(80, -12).hole(45, "C", lead=45).shift(80, 12)
                           .straight(50).shift(70, 16).straight(40).shift(70, -16).straight(40)),
        "Mid3": lambda c: (c.sbend(220, 18, 60).straight(60).sbend(180, -14, 30).straight(30).hill(300, 6)
                           .chicane(180, 8).straight(50).shift(60, 10).straight(50).shift(60, -10)),
        "Mid4": lambda c: (c.hole(40, "L", lead=20).hole(40, "R", lead=20).shift(90, 14).hole(40, "C", lead=20)
                           .shift(90, -14).straight(30).sbend(160, -12, 20).straight(30).hill(200, 4).straight(60)),
        "Mid5": lambda c: (c.straight(30).shift(60, 20).straight(80).shift(60, -20).straight(50).hill(200, 4)
                           .shift(60, -20).straight(70).shift(60, 20).straight(60).narrow(220, 0.65).straight(250)),
        "End": lambda c: (c.straight(120).sbend(200, 13, 40).straight(60).narrow(180, 0.7).straight(180)
                          .shift(80, -10).straight(40).shift(80, 10)),
    },
    "Canyon": {
        "Start": lambda c: (c.straight(160).hill(400, 7).sbend(240, 4.5, 40).straight(20).hole(40, "EL", lead=20)
                            .sbend(200, -4, 30).narrow(120, 0.8).straight(200).shift(70, -12).straight(20)
                            .shift(70, 12)),
        "Mid1": lambda c: (c.sbend(300, 24, 80).straight(40).hill(360, 8).hole(50, "C", lead=30).straight(20)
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
        "Mid4": lambda c: (c.hole(40, "L", lead=20).hole(40, "R", lead=10).hole(40, "C", lead=10).straight(20)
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
            out.append(("Segments/%s/%s" % (set_name, part), seg))
    return out


def lobby_segment():
    c = course(42, lambda c: c.straight(LOBBY_LENGTH - 2 * END_STRAIGHT), LOBBY_LENGTH)
    return Segment("Lobby", c, dict(THEMES["Lobby"]), random.Random(43))


# =============================================================================
# [SECTION] Cars
# =============================================================================

GLASS = "#1c2430"
TYRE = "#1d1d22"
RIM = "#c9ccd6"
HEADLIGHT = "#fff4c2"
TAILLIGHT = "#ff2e3f"
TRIM = "#2a2b31"

# Wheels-space position of a car-space point (see the module notes).
def wheel_space(x, y, z):
    return (-z, -y, -x)


def wheel(name, x, y, z, radius, width, rim=RIM):
    return obj(name, [mesh("cylinder", size=(2 * radius, 2 * radius, width), segments=12, color=TYRE, color2=rim, hub=0.62),
                      renderer("wheel")], position=wheel_space(x, y, z))


def part(name, shape, size, position, color, rotation=None, material="car", **kw):
    return obj(name, [mesh(shape, size=size, color=color, **kw), renderer(material)], position=position, rotation=rotation)


def open_effect():
    return obj("OpenEff", [{"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 1.2, "rate": 0,
                            "burst": 60, "lifetime": 1.1, "speed": 7, "spread": 70, "gravity": 0.6, "startSize": 0.45,
                            "endSize": 0.05, "startColor": "#fff3a0", "endColor": "#ff8c1a00", "additive": True,
                            "maxParticles": 80}],
               position=(0, 1.2, 0), rotation=(-90, 0, 0))  # the cone of sparks points up


def car(name, profile, width, taper, split, color, wheels, extras, axles3=None):
    """profile: side silhouette as (z, y) points; wheels: (track half-width,
    radius, tyre width, front z, rear z); extras: further parts of the body."""
    track, radius, tw, fz, rz = wheels
    ws = [wheel("Left", -track, radius, fz, radius, tw), wheel("Right", track, radius, fz, radius, tw),
          wheel("B_Left", -track, radius, rz, radius, tw), wheel("B_Right", track, radius, rz, radius, tw)]
    if axles3 is not None:
        ws += [wheel("BB_Left", -track, radius, axles3, radius, tw), wheel("BB_Right", track, radius, axles3, radius, tw)]
    wheels_obj = obj("Wheels", children=ws, rotation=(0, 270, 180))
    body = obj("Body", [mesh("prism", size=(width, 1, 1), points=[(0, y, z) for z, y in profile], color=color,
                             color2=GLASS, split=split, taper=taper), renderer("car")],
               children=[wheels_obj] + extras)
    return obj(name, children=[body, open_effect()])


def lights(front, rear, y, x, w=0.42, h=0.18):
    return [part("HeadL", "box", (w, h, 0.06), (-x, y, front), HEADLIGHT, material="glow"),
            part("HeadR", "box", (w, h, 0.06), (x, y, front), HEADLIGHT, material="glow"),
            part("TailL", "box", (w, h, 0.06), (-x, y, rear), TAILLIGHT, material="glow"),
            part("TailR", "box", (w, h, 0.06), (x, y, rear), TAILLIGHT, material="glow")]


def bumpers(front, rear, width, y=0.38):
    return [part("BumperF", "box", (width, 0.22, 0.2), (0, y, front), TRIM),
            part("BumperR", "box", (width, 0.22, 0.2), (0, y, rear), TRIM)]


def cars():
    out = {}
    out["Hatchback"] = car(
        "Hatchback", [(1.95, 0.3), (1.95, 0.78), (1.15, 0.98), (0.4, 1.52), (-1.5, 1.55), (-1.95, 1.08), (-1.95, 0.3)],
        1.9, 0.82, 1.02, "#ffd23f", (0.82, 0.42, 0.42, 1.25, -1.25),
        lights(1.96, -1.96, 0.72, 0.6) + bumpers(2.0, -2.0, 1.94))
    out["Muscle"] = car(
        "Muscle", [(2.4, 0.32), (2.4, 0.86), (0.7, 1.0), (-0.15, 1.36), (-1.2, 1.36), (-1.85, 1.02), (-2.4, 0.98),
                   (-2.4, 0.32)],
        2.05, 0.8, 1.04, "#e63946", (0.9, 0.46, 0.5, 1.55, -1.45),
        lights(2.41, -2.41, 0.72, 0.68) + bumpers(2.45, -2.45, 2.08) + [
            part("Scoop", "wedge", (0.7, 0.16, 0.9), (0, 1.0, 1.2), "#1d1d22"),
            part("StripeHood", "box", (0.36, 0.02, 1.7), (0, 0.945, 1.55), "#ffffff", rotation=(5, 0, 0)),
            part("Spoiler", "box", (1.9, 0.08, 0.35), (0, 1.06, -2.25), "#1d1d22")])
    out["Coupe"] = car(
        "Coupe", [(2.2, 0.3), (2.25, 0.62), (0.95, 0.86), (0.0, 1.2), (-0.95, 1.2), (-2.05, 0.92), (-2.2, 0.3)],
        2.0, 0.78, 0.94, "#2f80ed", (0.88, 0.44, 0.46, 1.4, -1.35),
        lights(2.23, -2.21, 0.58, 0.66, h=0.12) + bumpers(2.27, -2.24, 2.02, y=0.34) + [
            part("WingPostL", "box", (0.08, 0.3, 0.12), (-0.6, 1.05, -1.95), TRIM),
            part("WingPostR", "box", (0.08, 0.3, 0.12), (0.6, 1.05, -1.95), TRIM),
            part("Wing", "box", (2.0, 0.07, 0.45), (0, 1.22, -1.98), "#0f2a55")])
    out["Buggy"] = car(
        "Buggy", [(1.8, 0.55), (1.85, 0.95), (0.6, 1.05), (-0.45, 1.1), (-0.75, 1.7), (-1.45, 1.75), (-1.8, 1.1),
                  (-1.8, 0.55)],
        1.95, 0.9, 2.0, "#ff8c1a", (1.02, 0.56, 0.52, 1.25, -1.2),
        [part("Seat", "box", (1.2, 0.5, 0.7), (0, 1.3, 0.05), GLASS)] +
        [part("Cage%d" % i, "box", (0.1, 1.0, 0.1), (x, 1.6, z), "#2d2d33") for i, (x, z) in
         enumerate(((-0.7, 0.2), (0.7, 0.2), (-0.7, -1.2), (0.7, -1.2)))] +
        [part("CageTop", "box", (1.5, 0.1, 1.5), (0, 2.1, -0.5), "#2d2d33"),
         part("Lamp", "box", (1.0, 0.2, 0.12), (0, 2.2, 0.25), HEADLIGHT, material="glow"),
         part("HeadL", "box", (0.3, 0.16, 0.06), (-0.6, 0.85, 1.86), HEADLIGHT, material="glow"),
         part("HeadR", "box", (0.3, 0.16, 0.06), (0.6, 0.85, 1.86), HEADLIGHT, material="glow"),
         part("TailL", "box", (0.3, 0.14, 0.06), (-0.6, 0.8, -1.81), TAILLIGHT, material="glow"),
         part("TailR", "box", (0.3, 0.14, 0.06), (0.6, 0.8, -1.81), TAILLIGHT, material="glow")])
    out["Truck"] = car(
        "Truck", [(3.2, 0.45), (3.2, 1.55), (3.0, 2.55), (1.75, 2.62), (1.55, 1.15), (-3.2, 1.15), (-3.2, 0.45)],
        2.4, 0.92, 1.8, "#2ec4b6", (1.0, 0.52, 0.5, 2.3, -1.3),
        lights(3.21, -3.21, 1.0, 0.85) + bumpers(3.26, -3.26, 2.44, y=0.5) + [
            part("Cargo", "tower", (2.32, 1.6, 4.5), (0, 1.97, -0.9), "#ff9f1c", color2="#ffbf5a", bands=1, split=0.2),
            part("Stack", "cone", (0.22, 1.2, 0.22), (1.05, 2.9, 1.4), "#8a8f98", segments=6)],
        axles3=-2.5)
    return out


# =============================================================================
# [SECTION] Coin and catch volume
# =============================================================================

def coin():
    burst = {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 0.6, "rate": 0, "burst": 24,
             "lifetime": 0.55, "speed": 9, "spread": 180, "gravity": 0.4, "startSize": 0.4, "endSize": 0.05,
             "startColor": "#fff6b0", "endColor": "#ffb30000", "additive": True, "maxParticles": 32}
    disc = obj("Disc", [mesh("cylinder", size=(1.7, 1.7, 0.24), segments=14, color="#f2a900", color2="#ffe066", hub=0.74),
                        renderer("coin")])
    return obj("Coin", [{"type": "SphereCollider", "isTrigger": True, "radius": 1.6}, burst, {"type": "CoinControl"}],
               children=[disc], layer="Coin")


def catch_volume():
    # sits about 60 below the road, centred on the car (which never leaves the origin)
    return obj("CatchVolume", [box_trigger((2000, 10, 2000))], layer="GroundColl")


# =============================================================================
# [SECTION] Main
# =============================================================================

TEST_CARS = ("Hatchback", "Buggy", "Truck")  # the slowest, the fastest and the longest
TUNING = ("MaxAccel", "MaxDrift", "RotateMax", "RotateMaxTime", "AutoRotateTime")


def car_specs(models):
    """The test cars as the car table (Data/CarInfo) tunes them, plus their
    models' wheel layout: half track and the front and rear axles' z."""
    try:
        with open(CAR_TABLE, encoding="utf-8") as f:
            rows = {r.get("Prefab"): r for r in json.load(f)["CarInfos"]}
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
        raise SystemExit("%s: cannot be read as the car table: %s" % (os.path.relpath(CAR_TABLE, ROOT), e))
    specs = {}
    for name in TEST_CARS:
        row = rows.get(name)
        if row is None or any(not isinstance(row.get(k), (int, float)) for k in TUNING):
            raise SystemExit("%s: no row for %s with %s" % (os.path.relpath(CAR_TABLE, ROOT), name, ", ".join(TUNING)))
        spec = {k: row[k] for k in TUNING}
        wheels = {w["name"]: w["position"] for w in models[name]["children"][0]["children"][0]["children"]}
        left, rear = wheel_space(*wheels["Left"]), wheel_space(*wheels["B_Left"])  # the map is its own inverse
        spec.update(track=-left[0], front=left[2], rear=rear[2])
        specs[name] = spec
    return specs


def verify(segments, specs):
    """drives every segment with each test car, steering and not; returns the problems"""
    problems = []
    for path, seg in segments:
        row = []
        for name, spec in specs.items():
            why, dist, off, t = drive(seg, spec, steer=True)
            if why:
                problems.append("%s: the steering %s %s after %.0f" % (path, name, why, dist))
            if off > 0.5:
                problems.append("%s: the steering %s spends %.1f s off the road" % (path, name, off))
            row.append("%s %s%s" % (name[0], "ok" if not why else "FAIL", "" if off < 0.05 else " off %.1fs" % off))
        idle = ""
        if not path.endswith("Lobby"):
            why, dist, _, t = drive(seg, specs["Hatchback"], steer=False)
            if not why:
                problems.append("%s: a driver who does nothing gets through" % path)
                idle = "idle survives"
            else:
                idle = "idle %s at %.0f (%.1f s)" % (why, dist, t / CRUISE_TIME_SCALE)
        print("  %-24s %s   %s" % (path, "  ".join(row), idle))
    return problems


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
    ap.add_argument("--verify", nargs="?", const="", action="append", metavar="NAME",
                    help="also drive the segments with a simulated player and fail on trouble; with a NAME "
                         "(repeatable) only the segments whose path contains it")
    args = ap.parse_args()
    do_verify = args.verify is not None
    only = [o for o in args.verify or () if o]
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
    if args.check and not do_verify:
        return
    print("segments (length, bytes):")
    for path, L, n in sizes:
        print("  %-24s %6.0f %8d" % (path, L, n))
    print("total %.2f MB" % (total / 1e6))
    if do_verify:
        print("simulated drives (H Hatchback, B Buggy, T Truck):")
        problems = verify([(p, s) for p, s in segments if not only or any(o in p for o in only)], car_specs(models))
        for p in problems:
            print("problem: " + p)
        if problems:
            sys.exit(1)


if __name__ == "__main__":
    main()
