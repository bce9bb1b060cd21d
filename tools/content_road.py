"""Driftline content, road geometry: the cross section every segment shares, the centreline
ribbon as the engine builds it, a course (what the road does along a segment) and a
segment's assembly (road, shoulders, paint, waypoints, coins), which a theme dresses."""

import math

import game_constants
from content_objects import num, shade, mesh, renderer, obj


# =============================================================================
# [SECTION] Numbers the game shares (assets/Data/GameConstants.json)
# =============================================================================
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
COIN_GAP = (70, 130)   # world units between two coin lines
# The segments a race opens on (a set's start, the first middle segment that
# every replay and continue opens on) carry their lines closer, so the first
# booster of a race comes early.
OPENING_COIN_GAP = (30, 55)
END_LENGTH = 900.0
FLOOR = -80.0          # the ground far below the road: under the catch volume (about 60 below)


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
    def hole(self, length, side, lead=45.0, free=None, turn_in=42.0):
        """a hole starting `lead` after the cursor; side L, R or C (the racing
        line moves to the free part of the road over `turn_in`, ending 8 before
        the hole, and back after it), or EL, ER: a bite out of the left or
        right edge that the line ignores."""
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
        self.line.append((d0 - 8 - turn_in, d0 - 8, line))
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
        self.coin_gap = COIN_GAP  # world units between two coin lines, drawn from this range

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
            d += count * 7.0 + self.rng.uniform(*self.coin_gap)
        return out
