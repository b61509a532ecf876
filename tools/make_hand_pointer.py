#!/usr/bin/python3
"""Draws the tutorial hints' hand pointer, assets/Resources/Tutorial/HandPointer.png:
a cartoon hand, index finger up, white with a dark outline and a soft shadow,
so it reads on the level's bright and dark parts alike. The fingertip (the
point the hint shows) is at the top centre of the picture's upper half.

Also the hold hint's marker, HoldRing.png: a soft white ring with a faint
fill, which swells under the pressing finger.

Drawn at four times its size and downsampled, so the edges are smooth.
"""
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter

OUT = Path(__file__).resolve().parent.parent / "assets" / "Resources" / "Tutorial"
SIZE = 128
SS = 4
OUTLINE = (40, 32, 70, 255)
SKIN = (255, 255, 255, 255)
SHADE = (214, 218, 235, 255)


def hand_shapes(d, s, fill, grow):
    """The hand as rounded rectangles (finger, knuckles, palm, thumb) in units of 1/128."""
    def rr(x0, y0, x1, y1, r):
        d.rounded_rectangle([(x0 - grow) * s, (y0 - grow) * s, (x1 + grow) * s, (y1 + grow) * s],
                            radius=(r + grow) * s, fill=fill)
    rr(46, 6, 66, 78, 10)     # index finger
    rr(64, 44, 82, 84, 9)     # middle finger
    rr(80, 50, 97, 88, 8)     # ring finger
    rr(95, 58, 110, 92, 7)    # little finger
    rr(44, 64, 108, 118, 20)  # palm
    # thumb, tilted out to the left
    d.polygon([((24 - grow) * s, (70 - grow) * s), ((38 + grow) * s, (60 - grow) * s),
               ((58 + grow) * s, (88 + grow) * s), ((46 - grow) * s, (100 + grow) * s)], fill=fill)
    d.ellipse([(20 - grow) * s, (60 - grow) * s, (40 + grow) * s, (80 + grow) * s], fill=fill)


def main():
    s = SS
    big = SIZE * s
    shadow = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    hand_shapes(ImageDraw.Draw(shadow), s, (0, 0, 0, 90), 4)
    shadow = shadow.transform(shadow.size, Image.AFFINE, (1, 0, -3 * s, 0, 1, -4 * s)).filter(
        ImageFilter.GaussianBlur(3 * s))
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    img.alpha_composite(shadow)
    d = ImageDraw.Draw(img)
    hand_shapes(d, s, OUTLINE, 4)
    hand_shapes(d, s, SKIN, 0)
    # The creases between the fingers and a shaded palm edge give it form.
    for x, y0, y1 in ((64, 62, 80), (81, 64, 86), (96, 68, 90)):
        d.line([(x * s, y0 * s), (x * s, y1 * s)], fill=OUTLINE, width=3 * s)
    d.rounded_rectangle([52 * s, 100 * s, 104 * s, 114 * s], radius=7 * s, fill=SHADE)
    d.ellipse([50 * s, 10 * s, 62 * s, 22 * s], fill=(236, 240, 252, 255))  # fingernail
    OUT.mkdir(parents=True, exist_ok=True)
    img.resize((SIZE, SIZE), Image.LANCZOS).save(OUT / "HandPointer.png", optimize=True)
    ring()


def ring():
    s = SS
    big = SIZE * s
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([6 * s, 6 * s, 122 * s, 122 * s], fill=(255, 255, 255, 70), outline=(255, 255, 255, 235),
              width=9 * s)
    glow = img.filter(ImageFilter.GaussianBlur(2 * s))
    glow.alpha_composite(img)
    glow.resize((SIZE, SIZE), Image.LANCZOS).save(OUT / "HoldRing.png", optimize=True)


if __name__ == "__main__":
    main()
