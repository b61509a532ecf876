#!/usr/bin/env python3
"""Writes the level templates under assets/Resources/Levels/.

Each level is a straight track with the ground beside it, rows of obstacles
carrying priced items (gold, diamonds, technical parts) and the odd rock, the
cart behind the character, the finish line and the picture of pieces beyond
it. The layout is drawn from a seeded random stream so a level is the same on
every run; edit the table below and run this again to change the levels.
"""
import json
import random
from pathlib import Path

LEVELS = {
    # name: (seed, track length, obstacle rows, rock chance, track turn in degrees)
    "A": (11, 120, 9, 0.10, 0),
    "B": (23, 150, 12, 0.18, 0),
}
ITEMS = [("Gold", "Sphere", 0.6), ("Diamond", "Cube", 0.45), ("TechPart", "Cylinder", 0.4)]


def mesh(name, mesh_name, material, position, scale=(1, 1, 1), rotation=(0, 0, 0), tag=None, children=None):
    node = {
        "name": name,
        "transform": {"position": list(position), "rotation": list(rotation), "scale": list(scale)},
        "components": [
            {"type": "MeshFilter", "mesh": mesh_name},
            {"type": "MeshRenderer", "material": "Materials/" + material},
        ],
    }
    if tag:
        node["tag"] = tag
    if children:
        node["children"] = children
    return node


def level(name, seed, length, rows, rock_chance, turn):
    rng = random.Random(seed)
    obstacles = []
    for row in range(rows):
        z = 15 + row * (length - 25) / max(1, rows - 1)
        x = rng.choice([-1.2, 0.0, 1.2])
        if rng.random() < rock_chance:
            obstacles.append(mesh(f"Rock_{row}", "Sphere", "Rock", (x, 0.45, z), (0.9, 0.9, 0.9), tag="Rock"))
            continue
        kind, shape, size = rng.choice(ITEMS)
        item = mesh(kind, shape, kind, (0, 0.9, 0), (size, size, size), (0, rng.randrange(0, 90), 0), tag="Item")
        obstacles.append(mesh(f"Obstacle_{row}", "Cube", "Obstacle", (x, 0.25, z), (0.9, 0.5, 0.9),
                              tag="Obstacle", children=[item]))
    pieces = []
    for i in range(12):
        px, py = (i % 4 - 1.5) * 1.1, 1 + (i // 4) * 1.1
        pieces.append(mesh(f"Piece_{i}", "Cube", "Picture", (px, py, 0), (1, 1, 0.2)))
    return {
        "name": "Level_" + name,
        "transform": {"rotation": [0, turn, 0]},
        "components": [{"type": "DhLevelBehaviour", "id": "level", "_skybox": "Materials/Sky"}],
        "children": [
            mesh("Ground", "Plane", "Ground", (0, -0.02, length / 2), (3, 1, length / 10 + 2)),
            mesh("Track", "Cube", "Track", (0, 0, length / 2), (3.2, 0.04, length)),
            {"name": "Obstacles", "children": obstacles},
            mesh("Character", "Cylinder", "Character", (0, 0.9, 0), (0.5, 0.45, 0.5),
                 children=[mesh("Head", "Sphere", "Character", (0, 1.3, 0), (0.8, 0.8, 0.8))]),
            mesh("Cart", "Cube", "Cart", (0, 0.4, -2.5), (1.2, 0.6, 1.6)),
            mesh("Finish", "Cube", "Finish", (0, 0.02, length), (3.2, 0.05, 0.6), tag="Finish"),
            {"name": "Picture", "transform": {"position": [0, 0, length + 8]}, "children": pieces},
        ],
    }


def main():
    out = Path(__file__).resolve().parent.parent / "assets" / "Resources" / "Levels"
    out.mkdir(parents=True, exist_ok=True)
    for name, spec in LEVELS.items():
        path = out / f"Level_{name}.json"
        path.write_text(json.dumps(level(name, *spec), indent=1) + "\n")
        print("wrote", path)


if __name__ == "__main__":
    main()
