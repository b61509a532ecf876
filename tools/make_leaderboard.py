#!/usr/bin/python3
"""Writes the league table's pictures and its view template under
assets/Resources/Leaderboard/.

- CountryFlags.png / CountryFlags.json: every country flag of the system's
  flag set (/usr/share/flags/countries/16x11, the famfamfam-flag-png package)
  packed into one atlas, keyed by lower-case country code, plus the default
  flag (unknown codes) and the player's own flag under "row". Each cell has a
  one-pixel border copied from the flag's edge so filtered sampling never
  bleeds a neighbour in.
- The panel, row, frame, indicator and cup sprites, drawn here at three times
  their size on screen and downsampled, so edges are smooth.
- LeaderboardTable.json: the table view (header, league indicators, the
  masked frame with five rows) that the game-over panel carries.

The game reads only the committed outputs; the flag package is needed only to
run this again.
"""
import json
import math
from pathlib import Path

from PIL import Image, ImageDraw

FLAGS_DIR = Path("/usr/share/flags/countries/16x11")
OUT = Path(__file__).resolve().parent.parent / "assets" / "Resources" / "Leaderboard"
SS = 4  # supersampling of the drawn sprites

LEAGUES = [  # name, size, least and most places gained per level
    ("BRONZE", 50, 3, 5),
    ("SILVER", 75, 4, 7),
    ("GOLD", 100, 5, 9),
    ("PLATINUM", 150, 7, 12),
    ("DIAMOND", 200, 9, 15),
]

PANEL = "#4B3A9C"
FRAME = "#35287A"
ROW = "#FFFFFF"
INK = "#3A3060"
RANK_INK = "#6E5FB5"
GOLD = (255, 200, 61)
# The rows' text: the smallest the game draws, capitals of 11 px on a
# 390 x 844 screen; "#200" still fits the rank box.
ROW_TEXT = 24
TEAL = (46, 196, 182)


def rgba(hex_or_tuple, alpha=255):
    if isinstance(hex_or_tuple, tuple):
        return hex_or_tuple[:3] + (alpha,)
    h = hex_or_tuple.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


def smooth(draw_fn, w, h):
    """Draws at SS times the size and scales down: anti-aliased edges."""
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(big), SS)
    return big.resize((w, h), Image.LANCZOS)


def rounded(w, h, radius, fill, outline=None, width=0):
    def draw(d, s):
        d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], radius * s, fill=fill)
        if outline:
            half = width * s / 2
            d.rounded_rectangle([half, half, w * s - 1 - half, h * s - 1 - half], radius * s - half,
                                outline=outline, width=int(width * s))
    return smooth(draw, w, h)


def ring(size, width, color, fill=None):
    def draw(d, s):
        if fill:
            d.ellipse([0, 0, size * s - 1, size * s - 1], fill=fill)
        d.ellipse([0, 0, size * s - 1, size * s - 1], outline=color, width=int(width * s))
    return smooth(draw, size, size)


def cup(size, body, shade):
    def draw(d, s):
        u = size * s / 24.0
        # handles
        d.ellipse([3 * u, 4 * u, 10 * u, 12 * u], outline=body, width=int(1.6 * u))
        d.ellipse([14 * u, 4 * u, 21 * u, 12 * u], outline=body, width=int(1.6 * u))
        # bowl
        d.pieslice([5 * u, -3 * u, 19 * u, 15 * u], 0, 180, fill=body)
        d.rectangle([5 * u, 3 * u, 19 * u, 6 * u], fill=body)
        d.rectangle([6 * u, 3 * u, 8 * u, 10 * u], fill=shade)
        # stem and base
        d.rectangle([11 * u, 14 * u, 13 * u, 18 * u], fill=body)
        d.rounded_rectangle([7 * u, 18 * u, 17 * u, 21.5 * u], 1.2 * u, fill=body)
    return smooth(draw, size, size)


def player_flag():
    """The player's own flag: a gold star on blue (16 x 11 like the others)."""
    def draw(d, s):
        w, h = 16 * s, 11 * s
        d.rectangle([0, 0, w, h], fill=(38, 84, 196, 255))
        cx, cy, r = w / 2, h / 2 + 0.3 * s, 4.6 * s
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = r if i % 2 == 0 else r * 0.42
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        d.polygon(pts, fill=(255, 210, 63, 255))
    return smooth(draw, 16, 11)


def default_flag():
    """Unknown codes: a plain light flag with a thin grey edge."""
    img = Image.new("RGBA", (16, 11), (236, 236, 242, 255))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 15, 10], outline=(160, 160, 176, 255))
    return img


def pack_flags():
    flags = {}
    for png in sorted(FLAGS_DIR.glob("*.png")):
        code = png.stem.lower()
        flags[code] = Image.open(png).convert("RGBA")
    if not flags:
        raise SystemExit(f"no flags under {FLAGS_DIR}: install famfamfam-flag-png")
    flags["row"] = player_flag()
    entries = sorted(flags.items()) + [("_default", default_flag())]
    cw, ch = 18, 13
    cols = 16
    rows = (len(entries) + cols - 1) // cols
    atlas = Image.new("RGBA", (cols * cw, rows * ch), (0, 0, 0, 0))
    index = {}
    default_rect = None
    for i, (code, img) in enumerate(entries):
        img = img.resize((16, 11)) if img.size != (16, 11) else img
        col, row = i % cols, i // cols
        x, y = col * cw, row * ch
        # extrude the edge into the border
        padded = img.resize((18, 13), Image.NEAREST)
        padded.paste(img, (1, 1))
        atlas.paste(padded, (x, y))
        # rects in texture pixels from the bottom left, as sprites count them
        rect = [x + 1, atlas.height - (y + 1) - 11, 16, 11]
        if code == "_default":
            default_rect = rect
        else:
            index[code] = rect
    atlas.save(OUT / "CountryFlags.png", optimize=True)
    data = {"atlas": "Leaderboard/CountryFlags", "defaultFlag": default_rect, "flags": index}
    (OUT / "CountryFlags.json").write_text(json.dumps(data, indent=1, sort_keys=True) + "\n")
    return len(index)


def draw_sprites():
    sprites = {
        "Panel": rounded(330 * 2, 440 * 2, 28 * 2, rgba(PANEL), rgba("#6A58C8"), 4),
        "Frame": rounded(300 * 2, 278 * 2, 18 * 2, rgba(FRAME)),
        "RowBackground": rounded(284 * 3, 47 * 3, 12 * 3, rgba(ROW)),
        "RowFrameFirst": rounded(284 * 3, 47 * 3, 12 * 3, rgba(GOLD, 110), rgba(GOLD), 3 * 3),
        "RowFrameOther": rounded(284 * 3, 47 * 3, 12 * 3, rgba(TEAL, 90), rgba(TEAL), 3 * 3),
        "IndicatorBackground": ring(46 * 3, 0, (0, 0, 0, 0), rgba("#7D6AE0")),
        "IndicatorFrame": ring(46 * 3, 3 * 3, rgba(GOLD)),
        "CupEnabled": cup(30 * 3, rgba(GOLD), rgba((255, 236, 160))),
        "CupDisabled": cup(30 * 3, rgba("#7A6FA8"), rgba("#8C82B8")),
    }
    for name, img in sprites.items():
        img.save(OUT / f"{name}.png", optimize=True)


def rt(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def image(sprite, color="#FFFFFF", maskable=True, raycast=False):
    component = {"type": "Image", "color": color, "maskable": maskable, "raycastTarget": raycast}
    if sprite:
        component["sprite"] = f"Leaderboard/{sprite}"
    return component


def text(value, size, color, align="MiddleLeft", bold=True):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
            "fontStyle": "Bold" if bold else "Normal", "raycastTarget": False, "horizontalOverflow": "Overflow"}


def row(i, y):
    rid = f"row{i}"
    return {
        "name": f"Competitor{i}", "id": rid,
        "components": [
            rt((0, y), (284, 47)),
            {"type": "LeaderboardCompetitorElement", "_playerNameText": f"#{rid}_name",
             "_playerPositionText": f"#{rid}_rank", "_background": f"#{rid}_bg", "_outerFrame": f"#{rid}_frame",
             "_countryFlag": f"#{rid}_flag", "_outerFrameForFirstPosition": "Leaderboard/RowFrameFirst",
             "_outerFrameForNonFirstPosition": "Leaderboard/RowFrameOther"},
        ],
        "children": [
            {"name": "Background", "id": f"{rid}_bg", "components": [rt((0, 0), (284, 47)), image("RowBackground")]},
            {"name": "OuterFrame", "id": f"{rid}_frame", "active": True,
             "components": [rt((0, 0), (284, 47)), image("RowFrameOther")]},
            {"name": "Position", "id": f"{rid}_rank",
             "components": [rt((14, 0), (64, 40), (0, 0.5), (0, 0.5)), text("#0", ROW_TEXT, RANK_INK)]},
            {"name": "Flag", "id": f"{rid}_flag",
             "components": [rt((82, 0), (32, 22), (0, 0.5), (0, 0.5)), image(None)]},
            {"name": "Name", "id": f"{rid}_name",
             "components": [rt((126, 0), (150, 40), (0, 0.5), (0, 0.5)), text("", ROW_TEXT, INK)]},
        ],
    }


def indicator(i, x, name):
    iid = f"league{i}"
    return {
        "name": f"League{i}", "id": iid,
        "components": [
            rt((x, 0), (46, 46)),
            {"type": "LeaderboardLeagueIndicatorElement", "_background": f"#{iid}_bg",
             "_outerFrame": f"#{iid}_frame", "_disabledCupImage": f"#{iid}_off", "_enabledCupImage": f"#{iid}_on",
             "LeagueName": name},
        ],
        "children": [
            {"name": "Background", "id": f"{iid}_bg", "components": [rt((0, 0), (46, 46)), image("IndicatorBackground")]},
            {"name": "DisabledCup", "id": f"{iid}_off", "components": [rt((0, 0), (30, 30)), image("CupDisabled")]},
            {"name": "EnabledCup", "id": f"{iid}_on", "components": [rt((0, 0), (30, 30)), image("CupEnabled")]},
            {"name": "OuterFrame", "id": f"{iid}_frame", "components": [rt((0, 0), (46, 46)), image("IndicatorFrame")]},
        ],
    }


def table_template():
    rows = [row(i, 111 - 55.5 * i) for i in range(5)]
    count = len(LEAGUES)
    indicators = [indicator(i, (i - (count - 1) / 2) * 58, name) for i, (name, *_rest) in enumerate(LEAGUES)]
    return {
        "name": "LeaderboardTable", "id": "table",
        "components": [
            rt((0, 0), (330, 440)),
            image("Panel"),
            {"type": "LeaderboardTableElement", "_competitorsFrame": "#frame",
             "_leagueIndicatorElements": [f"#league{i}" for i in range(count)], "_leagueIndicatorText": "#header",
             "_leagueData": [{"LeagueName": n, "PlayerCount": c, "MINProgressAmount": lo, "MAXProgressAmount": hi}
                             for n, c, lo, hi in LEAGUES]},
            {"type": "LeaderboardDatabase", "id": "database", "_countryFlagsContainer": "Leaderboard/CountryFlags"},
        ],
        "children": [
            {"name": "Header", "id": "header",
             "components": [rt((0, 190), (310, 40)), text("LEAGUE", 26, "#FFFFFF", "MiddleCenter")]},
            {"name": "Indicators", "components": [rt((0, 132), (300, 48))], "children": indicators},
            {"name": "CompetitorsFrame", "id": "frame",
             "components": [rt((0, -67.25), (300, 277.5)), image("Frame"), {"type": "Mask", "showMaskGraphic": True},
                            {"type": "LeaderboardCompetitorsFrame", "_database": "#database",
                             "_selfRectTransform": "#frame", "_competitorElements": [f"#row{i}" for i in range(5)]}],
             "children": rows},
        ],
    }


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    count = pack_flags()
    draw_sprites()
    (OUT / "LeaderboardTable.json").write_text(json.dumps(table_template(), indent=1) + "\n")
    print(f"{count} flags, table template and sprites written to {OUT}")


if __name__ == "__main__":
    main()
