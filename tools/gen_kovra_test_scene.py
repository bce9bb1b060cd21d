#!/usr/bin/env python3
"""Writes the house ad network's test screen, assets/Scenes/KovraTest.json
(`driftline --scene KovraTest`, with the setting house_library on).

Regenerate:  python3 tools/gen_kovra_test_scene.py
Verify:      python3 tools/gen_kovra_test_scene.py --check   (exit 1 when the committed scene differs)

Four buttons named for the test screen's actions (ReadyAdBtn, CreateAdBtn,
RemoveBannerBtn, CreatePointBtn), a back button (BackBtn, as the back key:
to the start screen) and the text that shows the latest callback line of
the library.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_game_ui as ui  # noqa: E402  (the interface's building blocks)
import generated  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "assets", "Scenes", "KovraTest.json")
BACKGROUND = [0.06, 0.07, 0.12, 1]


def screen():
    r = ui.rect
    buttons = [("ReadyAdBtn", "READY BANNER", ui.BTN), ("CreateAdBtn", "SHOW BANNER", ui.BTN_GO),
               ("RemoveBannerBtn", "REMOVE BANNER", ui.BTN_DARK), ("CreatePointBtn", "POINT WINDOW", ui.BTN_AD)]
    kids = [ui.obj("Background", [ui.stretch(), ui.image("white", BACKGROUND)]),
            ui.label("Title", "HOUSE ADS TEST", r((0.5, 1), (60, -140), (800, 120)), size=68, bold=True),
            ui.button("BackBtn", r((0, 1), (90, -140), (130, 130)), None, ui.BTN_DARK, "icon_back"),
            ui.obj("CallbackPanel", [r((0.5, 1), (0, -420), (980, 300)),
                                     ui.image("rounded", [0, 0, 0, 0.5], imageType=1)],
                   children=[ui.label("CallbackText", "", ui.stretch(24), size=44, wrap=True)])]
    for i, (name, caption, colour) in enumerate(buttons):
        kids.append(ui.button(name, r((0.5, 0.5), (0, 150 - i * 210), (760, 170)), caption, colour))
    return ui.obj("GuideMain", [{"type": "Canvas", "sortOrder": 10}, {"type": "GuideMain", "text": "CallbackText"}],
                  children=kids)


def render():
    camera = {"name": "Main Camera", "components": [{"type": "Camera", "clearFlags": 1, "backgroundColor": BACKGROUND}]}
    return ui.scene_text("KovraTest", [camera, screen()])


if __name__ == "__main__":
    sys.exit(generated.run("gen_kovra_test_scene", __doc__, [(SCENE, render())]))
