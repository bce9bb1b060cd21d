"""Driftline content: the car models, the coin pickup and the catch volume below the road."""

from content_objects import mesh, renderer, box_trigger, obj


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
