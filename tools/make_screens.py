#!/usr/bin/python3
"""Writes the game's own panels under assets/Resources/Screens/: their
sprites (coin, money bar, upgrade cards and icons, buttons, ribbon, emoji,
rays), drawn here with supersampling so edges are smooth, and the view
templates the boot scene nests:

- LoadingPanel.json: the title over a dark backdrop while the game starts.
- InGamePanel.json: the level number, the money display and the upgrade area
  (three cards with icon, level label and price).
- GameOverPanel.json: the dropping ribbon with the result, the money
  display, the earned amount, the emoji or the league table, the claim
  button and the coins that fly into the money display. Its ad layout (off
  here; the flag is the scene's) adds the multiplier bar with its moving
  arrow, a video claim button with the multiplied amount and a "No, thanks"
  button that takes the base amount.

Sizes are canvas units of the boot scene's 1125 x 2436 reference screen.
"""
import json
import math
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter

OUT = Path(__file__).resolve().parent.parent / "assets" / "Resources" / "Screens"
SS = 3

GOLD = (255, 200, 40)
GOLD_DARK = (214, 140, 18)
GOLD_LIGHT = (255, 236, 140)
GREEN = (88, 204, 72)
GREEN_DARK = (50, 150, 44)
PURPLE = (75, 58, 156)
PURPLE_DARK = (48, 36, 110)
PURPLE_LIGHT = (118, 98, 214)
WHITE = (255, 255, 255)
INK = "#3A3060"


def smooth(draw_fn, w, h):
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(big), SS, big)
    return big.resize((w, h), Image.LANCZOS)


def card(w, h, radius, top, bottom, edge=14, outline=None):
    """A rounded card with a darker lower edge: the raised look of a button."""
    def draw(d, s, _img):
        d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], radius * s, fill=bottom + (255,))
        d.rounded_rectangle([0, 0, w * s - 1, (h - edge) * s - 1], radius * s, fill=top + (255,))
        # a soft highlight across the top half
        hl = tuple(min(255, c + 28) for c in top) + (255,)
        top_h = (h - edge) * 0.45 - 6
        # inset by the corner's reach, so it stays inside the rounded ends
        inset = max(6, radius * 0.45)
        d.rounded_rectangle([inset * s, 6 * s, (w - inset) * s, (6 + top_h) * s], min(radius - 4, top_h / 2) * s,
                            fill=hl)
        if outline:
            d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], radius * s, outline=outline + (255,), width=5 * s)
    return smooth(draw, w, h)


def coin(size):
    def draw(d, s, _img):
        n = size * s
        d.ellipse([0, 0, n - 1, n - 1], fill=GOLD_DARK + (255,))
        d.ellipse([0, 0, n - 1, n * 0.92], fill=GOLD + (255,))
        m = n * 0.16
        d.ellipse([m, m * 0.8, n - m, n * 0.92 - m * 0.8], outline=GOLD_DARK + (255,), width=int(n * 0.05))
        # a star embossed in the middle
        cx, cy, r = n / 2, n * 0.46, n * 0.22
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = r if i % 2 == 0 else r * 0.45
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        d.polygon(pts, fill=GOLD_LIGHT + (255,))
        d.ellipse([n * 0.2, n * 0.12, n * 0.38, n * 0.26], fill=(255, 250, 220, 200))
    return smooth(draw, size, size)


def pill(w, h, fill, outline=None, width=0):
    def draw(d, s, _img):
        d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], h * s / 2, fill=fill)
        if outline:
            d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], h * s / 2, outline=outline, width=width * s)
    return smooth(draw, w, h)


def shovel_icon(size):
    def draw(d, s, _img):
        u = size * s / 100
        d.line([(30 * u, 78 * u), (70 * u, 22 * u)], fill=(150, 92, 50, 255), width=int(10 * u))
        d.rounded_rectangle([62 * u, 8 * u, 86 * u, 20 * u], 5 * u, fill=(120, 72, 40, 255))
        blade = [(12 * u, 70 * u), (34 * u, 58 * u), (46 * u, 74 * u), (30 * u, 96 * u), (8 * u, 92 * u)]
        d.polygon(blade, fill=(190, 200, 214, 255))
        d.line(blade + [blade[0]], fill=(110, 120, 140, 255), width=int(4 * u))
    return smooth(draw, size, size)


def cart_icon(size):
    def draw(d, s, _img):
        u = size * s / 100
        d.polygon([(10 * u, 30 * u), (90 * u, 30 * u), (80 * u, 70 * u), (20 * u, 70 * u)], fill=(214, 96, 60, 255))
        d.rectangle([10 * u, 26 * u, 90 * u, 36 * u], fill=(240, 130, 80, 255))
        for cx in (32, 68):
            d.ellipse([(cx - 11) * u, 66 * u, (cx + 11) * u, 88 * u], fill=(60, 60, 76, 255))
            d.ellipse([(cx - 4) * u, 73 * u, (cx + 4) * u, 81 * u], fill=(170, 170, 190, 255))
        for cx, cy in ((36, 20), (54, 16), (66, 22)):
            d.ellipse([(cx - 10) * u, (cy - 8) * u, (cx + 10) * u, (cy + 12) * u], fill=GOLD + (255,),
                      outline=GOLD_DARK + (255,), width=int(3 * u))
    return smooth(draw, size, size)


def income_icon(size):
    def draw(d, s, _img):
        u = size * s / 100
        for i, y in enumerate((72, 58, 44)):
            d.ellipse([18 * u, (y - 12) * u, 70 * u, (y + 12) * u], fill=GOLD_DARK + (255,))
            d.ellipse([18 * u, (y - 16) * u, 70 * u, (y + 6) * u], fill=GOLD + (255,),
                      outline=GOLD_DARK + (255,), width=int(3 * u))
        d.polygon([(70 * u, 46 * u), (92 * u, 24 * u), (92 * u, 40 * u), (98 * u, 40 * u), (80 * u, 60 * u),
                   (62 * u, 40 * u), (70 * u, 40 * u)], fill=GREEN + (255,))
        d.rectangle([76 * u, 40 * u, 86 * u, 70 * u], fill=GREEN + (255,))
    return smooth(draw, size, size)


def emoji(size, happy):
    def draw(d, s, _img):
        n = size * s
        d.ellipse([0, 0, n - 1, n - 1], fill=(236, 160, 20, 255))
        d.ellipse([n * 0.02, 0, n * 0.98, n * 0.95], fill=(255, 206, 60, 255))
        d.ellipse([n * 0.18, n * 0.08, n * 0.5, n * 0.3], fill=(255, 232, 140, 255))
        ink = (92, 56, 20, 255)
        if happy:
            # closed, smiling eyes and a wide open smile
            for cx in (0.33, 0.67):
                d.arc([n * (cx - 0.1), n * 0.3, n * (cx + 0.1), n * 0.48], 200, 340, fill=ink, width=int(n * 0.045))
            d.chord([n * 0.22, n * 0.42, n * 0.78, n * 0.84], 0, 180, fill=ink)
            d.chord([n * 0.34, n * 0.66, n * 0.66, n * 0.84], 0, 180, fill=(240, 90, 90, 255))
        else:
            for cx in (0.34, 0.66):
                d.ellipse([n * (cx - 0.06), n * 0.34, n * (cx + 0.06), n * 0.48], fill=ink)
            d.arc([n * 0.3, n * 0.62, n * 0.7, n * 0.9], 200, 340, fill=ink, width=int(n * 0.045))
            d.ellipse([n * 0.68, n * 0.46, n * 0.78, n * 0.62], fill=(90, 170, 250, 255))
            d.polygon([(n * 0.73, n * 0.4), (n * 0.685, n * 0.52), (n * 0.775, n * 0.52)], fill=(90, 170, 250, 255))
    return smooth(draw, size, size)


def rays(size):
    def draw(d, s, img):
        n = size * s
        c = n / 2
        for i in range(16):
            a0 = i * 2 * math.pi / 16
            a1 = a0 + math.pi / 16
            d.polygon([(c, c), (c + n * math.cos(a0), c + n * math.sin(a0)), (c + n * math.cos(a1), c + n * math.sin(a1))],
                      fill=(255, 240, 170, 150))
        # fade out toward the rim
        mask = Image.new("L", (n, n), 0)
        md = ImageDraw.Draw(mask)
        steps = 40
        for k in range(steps):
            r = c * (1 - k / steps)
            md.ellipse([c - r, c - r, c + r, c + r], fill=int(255 * (k + 1) / steps))
        img.putalpha(Image.composite(img.getchannel("A"), Image.new("L", (n, n), 0), mask))
    return smooth(draw, size, size)


def sparkle(size):
    """A four-pointed star with a soft glow: the sparkle of a purchase."""
    def draw(d, s, img):
        n = size * s
        c = n / 2
        glow = Image.new("RGBA", (n, n), (0, 0, 0, 0))
        ImageDraw.Draw(glow).ellipse([c - n * 0.3, c - n * 0.3, c + n * 0.3, c + n * 0.3], fill=(255, 236, 140, 150))
        img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(n * 0.08)))
        pts = []
        for i in range(8):
            a = -math.pi / 2 + i * math.pi / 4
            r = c * 0.96 if i % 2 == 0 else c * 0.2
            pts.append((c + r * math.cos(a), c + r * math.sin(a)))
        d.polygon(pts, fill=(255, 255, 240, 255))
    return smooth(draw, size, size)


def flag(size):
    """The finish flag at the end of the progress bar: a chequered cloth on a pole."""
    def draw(d, s, _img):
        n = size * s
        d.rounded_rectangle([n * 0.1, n * 0.05, n * 0.18, n * 0.95], n * 0.03, fill=WHITE + (255,))
        x0, y0, w, h = n * 0.18, n * 0.08, n * 0.72, n * 0.48
        d.rectangle([x0, y0, x0 + w, y0 + h], fill=WHITE + (255,))
        cell = w / 4
        for i in range(4):
            for j in range(3):
                if (i + j) % 2 == 0:
                    d.rectangle([x0 + i * cell, y0 + j * h / 3, x0 + (i + 1) * cell, y0 + (j + 1) * h / 3],
                                fill=(40, 30, 80, 255))
        d.rectangle([x0, y0, x0 + w, y0 + h], outline=(40, 30, 80, 255), width=int(n * 0.03))
    return smooth(draw, size, size)


def music_note(size):
    """The music switch: a round button with a pair of quavers."""
    def draw(d, s, _img):
        n = size * s
        d.ellipse([0, 0, n - 1, n - 1], fill=(40, 30, 80, 200), outline=(255, 255, 255, 140), width=int(4 * s))
        w = n * 0.07
        for x, y in ((0.3, 0.66), (0.62, 0.6)):
            d.ellipse([n * (x - 0.1), n * (y - 0.07), n * (x + 0.1), n * (y + 0.07)], fill=WHITE + (255,))
            d.rectangle([n * (x + 0.1) - w, n * 0.26 + n * (y - 0.66), n * (x + 0.1), n * y], fill=WHITE + (255,))
        d.polygon([(n * 0.33, n * 0.24), (n * 0.72, n * 0.18), (n * 0.72, n * 0.28), (n * 0.33, n * 0.34)],
                  fill=WHITE + (255,))
    return smooth(draw, size, size)


def slash(size):
    """Across the music switch while the music is off."""
    def draw(d, s, _img):
        n = size * s
        d.line([(n * 0.2, n * 0.2), (n * 0.8, n * 0.8)], fill=(255, 90, 80, 255), width=int(n * 0.1))
    return smooth(draw, size, size)


def ribbon(w, h, back=(200, 60, 70), face=(232, 78, 86), light=(246, 112, 118)):
    def draw(d, s, _img):
        tail = 70 * s
        for x0, x1 in ((0, tail + 20 * s), (w * s - tail - 20 * s, w * s)):
            d.polygon([(x0, 40 * s), (x1, 40 * s), (x1, h * s), (x0, h * s)], fill=back + (255,))
        d.polygon([(0, 40 * s), (30 * s, (h / 2 + 20) * s), (0, h * s)], fill=(0, 0, 0, 0))
        d.polygon([(w * s, 40 * s), (w * s - 30 * s, (h / 2 + 20) * s), (w * s, h * s)], fill=(0, 0, 0, 0))
        d.rounded_rectangle([tail, 0, w * s - tail, (h - 30) * s], 30 * s, fill=face + (255,))
        d.rounded_rectangle([tail + 10 * s, 10 * s, w * s - tail - 10 * s, (h - 30) * s * 0.45], 22 * s,
                            fill=light + (255,))
    return smooth(draw, w, h)


def gauge_arrow(w, h):
    """A rounded, downward arrow with a dark rim: the multiplier gauge."""
    def draw(d, s, _img):
        r = 10 * s
        pts = [(r, r), (w * s - r, r), (w * s / 2, h * s - r)]
        d.polygon(pts, fill=PURPLE_DARK + (255,))
        d.line(pts + [pts[0]], fill=PURPLE_DARK + (255,), width=2 * r, joint="curve")
        for x, y in pts:
            d.ellipse([x - r, y - r, x + r, y + r], fill=PURPLE_DARK + (255,))
        r2 = 5 * s
        inner = [(r + 12 * s, r + 6 * s), (w * s - r - 12 * s, r + 6 * s), (w * s / 2, h * s - r - 16 * s)]
        d.polygon(inner, fill=WHITE + (255,))
        d.line(inner + [inner[0]], fill=WHITE + (255,), width=2 * r2, joint="curve")
        for x, y in inner:
            d.ellipse([x - r2, y - r2, x + r2, y + r2], fill=WHITE + (255,))
    return smooth(draw, w, h)


def video_icon(w, h):
    """A camera with a play mark: the claim button asks for a video."""
    def draw(d, s, _img):
        body = (0, 0, w * 0.72 * s, h * s - 1)
        d.rounded_rectangle(body, 14 * s, fill=WHITE + (255,))
        d.polygon([(w * 0.68 * s, h * 0.5 * s), (w * s - 1, h * 0.12 * s), (w * s - 1, h * 0.88 * s)],
                  fill=WHITE + (255,))
        cx, cy, r = w * 0.36 * s, h * 0.5 * s, h * 0.26 * s
        d.polygon([(cx - r * 0.6, cy - r), (cx - r * 0.6, cy + r), (cx + r * 0.9, cy)], fill=GREEN_DARK + (255,))
    return smooth(draw, w, h)


def backdrop(w, h, top, bottom, alpha=255):
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / (h - 1)
        d.line([(0, y), (w, y)], fill=tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (alpha,))
    return img


def draw_sprites():
    sprites = {
        "Coin": coin(120),
        "CoinBar": pill(420, 110, (40, 30, 80, 200), (255, 255, 255, 90), 4),
        "LevelBar": pill(460, 120, (40, 30, 80, 190), (255, 255, 255, 90), 4),
        "UpgradeCard": card(320, 420, 44, PURPLE_LIGHT, PURPLE_DARK, 18, (255, 255, 255)),
        "PricePill": pill(250, 84, GREEN + (255,), (255, 255, 255, 255), 4),
        "ShovelIcon": shovel_icon(170),
        "CartIcon": cart_icon(170),
        "IncomeIcon": income_icon(170),
        "ClaimButton": card(560, 190, 90, GREEN, GREEN_DARK, 20, (255, 255, 255)),
        "MultiplierBar": pill(940, 140, (40, 30, 80, 220), (255, 255, 255, 140), 5),
        # white, tinted per field by the template
        "MultiplierField": card(164, 104, 30, (250, 250, 250), (196, 196, 210), 12),
        "GaugeArrow": gauge_arrow(96, 92),
        "VideoIcon": video_icon(110, 72),
        "Ribbon": ribbon(1000, 300),
        # the ribbon of a lost level: slate, nothing like the win's red
        "LossRibbon": ribbon(1000, 300, (72, 88, 128), (96, 116, 160), (128, 148, 190)),
        "EarnedPanel": pill(560, 140, (40, 30, 80, 200), (255, 255, 255, 110), 5),
        "EmojiVictory": emoji(420, True),
        "EmojiDefeat": emoji(420, False),
        "Rays": rays(820),
        "Sparkle": sparkle(96),
        "MusicNote": music_note(130),
        "Slash": slash(130),
        "Flag": flag(96),
        "ProgressTrack": pill(720, 48, (40, 30, 80, 200), (255, 255, 255, 140), 4),
        # white, tinted by the template
        "ProgressFill": pill(720, 48, (255, 255, 255, 255)),
        "Backdrop": backdrop(64, 256, (52, 38, 120), (22, 16, 60), 236),
        "LoadingBackdrop": backdrop(64, 256, (84, 150, 236), (40, 70, 170)),
    }
    for name, img in sprites.items():
        img.save(OUT / f"{name}.png", optimize=True)


# ---- templates --------------------------------------------------------------

def rt(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), anchor_max=None, scale=None):
    c = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
         "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    return c


def stretch():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def image(sprite, color="#FFFFFF", raycast=False):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = f"Screens/{sprite}"
    return c


def text(value, size, color="#FFFFFF", align="MiddleCenter", bold=True):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
            "fontStyle": "Bold" if bold else "Normal", "raycastTarget": False, "horizontalOverflow": "Overflow"}


def obj(name, components, children=None, oid=None, active=None, scale=None):
    o = {"name": name, "components": components}
    if oid:
        o["id"] = oid
    if active is not None:
        o["active"] = active
    if children:
        o["children"] = children
    if scale is not None:
        o["transform"] = {"scale": [scale, scale, scale]}
    return o


def currency(prefix, pos):
    """The money display: a bar with a coin and the amount, top right."""
    return obj("CurrencyElement", [rt(pos, (420, 110), (1, 1), (1, 1)),
                                   {"type": "CurrencyElement", "_currencyText": f"#{prefix}MoneyText",
                                    "_coinContainer": f"#{prefix}CoinContainer",
                                    "_tweenLeftParent": f"#{prefix}LeftRest",
                                    "_tweenRightParent": f"#{prefix}RightRest"}],
               [obj("LeftRest", [rt((-300, 0), (10, 10))], oid=f"{prefix}LeftRest"),
                obj("RightRest", [rt((0, 0), (10, 10))], oid=f"{prefix}RightRest"),
                obj("CoinContainer", [rt((0, 0), (420, 110))], [
                    obj("Bar", [rt((0, 0), (420, 110)), image("CoinBar")]),
                    obj("Coin", [rt((-160, 0), (120, 120)), image("Coin")], oid=f"{prefix}CoinIcon"),
                    obj("Amount", [rt((40, 0), (300, 100)), text("0", 64)], oid=f"{prefix}MoneyText"),
                ], oid=f"{prefix}CoinContainer")], oid=f"{prefix}Currency")


def upgrade_card(key, title, icon, x):
    return obj(f"{title.capitalize()}Button", [rt((x, 0), (320, 420)), image("UpgradeCard", raycast=True),
                                                {"type": "Button"}], [
        obj("Title", [rt((0, 160), (300, 60)), text(title, 44)]),
        obj("Icon", [rt((0, 50), (170, 170)), image(icon)]),
        obj("Level", [rt((0, -60), (300, 50)), text("LEVEL 1", 38, "#FFE37A")], oid=f"{key}Level"),
        obj("Price", [rt((0, -140), (250, 84)), image("PricePill")], [
            obj("Coin", [rt((-88, 0), (64, 64)), image("Coin")]),
            obj("Amount", [rt((24, 0), (170, 70)), text("5K", 46)], oid=f"{key}Price"),
        ]),
        # Shown only for a moment after a purchase, flying out from the card.
        obj("Sparkles", [rt((0, 0), (10, 10))],
            [obj(f"Sparkle{i}", [rt((0, 0), (84, 84)), image("Sparkle")], active=False) for i in range(8)]),
    ], oid=key)


def in_game_panel():
    upgrades = obj("Upgrades", [
        rt((0, 0), (1100, 440)),
        # First: it hands the buttons over before the price layer refreshes.
        {"type": "UpgradeUIController", "_shovelPowerUpgradeButton": "#shovel", "_cartPowerUpgradeButton": "#cart",
         "_incomeFactorUpgradeButton": "#income", "_upgradePanelController": "#upgrades"},
        {"type": "UpgradePanelController", "_shovelPowerText": "#shovelPrice", "_cartPowerText": "#cartPrice",
         "_incomeFactorText": "#incomePrice", "_shovelPowerLevelText": "#shovelLevel",
         "_cartPowerLevelText": "#cartLevel", "_incomeFactorLevelText": "#incomeLevel", "_moneyMultiply": 5000},
        {"type": "UpgradeController"},
    ], [upgrade_card("shovel", "SHOVEL", "ShovelIcon", -350), upgrade_card("cart", "CART", "CartIcon", 0),
        upgrade_card("income", "INCOME", "IncomeIcon", 350)], oid="upgrades")
    container = obj("UpgradeContainer", [rt((0, 360), (1125, 460), (0.5, 0), (0.5, 0))], [upgrades],
                    oid="upgradeContainer", active=False)
    return obj("InGamePanel", [stretch(), {"type": "InGamePanel", "_levelText": "#levelText",
                                           "_upgradeContainer": "#upgradeContainer"}], [
        obj("LevelBar", [rt((0, -300), (460, 120), (0.5, 1), (0.5, 0.5)), image("LevelBar")], [
            obj("LevelText", [rt((0, 0), (440, 110)), text("LEVEL 1", 68)], oid="levelText")]),
        currency("ig", (-40, -70)),
        obj("MusicButton", [rt((60, -70), (130, 130), (0, 1), (0, 1)), image("MusicNote", raycast=True),
                            {"type": "Button"}, {"type": "MusicToggle", "_button": "#musicButton",
                                                 "_offMark": "#musicOff"}],
            [obj("Off", [rt((0, 0), (130, 130)), image("Slash")], oid="musicOff", active=False)],
            oid="musicButton"),
        # How far the finish is: the game fills it as the runner goes down the
        # track (the boot scene's TrackProgressBar finds it by name).
        obj("Progress", [rt((-20, -430), (720, 48), (0.5, 1), (0.5, 0.5))], [
            obj("Track", [rt((0, 0), (720, 48)), image("ProgressTrack")]),
            obj("ProgressFill", [rt((0, 0), (712, 40)),
                         dict(image("ProgressFill", "#FFC828"), imageType="Filled", fillMethod="Horizontal",
                              fillAmount=0)], oid="progressFill"),
            obj("Flag", [rt((390, 14), (96, 96)), image("Flag")]),
        ]),
        container,
    ], oid="panel")


def game_over_panel():
    coins = [obj(f"Coin{i}", [rt((0, 0), (110, 110)), image("Coin")], oid=f"flyCoin{i}") for i in range(10)]
    top = obj("TopArea", [rt((0, 225), (1000, 300), (0.5, 1), (0.5, 1))], [
        obj("Ribbon", [rt((0, -300), (1000, 300)), image("Ribbon")], [
            obj("LossRibbon", [stretch(), image("LossRibbon")], active=False),
            obj("Message", [rt((0, 20), (800, 220)), text("LEVEL 1\nCOMPLETED!", 70)], oid="message")]),
    ], oid="topArea")
    emoji_area = obj("EmojiArea", [rt((0, 50), (820, 820))], [
        obj("Rays", [rt((0, 0), (820, 820)), image("Rays")], oid="rays"),
        obj("Emoji", [rt((0, 0), (420, 420)), image("EmojiVictory")], oid="emojiImage"),
    ], oid="emojiArea", active=False)
    board = {"template": "Leaderboard/LeaderboardTable", "id": "board", "active": False,
             "transform": {"scale": [2.2, 2.2, 2.2]}}
    no_ad = obj("NoAdGroup", [rt((0, 0), (1125, 2436), (0.5, 0.5))], [
        obj("EarnedAmount", [rt((0, -620), (560, 140)), image("EarnedPanel")], [
            obj("Coin", [rt((-190, 0), (120, 120)), image("Coin")], oid="earnedCoin"),
            obj("Amount", [rt((40, 0), (380, 120)), text("+0", 76)], oid="earnedText"),
        ], oid="earnedArea"),
        obj("ClaimButton", [rt((0, -860), (560, 190)), image("ClaimButton", raycast=True), {"type": "Button"}], [
            obj("Label", [rt((0, 8), (500, 150)), text("CLAIM", 80)])], oid="claimButton"),
    ], oid="noAdGroup", active=False)
    # The ad layout: the gauge's arrow sweeps over the multiplier fields, and
    # its start and end marks share the arrow's parent.
    fields = [(-360, 2, "#5AB4F0"), (-180, 3, "#6CD25A"), (0, 5, "#FFC828"), (180, 3, "#6CD25A"),
              (360, 2, "#5AB4F0")]
    multiplier_fields = [
        obj(f"Field{i}", [rt((x, 0), (164, 104)), image("MultiplierField", color)], [
            obj("Text", [rt((0, 4), (160, 90)), text(f"x{value}", 60, INK)], oid=f"fieldText{i}")],
            oid=f"field{i}")
        for i, (x, value, color) in enumerate(fields)]
    multiplier = obj("MultiplierArea", [rt((0, -420), (940, 140))], [
        obj("Bar", [rt((0, 0), (940, 140)), image("MultiplierBar")]),
        *multiplier_fields,
        obj("GaugeStart", [rt((-360, 100), (10, 10))], oid="gaugeStart"),
        obj("GaugeEnd", [rt((360, 100), (10, 10))], oid="gaugeEnd"),
        obj("Gauge", [rt((-360, 100), (96, 92)), image("GaugeArrow")], oid="gauge"),
    ], oid="multiplierArea")
    ad = obj("AdGroup", [rt((0, 0), (1125, 2436), (0.5, 0.5))], [
        multiplier,
        obj("AdEarnedAmount", [rt((0, -620), (560, 140)), image("EarnedPanel")], [
            obj("Coin", [rt((-190, 0), (120, 120)), image("Coin")], oid="adEarnedCoin"),
            obj("Amount", [rt((40, 0), (380, 120)), text("+0", 76)], oid="adEarnedText"),
        ], oid="adEarnedArea"),
        obj("AdClaimButton", [rt((0, -860), (560, 190)), image("ClaimButton", raycast=True), {"type": "Button"}], [
            obj("Video", [rt((-170, 10), (110, 72)), image("VideoIcon")]),
            obj("Label", [rt((50, 44), (320, 80)), text("CLAIM", 64)]),
            obj("Coin", [rt((-30, -30), (58, 58)), image("Coin")]),
            # the amount the stopped gauge pays
            obj("Multiplied", [rt((90, -30), (180, 70)), text("0", 54, align="MiddleLeft")], oid="multiplied"),
        ], oid="adClaimButton"),
        obj("RejectButton", [rt((0, -1040), (420, 90)), image(None, "#FFFFFF00", raycast=True), {"type": "Button"}],
            [obj("Label", [rt((0, 0), (420, 90)), text("No, thanks", 52, "#F0ECFF")])], oid="rejectButton"),
    ], oid="adGroup", active=False)
    return obj("GameOverPanel", [stretch(), {
        "type": "GameOverPanel", "_victoryEmoji": "Screens/EmojiVictory", "_defeatEmoji": "Screens/EmojiDefeat",
        "_topArea": "#topArea", "_currencyElement": "#goCurrency", "_emojiArea": "#emojiArea",
        "_levelCompleteMessage": "#message", "_emojiBackground": "#rays", "_emojiImage": "#emojiImage",
        "_movingCoin": "#movingCoins", "_multipliedAmountText": "#multiplied", "_rejectButton": "#rejectButton",
        "_multiplierFields": [{"Field": f"#field{i}", "FieldText": f"#fieldText{i}", "MultiplierValue": value}
                              for i, (_x, value, _c) in enumerate(fields)],
        "_uiGroupWithAd": {"MultiplierArea": "#multiplierArea", "EarnedAmountArea": "#adEarnedArea",
                           "GroupMainObject": "#adGroup", "EarnedAmountText": "#adEarnedText",
                           "ClaimButton": "#adClaimButton", "MultiplierGauge": "#gauge",
                           "MultiplierGaugeStartPos": "#gaugeStart", "MultiplierGaugeEndPos": "#gaugeEnd",
                           "InitialCoinTransform": "#adEarnedCoin"},
        "_uiGroupWithNoAd": {"EarnedAmountArea": "#earnedArea", "GroupMainObject": "#noAdGroup",
                             "ClaimButton": "#claimButton", "EarnedAmountText": "#earnedText",
                             "InitialCoinTransform": "#earnedCoin"},
        "_leaderboardTableElement": "#board", "_isLeaderboardActive": True, "_adsAvailable": False}], [
        # The backdrop covers the level: the scene under it is drawn once and kept.
        obj("Backdrop", [stretch(), image("Backdrop", raycast=True), {"type": "SceneHold"}]),
        emoji_area,
        board,
        no_ad,
        ad,
        top,
        currency("go", (-40, -70)),
        obj("MovingCoins", [rt((0, 0), (110, 110)),
                            {"type": "MovingCoinAnimator", "_coins": [f"#flyCoin{i}" for i in range(10)],
                             "_targetPosition": "#goCoinIcon", "duration": 1}], coins, oid="movingCoins"),
    ], oid="panel")


def loading_panel():
    return obj("LoadingPanel", [stretch(), {"type": "LoadingPanel"}], [
        obj("Backdrop", [stretch(), image("LoadingBackdrop", raycast=True)]),
        obj("Coin", [rt((0, 220), (300, 300)), image("Coin")]),
        obj("Title", [rt((0, -40), (1000, 160)), text("DEEP HAUL", 120)]),
        obj("Hint", [rt((0, -180), (1000, 80)), text("LOADING...", 52, "#DDE8FF")]),
    ], oid="panel")


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    draw_sprites()
    for name, tree in (("InGamePanel", in_game_panel()), ("GameOverPanel", game_over_panel()),
                       ("LoadingPanel", loading_panel())):
        (OUT / f"{name}.json").write_text(json.dumps(tree, indent=1) + "\n")
    print(f"screens written to {OUT}")


if __name__ == "__main__":
    main()
