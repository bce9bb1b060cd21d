"""Driftline content: the road sets' looks, their palettes and roadside dressing (blocks,
rocks, skylines, lamps) laid along a segment."""

import math

from content_objects import mesh, renderer, box_trigger, obj
from content_road import ROAD_HALF, SHOULDER, FLOOR, ribbon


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
