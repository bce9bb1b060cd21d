#!/usr/bin/env python3
"""Writes the start scene, assets/Scenes/Start.json: the loading screen, the
start-up web page's behaviour, the attribution start-up and the game
services with their own screens (the last two outlive the scene).

Regenerate:  python3 tools/gen_start_scene.py
Verify:      python3 tools/gen_start_scene.py --check   (write nothing; exit 1 naming the file that differs)

The screen (1080 x 1920 reference pixels): a dusk sky with the sun low behind
the title, the lobby's car in the game's low-poly look on a strip of road, the touch prompt and,
once the player has touched the screen, the progress in percent. A dark cover
hides it all for the frame before loading begins. The loading screen reads
the road sets and the cars before the game scene, so its progress is the
real work: `preloadFolders` names those template folders.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_game_ui as ui  # noqa: E402  (the interface's building blocks)
import generated  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "assets", "Scenes", "Start.json")

SKY_TOP = [0.2, 0.06, 0.34, 1]     # dusk violet
SKY_LOW = [0.95, 0.45, 0.25, 1]    # orange near the horizon
SUN = [1, 0.78, 0.35, 1]
ROAD = [0.12, 0.12, 0.16, 1]
LINE = [1, 1, 1, 0.85]
NIGHT = [0.03, 0.03, 0.07, 1]
SOLID_PANEL = [0.08, 0.09, 0.16, 1]  # the platform's screens hide the game beneath
BANDS = 12                         # sky gradient bands between the horizon and the top
BAND_H = (1920 - 760) // BANDS     # reference pixels each


def loading_screen():
    r = ui.rect
    # The sky fades from violet overhead to orange at the horizon in even bands.
    bands = []
    for i in range(BANDS):
        t = i / (BANDS - 1)
        colour = [round(SKY_LOW[k] + (SKY_TOP[k] - SKY_LOW[k]) * t, 3) for k in range(3)] + [1]
        bands.append(ui.obj(f"SkyBand{i}", [r((0.5, 0), (0, 760 + i * BAND_H), (1080, BAND_H + 2), pivot=(0.5, 0)),
                                            ui.image("white", colour)]))
    sky = ui.obj("Sky", [ui.stretch(), ui.image("white", SKY_TOP)], children=bands + [
        ui.obj("Sun", [r((0.5, 0), (0, 1040), (520, 520)), ui.image("circle", SUN)]),
        ui.obj("Road", [r((0.5, 0), (0, 0), (1080, 780), pivot=(0.5, 0)), ui.image("white", ROAD)], children=[
            ui.obj("EdgeLine", [r((0.5, 1), (0, -24), (1080, 10)), ui.image("white", LINE)]),
            ui.obj("CentreDash1", [r((0.5, 1), (-330, -300), (180, 16)), ui.image("white", LINE)]),
            ui.obj("CentreDash2", [r((0.5, 1), (0, -300), (180, 16)), ui.image("white", LINE)]),
            ui.obj("CentreDash3", [r((0.5, 1), (330, -300), (180, 16)), ui.image("white", LINE)]),
        ]),
        ui.obj("Car", [r((0.5, 0), (0, 690), (720, 450)), ui.image("car_lowpoly", [1, 1, 1, 1],
                                                                    preserveAspect=True)]),
    ])
    title = ui.label("Title", "DRIFTLINE", r((0.5, 1), (0, -330), (1000, 200)), size=150, bold=True,
                     outline=True)
    tagline = ui.label("Tagline", "hold a side, hold the drift", r((0.5, 1), (0, -470), (1000, 80)), size=52,
                       outline=True)
    touch = ui.label("TouchText", "TOUCH TO START", r((0.5, 0), (0, 380), (1000, 110)), size=72, bold=True,
                     outline=True)
    progress = ui.obj("Progress", [r((0.5, 0), (0, 380), (600, 130)),
                                   ui.image("rounded", [0, 0, 0, 0.55], imageType=1)],
                      children=[ui.label("CntText", "0%", ui.stretch(), size=80, bold=True)], active=False)
    cover = ui.obj("Cover", [ui.stretch(), ui.image("white", NIGHT, raycast=True)])
    # The picture takes every touch, so none reaches the game scene loading beneath.
    main_img = ui.obj("MainImg", [ui.stretch(), ui.image("white", [0, 0, 0, 0], raycast=True)],
                      children=[sky, title, tagline])
    loading = {"type": "UILoading", "coverImg": "Cover", "cntText": "CntText", "mainImg": "MainImg",
               "g_TouchText": "TouchText", "preloadFolders": ["Prefabs/Segments", "Prefabs/Cars"],
               "gameScene": "D", "startScene": "Start"}
    return ui.obj("LoadingUI", [{"type": "Canvas", "sortOrder": 20}, loading],
                  children=[main_img, touch, progress, cover])


def game_services():
    """The local game services' own screens, over everything: the leaderboard
    and the sign-in question. The root survives the start scene."""
    r = ui.rect
    rows = [ui.label(f"Row{i}", f"{i + 1}.", r((0.5, 1), (0, -60 - i * 92), (820, 84)), size=50, align=3)
            for i in range(10)]
    board = ui.obj("LeaderboardWin", [ui.stretch(), {"type": "UILeaderboard", "bestText": "BestText"}], children=[
        ui.shade(),
        ui.panel("LeaderboardPanel", r((0.5, 0.5), (0, 0), (920, 1400)), [
            ui.label("LeaderboardTitle", "RANKING", r((0.5, 1), (0, -90), (700, 110)), size=84, bold=True),
            ui.obj("Rows", [r((0.5, 1), (0, -170), (860, 960), pivot=(0.5, 1))], children=rows),
            ui.label("BestText", "YOUR BEST", r((0.5, 0), (0, 250), (820, 90)), size=56, bold=True,
                     color=ui.BLUE),
            ui.button("LeaderboardCloseBtn", r((0.5, 0), (0, 110), (420, 130)), "CLOSE", ui.BTN_DARK),
        ], color=SOLID_PANEL),
    ], active=False)
    sign_in = ui.obj("SignInWin", [ui.stretch(), {"type": "UISignIn"}], children=[
        ui.shade(),
        ui.panel("SignInPanel", r((0.5, 0.5), (0, 0), (900, 620)), [
            ui.label("SignInTitle", "SIGN IN", r((0.5, 1), (0, -90), (700, 100)), size=76, bold=True),
            ui.label("SignInText", "Sign in to put your runs\non the leaderboard?", r((0.5, 0.5), (0, 40),
                                                                                     (800, 200)), size=52),
            ui.button("SignInNoBtn", r((0.5, 0), (-200, 100), (340, 130)), "NOT NOW", ui.BTN_DARK),
            ui.button("SignInYesBtn", r((0.5, 0), (200, 100), (340, 130)), "SIGN IN", ui.BTN_GO),
        ], color=SOLID_PANEL),
    ], active=False)
    return ui.obj("GameServices", [{"type": "Canvas", "sortOrder": 30}, {"type": "GPGSManager"},
                                   {"type": "LocalServicesUI", "leaderboardWin": "LeaderboardWin",
                                    "signInWin": "SignInWin"}],
                  children=[board, sign_in])


def scene():
    # Not the "Main Camera": the game scene's own camera is the main one once it is in.
    camera = {"name": "LoadingCamera", "components": [
        {"type": "Camera", "clearFlags": 1, "backgroundColor": NIGHT, "fieldOfView": 60}]}
    web = {"name": "WebView", "components": [{"type": "WebViewScript", "loadingUI": "LoadingUI"}]}
    # Survives the start scene's unloading (it makes itself a lasting root).
    attribution = {"name": "Attribution", "components": [{"type": "AttributionInit"}]}
    return {"name": "Start", "objects": [camera, loading_screen(), web, attribution, game_services()]}


def render():
    return ui.scene_text("Start", scene()["objects"])


if __name__ == "__main__":
    sys.exit(generated.run("gen_start_scene", __doc__, [(SCENE, render())]))
