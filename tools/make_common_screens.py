#!/usr/bin/python3
"""Writes the common overlays and popups under assets/Resources/Screens/Common/:
their sprites (rounded panels, buttons, the glow behind "Allow", icons, the
loading ring), drawn with the helpers of make_screens.py, and the view
templates the boot scene nests:

- IDFAAuthorizationOverlay.json: the game's word before the tracking prompt,
  with "Allow" (glowing) and "Later".
- ConsentOverlay.json: the notice with the privacy policy and terms links.
- NoInternetOverlay.json, LoadingOverlay.json, AdsNotReadyOverlay.json.
- UpdateRequiredPopup.json (its button opens the store page), NoAdsPopup.json.

Overlays and popups sit over the dimming of the boot scene, so their roots
carry no backdrop of their own. Sizes are canvas units of the 1125 x 2436
reference screen.
"""
import json
from pathlib import Path

from PIL import Image, ImageFilter

import make_screens as ms

OUT = ms.OUT / "Common"
PANEL_TOP = (255, 255, 255)
PANEL_EDGE = (206, 212, 236)
BLUE = (47, 123, 255)
BLUE_DARK = (28, 84, 196)
GREY = (222, 226, 240)
GREY_DARK = (176, 182, 206)
RED = (236, 72, 88)
INK = ms.INK
MUTED = "#6B6890"


# The popups' body text: capitals of 11 px on a 390 x 844 screen, the
# smallest the game draws.
BODY_SIZE = 52

def panel(w, h):
    return ms.card(w, h, 72, PANEL_TOP, PANEL_EDGE, 22)


def glow(w, h):
    """A soft halo of the allow button's green, brighter in the middle."""
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    core = ms.smooth(lambda d, s, _i: d.rounded_rectangle([40 * s, 40 * s, (w - 40) * s, (h - 40) * s], 110 * s,
                                                          fill=(70, 224, 96, 255)), w, h)
    img.alpha_composite(core)
    return img.filter(ImageFilter.GaussianBlur(22))


def circle_icon(size, fill, draw_inner):
    def draw(d, s, img):
        n = size * s
        d.ellipse([0, 0, n - 1, n - 1], fill=fill + (255,))
        draw_inner(d, n, img)
    return ms.smooth(draw, size, size)


def shield_icon(size):
    def inner(d, n, _img):
        cx = n / 2
        pts = [(cx, n * 0.18), (n * 0.76, n * 0.28), (n * 0.72, n * 0.58), (cx, n * 0.84), (n * 0.28, n * 0.58),
               (n * 0.24, n * 0.28)]
        d.polygon(pts, fill=(255, 255, 255, 255))
        w = int(n * 0.06)
        d.line([(n * 0.38, n * 0.5), (n * 0.47, n * 0.6), (n * 0.64, n * 0.4)], fill=ms.GREEN_DARK + (255,), width=w,
               joint="curve")
    return circle_icon(size, ms.GREEN, inner)


def wifi_off_icon(size):
    def inner(d, n, _img):
        cx, cy = n / 2, n * 0.66
        w = int(n * 0.07)
        for r in (0.36, 0.25, 0.14):
            rr = n * r
            d.arc([cx - rr, cy - rr, cx + rr, cy + rr], 225, 315, fill=(255, 255, 255, 255), width=w)
        d.ellipse([cx - n * 0.05, cy - n * 0.05, cx + n * 0.05, cy + n * 0.05], fill=(255, 255, 255, 255))
        d.line([(n * 0.24, n * 0.24), (n * 0.76, n * 0.76)], fill=(255, 255, 255, 255), width=int(n * 0.08))
    return circle_icon(size, RED, inner)


def update_icon(size):
    def inner(d, n, _img):
        cx = n / 2
        d.polygon([(cx, n * 0.2), (n * 0.74, n * 0.48), (n * 0.59, n * 0.48), (n * 0.59, n * 0.78),
                   (n * 0.41, n * 0.78), (n * 0.41, n * 0.48), (n * 0.26, n * 0.48)], fill=(255, 255, 255, 255))
    return circle_icon(size, BLUE, inner)


def no_ads_icon(size):
    def inner(d, n, _img):
        w = int(n * 0.07)
        d.rounded_rectangle([n * 0.24, n * 0.34, n * 0.76, n * 0.66], n * 0.06, outline=(255, 255, 255, 255), width=w)
        d.line([(n * 0.22, n * 0.22), (n * 0.78, n * 0.78)], fill=(255, 255, 255, 255), width=int(n * 0.08))
    return circle_icon(size, ms.PURPLE_LIGHT, inner)


def info_icon(size):
    def inner(d, n, _img):
        d.ellipse([n * 0.44, n * 0.2, n * 0.56, n * 0.32], fill=(255, 255, 255, 255))
        d.rounded_rectangle([n * 0.44, n * 0.4, n * 0.56, n * 0.8], n * 0.04, fill=(255, 255, 255, 255))
    return circle_icon(size, ms.GOLD_DARK, inner)


def ring(size):
    """The loading ring: a gold arc fading out along its length."""
    def draw(d, s, _img):
        n = size * s
        w = int(n * 0.12)
        d.ellipse([w / 2, w / 2, n - w / 2, n - w / 2], outline=(255, 255, 255, 60), width=w)
        for i in range(48):
            a0 = -90 + i * 6
            alpha = int(255 * (i + 1) / 48)
            d.arc([w / 2, w / 2, n - w / 2, n - w / 2], a0, a0 + 7, fill=ms.GOLD + (alpha,), width=w)
    return ms.smooth(draw, size, size)


def close_button(size):
    def inner(d, n, _img):
        w = int(n * 0.1)
        d.line([(n * 0.32, n * 0.32), (n * 0.68, n * 0.68)], fill=(255, 255, 255, 255), width=w)
        d.line([(n * 0.68, n * 0.32), (n * 0.32, n * 0.68)], fill=(255, 255, 255, 255), width=w)
    return circle_icon(size, GREY_DARK, inner)


def draw_sprites():
    sprites = {
        "Panel": panel(940, 1240),
        "PanelSmall": panel(940, 900),
        "GreenButton": ms.card(620, 180, 90, ms.GREEN, ms.GREEN_DARK, 20, (255, 255, 255)),
        "BlueButton": ms.card(620, 180, 90, BLUE, BLUE_DARK, 20, (255, 255, 255)),
        "GreyButton": ms.card(520, 140, 70, GREY, GREY_DARK, 16),
        "Glow": glow(820, 340),
        "ShieldIcon": shield_icon(240),
        "WifiOffIcon": wifi_off_icon(240),
        "UpdateIcon": update_icon(240),
        "NoAdsIcon": no_ads_icon(240),
        "InfoIcon": info_icon(240),
        "LoadingRing": ring(220),
        "CloseButton": close_button(110),
    }
    for name, img in sprites.items():
        img.save(OUT / f"{name}.png", optimize=True)


# ---- templates --------------------------------------------------------------

def image(sprite, color="#FFFFFF", raycast=False):
    return ms.image(sprite and f"Common/{sprite}", color, raycast)


def body(value, size, color=INK, align="MiddleCenter", bold=False):
    """A wrapped label: a paragraph inside the panel."""
    c = ms.text(value, size, color, align, bold)
    c["horizontalOverflow"] = "Wrap"
    return c


def card_panel(sprite, size, children, pos=(0, 0)):
    return ms.obj("Panel", [ms.rt(pos, size), image(sprite, raycast=True)], children)


def button(name, sprite, size, label, label_size, pos, oid, label_color="#FFFFFF", calls=None):
    b = {"type": "VtxButton"}
    if calls:
        b["onClick"] = calls
    return ms.obj(name, [ms.rt(pos, size), image(sprite, raycast=True), b], [
        ms.obj("Label", [ms.rt((0, 6), (size[0] - 40, size[1] - 40)), ms.text(label, label_size, label_color)])],
        oid=oid)


def view(name, view_component, children):
    return ms.obj(name, [ms.stretch(), view_component], children, oid="view")


def idfa_overlay():
    allow = ms.obj("AllowArea", [ms.rt((0, -300), (820, 340))], [
        ms.obj("Glow", [ms.rt((0, 0), (820, 340)), image("Glow")], oid="glow"),
        button("AllowButton", "GreenButton", (620, 180), "ALLOW", 76, (0, 0), "allowButton"),
    ])
    return view("IDFAAuthorizationOverlay", {
        "type": "IDFAAuthorizationOverlay", "_headerText": "#header", "_descriptionText": "#description",
        "_laterButton": "#laterButton", "_allowButton": "#allowButton", "_glowImage": "#glow"}, [
        card_panel("Panel", (940, 1240), [
            ms.obj("Icon", [ms.rt((0, 400), (240, 240)), image("ShieldIcon")]),
            ms.obj("Header", [ms.rt((0, 140), (820, 260)), body("", 60, INK, bold=False)], oid="header"),
            ms.obj("Description", [ms.rt((0, -40), (820, 110)), body("", BODY_SIZE, MUTED)], oid="description"),
            allow,
            button("LaterButton", "GreyButton", (520, 140), "LATER", 56, (0, -500), "laterButton", MUTED),
        ]),
    ])


def consent_overlay():
    link_style = {"color": "#2F7BFF"}
    links = ms.obj("Links", [ms.rt((0, -190), (820, 260))], [
        ms.obj("Privacy", [ms.rt((0, 60), (600, 90)), ms.text("Privacy Policy", 54, link_style["color"])],
               oid="privacyLink"),
        ms.obj("Terms", [ms.rt((0, -60), (600, 90)), ms.text("Terms of Use", 54, link_style["color"])],
               oid="termsLink"),
    ])
    return view("ConsentOverlay", {
        "type": "ConsentOverlay", "_linkText": "#linkText", "CloseButton": "#okButton",
        "_links": [{"Area": "#privacyLink", "Url": "https://deephaul.example/privacy"},
                   {"Area": "#termsLink", "Url": "https://deephaul.example/terms"}]}, [
        card_panel("Panel", (940, 1240), [
            ms.obj("Icon", [ms.rt((0, 400), (240, 240)), image("InfoIcon")]),
            ms.obj("Title", [ms.rt((0, 210), (820, 100)), ms.text("BEFORE YOU PLAY", 68, INK)]),
            ms.obj("LinkText", [ms.rt((0, 90), (820, 130)),
                                body("By playing you accept our privacy policy and terms of use:", 44, MUTED)],
                   [links], oid="linkText"),
            button("OkButton", "GreenButton", (620, 180), "OK", 80, (0, -440), "okButton",
                   calls=[{"target": "#view", "method": "CloseButtonClicked"}]),
        ]),
    ])


def no_internet_overlay():
    return view("NoInternetOverlay", {"type": "NoInternetOverlay"}, [
        card_panel("PanelSmall", (940, 900), [
            ms.obj("Icon", [ms.rt((0, 230), (240, 240)), image("WifiOffIcon")]),
            ms.obj("Title", [ms.rt((0, 20), (820, 100)), ms.text("NO INTERNET", 72, INK)]),
            ms.obj("Message", [ms.rt((0, -170), (800, 200)),
                               body("Check your connection.\nThe game goes on as soon as it is back.", BODY_SIZE, MUTED)]),
        ]),
    ])


def loading_overlay():
    return view("LoadingOverlay", {"type": "LoadingOverlay", "_spinner": "#spinner"}, [
        ms.obj("Ring", [ms.rt((0, 60), (220, 220)), image("LoadingRing")], oid="spinner"),
        ms.obj("Label", [ms.rt((0, -120), (800, 90)), ms.text("LOADING...", 56)]),
    ])


def ads_not_ready_overlay():
    return view("AdsNotReadyOverlay", {"type": "AdsNotReadyOverlay", "CloseButton": "#okButton"}, [
        card_panel("PanelSmall", (940, 900), [
            ms.obj("Icon", [ms.rt((0, 250), (240, 240)), image("InfoIcon")]),
            ms.obj("Title", [ms.rt((0, 50), (820, 100)), ms.text("NO AD RIGHT NOW", 64, INK)]),
            ms.obj("Message", [ms.rt((0, -80), (800, 120)), body("Please try again in a moment.", BODY_SIZE, MUTED)]),
            button("OkButton", "BlueButton", (620, 180), "OK", 80, (0, -300), "okButton",
                   calls=[{"target": "#view", "method": "CloseButtonClicked"}]),
        ]),
    ])


def update_required_popup():
    return view("UpdateRequiredPopup", {"type": "UpdateRequiredPopup"}, [
        card_panel("PanelSmall", (940, 900), [
            ms.obj("Icon", [ms.rt((0, 250), (240, 240)), image("UpdateIcon")]),
            ms.obj("Title", [ms.rt((0, 50), (820, 100)), ms.text("UPDATE REQUIRED", 64, INK)]),
            ms.obj("Message", [ms.rt((0, -90), (800, 150)),
                               body("A new version of Deep Haul is out.\nUpdate to keep playing.", BODY_SIZE, MUTED)]),
            button("OkButton", "GreenButton", (620, 180), "UPDATE", 72, (0, -300), "okButton",
                   calls=[{"target": "#view", "method": "OnOkButtonClicked"}]),
        ]),
    ])


def no_ads_popup():
    return view("NoAdsPopup", {"type": "NoAdsPopup", "_purchaseNoAdsButton": "#purchaseButton",
                               "_noAdsElement": "#noAdsElement", "CloseButton": "#closeButton"}, [
        card_panel("PanelSmall", (940, 900), [
            ms.obj("NoAdsElement", [ms.rt((0, 250), (240, 240)), image("NoAdsIcon")], oid="noAdsElement"),
            ms.obj("Title", [ms.rt((0, 50), (820, 100)), ms.text("NO ADS", 72, INK)]),
            ms.obj("Message", [ms.rt((0, -80), (800, 120)), body("Play on without any ads.", BODY_SIZE, MUTED)]),
            button("PurchaseButton", "GreenButton", (620, 180), "REMOVE ADS", 64, (0, -300), "purchaseButton"),
            button("CloseButton", "CloseButton", (110, 110), "", 10, (400, 380), "closeButton",
                   calls=[{"target": "#view", "method": "CloseButtonClicked"}]),
        ]),
    ])


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    draw_sprites()
    for name, tree in (("IDFAAuthorizationOverlay", idfa_overlay()), ("ConsentOverlay", consent_overlay()),
                       ("NoInternetOverlay", no_internet_overlay()), ("LoadingOverlay", loading_overlay()),
                       ("AdsNotReadyOverlay", ads_not_ready_overlay()),
                       ("UpdateRequiredPopup", update_required_popup()), ("NoAdsPopup", no_ads_popup())):
        (OUT / f"{name}.json").write_text(json.dumps(tree, indent=1) + "\n")
    print(f"common screens written to {OUT}")


if __name__ == "__main__":
    main()
