#!/usr/bin/env python3
"""Writes the creative backdrops: for each level a template nested in it
(assets/Resources/Creative/Backdrop_<name>.json) holding the sea, a row of
town buildings on each side of the track with their pavement, and the
level's CreativeController with its presets (sky, sea, buildings, fog), and
the materials they use (assets/Resources/Creative/Materials/). Run from
anywhere; make_levels.py nests the backdrops into the levels."""
import json
import random
from pathlib import Path

from pack_json import pack_file

ROOT = Path(__file__).resolve().parent.parent / "assets" / "Resources"

# The track lengths of make_levels.py.
LENGTHS = {"A": 150, "B": 170, "C": 190}

SKIES = {
    "SkyBright": ("#2F8FE8", "#D9F1FF", "#9FC8DA", 0.7),
    "SkyWarm": ("#5A8FD6", "#FFE7C4", "#B89C80", 0.8),
    "SkySunset": ("#3B3F8C", "#FFA56B", "#7A4A5C", 0.6),
    "SkyCool": ("#6F93B8", "#E6EEF5", "#9AA4AE", 0.9),
    "SkyNight": ("#0B1030", "#3A4C8C", "#1A1C2E", 0.7),
}
MATERIALS = {
    "SeaTurquoise": {"color": "#2EC4D6"},
    "SeaLagoon": {"color": "#37D9B8"},
    "SeaDusk": {"color": "#5A5FA8"},
    "SeaNight": {"color": "#1C2C5C"},
    "BuildingBrick": {"color": "#E07A5F"},
    "BuildingCream": {"color": "#F2D7A6"},
    "BuildingGlass": {"color": "#8EC5E8"},
    "BuildingDusk": {"color": "#B07AA8"},
    "BuildingNight": {"color": "#4A5078"},
    "Roof": {"color": "#4B4F63"},
    "Window": {"kind": "Unlit", "color": "#FFE9A8"},
    "Pavement": {"color": "#FFFFFF"},
}


def sky(name):
    top, horizon, bottom, exponent = SKIES[name]
    return {"kind": "Sky", "skyTop": top, "skyHorizon": horizon, "skyBottom": bottom, "skyExponent": exponent}


def preset(name, sky_name, sea=None, building=None, ground="#FFFFFF", fog=None):
    fields = {
        "_name": name,
        "_skyboxMaterial": sky_name if "/" in sky_name else f"Creative/Materials/{sky_name}",
        "_seaMaterial": f"Creative/Materials/{sea}" if sea else None,
        "_buildingMaterial": f"Creative/Materials/{building}" if building else None,
        "_buildingsGroundColor": ground,
        "_fogColor": fog or "#FFFFFF",
        "_hasBuildings": building is not None,
        "_hasSea": sea is not None,
        "_hasFog": fog is not None,
    }
    return {k: v for k, v in fields.items() if v is not None}


# Per level: the presets in the order the key steps through them; the last
# is the level's own look, so a full cycle comes back to it.
PRESETS = {
    "A": [preset("Seaside", "SkyBright", sea="SeaTurquoise", fog="#BFE8F5"),
          preset("Town", "SkyWarm", building="BuildingBrick", ground="#B9B3A9", fog="#F3DCC0"),
          preset("Harbour Dusk", "SkySunset", sea="SeaDusk", building="BuildingDusk", ground="#6C6478",
                 fog="#E89A7A"),
          preset("Meadow", "Materials/Sky", fog="#CFE6F7")],
    "B": [preset("Lagoon", "SkyBright", sea="SeaLagoon", fog="#C6F0EA"),
          preset("City", "SkyCool", building="BuildingGlass", ground="#9AA4AE", fog="#D8E4EE"),
          preset("Night Port", "SkyNight", sea="SeaNight", building="BuildingNight", ground="#3A3F5A",
                 fog="#2E3658"),
          preset("Meadow", "Materials/Sky", fog="#CFE6F7")],
    "C": [preset("Beach Town", "SkyWarm", sea="SeaTurquoise", building="BuildingCream", ground="#D8C9A8",
                 fog="#F6E2C6"),
          preset("Clear Sunset", "SkySunset", sea="SeaDusk"),
          preset("Foggy City", "SkyCool", building="BuildingGlass", ground="#8E949C", fog="#C9CED6"),
          preset("Meadow", "Materials/Sky", fog="#CFE6F7")],
}


def box(name, position, scale, material):
    return {"name": name, "transform": {"position": [round(v, 3) for v in position],
                                         "scale": [round(v, 3) for v in scale]},
            "components": [{"type": "MeshFilter", "mesh": "Cube"},
                           {"type": "MeshRenderer", "material": f"Creative/Materials/{material}"}]}


def plane(name, x, z, width, length, y, material):
    return {"name": name, "transform": {"position": [x, y, z], "scale": [width / 10, 1, length / 10]},
            "components": [{"type": "MeshFilter", "mesh": "Plane"},
                           {"type": "MeshRenderer", "material": f"Creative/Materials/{material}"}]}


def backdrop(name, length):
    rng = random.Random(length)
    z0, z1 = -30, length + 60
    mid, span = (z0 + z1) / 2, z1 - z0
    # The sea from a beach beside the track out to the horizon, on both sides.
    sea = {"name": "Sea", "id": "sea", "active": False,
           "children": [plane("SeaLeft", -206, mid + 150, 400, span + 300, 0.01, "SeaTurquoise"),
                        plane("SeaRight", 206, mid + 150, 400, span + 300, 0.01, "SeaTurquoise")]}
    # The town: a pavement between the track and the trees, a row of blocks on it.
    blocks, roofs, windows = [], [], []
    for side in (-1, 1):
        z = -12.0
        k = 0
        while z < length + 40:
            w, d, h = rng.uniform(2.2, 3.2), rng.uniform(3.0, 5.0), rng.uniform(3.0, 9.5)
            x = side * (5.2 + w / 2 + rng.uniform(0, 1.2))
            tag = f"{'L' if side < 0 else 'R'}{k:02d}"
            blocks.append(box(f"Block_{tag}", (x, h / 2, z + d / 2), (w, h, d), "BuildingBrick"))
            roofs.append(box(f"Roof_{tag}", (x, h + 0.12, z + d / 2), (w + 0.3, 0.24, d + 0.3), "Roof"))
            # Lit windows on the face that looks at the track, one strip per floor.
            face = x - side * (w / 2 + 0.02)
            floor = 1.4
            while floor + 0.8 < h:
                windows.append(box(f"Window_{tag}_{int(floor * 10)}", (face, floor, z + d / 2),
                                   (0.05, 0.55, d * 0.7), "Window"))
                floor += 1.6
            z += d + rng.uniform(0.6, 1.8)
            k += 1
    buildings = {"name": "Buildings", "id": "buildings", "active": False,
                 "children": [{"name": "BuildingsGround", "id": "buildingsGround",
                               "children": [plane("PavementLeft", -7.6, mid, 8.6, span, 0.02, "Pavement"),
                                            plane("PavementRight", 7.6, mid, 8.6, span, 0.02, "Pavement")]},
                              {"name": "InsideBuildings", "id": "insideBuildings", "children": blocks},
                              {"name": "Roofs", "children": roofs},
                              {"name": "Windows", "children": windows}]}
    return {"name": "Creative",
            "components": [{"type": "CreativeController", "_presetList": PRESETS[name], "_sea": "#sea",
                            "_buildings": "#buildings", "_insideBuildings": "#insideBuildings",
                            "_buildingsGround": "#buildingsGround", "_presetKeyCode": "c"}],
            "children": [sea, buildings]}


def write(path, data, compact=False, packed=False):
    """`packed`: the game reads the file's packed form (tools/pack_json.py)
    beside it, as it builds a level within a frame."""
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(data, separators=(",", ":")) if compact else json.dumps(data, indent=1)
    path.write_text(text + "\n")
    print("wrote", path.relative_to(ROOT.parent.parent))
    if packed:
        pack_file(path)


def main():
    for name in SKIES:
        write(ROOT / "Creative" / "Materials" / f"{name}.json", sky(name), compact=True)
    for name, data in MATERIALS.items():
        write(ROOT / "Creative" / "Materials" / f"{name}.json", data, compact=True)
    for name, length in LENGTHS.items():
        write(ROOT / "Creative" / f"Backdrop_{name}.json", backdrop(name, length), packed=True)


if __name__ == "__main__":
    main()
