#!/usr/bin/env python3
# Writes the placeholder library of the meeting screens (assets/library/meeting.json, or the
# file named as its argument). The file is this script's output byte for byte: edit the script,
# run it, and commit both (the library test compares the two).
import json
import os
import sys
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "library", "meeting.json")
lib = {}
def stops(*fr): return {str(f): ["stop"] for f in fr}
# An advert unit's placement: invisible, exactly the unit's size.
def guide(x, y, w, h): return {"kind": "sprite", "x": x, "y": y, "width": w, "height": h, "color": "#000000", "fillAlpha": 0}
# Bar pictures per band.
for band in range(0, 101, 10):
    r = int(60 + 195 * band / 100); g = int(220 - 170 * band / 100)
    lib[f"meter{band}"] = {"kind": "bitmap", "width": max(8, band * 2), "height": 28,
                           "color": "#%02x%02x50" % (r, g), "caption": ""}
line_color = {"kind": "clip", "frames": 10, "actions": stops(*range(1, 11)), "children": [
    {"kind": "shape", "width": 200, "height": 6, "y": 30, "from": f, "to": f,
     "color": "#%02x%02x60" % (int(60 + 19.5 * f), int(220 - 17 * f))} for f in range(1, 11)]}
lib["GiwakuMeter"] = {
    "kind": "clip", "frames": 8, "actions": stops(1, 8),
    "children": [
        # Dark enough that the value's colours read also under the debate's dimming.
        {"kind": "shape", "width": 230, "height": 96, "color": "#0a0814"},
        {"name": "caption", "kind": "text", "x": 10, "y": 4, "width": 120, "height": 26, "size": 20,
         "color": "#d8d0f0", "text": "Suspicion"},
        {"name": "percentText", "kind": "text", "x": 120, "y": 0, "width": 100, "height": 40, "size": 32,
         "color": "#88ff39", "text": "50%", "bold": True, "align": "right"},
        {"name": "quakeAnime", "kind": "clip", "frames": 12, "actions": stops(1, 12), "x": 10, "y": 44,
         "children": [
             {"name": "blueLight", "kind": "clip", "frames": 12, "actions": {"1": ["stop"], "12": ["stop", "hide"]}, "visible": False,
              "children": [{"kind": "shape", "x": -6, "y": -6, "width": 222, "height": 52, "color": "#39c8ff",
                            "fillAlpha": 0.5}]},
             {"name": "giwakuLineAnime", "kind": "sprite", "children": [
                 {"kind": "shape", "width": 200, "height": 28, "color": "#3a3450"},
                 {"name": "lineImage", "kind": "sprite"},
                 dict(line_color, name="lineColor")]},
         ],
         "keys": []},
    ]}
# The quake: the bar shakes sideways over frames 2-12.
q = lib["GiwakuMeter"]["children"][3]
del q["keys"]
ln = q["children"][1]
ln["keys"] = [{"frame": 2, "x": 8, "tween": True}, {"frame": 4, "x": -8, "tween": True},
              {"frame": 6, "x": 6, "tween": True}, {"frame": 8, "x": -4, "tween": True}, {"frame": 12, "x": 0}]
def effect(caption, color, y0, y1):
    return {"kind": "clip", "frames": 62, "actions": {"1": ["stop"], "62": ["hide", "stop"]},
            "children": [{"kind": "sprite", "width": 400, "height": 90, "color": color, "caption": caption,
                          "x": 120, "y": y0, "alpha": 0, "tween": True,
                          "keys": [{"frame": 2, "alpha": 0, "y": y0, "tween": True},
                                   {"frame": 12, "alpha": 1, "y": (y0 + y1) // 2, "tween": True},
                                   {"frame": 50, "alpha": 1, "y": (y0 + y1) // 2, "tween": True},
                                   {"frame": 62, "alpha": 0, "y": y1}]}]}
lib["GiwakuUpAnime"] = effect("Suspicion rises!", "#d83050", 420, 360)
lib["GiwakuDownAnime"] = effect("Suspicion falls", "#3080d8", 360, 420)

# ---------------------------------------------------------------- scene parts
def text(name, x, y, w, h, size, color, t="", **kw):
    d = {"name": name, "kind": "text", "x": x, "y": y, "width": w, "height": h, "size": size, "color": color, "text": t}
    d.update(kw)
    return d
def button(name, x, y, w, h, color, caption, **kw):
    d = {"name": name, "kind": "sprite", "x": x, "y": y, "width": w, "height": h, "color": color, "caption": caption}
    d.update(kw)
    return d
def hidden(name, **kw):
    d = {"name": name, "kind": "sprite", "visible": False}
    d.update(kw)
    return d

# Room to spare past every edge for tall displays; the caption between the give-up button and
# the meter, where no step of the meeting puts a part over it.
def meeting_back(color, caption):
    return {"kind": "sprite", "children": [
        {"kind": "shape", "x": -100, "y": -240, "width": 840, "height": 1440, "color": color},
        {"kind": "sprite", "x": 170, "y": 130, "width": 220, "height": 60, "color": color, "caption": caption}]}
lib["KaigiBack1"] = meeting_back("#3a2c24", "Meeting room")
for day in range(1, 6):
    lib[f"MemberView{day}"] = {
        "kind": "clip", "frames": 89, "actions": stops(1, 89),
        "children": [
            {"kind": "shape", "x": 100, "y": 100, "width": 640, "height": 960, "color": "#000000", "fillAlpha": 0.75},
            {"kind": "sprite", "x": 100, "y": 380, "width": 640, "height": 200, "color": "#6a2038",
             "caption": f"Day {day}: the members gather", "alpha": 0, "tween": True,
             "keys": [{"frame": 2, "alpha": 0, "x": -540, "tween": True}, {"frame": 14, "alpha": 1, "x": 100},
                      {"frame": 44, "scaleX": 1, "scaleY": 1, "tween": True}, {"frame": 48, "scaleX": 1.04, "scaleY": 1.04, "tween": True},
                      {"frame": 52, "scaleX": 1, "scaleY": 1}]}]}
lib["ItemSelectPop"] = {
    "kind": "clip", "frames": 14, "labels": {"showItemView": 2, "closeItemView": 11}, "actions": stops(1, 10, 14),
    "children": [{"name": "showItemView", "kind": "clip", "frames": 1, "children": [
        # Below the give-up button and the meter (86 to 182), which stay up while it is open; the
        # whole width, so nothing of the talk area shows beside it.
        {"name": "plate", "kind": "shape", "x": 0, "y": 190, "width": 640, "height": 640, "color": "#f2ece0"},
        text("pickTitle", 40, 206, 560, 40, 28, "#402020", "Present the evidence", align="center"),
        {"name": "itemList", "kind": "sprite", "children": [
            # The size of an item picture as the list shows it (240 x 240 at 0.45), 10 apart.
            button(f"icon{i}", 28 + ((i - 1) % 5) * 118, 270 + ((i - 1) // 5) * 130, 108, 108, "#d8ccb8", "")
            for i in range(1, 11)]},
        {"name": "itemDetail", "kind": "sprite", "visible": False, "children": [
            {"kind": "shape", "x": 40, "y": 260, "width": 560, "height": 540, "color": "#fffaf0"},
            # The picture (an item's at 0.45, 108 px) centred on the page.
            {"name": "itemIcon", "kind": "sprite", "x": 266, "y": 300, "children": [{"name": "dummy", "kind": "shape", "width": 108, "height": 108, "color": "#cccccc"}]},
            text("titleText", 60, 470, 520, 40, 28, "#302020", "", align="center"),
            text("detailText", 60, 520, 520, 140, 24, "#403030", "", multiline=True, wordWrap=True),
            button("decideButton", 340, 710, 220, 70, "#b03040", "Present this"),
            button("closeButton", 80, 710, 220, 70, "#606070", "Back")]}]}]}
charaSlots = []
# Neighbours 130 apart: slots 2 to 6 stand whole on the display, 1 and 7 wholly off it.
RING_STEP = 130
for slot in range(1, 8):
    x0 = 320 + (slot - 4) * RING_STEP - 45
    charaSlots.append({"name": f"itemIcon{slot}", "kind": "sprite", "x": x0, "y": 126, "scaleX": 0.45, "scaleY": 0.45,
                       "keys": [{"frame": 1, "x": x0}, {"frame": 2, "x": x0, "tween": True}, {"frame": 6, "x": x0 + RING_STEP},
                                {"frame": 7, "x": x0}, {"frame": 8, "x": x0, "tween": True}, {"frame": 12, "x": x0 - RING_STEP},
                                {"frame": 13, "x": x0}]})
lib["CharaSelectAnime"] = {
    "kind": "clip", "frames": 40, "labels": {"showCharaSelect": 2, "closeCharaSelect": 11}, "actions": stops(1, 10, 40),
    "children": [{"name": "charaSelectView", "kind": "clip", "frames": 1, "alpha": 1, "tween": True,
                  "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 10, "alpha": 1}, {"frame": 30, "alpha": 1, "tween": True}, {"frame": 40, "alpha": 0}],
                  "children": [
        {"kind": "shape", "x": 0, "y": 60, "width": 640, "height": 420, "color": "#20283a"},
        # Below the header bar (it ends at 80), above the portraits' names.
        text("pickTitle", 20, 82, 600, 34, 24, "#f0e8d0", "Who saw it? Choose a witness", align="center"),
        # Frames the centre slot, the member the select button names.
        {"name": "centreMark", "kind": "shape", "x": 268, "y": 120, "width": 77, "height": 178, "color": "#e8c040"},
        {"name": "charaList", "kind": "clip", "frames": 13, "actions": stops(1, 6, 7, 12, 13),
         "labels": {"moveLeftItem": 2, "moveRightItem": 8}, "children": charaSlots},
        {"name": "nameMC", "kind": "sprite", "x": 170, "y": 300, "width": 300, "height": 50, "color": "#f4efe6",
         "children": [text("nameText", 0, 8, 300, 40, 28, "#202020", "", align="center")]},
        button("leftArrow", 30, 290, 100, 70, "#c0a060", "<"),
        button("rightArrow", 510, 290, 100, 70, "#c0a060", ">"),
        button("selectButton", 220, 380, 200, 70, "#b03040", "This one")]}]}
lib["IkenAnime"] = {
    "kind": "clip", "frames": 45, "labels": {"showIkenView": 2, "closeIkenView": 37}, "actions": stops(1, 36, 45),
    "children": [
        # Opaque: the record button behind it would show through as a ghost.
        {"kind": "shape", "x": 0, "y": 330, "width": 640, "height": 630, "color": "#101018"},
        text("ikenTitle", 20, 350, 600, 40, 28, "#ffe8a0", "Your opinion?", align="center"),
        {"name": "select1", "kind": "sprite", "x": 120, "y": 420, "children": [button("button", 0, 0, 400, 110, "#3a8a4a", "AGREE")]},
        {"name": "select2", "kind": "sprite", "x": 120, "y": 570, "children": [button("button", 0, 0, 400, 110, "#b03040", "OPPOSE")]},
        {"name": "select3", "kind": "sprite", "x": 120, "y": 720, "children": [button("button", 0, 0, 400, 110, "#5a5a70", "IGNORE")]},
        {"name": "selectCursor", "kind": "clip", "frames": 10, "actions": stops(1, 10), "x": 120, "y": 420,
         "children": [{"kind": "shape", "x": -8, "y": -8, "width": 416, "height": 126, "color": "#ffe040", "fillAlpha": 0.45}]}],
    "keys": []}
del lib["IkenAnime"]["keys"]
lib["ResultPop"] = {
    "kind": "clip", "frames": 127, "labels": {"showNumber1": 86, "showNumber2": 102, "startStar": 108},
    "actions": stops(1, 85, 101, 107, 127),
    "children": [
        # Between the header (80) and the footer banner (860); room below the next button for its
        # drop on tall screens.
        {"kind": "shape", "x": 10, "y": 82, "width": 620, "height": 776, "color": "#f6f0e4"},
        text("resultTitle", 60, 82, 520, 38, 28, "#402020", "Meeting result", bold=True, align="center"),
        text("label1", 36, 132, 170, 36, 24, "#403030", "Success rate"),
        text("numberText1", 190, 124, 130, 46, 36, "#2a6a3a", "0", bold=True, align="right"),
        text("label2", 340, 132, 150, 36, 24, "#403030", "Suspicion"),
        text("numberText2", 470, 124, 130, 46, 36, "#a02040", "0", bold=True, align="right"),
        {"name": "stars", "kind": "sprite", "children": [
            {"kind": "shape", "x": 206 + i * 49, "y": 174, "width": 42, "height": 42, "color": "#f0c020"} for i in range(5)]},
        # The stars show through this rectangle; its right edge is at its x.
        {"name": "starMask", "kind": "sprite", "x": 206.2, "y": 172, "children": [
            {"kind": "shape", "x": -250, "y": 0, "width": 250, "height": 46, "color": "#ffffff"}]},
        button("adBack", 20, 218, 600, 500, "#e0d8c8", "", visible=False),
        {"name": "ad", **guide(20, 218, 600, 500)},
        button("tweetButton", 80, 726, 200, 64, "#3070b0", "Share"),
        button("nextButton", 360, 726, 200, 64, "#b03040", "Next day")]}
# Left of the dimmed Record and Share buttons at the right edge, which stay whole beside it.
lib["CompleteAnime"] = {
    "kind": "clip", "frames": 131, "actions": stops(1, 131),
    "children": [
        # The dimmer runs on past the design box, so a tall display's header band dims too.
        {"kind": "shape", "x": -100, "y": -240, "width": 840, "height": 1440, "color": "#000000", "fillAlpha": 0.6},
        {"name": "charaImage", "kind": "clip", "frames": 5, "actions": stops(1, 2, 3, 4, 5), "x": 100, "y": 330,
         "children": [{"kind": "sprite", "from": f, "to": f, "width": 380, "height": 300, "color": "#304a80",
                       "caption": f"Day {f} meeting cleared"} for f in range(1, 6)]},
        {"name": "clearPlate", "kind": "sprite", "x": 120, "y": 660, "width": 360, "height": 80, "color": "#c09030", "caption": "CLEAR!",
         "alpha": 0, "tween": True, "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 66, "alpha": 1}]}]}
lib["GiveUpAnime"] = {
    "kind": "clip", "frames": 14, "actions": stops(1, 10, 14),
    "children": [{"name": "giveUpView", "kind": "sprite", "x": 80, "y": 320, "width": 480, "height": 300, "color": "#f4efe6",
                  "alpha": 1, "tween": True,
                  "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 10, "alpha": 1}, {"frame": 11, "alpha": 1, "tween": True}, {"frame": 14, "alpha": 0}],
                  "children": [
                      text("question", 20, 30, 440, 80, 28, "#302020", "Give up this meeting?", align="center"),
                      button("continueButton", 30, 190, 190, 70, "#3a8a4a", "Go on"),
                      button("giveUpButton", 260, 190, 190, 70, "#b03040", "Give up")]}]}
lib["DecideItemView"] = {
    "kind": "clip", "frames": 10, "actions": stops(1, 10),
    "children": [{"name": "itemAria", "kind": "sprite", "x": 200, "y": 260, "width": 240, "height": 220, "color": "#fff8e8",
                  "alpha": 1, "tween": True, "keys": [{"frame": 2, "alpha": 0, "scaleX": 0.6, "scaleY": 0.6, "tween": True},
                                                      {"frame": 10, "alpha": 1, "scaleX": 1, "scaleY": 1}],
                  "children": [{"name": "image", "kind": "sprite", "x": 30, "y": 30}]}]}
lib["RonpaAnime"] = {"kind": "clip", "frames": 30, "actions": {"1": ["stop"], "30": ["stop", "hide"]},
                     "children": [{"kind": "sprite", "x": 70, "y": 360, "width": 500, "height": 160, "color": "#c02030",
                                   "caption": "Got you!", "alpha": 0, "tween": True,
                                   "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 8, "alpha": 1}, {"frame": 24, "alpha": 1, "tween": True}, {"frame": 30, "alpha": 0}]}]}
lib["StartAnime"] = {
    "kind": "clip", "frames": 25, "actions": stops(1, 25),
    "children": [
        {"kind": "shape", "width": 640, "height": 960, "color": "#000000", "fillAlpha": 0.55},
        {"name": "hitoAnime", "kind": "clip", "frames": 20, "actions": stops(1, 20), "x": 70, "y": 380,
         "children": [{"kind": "sprite", "width": 500, "height": 140, "color": "#704020", "caption": "The meeting begins",
                       "alpha": 0, "tween": True, "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 12, "alpha": 1}]}]},
    ],
    "keys": []}
del lib["StartAnime"]["keys"]
lib["GiveupButtonAnime"] = {"kind": "clip", "frames": 8, "actions": stops(1, 8), "width": 150, "height": 56,
                            "color": "#8e2a3a", "caption": "Give up"}
# The meeting's picture: "scaleUp" zooms in; "moveLeftBack" and "moveRightBack" pan the
# zoomed picture 20 px one way and back.
def zoomed(frame, x, **kw): return {"frame": frame, "scaleX": 1.08, "scaleY": 1.08, "y": -38, "x": x, **kw}
lib["BackAnime"] = {"kind": "clip", "frames": 18, "labels": {"scaleUp": 2, "moveLeftBack": 7, "moveRightBack": 13},
                    "actions": stops(1, 6, 12, 18),
                    "children": [{"name": "image", "kind": "sprite", "x": 0, "y": 0, "tween": True,
                                  "keys": [{"frame": 1, "scaleX": 1, "scaleY": 1}, {"frame": 2, "scaleX": 1, "scaleY": 1, "x": 0, "y": 0, "tween": True},
                                           zoomed(6, -26), zoomed(7, -26, tween=True), zoomed(12, -46),
                                           zoomed(13, -46, tween=True), zoomed(18, -26)]}]}
# The item shown to all: a plate that fades in, holds and fades out by itself.
lib["KaigiUsingItemView"] = {
    "kind": "clip", "frames": 72, "actions": {"1": ["stop"], "72": ["stop", "hide"]},
    "children": [{"name": "usingItem", "kind": "sprite", "x": 24, "y": 190, "alpha": 0, "tween": True,
                  "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 8, "alpha": 1}, {"frame": 66, "alpha": 1, "tween": True}, {"frame": 72, "alpha": 0}],
                  "children": [
                      {"kind": "shape", "width": 164, "height": 194, "color": "#f0e6d0"},
                      {"name": "image", "kind": "sprite", "x": 10, "y": 10, "scaleX": 0.6, "scaleY": 0.6},
                      {"kind": "shape", "x": 10, "y": 158, "width": 144, "height": 28, "color": "#5a4030", "caption": "Shown to all", "captionSize": 18}]}]}

def card(caption, color, y):
    return {"kind": "clip", "frames": 12, "actions": stops(1, 12), "children": [
        {"kind": "sprite", "x": 40, "y": y, "width": 560, "height": 120, "color": color, "caption": caption,
         "alpha": 0, "tween": True, "keys": [{"frame": 2, "alpha": 0, "x": 400, "tween": True}, {"frame": 8, "alpha": 1, "x": 40}]}]}
lib["VSStart1"] = card("Debate!", "#a02020", 250)
lib["VSStart2"] = card("Find the weak statement", "#303a70", 400)
lib["VSStart3"] = card("Tap BITE while it shows", "#2a6a3a", 550)
lib["BiteAnime"] = {"kind": "clip", "frames": 58, "actions": stops(1, 58), "children": [
    {"name": "oi", "kind": "clip", "frames": 20, "actions": stops(1, 20), "x": 120, "y": 380, "children": [
        {"kind": "sprite", "width": 400, "height": 160, "color": "#f0c020", "caption": "Hold it!", "alpha": 0, "tween": True,
         "keys": [{"frame": 2, "alpha": 0, "scaleX": 0.5, "scaleY": 0.5, "tween": True}, {"frame": 8, "alpha": 1, "scaleX": 1, "scaleY": 1}]}]}]}
lib["FastButton"] = {"kind": "clip", "frames": 2, "actions": stops(1, 2), "children": [
    {"kind": "sprite", "from": 1, "to": 1, "width": 120, "height": 56, "color": "#506070", "caption": "Fast"},
    {"kind": "sprite", "from": 2, "to": 2, "width": 120, "height": 56, "color": "#d09030", "caption": "Fast: on"}]}
lib["VSDetailView"] = {"kind": "clip", "frames": 14, "labels": {"closeVSDetailView": 11}, "actions": stops(1, 10, 14),
                       "children": [{"name": "vsDetailView", "kind": "sprite", "x": 60, "y": 220, "width": 520, "height": 460,
                                     "color": "#f4efe6", "children": [
                                         text("howTo", 20, 20, 480, 300, 26, "#302020",
                                              "The opponent speaks in up to three exchanges. Tap BITE while the false statement is on screen.",
                                              multiline=True, wordWrap=True),
                                         button("closeButton", 160, 360, 200, 70, "#b03040", "Got it")]}]}
opponents = {1: ("Akane", "#8e1830"), 2: ("Hinata", "#8f8a20"), 3: ("Ryo", "#0090b8"), 4: ("Midori", "#4e7032"), 5: ("Shion", "#b769a5")}
for n, (who, col) in opponents.items():
    lib[f"VS{n}"] = {"kind": "clip", "frames": 117,
                     "labels": {"firstTalk": 33, "secondTalk": 71, "closeCharacter": 111, "loopStart": 112},
                     "actions": {"1": ["stop", {"do": "move", "x": -100, "y": -100}], "2": [{"do": "move", "x": 0, "y": 0}],
                                 "32": ["stop"], "70": ["stop"], "110": ["stop"], "117": ["stop"]},
                     "children": [
                         # Below the give-up button and the meter, which stay in sight; the statements
                         # leave the right-hand column to the record button (lower on tall screens).
                         {"kind": "sprite", "x": 40, "y": 194, "width": 220, "height": 226, "color": col, "caption": who},
                         {"kind": "sprite", "x": 380, "y": 194, "width": 220, "height": 226, "color": "#999999", "caption": "Sora"},
                         {"kind": "shape", "x": 20, "y": 430, "width": 464, "height": 130, "color": "#f4efe6"},
                         text("bodyText1", 36, 440, 432, 110, 28, "#202020", "", multiline=True, wordWrap=True),
                         {"kind": "shape", "x": 20, "y": 580, "width": 464, "height": 130, "color": "#e8eef6"},
                         text("bodyText2", 36, 590, 432, 110, 28, "#202020", "", multiline=True, wordWrap=True),
                     ] + [{"name": f"mark{m}", "kind": "clip", "frames": 2, "actions": stops(1, 2), "x": 250 + (m - 1) * 50, "y": 100,
                           "children": [{"kind": "shape", "from": 1, "to": 1, "width": 36, "height": 24, "color": "#404040"},
                                        {"kind": "shape", "from": 2, "to": 2, "width": 36, "height": 24, "color": "#f0c020"}]}
                          for m in range(1, 4)]}

lib["GameSceneParts"] = {"kind": "sprite", "children": [
    {"name": "backAnime", "class": "BackAnime"},
    {"name": "charaAnime", "class": "CharaAnime"},
    {"name": "giwakuDownAnime", "class": "GiwakuDownAnime"},
    {"name": "giwakuUpAnime", "class": "GiwakuUpAnime"},
    {"name": "giwakuMeter", "class": "GiwakuMeter", "x": 396, "y": 86},
    {"name": "usingItemView", "class": "KaigiUsingItemView"},
    {"name": "talkAriaAnime", "class": "TalkAriaAnime"},
    {"name": "skipButton", "class": "SkipButtonAnime", "x": 16, "y": 540},
    {"name": "selectView", "class": "SelectView"},
    # Over the reply choices' shade, as on tall screens where it stands below it: the evidence
    # can be looked at before answering.
    {"name": "recordButton", "kind": "sprite", "x": 500, "y": 540, "width": 120, "height": 56, "color": "#305070", "caption": "Record"},
    {"name": "ikenAnime", "class": "IkenAnime"},
    {"name": "showItemAnime", "class": "ItemSelectPop"},
    {"name": "charaSelectAnime", "class": "CharaSelectAnime"},
    {"name": "decideItemView", "class": "DecideItemView"},
    {"name": "giveupButton", "class": "GiveupButtonAnime", "x": 16, "y": 90},
    {"name": "ronpaAnime", "class": "RonpaAnime"},
    {"name": "vsStart4", "kind": "clip", "frames": 1},
    {"name": "biteAnime", "class": "BiteAnime"},
    button("biteButton", 170, 730, 300, 90, "#e04020", "BITE!"),
    {"name": "fastButton", "class": "FastButton", "x": 500, "y": 746},
    {"name": "vsStart1", "class": "VSStart1"}, {"name": "vsStart2", "class": "VSStart2"}, {"name": "vsStart3", "class": "VSStart3"},
    {"name": "startAnime", "class": "StartAnime"},
    {"name": "headerManager", "class": "HeaderManager"},
    {"name": "logAnime", "class": "LogAnime"},
    {"name": "settingViewAnime", "class": "SettingViewAnime"},
    {"name": "skipView", "class": "SkipView"},
    {"name": "popupView", "class": "PopupView"},
    {"name": "completeAnime", "class": "CompleteAnime"},
    {"name": "giveUpAnime", "class": "GiveUpAnime"},
    {"name": "resultPop", "class": "ResultPop"},
    {"name": "recordPop", "class": "RecordPop"},
    {"name": "noTouchView", "class": "NoTouchView"},
    {"name": "fadeInOutPop", "class": "FadeInOutPop"},
    {"name": "obiL", "kind": "shape", "x": -400, "y": -400, "width": 400, "height": 1800, "color": "#000000"},
    {"name": "obiR", "kind": "shape", "x": 640, "y": -400, "width": 400, "height": 1800, "color": "#000000"},
]}
lib["SaveSceneParts"] = {"kind": "sprite", "children": [
    {"kind": "shape", "y": -300, "width": 640, "height": 1560, "color": "#20304a"},
    {"name": "titleMC", "kind": "clip", "frames": 2, "actions": stops(1, 2), "x": 70, "y": 80, "children": [
        {"kind": "sprite", "from": 1, "to": 1, "width": 500, "height": 80, "color": "#30405a", "caption": "Saving..."},
        {"kind": "sprite", "from": 2, "to": 2, "width": 500, "height": 80, "color": "#3a6a4a", "caption": "Saved. The meeting is next"}]},
    {"name": "meter", "kind": "clip", "frames": 40, "actions": stops(1, 40), "x": 120, "y": 170, "children": [
        {"kind": "shape", "width": 400, "height": 30, "color": "#101820"},
        {"kind": "shape", "width": 400, "height": 30, "color": "#60c080", "scaleX": 0.01, "tween": True,
         "keys": [{"frame": 2, "scaleX": 0.01, "tween": True}, {"frame": 40, "scaleX": 1}]}]},
    {"name": "saveMC", "kind": "clip", "frames": 15, "actions": {"14": [{"do": "gotoAndPlay", "frame": 1}], "15": ["stop"]},
     "x": 270, "y": 206, "children": [
         {"kind": "shape", "width": 100, "height": 16, "color": "#a0b0c0", "tween": True,
          "keys": [{"frame": 1, "alpha": 0.2, "tween": True}, {"frame": 7, "alpha": 1, "tween": True}, {"frame": 13, "alpha": 0.2}, {"frame": 15, "alpha": 1}]}]},
    {"name": "charas", "kind": "sprite", "x": 50, "y": 410, "width": 540, "height": 450, "color": "#2a3a5a", "caption": "The club members"},
    {"name": "charaImage", "kind": "sprite", "x": 60, "y": 222, "width": 120, "height": 120, "color": "#8e1830", "caption": "Sora"},
    {"name": "charaTalk", "kind": "sprite", "x": 190, "y": 222, "width": 390, "height": 120, "color": "#f4efe6",
     "children": [text("interText", 14, 12, 362, 96, 24, "#202020", "", multiline=True, wordWrap=True)]},
    {"name": "adBack", "kind": "sprite", "x": 50, "y": 410, "width": 540, "height": 450, "color": "#e0d8c8", "visible": False},
    {"name": "ad", **guide(50, 410, 540, 450)},
    button("startButton", 170, 348, 300, 56, "#b03040", "Start the meeting"),
]}
lib["GameOverSceneParts"] = {"kind": "sprite", "children": [
    {"kind": "shape", "y": -300, "width": 640, "height": 1560, "color": "#181418"},
    {"name": "gameoverAnime", "kind": "clip", "frames": 85,
     "actions": {"1": ["stop", {"do": "move", "x": -100, "y": -100}], "2": [{"do": "move", "x": 0, "y": 0}], "41": ["stop"], "85": ["stop"]},
     "children": [
         {"kind": "sprite", "x": 70, "y": 84, "width": 500, "height": 70, "color": "#a04858", "caption": "You gave up the meeting",
          "alpha": 0, "tween": True, "keys": [{"frame": 2, "alpha": 0, "tween": True}, {"frame": 30, "alpha": 1}]},
         {"name": "charaTalkAnime", "kind": "sprite", "x": 60, "y": 160, "children": [
             {"name": "charaTalk", "kind": "sprite", "width": 520, "height": 110, "color": "#f4efe6",
              "children": [text("charaTalkText", 16, 8, 488, 96, 26, "#202020", "", multiline=True, wordWrap=True)]}]},
         {"name": "adBack", "kind": "sprite", "x": 20, "y": 276, "width": 600, "height": 500, "color": "#2a2428", "visible": False},
         {"name": "ad", **guide(20, 276, 600, 500)}]},
    button("retyrButton", 170, 786, 300, 70, "#3a6a8a", "Try again"),
]}
with open(OUT, "w", encoding="utf-8") as out:
    json.dump(lib, out, indent=1, ensure_ascii=False)
    out.write("\n")
