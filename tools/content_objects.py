"""Driftline content: the object tree's helpers (numbers, colours, meshes, objects) and the
list of templates made, which tools/gen_content.py writes or checks at the end."""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFABS = os.path.join(ROOT, "assets", "Prefabs")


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
