#!/usr/bin/python3
"""Packs the UI's sprites into atlas pages under assets/Resources/UiAtlas/, so
that a screen draws from one texture in a few draw calls instead of binding a
texture per picture.

- Game.png: the game's own screens (the HUD, the loading and game-over panels,
  the tutorial's hand), a white block for untextured quads, and an empty area
  in which the game rasterises its glyphs at run time (glyphs are drawn at the
  screen's own pixel size, which only the running game knows).
- Leaderboard.png: the league table's sprites and the country-flag atlas as
  one block (its cells keep their own borders).
- Common.png: the popups and overlays, which most runs never show; a page is
  decoded the first time one of its sprites is drawn.
- UiAtlas.json: for each sprite's resource path, its page and its rectangle in
  texture pixels from the bottom left (as sprites count them); for each page,
  its size, its white block and its glyph area; the face whose glyphs go there.

Pages are at most 2048 x 2048, the largest texture every GLES 3.0 device
takes. Each sprite gets a border of its own edge pixels, copied outwards, so
filtered sampling at its edge reads what clamping to the edge of a texture of
its own would have read: the pictures stay the same.

The sprites are the committed outputs of make_screens.py, make_common_screens.py,
make_leaderboard.py and make_hand_pointer.py; run this after any of them.
"""
import json
from pathlib import Path

from PIL import Image

ROOT = Path(__file__).resolve().parent.parent / "assets" / "Resources"
OUT = ROOT / "UiAtlas"
MAX_SIZE = 2048
BORDER = 1  # extruded edge pixels around each sprite
GLYPH_AREA = (1024, 640)
WHITE = 4
# The face the screens are set in; the other face keeps an atlas of its own.
GLYPH_FONT = "fonts/DejaVuSans-Bold"

PAGES = {
    "Game": ["Screens/*.png", "Tutorial/*.png"],
    "Leaderboard": ["Leaderboard/*.png"],
    "Common": ["Screens/Common/*.png"],
}


def extruded(img):
    """The image with BORDER pixels of its own edge around it."""
    w, h = img.size
    out = Image.new("RGBA", (w + 2 * BORDER, h + 2 * BORDER))
    out.paste(img, (BORDER, BORDER))
    for i in range(BORDER):
        out.paste(img.crop((0, 0, w, 1)), (BORDER, i))
        out.paste(img.crop((0, h - 1, w, h)), (BORDER, h + BORDER + i))
    for i in range(BORDER):
        out.paste(out.crop((BORDER, 0, BORDER + 1, h + 2 * BORDER)), (i, 0))
        out.paste(out.crop((BORDER + w - 1, 0, BORDER + w, h + 2 * BORDER)), (BORDER + w + i, 0))
    return out


class Skyline:
    """Bottom-left skyline packing, tallest first: each block goes where its
    bottom edge ends highest up the page (y grows downwards here)."""

    def __init__(self, width):
        self.width = width
        self.segments = [[0, 0, width]]  # x, y, width

    def place(self, w, h):
        best = None
        for i in range(len(self.segments)):
            x = self.segments[i][0]
            if x + w > self.width:
                break
            y, left, j = 0, w, i
            while left > 0:
                y = max(y, self.segments[j][1])
                left -= self.segments[j][2]
                j += 1
            if best is None or (y + h, x) < (best[1] + h, best[0]):
                best = (x, y, i)
        if best is None:
            raise SystemExit(f"a block of {w} px does not fit a page of {self.width}")
        x, y, i = best
        # the new segment covers [x, x + w); trim those it covers
        rest = []
        for sx, sy, sw in self.segments:
            if sx + sw <= x or sx >= x + w:
                rest.append([sx, sy, sw])
                continue
            if sx < x:
                rest.append([sx, sy, x - sx])
            if sx + sw > x + w:
                rest.append([x + w, sy, sx + sw - (x + w)])
        rest.append([x, y + h, w])
        rest.sort()
        merged = []
        for seg in rest:
            if merged and merged[-1][1] == seg[1] and merged[-1][0] + merged[-1][2] == seg[0]:
                merged[-1][2] += seg[2]
            else:
                merged.append(seg)
        self.segments = merged
        self.bottom = max(getattr(self, "bottom", 0), y + h)
        return x, y

    def height(self):
        return getattr(self, "bottom", 0)


def pot(n):
    p = 1
    while p < n:
        p *= 2
    return p


def pack_page(name, patterns):
    blocks = []  # (key, image, extrude)
    for pattern in patterns:
        for png in sorted(ROOT.glob(pattern)):
            key = png.relative_to(ROOT).with_suffix("").as_posix()
            if key.startswith("UiAtlas/"):
                continue
            blocks.append((key, Image.open(png).convert("RGBA")))
    white = Image.new("RGBA", (WHITE, WHITE), (255, 255, 255, 255))
    items = [(k, extruded(img), img.size) for k, img in blocks]
    items.append(("#white", extruded(white), white.size))
    if name == "Game":
        # Transparent white: glyph coverage is drawn as white with its alpha.
        items.append(("#glyphs", Image.new("RGBA", GLYPH_AREA, (255, 255, 255, 0)), GLYPH_AREA))
    items.sort(key=lambda item: (-item[1].size[1], -item[1].size[0], item[0]))
    shelves = Skyline(MAX_SIZE)
    placed = [(key, img, size, shelves.place(*img.size)) for key, img, size in items]
    # GLES 3.0 takes any size; whole blocks of 4 keep rows aligned.
    width = -(-max(x + img.size[0] for _, img, _, (x, _) in placed) // 4) * 4
    height = -(-shelves.height() // 4) * 4
    if height > MAX_SIZE:
        raise SystemExit(f"page {name} needs {shelves.height()} px of height; split it")
    page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    sprites, info = {}, {"size": [width, height]}
    for key, img, size, (x, y) in placed:
        page.paste(img, (x, y))
        inner = (0, 0) if key == "#glyphs" else (BORDER, BORDER)
        # rectangles from the bottom left, as sprites count them
        rect = [x + inner[0], height - (y + inner[1]) - size[1], size[0], size[1]]
        if key == "#white":
            info["white"] = rect
        elif key == "#glyphs":
            info["glyphs"] = rect
        else:
            sprites[key] = {"page": f"UiAtlas/{name}", "rect": rect}
    page.save(OUT / f"{name}.png", optimize=True)
    used = sum(img.size[0] * img.size[1] for _, img, _, _ in placed)
    print(f"{name}: {width} x {height}, {len(sprites)} sprites, {100 * used / (width * height):.0f} % used")
    return info, sprites


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    pages, sprites = {}, {}
    for name, patterns in PAGES.items():
        info, found = pack_page(name, patterns)
        pages[f"UiAtlas/{name}"] = info
        sprites.update(found)
    data = {"glyphPage": "UiAtlas/Game", "glyphFont": GLYPH_FONT, "pages": pages, "sprites": sprites}
    (OUT / "UiAtlas.json").write_text(json.dumps(data, indent=1, sort_keys=True) + "\n")


if __name__ == "__main__":
    main()
