#!/usr/bin/env python3
"""Writes the game scene's interface: the template assets/Prefabs/UI/UIGamePanel.json.

Regenerate:  python3 tools/gen_game_ui.py           (rewrites the interface template and the
                                                    shop row template Prefabs/UI/ShopItem)
Verify:      python3 tools/gen_game_ui.py --check   (write nothing; exit 1 naming each file that differs)

This script owns the whole template; scene "D" (assets/Scenes/D.json, kept by
hand) places it as its root object "UIGamePanel", and --check also fails when
the scene no longer does. The interface is one canvas (1080 x 1920 reference pixels) holding the game
panel and every window and popup of scene "D": the touch panel, the HUD, the
lobby, the pause window, the result window, the shop, the garage, the
options and the three popups. The garage's level pips are as many as the car
table's top level (assets/Data/CarInfo.json).
Buttons are named after their handlers without "OnClick" ("PlayBtn" for
PlayBtnOnClick); the windows bind them by name.

Layout notes (reference pixels, origin bottom left, y up; the bars' numbers
are the game's own, read from assets/Data/GameConstants.json):
- The time bar's fill moves its pivot by 303 x the time left and is 418 x
  that wide, so it is pivoted on its right edge with a scale of 303/418:
  its left edge stays put. Its container squashes it to a thin bar.
- A booster gauge's fill is a rounded bar inside its slot, filled from the
  left (the HUD sets its fill amount). The use bar (421 x 450, shift 297.5)
  is scaled by 297.5/210.5 about its centre; its container scales it to size.
- The time bar ends short of the pause button.
- The booster effect's speed streaks are a fixed pool made here; SpeedStreaks
  moves them.
Only the lobby, the HUD and the panel start active; the panel's first frame
hides the HUD again.
"""

import argparse
import json
import os
import sys

import game_constants
import generated

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATE = "Prefabs/UI/UIGamePanel"
OUT = os.path.join(ROOT, "assets", TEMPLATE + ".json")
SCENE = os.path.join(ROOT, "assets", "Scenes", "D.json")
SHOP_ITEM = os.path.join(ROOT, "assets", "Prefabs", "UI", "ShopItem.json")
CAR_TABLE = os.path.join(ROOT, "assets", "Data", "CarInfo.json")

BLUE = [0.016, 0.965, 1, 1]      # the blue cube's colour
PINK = [1, 0.43, 0.79, 1]        # the red cube's colour
WHITE = [1, 1, 1, 1]
DIM = [0.02, 0.02, 0.06, 0.72]   # full-screen shade behind windows
PANEL = [0.08, 0.09, 0.16, 0.94]
BTN = [0.16, 0.42, 0.95, 1]
BTN_GO = [0.1, 0.78, 0.42, 1]
BTN_AD = [0.95, 0.55, 0.1, 1]
BTN_DARK = [0.22, 0.24, 0.32, 1]
# The advert banner's strip at the bottom of the lobby's windows, reference
# pixels; what those windows show keeps above it.
BANNER_H = 110
CLEAR = [0, 0, 0, 0]

# The bars' geometry, which the HUD's code moves and sizes (assets/Data/GameConstants.json).
TIME_BAR_TRAVEL = game_constants.get("timeBarTravel")
TIME_BAR_WIDTH = game_constants.get("timeBarWidth")
BAR_HEIGHT = game_constants.get("barHeight")
USE_BAR_WIDTH = game_constants.get("useBarWidth")
USE_BAR_SHIFT = game_constants.get("useBarShift")

USE_SCALE = USE_BAR_SHIFT / (USE_BAR_WIDTH / 2)
TIME_SCALE = TIME_BAR_TRAVEL / TIME_BAR_WIDTH

# A rewarded advert's bonus, which the game panel pays and the labels state.
BONUS_RED = game_constants.get("bonusRedCubes")
BONUS_BLUE = game_constants.get("bonusBlueCubes")


# =============================================================================
# [SECTION] Building blocks
# =============================================================================

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    r = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
         "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    return r


def stretch(inset=0):
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [-2 * inset, -2 * inset]}


def image(sprite="white", color=WHITE, raycast=False, **extra):
    c = {"type": "Image", "sprite": sprite, "color": color, "raycastTarget": raycast}
    c.update(extra)
    return c


def text(value, size=48, color=WHITE, bold=False, align=4, **extra):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "bold": bold, "alignment": align}
    c.update(extra)
    return c


def obj(name, components, children=None, active=None, scale=None, oid=None):
    o = {"name": name, "layer": "UI", "components": components}
    if oid:
        o["id"] = oid
    if scale is not None:
        o["scale"] = [scale[0], scale[1], 1]
    if children:
        o["children"] = children
    if active is not None:
        o["active"] = active
    return o


def label(name, value, r, size=48, color=WHITE, bold=False, align=4, oid=None, **extra):
    return obj(name, [r, text(value, size, color, bold, align, **extra)], oid=oid)


def icon(name, sprite, r, color=WHITE, oid=None):
    return obj(name, [r, image(sprite, color, preserveAspect=True)], oid=oid)


def button(name, r, caption=None, color=BTN, icon_sprite=None, caption_size=52, oid=None, children=None,
           sprite="rounded", row=False):
    """A button; with an icon and a caption, the icon above the caption, or
    (`row`) at its left with the caption at full size beside it."""
    kids = []
    w, h = r["sizeDelta"]
    if icon_sprite and caption and row:
        ih = min(h * 0.62, 110)
        kids.append(icon(name + "Icon", icon_sprite, rect((0, 0.5), (24 + ih / 2, 0), (ih, ih))))
        kids.append(label(name + "Text", caption, rect((0.5, 0.5), ((24 + ih) / 2, 0), (w - ih - 48, h - 16)),
                          size=caption_size, bold=True))
    elif icon_sprite and caption:
        ih = min(h * 0.55, 110)
        kids.append(icon(name + "Icon", icon_sprite, rect((0.5, 0.5), (0, h * 0.14), (ih, ih))))
        kids.append(label(name + "Text", caption, rect((0.5, 0.5), (0, -h * 0.3), (w - 16, h * 0.34)),
                          size=min(caption_size, int(h * 0.22)), bold=True))
    elif icon_sprite:
        ih = min(w, h) * 0.62
        kids.append(icon(name + "Icon", icon_sprite, rect((0.5, 0.5), (0, 0), (ih, ih))))
    elif caption:
        kids.append(label(name + "Text", caption, rect((0.5, 0.5), (0, 0), (w - 24, h - 12)), size=caption_size,
                          bold=True))
    kids += children or []
    img = {"type": "Image", "sprite": sprite, "color": color, "raycastTarget": True}
    if sprite == "rounded":
        img["imageType"] = 1
    return obj(name, [r, img, {"type": "Button"}], kids, oid=oid)


def shade(name="Shade", color=DIM, blocks=True):
    return obj(name, [stretch(), {"type": "Image", "sprite": "white", "color": color, "raycastTarget": blocks}])


def panel(name, r, children, color=PANEL, blocks=True):
    return obj(name, [r, {"type": "Image", "sprite": "rounded", "color": color, "raycastTarget": blocks,
                          "imageType": 1}], children)


def cube_readout(prefix, sprite, color, r, text_id):
    """A cube icon with its amount: the lobby's and the shop's currencies."""
    w, h = r["sizeDelta"]
    return obj(prefix, [r, {"type": "Image", "sprite": "gauge_bg", "color": [1, 1, 1, 0.9], "raycastTarget": False,
                            "imageType": 1}], [
        icon(prefix + "Icon", sprite, rect((0, 0.5), (h * 0.55, 0), (h * 0.9, h * 0.9))),
        label(prefix + "Text", "0", rect((0, 0.5), (h * 1.1 + (w - h * 1.2) / 2, 0), (w - h * 1.2, h)),
              size=int(h * 0.5), color=color, bold=True, align=5, oid=text_id),
    ])


# =============================================================================
# [SECTION] The screens
# =============================================================================

# The HUD's top: the timer ring on the left, the time bar, the pause button on the right.
TIME_BAR_X = 20         # reference pixels: the bar's centre right of the screen's
TIME_BAR_SPAN = 670     # reference pixels: a full bar's drawn width, clear of the pause button
GAUGE_INSET = 16        # reference pixels between a booster gauge's slot and its fill
# The tutorial's pages over the race: a box between the top read-outs and the
# drift read-out, which stays clear of it.
TUTO_BOX_Y = 0.665      # of the screen's height: the box's centre, under the speed gauge
TUTO_BOX_HEIGHT = 440   # reference pixels, every page
DRIFT_Y = 60            # reference pixels above the screen's centre

def touch_panel():
    return [
        obj("TouchPanel", [stretch(), {"type": "Image", "sprite": "white", "color": CLEAR, "raycastTarget": False},
                           {"type": "UITouchPanel"}], oid="touchP"),
        obj("TouchLeft", [rect((0, 0), (160, 330), (200, 200)),
                          {"type": "Image", "sprite": "arrow_left", "color": [1, 1, 1, 0.45],
                           "raycastTarget": False, "preserveAspect": True}], active=False, oid="touchLeft"),
        obj("TouchRight", [rect((1, 0), (-160, 330), (200, 200)),
                           {"type": "Image", "sprite": "arrow_right", "color": [1, 1, 1, 0.45],
                            "raycastTarget": False, "preserveAspect": True}], active=False, oid="touchRight"),
    ]


STREAKS = 18  # the speed streaks' pool


def booster_effect():
    streaks = []
    for i in range(STREAKS):
        width = (6, 10, 16)[i % 3]
        alpha = (0.42, 0.3, 0.22)[i % 3]
        streaks.append(obj("Streak%d" % (i + 1), [rect((0.5, 0.5), (0, 0), (width, 320)),
                                                  image("rounded", [0.8, 1, 1, alpha], imageType=1)]))
    return obj("BoosterEffect", [stretch()], [
        obj("Tint", [stretch(), image("white", [0.35, 0.1, 0.6, 0.18])], oid="boosterTint"),
        obj("Streaks", [stretch(), {"type": "SpeedStreaks", "tint": "boosterTint", "streamSpeed": 2400,
                                    "streakLength": 320, "edgeWidth": 300, "minSpeedShare": 0.5,
                                    "maxSpeedShare": 3}], streaks),
    ], active=False, oid="boosterEffect")


def digits(prefix, sprite_set, r, digit_size, spacing, oid_prefix):
    """Three digit images: ones (right), tens, hundreds (left)."""
    w, h = digit_size
    kids = []
    for i, (n, x) in enumerate([("Ones", spacing), ("Tens", 0), ("Hundreds", -spacing)]):
        kids.append(obj(prefix + n, [rect((0.5, 0.5), (x, 0), (w, h)),
                                     image(sprite_set + "0", WHITE, preserveAspect=True)],
                        oid=oid_prefix + n, active=(i == 0)))
    return obj(prefix, [r], kids)


def new_badge(name, r, oid):
    """A small red "NEW" pill on a button: something behind it was never opened."""
    return obj(name, [r, image("rounded", [1, 0.2, 0.25, 1], imageType=1)], [
        label(name + "Text", "NEW", stretch(), size=28, bold=True, outline=False),
    ], oid=oid)


def tutorial_page(n, title, body, button_caption, blocks):
    """A page of the tutorial. Every page is the same box in the same place
    (its button too, so a second click lands), over the scene undimmed: the
    player learns on the road itself. A page that waits for its button
    catches stray touches on a clear layer; one that does not lets the finger
    through to the touch panel everywhere but on its box."""
    height = TUTO_BOX_HEIGHT
    box = panel("Tuto%dBox" % n, rect((0.5, TUTO_BOX_Y), (0, 0), (900, height)), [
        label("Tuto%dTitle" % n, title, rect((0.5, 1), (0, -60), (820, 80)), size=56, bold=True, color=BLUE),
        label("Tuto%dText" % n, body, rect((0.5, 0), (0, (height + 20) / 2), (820, height - 220)),
              size=36, wrap=True),
        button("Tuto%dBtn" % n, rect((0.5, 0), (0, 65), (340, 96)), button_caption, BTN_GO, caption_size=44),
    ], color=[0.05, 0.06, 0.12, 0.88], blocks=True)
    kids = [shade("Tuto%dShade" % n, [0, 0, 0, 0], True)] if blocks else []
    return obj("Tuto%d" % n, [stretch()], kids + [box], active=False, oid="tuto%d" % n)


def hud():
    top = 1920
    time_bar = obj("TimerBar", [rect((0.5, 1), (TIME_BAR_X, -110), (TIME_BAR_TRAVEL, 326)), ], [
        obj("TimerGauge", [rect((0, 0.5), (TIME_BAR_TRAVEL, 0), (TIME_BAR_WIDTH, BAR_HEIGHT), pivot=(1, 0.5)),
                           image("white", [1, 0.78, 0.18, 1])], scale=(TIME_SCALE, TIME_SCALE), oid="timerGauge"),
    ], scale=(TIME_BAR_SPAN / TIME_BAR_TRAVEL, 0.16))
    gauges = []
    for i, x in enumerate([-230, 0, 230]):
        gauges.append(obj("GaugeSlot%d" % (i + 1), [rect((0.5, 0.5), (x, 0), (191, 226)),
                                                 image("gauge_bg", WHITE)], [
            obj("Gauge%d" % (i + 1), [stretch(GAUGE_INSET),
                                      image("rounded", [1, 0, 0, 1], imageType=2, fillMethod=0, fillOrigin=0,
                                            fillAmount=0)], oid="gauge%d" % (i + 1)),
        ]))
    return obj("InGameUI", [stretch(), {"type": "UIInGame",
        "timerGaugeTR": "timerGauge", "remainingGauge": "remainingGauge", "timerCountUI": "timerCount",
        "boosterGauges": ["gauge1", "gauge2", "gauge3"], "boosterBtnObj": "BoosterBtn",
        "boosterRunGauge": "useBar", "distanceText": "distanceText", "speedGauge": "speedGauge",
        "remainingTimeImgs": ["speedOnes", "speedTens", "speedHundreds"],
        "numSpritesSpeed": ["digit_b_%d" % d for d in range(10)],
        "driftObj": "driftObj", "dirftDistImgs": ["driftOnes", "driftTens", "driftHundreds"],
        "numSprites": ["digit_a_%d" % d for d in range(10)],
        "tuto1Obj": "tuto1", "tuto2Obj": "tuto2", "tuto3Obj": "tuto3", "tuto4Obj": "tuto4",
        "dieZoneUI": "dieZone"}], [
        # the die-zone warning sits under everything else
        obj("DieZone", [stretch()], [
            obj("DieZoneEdge", [stretch(), image("white", [0.9, 0.05, 0.1, 0.22])]),
            panel("DieZoneBox", rect((0.5, 0.5), (0, -330), (760, 130)), [
                label("DieZoneText", "DIE ZONE! BACK ON THE ROAD", rect((0.5, 0.5), (0, 0), (720, 110)),
                      size=50, bold=True, color=[1, 0.35, 0.35, 1]),
            ], color=[0.2, 0.0, 0.02, 0.8], blocks=False),
        ], active=False, oid="dieZone"),
        # top: time bar, seconds with the fill ring, distance, speed, pause
        obj("TimerBarBg", [rect((0.5, 1), (TIME_BAR_X, -110), (TIME_BAR_SPAN + 24, 70)),
                           image("gauge_bg", WHITE, imageType=1)]),
        time_bar,
        obj("TimerRing", [rect((0, 1), (120, -120), (170, 170)), image("circle", [0, 0, 0, 0.55])], [
            obj("RemainingGauge", [rect((0.5, 0.5), (0, 0), (170, 170)),
                                   image("ring", [1, 0.78, 0.18, 1], imageType=2, fillMethod=4, fillOrigin=2)],
                oid="remainingGauge"),
            label("TimerCount", "0", rect((0.5, 0.5), (0, 0), (150, 110)), size=72, bold=True, oid="timerCount"),
        ]),
        label("DistanceText", "0m", rect((0.5, 1), (0, -215), (600, 90)), size=68, bold=True, oid="distanceText"),
        obj("Speed", [rect((1, 1), (-200, -330), (330, 200))], [
            # a dark plate: the white digits read over a bright sky
            obj("SpeedPlate", [rect((0.5, 0.5), (0, -5), (350, 210)),
                               image("rounded", [0.03, 0.04, 0.09, 0.45], imageType=1)]),
            digits("SpeedDigits", "digit_b_", rect((0.5, 0.5), (-55, 30), (260, 120)), (72, 108), 74, "speed"),
            label("SpeedUnit", "km/h", rect((0.5, 0.5), (118, 0), (100, 50)), size=30, align=3),
            obj("SpeedGaugeBg", [rect((0.5, 0.5), (0, -60), (280, 30)), image("gauge_bg", WHITE, imageType=1)]),
            obj("SpeedGauge", [rect((0.5, 0.5), (0, -60), (272, 22)),
                               image("white", [0.2, 0.9, 1, 1], imageType=2, fillMethod=0)], oid="speedGauge"),
        ]),
        button("GamePauseBtn", rect((1, 1), (-90, -120), (130, 130)), None, BTN_DARK, "icon_pause"),
        # bottom: use bar, gauges, booster button
        obj("BoosterRun", [rect((0.5, 0), (0, 600), (595, 636))], [
            obj("UseBarBg", [stretch(), image("white", [0, 0, 0, 0.5])]),
            obj("UseBar", [rect((0.5, 0.5), (0, 0), (USE_BAR_WIDTH, BAR_HEIGHT)), image("white", [0.3, 1, 1, 1])],
                scale=(USE_SCALE, USE_SCALE), oid="useBar"),
        ], scale=(0.9, 0.06), active=False),
        obj("BoosterGauges", [rect((0.5, 0), (0, 470), (700, 240))], gauges, scale=(0.5, 0.5)),
        button("BoosterBtn", rect((0.5, 0), (0, 230), (230, 230)), "BOOST", [0.55, 0.2, 0.95, 1],
               "icon_booster", caption_size=40, sprite="circle"),
        # the tutorial pages: 2 and 3 let the finger through to the touch panel
        tutorial_page(1, "HOW TO DRIVE",
                      "Hold the left or right half of the screen to turn. Hold it longer and the turn "
                      "becomes a drift: the game slows down and counts your drift.", "NEXT", True),
        tutorial_page(2, "TURN LEFT", "Hold the LEFT half of the screen and steer across the road to the left.",
                      "NEXT", False),
        tutorial_page(3, "TURN RIGHT", "Now hold the RIGHT half and steer back across the road to the right.",
                      "NEXT", False),
        tutorial_page(4, "BOOSTER",
                      "Coins fill the gauges below. With a full one, tap BOOST or swipe down fast. "
                      "Keep off the red die zone!",
                      "LET'S RACE", True),
        # over the tutorial's box: the drift read-out is never cut by it
        # centre: the drift read-out
        obj("Drift", [rect((0.5, 0.5), (0, DRIFT_Y), (500, 260))], [
            label("DriftLabel", "DRIFT", rect((0.5, 1), (0, -30), (400, 70)), size=52, bold=True, color=BLUE),
            digits("DriftDigits", "digit_a_", rect((0.5, 0.5), (-30, -20), (330, 150)), (96, 144), 100, "drift"),
            label("DriftUnit", "m", rect((0.5, 0.5), (170, -50), (60, 70)), size=52, bold=True, align=3),
        ], active=False, oid="driftObj"),
    ], oid="InGameUI")


def lobby():
    return obj("MainUI", [stretch(), {"type": "UIMainWin", "redCubeText": "lobbyRedText",
                                       "blueCubeText": "lobbyBlueText", "timerObj": "lobbyTimer",
                                       "timerText": "lobbyTimerText", "pplBtn": "PPLBtn",
                                       "alarmObj": "lobbyAlarm", "bestText": "lobbyBest",
                                       "quitPopUp": "QuitPopUpUI"}], [
        cube_readout("LobbyRed", "red_cube", PINK, rect((0, 1), (230, -90), (380, 100)), "lobbyRedText"),
        cube_readout("LobbyBlue", "blue_cube", BLUE, rect((1, 1), (-330, -90), (300, 100)), "lobbyBlueText"),
        obj("LobbyTimer", [rect((1, 1), (-330, -175), (220, 60)),
                           {"type": "Image", "sprite": "rounded", "color": [0, 0, 0, 0.55], "raycastTarget": False,
                            "imageType": 1}], [
            label("LobbyTimerText", "00:00", rect((0.5, 0.5), (0, 0), (200, 56)), size=40, bold=True, color=BLUE,
                  oid="lobbyTimerText"),
        ], oid="lobbyTimer"),
        label("Title", "DRIFTLINE", rect((0.5, 1), (0, -430), (1000, 170)), size=150, bold=True,
              color=[1, 0.93, 0.75, 1], outlineSize=6),
        label("Subtitle", "hold a side to turn, hold on to drift", rect((0.5, 1), (0, -540), (1000, 60)),
              size=40),
        label("BestText", "", rect((0.5, 1), (0, -630), (900, 80)), size=56, bold=True,
              color=[1, 0.78, 0.18, 1], outlineSize=4, oid="lobbyBest"),
        button("PPLBtn", rect((1, 0.5), (-130, 120), (190, 190)), "FREE", BTN_AD, "icon_video", caption_size=40),
        button("PlayBtn", rect((0.5, 0), (0, 470), (560, 190)), "PLAY", BTN_GO, caption_size=96),
        button("CarPortBtn", rect((0.5, 0), (-400, 210), (180, 180)), "GARAGE", BTN, "icon_garage",
               caption_size=34),
        button("ShopBtn", rect((0.5, 0), (-200, 210), (180, 180)), "SHOP", BTN, "icon_shop", caption_size=34),
        button("RankBtn", rect((0.5, 0), (0, 210), (180, 180)), "RANK", BTN, "icon_leaderboard", caption_size=34),
        button("MoreGameBtn", rect((0.5, 0), (200, 210), (180, 180)), "MORE", BTN, "icon_more", caption_size=34),
        button("OptionBtn", rect((0.5, 0), (400, 210), (180, 180)), "OPTIONS", BTN, "icon_options",
               caption_size=34, children=[
                   new_badge("LobbyAlarm", rect((1, 1), (-20, -14), (96, 46)), "lobbyAlarm"),
               ]),
    ], oid="MainUI")


def pause():
    return obj("PauseUI", [stretch()], [
        shade(),
        panel("PauseBox", rect((0.5, 0.5), (0, 0), (760, 720)), [
            label("PauseTitle", "PAUSED", rect((0.5, 1), (0, -110), (700, 120)), size=96, bold=True),
            button("ContinueBtn", rect((0.5, 0.5), (0, 40), (520, 160)), "CONTINUE", BTN_GO, caption_size=64),
            button("ExitBtn", rect((0.5, 0.5), (0, -180), (520, 160)), "EXIT", BTN_DARK, caption_size=64),
        ]),
    ], active=False, oid="PauseUI")


def result():
    count = [label("N%d" % n, str(n), rect((0.5, 0.5), (0, 150), (300, 300)), size=260, bold=True, color=BLUE)
             for n in range(5, 0, -1)]
    # The count-down follows the game clock: it stands while a continue's advert is up.
    return obj("ResultUI", [stretch(), {"type": "Animator", "controller": "Anim/ResultWindow",
                                        "unscaledTime": False},
                            {"type": "UIResult", "disText": "resultDis", "driftText": "resultDrift",
                             "redCubeText": "resultRed", "timerAdderBtnObj": "TimerAddAdverBtn",
                             "adverPlusBtnObj": "BonusAdverBtn", "redCubeCount": "resultRed",
                             "newBestObj": "newBest", "newBestPulse": 0.08, "newBestPulseRate": 6,
                             "onlineText": "resultOnline"}], [
        shade(),
        obj("CountDown", [stretch()], [
            label("ContinueTitle", "CONTINUE?", rect((0.5, 0.5), (0, 520), (900, 140)), size=110, bold=True),
            label("ContinueHint", "Watch a video to drive on with the time you had left.",
                  rect((0.5, 0.5), (0, 390), (760, 110)), size=42, wrap=True),
        ] + count + [
            button("TimerAddAdverBtn", rect((0.5, 0.5), (0, -200), (620, 170)), "CONTINUE", BTN_AD, "icon_video",
                   caption_size=64, row=True),
            button("ADCntCloseBtn", rect((0.5, 0.5), (0, -440), (420, 120)), "NO THANKS", BTN_DARK,
                   caption_size=46),
        ], oid="CountDown"),
        obj("ResultView", [stretch()], [
            panel("ResultBox", rect((0.5, 0.5), (0, 120), (900, 900)), [
                label("ResultTitle", "RESULT", rect((0.5, 1), (0, -100), (800, 120)), size=100, bold=True),
                obj("NewBest", [rect((0.5, 1), (0, -190), (380, 70)),
                                image("rounded", [1, 0.78, 0.18, 1], imageType=1)], [
                    label("NewBestText", "NEW BEST", rect((0.5, 0.5), (0, 0), (360, 64)), size=46, bold=True,
                          color=[0.2, 0.08, 0.02, 1], outline=False),
                ], active=False, oid="newBest"),
                label("DisLabel", "DISTANCE", rect((0.5, 1), (-190, -280), (380, 80)), size=48, align=3),
                label("DisText", "0.00km", rect((0.5, 1), (190, -280), (380, 90)), size=64, bold=True, align=5,
                      oid="resultDis"),
                label("ResultDriftLabel", "DRIFT", rect((0.5, 1), (-190, -420), (380, 80)), size=48, align=3),
                label("DriftText", "0.00km", rect((0.5, 1), (190, -420), (380, 90)), size=64, bold=True, align=5,
                      color=BLUE, oid="resultDrift"),
                # The race's standing on the online board (empty with the local one).
                label("OnlineText", "", rect((0.5, 1), (0, -500), (860, 60)), size=38, oid="resultOnline"),
                obj("ResultRed", [rect((0.5, 1), (0, -620), (600, 150)),
                                  {"type": "Image", "sprite": "gauge_bg", "color": WHITE, "raycastTarget": False,
                                   "imageType": 1}], [
                    icon("ResultRedIcon", "red_cube", rect((0, 0.5), (90, 0), (120, 120))),
                    obj("RedCubeText", [rect((0.5, 0.5), (60, 0), (400, 120)),
                                        text("0", 90, PINK, True, 4),
                                        {"type": "CountUpText", "countSeconds": 1.2, "tickSeconds": 0.07}],
                        oid="resultRed"),
                ]),
                button("BonusAdverBtn", rect((0.5, 0), (0, 110), (700, 150)),
                       "+%d RED +%d BLUE" % (BONUS_RED, BONUS_BLUE), BTN_AD, "icon_video", caption_size=48, row=True),
            ]),
            button("ReplayBtn", rect((0.5, 0), (-190, 300), (340, 180)), "REPLAY", BTN_GO, "icon_replay",
                   caption_size=44),
            button("HomeBtn", rect((0.5, 0), (190, 300), (340, 180)), "HOME", BTN_DARK, "icon_home",
                   caption_size=44),
        ], active=False, oid="ResultView"),
    ], active=False, oid="ResultUI")


def shop():
    return obj("ShopUI", [stretch(), {"type": "UIShop", "redCubeText": "shopRedText",
                                       "blueCubeText": "shopBlueText", "scrollRectImage": "shopViewport",
                                       "contentRectTR": "shopContent"}], [
        shade(color=[0.03, 0.04, 0.09, 0.96]),
        label("ShopTitle", "SHOP", rect((0.5, 1), (0, -110), (600, 130)), size=110, bold=True),
        cube_readout("ShopRed", "red_cube", PINK, rect((0, 1), (230, -250), (380, 100)), "shopRedText"),
        cube_readout("ShopBlue", "blue_cube", BLUE, rect((1, 1), (-200, -250), (300, 100)), "shopBlueText"),
        obj("ShopViewport", [rect((0.5, 0.5), (0, -60), (980, 1240)),
                             {"type": "Image", "sprite": "rounded", "color": [1, 1, 1, 0.06], "raycastTarget": False,
                              "imageType": 1},
                             {"type": "RectMask"},
                             {"type": "ScrollRect", "content": "shopContent"}], [
            obj("ShopContent", [rect((0.5, 1), (-490, 0), (980, 1240), pivot=(0, 1))], oid="shopContent"),
        ], oid="shopViewport"),
        button("ShopCloseBtn", rect((1, 1), (-90, -110), (130, 130)), None, BTN_DARK, "icon_close"),
    ], active=False, oid="ShopUI")


def popups():
    reward = obj("RewardUI", [stretch(), {"type": "UIReward", "rewardIconSprites": ["red_cube", "blue_cube"],
                                           "rewardText": "rewardText", "rewardIconImg": "rewardIcon"}], [
        shade(),
        panel("RewardBox", rect((0.5, 0.5), (0, 0), (720, 700)), [
            label("RewardTitle", "REWARD", rect((0.5, 1), (0, -90), (600, 110)), size=84, bold=True),
            icon("RewardIcon", "red_cube", rect((0.5, 0.5), (0, 90), (200, 200)), oid="rewardIcon"),
            label("RewardText", "0", rect((0.5, 0.5), (0, -110), (600, 120)), size=96, bold=True, color=PINK,
                  oid="rewardText"),
            button("CloseBtn", rect((0.5, 0), (0, 90), (360, 120)), "OK", BTN_GO, caption_size=60,
                   oid="rewardClose"),
        ]),
    ], active=False, oid="RewardUI")
    noad = obj("NoADPopUpUI", [stretch(), {"type": "UINoAdPopUp", "text": "noAdText"}], [
        panel("NoAdBox", rect((0.5, 0.5), (0, -300), (860, 220)), [
            label("NoAdText", "No video is available right now. Please try again later.",
                  rect((0.5, 0.5), (0, 0), (800, 180)), size=44, wrap=True, oid="noAdText"),
        ], color=[0.12, 0.05, 0.08, 0.95], blocks=False),
    ], active=False, oid="NoADPopUpUI")
    adview = obj("ADViewPopUpUI", [stretch(), {"type": "UIADViewPopUp"}], [
        shade(),
        panel("ADViewBox", rect((0.5, 0.5), (0, 0), (820, 760)), [
            label("ADViewTitle", "FREE CUBES", rect((0.5, 1), (0, -90), (760, 110)), size=80, bold=True),
            icon("ADViewBlue", "blue_cube", rect((0.5, 0.5), (-150, 110), (150, 150))),
            label("ADViewBlueText", str(BONUS_BLUE), rect((0.5, 0.5), (-40, 110), (120, 100)), size=72, bold=True, color=BLUE,
                  align=3),
            icon("ADViewRed", "red_cube", rect((0.5, 0.5), (100, 110), (150, 150))),
            label("ADViewRedText", str(BONUS_RED), rect((0.5, 0.5), (250, 110), (160, 100)), size=72, bold=True,
                  color=PINK, align=3),
            label("ADViewText", "Watch a short video for %d blue cube%s and %d red cubes."
                  % (BONUS_BLUE, "" if BONUS_BLUE == 1 else "s", BONUS_RED),
                  rect((0.5, 0.5), (0, -60), (740, 130)), size=40, wrap=True),
            button("ADViewBtn", rect((0.5, 0), (-170, 90), (300, 130)), "WATCH", BTN_AD, caption_size=56),
            button("CloseBtn", rect((0.5, 0), (170, 90), (300, 130)), "LATER", BTN_DARK, caption_size=56,
                   oid="adviewClose"),
        ]),
    ], active=False, oid="ADViewPopUpUI")
    # the back key's question in the lobby: the desktop's way out of the game
    quit = obj("QuitPopUpUI", [stretch(), {"type": "UIQuitPopUp"}], [
        shade(),
        panel("QuitBox", rect((0.5, 0.5), (0, 0), (820, 520)), [
            label("QuitTitle", "QUIT?", rect((0.5, 1), (0, -90), (760, 110)), size=80, bold=True),
            label("QuitText", "Leave the game? Your cubes and cars are saved.",
                  rect((0.5, 0.5), (0, 20), (740, 130)), size=44, wrap=True),
            button("QuitYesBtn", rect((0.5, 0), (-170, 90), (300, 130)), "YES", BTN_AD, caption_size=56),
            button("QuitNoBtn", rect((0.5, 0), (170, 90), (300, 130)), "NO", BTN_DARK, caption_size=56),
        ]),
    ], active=False, oid="QuitPopUpUI")
    return [reward, noad, adview, quit]


def settings_page():
    """The options' second page: the player's settings, one row each with its
    value; levels and the render scale step by ten with - and +, the frame cap
    cycles 30, 60, 120, off, the switches toggle."""
    rows = [
        ("Music", "MUSIC", "settingsMusic", "100%", ("MusicDownBtn", "MusicUpBtn")),
        ("FX", "EFFECTS", "settingsFX", "100%", ("FXDownBtn", "FXUpBtn")),
        ("FrameCap", "FRAME RATE", "settingsFrameCap", "60 FPS", ("FrameCapBtn",)),
        ("RenderScale", "RENDER SCALE", "settingsRenderScale", "100%", ("RenderScaleDownBtn", "RenderScaleUpBtn")),
        ("ReducedMotion", "REDUCED MOTION", "settingsReducedMotion", "OFF", ("ReducedMotionBtn",)),
        ("VSync", "VSYNC", "settingsVSync", "ON", ("VSyncBtn",)),
        ("AntiAliasing", "ANTI-ALIASING", "settingsAntiAliasing", "ON", ("AntiAliasingBtn",)),
    ]
    kids = [label("SettingsTitle", "SETTINGS", rect((0.5, 1), (0, -90), (800, 120)), size=96, bold=True)]
    for i, (name, caption, text_id, value, buttons) in enumerate(rows):
        y = -240 - i * 158
        row = [label(name + "Label", caption, rect((0, 0.5), (220, 0), (390, 90)), size=40, bold=True, align=3),
               label(name + "Value", value, rect((0.5, 0.5), (62, 0), (190, 90)), size=44, bold=True,
                     color=BLUE, oid=text_id)]
        if len(buttons) == 2:
            row.append(button(buttons[0], rect((1, 0.5), (-250, 0), (110, 110)), "-", BTN_DARK, caption_size=64))
            row.append(button(buttons[1], rect((1, 0.5), (-110, 0), (110, 110)), "+", BTN, caption_size=64))
        else:
            row.append(button(buttons[0], rect((1, 0.5), (-150, 0), (220, 110)), "CHANGE", BTN, caption_size=38))
        kids.append(obj(name + "Row", [rect((0.5, 1), (0, y), (920, 140)),
                                       image("rounded", [1, 1, 1, 0.06], imageType=1)], row))
    kids.append(button("SettingsCloseBtn", rect((0.5, 0), (0, 110), (420, 130)), "BACK", BTN_GO,
                       caption_size=56))
    return obj("SettingsUI", [stretch(), {"type": "UISettings", "musicText": "settingsMusic",
                                           "effectsText": "settingsFX", "frameCapText": "settingsFrameCap",
                                           "renderScaleText": "settingsRenderScale",
                                           "reducedMotionText": "settingsReducedMotion",
                                           "vsyncText": "settingsVSync",
                                           "antiAliasingText": "settingsAntiAliasing"}], [
        shade(),
        panel("SettingsBox", rect((0.5, 0.5), (0, 0), (1000, 1500)), kids),
    ], active=False, oid="SettingsUI")


def max_car_level():
    """The car table's top level (the last level row of its first car): the garage's pip count."""
    with open(CAR_TABLE, encoding="utf-8") as f:
        cars = json.load(f)["CarInfos"]
    return cars[0]["CarTime"][-1]["Level"]


def sub_window(name, title, children, oid, close):
    """A garage sub-window: a shade over the garage and a box with its title and close button."""
    return obj(name, [stretch()], [
        shade(name + "Shade"),
        panel(name + "Box", rect((0.5, 0.5), (0, 80), (860, 820)), [
            label(name + "Title", title, rect((0.5, 1), (0, -90), (700, 110)), size=80, bold=True),
            button(close, rect((1, 1), (-80, -80), (110, 110)), None, BTN_DARK, "icon_close"),
        ] + children),
    ], active=False, oid=oid)


def price_line(prefix, r, text_id):
    """A red cube icon and a price, centred on a dark bar."""
    return obj(prefix, [r, {"type": "Image", "sprite": "gauge_bg", "color": WHITE, "raycastTarget": False,
                            "imageType": 1}], [
        icon(prefix + "Icon", "red_cube", rect((0.5, 0.5), (-120, 0), (90, 90))),
        label(prefix + "Text", "0", rect((0.5, 0.5), (50, 0), (260, 90)), size=64, bold=True, color=PINK,
              oid=text_id),
    ])


def garage():
    """The garage over the lobby stage: the car stays in view between the top
    read-outs and the car panel at the bottom."""
    pips = max_car_level()
    pip_w, gap = 64, 12
    left = -(pips * pip_w + (pips - 1) * gap) / 2 + pip_w / 2
    slots = []
    for i in range(pips):
        x = left + i * (pip_w + gap)
        slots.append(obj("PipSlot%d" % (i + 1), [rect((0.5, 0.5), (x, 0), (pip_w, 30)),
                                               image("rounded", [1, 1, 1, 0.18], imageType=1)], [
            obj("Pip%d" % (i + 1), [stretch(3), image("rounded", [1, 0.78, 0.18, 1], imageType=1)],
                oid="pip%d" % (i + 1)),
        ]))
    upgrade = sub_window("UpgradeWin", "UPGRADE", [
        label("UpgradeLVLabel", "LEVEL", rect((0.5, 1), (0, -220), (700, 60)), size=40, color=[1, 1, 1, 0.7]),
        label("CurLVText", "LV.01", rect((0.5, 1), (-200, -300), (300, 90)), size=64, bold=True, oid="curLV"),
        icon("UpgradeLVArrow", "arrow_right", rect((0.5, 1), (0, -300), (70, 70)), color=BLUE),
        label("NextLVText", "LV.02", rect((0.5, 1), (200, -300), (300, 90)), size=64, bold=True, color=BLUE,
              oid="nextLV"),
        label("UpgradeTimeLabel", "RUN TIME (3 A SECOND)", rect((0.5, 1), (0, -400), (700, 60)), size=40,
              color=[1, 1, 1, 0.7]),
        label("CurTimerText", "0", rect((0.5, 1), (-200, -480), (300, 90)), size=64, bold=True, oid="curTimer"),
        icon("UpgradeTimeArrow", "arrow_right", rect((0.5, 1), (0, -480), (70, 70)), color=BLUE),
        label("NextTimerText", "0", rect((0.5, 1), (200, -480), (300, 90)), size=64, bold=True, color=BLUE,
              oid="nextTimer"),
        price_line("UpgradePrice", rect((0.5, 0), (0, 230), (480, 110)), "upgradePrice"),
        button("CarUpgradeBtn", rect((0.5, 0), (0, 90), (480, 130)), "UPGRADE", BTN_GO, caption_size=60),
    ], "upgradeObj", "UpgradeCloseBtn")
    buy = sub_window("CarBuyWin", "NEW CAR", [
        icon("CarBuyIcon", "icon_garage", rect((0.5, 1), (0, -300), (220, 220)), color=[1, 0.93, 0.75, 1]),
        label("CarBuyText", "Buy this car for", rect((0.5, 1), (0, -460), (760, 70)), size=46),
        price_line("CarBuyPrice", rect((0.5, 0), (0, 230), (480, 110)), "carBuyPrice"),
        button("CarBuyBtn", rect((0.5, 0), (0, 90), (480, 130)), "BUY", BTN_GO, caption_size=60),
    ], "carBuyObj", "CarBuyCloseBtn")
    hint = obj("NextIcon", [rect((1, 0.5), (-110, -40), (200, 90)),
                            {"type": "Animator", "controller": "Anim/GarageHint"}], [
        label("NextIconText", "MORE CARS", rect((0.5, 0.5), (0, 0), (220, 60)), size=34, bold=True, color=BLUE),
    ], oid="nextIcon")
    return obj("CarportUI", [stretch(), {"type": "UICarport",
        "redCubeText": "garageRedText", "blueCubeText": "garageBlueText", "carNameText": "carName",
        "carTimerText": "carTimer", "carTimerSecondsText": "carTimerSeconds", "plusImg": "plusImg", "carLVText": "carLV",
        "carLevelObjects": ["pip%d" % (i + 1) for i in range(pips)], "upgradeObj": "upgradeObj",
        "curTimerText": "curTimer", "nextTimerText": "nextTimer", "curLVText": "curLV", "nextLVText": "nextLV",
        "upgraderedCubeText": "upgradePrice", "carLockObj": "carLock", "carBuyObj": "carBuyObj",
        "carBuyPirceText": "carBuyPrice", "nextIconObj": "nextIcon"}], [
        obj("GarageTopShade", [rect((0.5, 1), (0, -250), (1080, 500)),
                               image("white", [0.03, 0.04, 0.09, 0.55])]),
    ] + [
        # it fades out over the scenery below instead of ending in a hard edge
        obj("GarageTopFade%d" % i, [rect((0.5, 1), (0, -500 - 20 * i - 10), (1080, 20)),
                                    image("white", [0.03, 0.04, 0.09, round(0.55 * (1 - (i + 1) / 9), 3)])])
        for i in range(8)
    ] + [
        label("GarageTitle", "GARAGE", rect((0.5, 1), (0, -110), (600, 130)), size=110, bold=True),
        button("CarportCloseBtn", rect((1, 1), (-90, -110), (130, 130)), None, BTN_DARK, "icon_back"),
        cube_readout("GarageRed", "red_cube", PINK, rect((0, 1), (230, -250), (380, 100)), "garageRedText"),
        cube_readout("GarageBlue", "blue_cube", BLUE, rect((1, 1), (-200, -250), (300, 100)), "garageBlueText"),
        label("CarNameText", "", rect((0.5, 1), (0, -410), (900, 120)), size=96, bold=True,
              color=[1, 0.93, 0.75, 1], outlineSize=5, oid="carName"),
        label("CarLVText", "LV.01", rect((0.5, 1), (0, -510), (400, 80)), size=60, bold=True, color=BLUE,
              oid="carLV"),
        obj("Pips", [rect((0.5, 1), (0, -590), (900, 40))], slots),
        button("PrevCarSelectBtn", rect((0, 0.5), (100, -170), (150, 200)), None, [0, 0, 0, 0.45], "arrow_left"),
        button("NextCarSelectBtn", rect((1, 0.5), (-100, -170), (150, 200)), None, [0, 0, 0, 0.45], "arrow_right"),
        hint,
        panel("CarPanel", rect((0.5, 0), (0, BANNER_H + 30 + 180), (980, 360)), [
            label("CarTimerLabel", "RUN TIME", rect((0, 1), (200, -70), (360, 60)), size=40, color=[1, 1, 1, 0.7]),
            label("CarTimerText", "0", rect((0, 1), (200, -165), (360, 120)), size=104, bold=True,
                  oid="carTimer"),
            # what the number is: the garage counts run time three to a second
            label("CarTimerSeconds", "", rect((0, 1), (200, -265), (360, 50)), size=34, color=[1, 1, 1, 0.7],
                  oid="carTimerSeconds"),
            button("UpgradeOpenBtn", rect((1, 0.5), (-250, 0), (420, 220)), "UPGRADE", BTN_GO, caption_size=60,
                   children=[
                       obj("PlusImg", [rect((1, 1), (-30, -30), (84, 84)),
                                       image("icon_plus", [1, 0.93, 0.3, 1], preserveAspect=True)], oid="plusImg"),
                   ]),
        ], color=[0.08, 0.09, 0.16, 0.88]),
        obj("CarLock", [stretch()], [
            obj("LockBadge", [rect((0.5, 0.5), (0, 130), (230, 230)), image("circle", [0, 0, 0, 0.6])], [
                icon("LockIcon", "icon_lock", rect((0.5, 0.5), (0, 10), (150, 150))),
                label("LockText", "LOCKED", rect((0.5, 0.5), (0, -82), (220, 50)), size=34, bold=True),
            ]),
            # over the upgrade button, which a car not owned cannot use
            button("CarBuyOpenBtn", rect((0.5, 0), (240, BANNER_H + 30 + 180), (440, 240)), "BUY", BTN_AD, "icon_lock",
                   caption_size=60),
        ], active=False, oid="carLock"),
        upgrade,
        buy,
    ], active=False, oid="CarportUI")


def switch(name, oid):
    """An on/off switch: a rounded track whose knob and caption its animator moves
    ("Anim/OptionSwitch": OptionBtnOn / OptionBtnOff)."""
    return obj(name, [rect((1, 0.5), (-140, 0), (220, 104)),
                      {"type": "Image", "sprite": "rounded", "color": BTN_DARK, "raycastTarget": True,
                       "imageType": 1},
                      {"type": "Button"}, {"type": "Animator", "controller": "Anim/OptionSwitch"}], [
        label("OnText", "ON", rect((0.5, 0.5), (-40, 0), (100, 80)), size=40, bold=True),
        label("OffText", "OFF", rect((0.5, 0.5), (40, 0), (100, 80)), size=40, bold=True, color=[1, 1, 1, 0.7]),
        obj("Knob", [rect((0.5, 0.5), (-58, 0), (88, 88)), image("circle", WHITE)]),
    ], oid=oid)


def option_row(name, icon_sprite, caption, control, y, oid=None, label_id=None, active=None):
    return obj(name, [rect((0.5, 1), (0, y), (760, 150)),
                      {"type": "Image", "sprite": "rounded", "color": [1, 1, 1, 0.07], "raycastTarget": False,
                       "imageType": 1}], [
        icon(name + "Icon", icon_sprite, rect((0, 0.5), (80, 0), (90, 90))),
        label(name + "Label", caption, rect((0, 0.5), (330, 0), (340, 90)), size=52, bold=True, align=3,
              oid=label_id),
        control,
    ], active=active, oid=oid)


def option_sound_page():
    """The first page: the two sound switches and the advert settings."""
    ad_button = button("OptionADBtn", rect((1, 0.5), (-140, 0), (220, 104)), "OPEN", BTN_AD, caption_size=40,
                       children=[new_badge("OptionAlarm", rect((1, 1), (-14, -8), (96, 46)), "optionAlarm")])
    sound2 = button("OptionSoundBtn", rect((1, 0.5), (-140, 0), (220, 104)), "OPEN", BTN_DARK, caption_size=40)
    return obj("SoundPage", [stretch()], [
        option_row("EffectRow", "icon_sound", "EFFECTS", switch("OptionEffectBtn", "effectSwitch"), -90),
        option_row("MusicRow", "icon_music", "MUSIC", switch("OptionBGMBtn", "musicSwitch"), -260),
        option_row("Sound2Row", "icon_sound", "SOUND", sound2, -430, oid="sound2"),
        option_row("ADSettingRow", "icon_video", "ADS", ad_button, -430, oid="adSetting", label_id="adSettingText"),
    ])


# The options window's pages, first shown. A further page is one more
# function here: a stretched object named "...Page" under "OptionPages".
OPTION_PAGES = [option_sound_page]


def options():
    return obj("OptionUI", [stretch(), {"type": "Animator", "controller": "Anim/OptionWindow"},
                            {"type": "UIOption", "effectAni": "effectSwitch", "soundAni": "musicSwitch",
                             "alarmObj": "optionAlarm", "g_sound2": "sound2", "g_ADSetting": "adSetting",
                             "t_Text2": "adSettingText"}], [
        shade(),
        panel("OptionBox", rect((0.5, 0.5), (0, 0), (860, 900)), [
            label("OptionTitle", "OPTIONS", rect((0.5, 1), (0, -90), (600, 110)), size=84, bold=True),
            button("OptionCloseBtn", rect((1, 1), (-80, -80), (110, 110)), None, BTN_DARK, "icon_close"),
            obj("OptionPages", [rect((0.5, 1), (0, -180), (800, 540), pivot=(0.5, 1))],
                [page() for page in OPTION_PAGES]),
            # the second page: volumes, frame rate, render scale, motion, vsync
            button("SettingsBtn", rect((0.5, 0), (0, 90), (560, 120)), "MORE SETTINGS", BTN, caption_size=44),
        ]),
    ], active=False, oid="OptionUI")


def shop_item():
    """The template "Prefabs/UI/ShopItem": one shop row. UIShopItem draws the
    icon, texts, colours and the price icon's place by the row's pay kind."""
    return obj("ShopItem", [rect((0.5, 1), (0, -98), (940, 120)),
                            {"type": "Image", "sprite": "rounded", "color": [1, 1, 1, 0.08], "raycastTarget": True,
                             "imageType": 1},
                            {"type": "UIShopItem", "cubeImg": "cubeImg", "cubeText": "cubeText",
                             "buttonImg": "buttonImg", "priceImg": "priceImg", "priceText": "priceText",
                             "priceSprite": ["icon_gift", "blue_cube", "red_cube"]}], [
        icon("CubeIcon", "blue_cube", rect((0, 0.5), (90, 0), (100, 100)), oid="cubeImg"),
        label("CubeText", "", rect((0, 0.5), (340, 0), (360, 90)), size=54, bold=True, align=3, oid="cubeText"),
        obj("BuyButton", [rect((1, 0.5), (-170, 0), (300, 100)),
                          {"type": "Image", "sprite": "rounded", "color": WHITE, "raycastTarget": True,
                           "imageType": 1},
                          {"type": "Button"}, {"type": "Animator", "controller": "Anim/ShopBuyButton"}], [
            obj("PriceIcon", [rect((0.5, 0.5), (-102, 0), (133, 105)), image("icon_gift", WHITE, preserveAspect=True)],
                oid="priceImg"),
            label("PriceText", "", rect((0.5, 0.5), (42, 2), (200, 90)), size=48, bold=True, oid="priceText"),
        ], oid="buttonImg"),
    ])


def game_ui():
    root = obj("UIGamePanel", [
        {"type": "Canvas", "sortOrder": 10},
        {"type": "UIGamePanel", "touchP": "touchP", "mainUI": "MainUI", "inGameUI": "InGameUI",
         "resultUI": "ResultUI", "pauseUI": "PauseUI", "shopUI": "ShopUI", "rewardUI": "RewardUI",
         "NoADPopUpUI": "NoADPopUpUI", "adViewPopUpUI": "ADViewPopUpUI", "touchLeftUI": "touchLeft",
         "touchRightUI": "touchRight", "boosterEffect": "boosterEffect",
         "carportUI": "CarportUI", "optionUI": "OptionUI", "settingsUI": "SettingsUI"},
    ], touch_panel() + [booster_effect(), hud(), lobby(), pause(), result(), shop(), garage(), options(),
                        settings_page()]
       + popups())
    return root


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def object_text(o, indent):
    """One object: its plain keys on the first line, then one line per
    component and its children below, each level two spaces deeper."""
    pad = " " * indent
    head = ", ".join(compact(k) + ": " + compact(v) for k, v in o.items() if k not in ("components", "children"))
    parts = ["{ " + head]
    if o.get("components"):
        comps = (",\n" + pad + "    ").join(compact(c) for c in o["components"])
        parts.append(pad + '  "components": [\n' + pad + "    " + comps + " ]")
    if o.get("children"):
        kids = (",\n" + pad + "    ").join(object_text(c, indent + 4) for c in o["children"])
        parts.append(pad + '  "children": [\n' + pad + "    " + kids + " ]")
    return ",\n".join(parts) + " }"


def scene_text(name, objects):
    """A whole scene file: its root objects laid out as the interface's are."""
    body = ",\n    ".join(object_text(o, 4) for o in objects)
    text = '{ "name": ' + compact(name) + ',\n  "objects": [\n    ' + body + " ]\n}\n"
    json.loads(text)  # one JSON document, or the generator is broken
    return text


def ui_text(indent):
    """The interface object as template text, nested lines indented from `indent`."""
    return object_text(game_ui(), indent)


def outputs():
    """(path, text) of every file this script writes."""
    return [(OUT, ui_text(0) + "\n"), (SHOP_ITEM, object_text(shop_item(), 0) + "\n")]


def scene_places_template():
    """Whether scene "D" has a root object "UIGamePanel" made from the template."""
    try:
        with open(SCENE, encoding="utf-8") as f:
            objects = json.load(f).get("objects", [])
    except (OSError, ValueError, AttributeError):
        return False
    return any(isinstance(o, dict) and o.get("name") == "UIGamePanel" and o.get("template") == TEMPLATE
               for o in objects)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    generated.add_check_flag(ap)
    args = ap.parse_args()
    files = outputs()
    for _, text in files:
        json.loads(text)  # each must be one JSON document
    faults = []
    if not scene_places_template():
        faults.append((SCENE, 'needs the root object { "name": "UIGamePanel", "template": "%s" }' % TEMPLATE))
    status = generated.write_or_check("gen_game_ui", files, args.check, faults)
    if not args.check:
        print("wrote", ", ".join(generated.rel(path) for path, _ in files))
    return status


if __name__ == "__main__":
    sys.exit(main())
