#!/usr/bin/env python3
"""Writes the level templates under assets/Resources/Levels/, and what they
share: the soil ball (Props/SoilBall), the ground strips and the soft blob
shadow (Meshes/), and the level palette (Materials/).

Each level is a track the runner follows from its start to the finish line,
a strip of soft soil along it that the shovel digs, about 40 obstacles with
priced items (gold, diamonds, technical parts) and a few rocks beside the
runner's line, trees on the meadows either side, the cart behind the runner,
the finish trigger, the picture beyond the finish line that the cart's gold
and diamonds paint, and the finish camera. The layout is drawn from a seeded
random stream so a level is the same on every run; edit the table below and
run this again to change the levels.
"""
import json
import math
import random
from pathlib import Path

from pack_json import pack_file

ROOT = Path(__file__).resolve().parent.parent / "assets" / "Resources"

LEVELS = {
    # name: (seed, track length, obstacle count, rock count)
    "A": (11, 150, 40, 3),
    "B": (23, 170, 42, 5),
    "C": (37, 190, 44, 6),
}
# The picture in the finish area, drawn row by row from the top: "X" is a
# piece. It is the same in every level, since the stored picture goes on
# growing from one level to the next. Pieces are painted from the bottom row
# up, left to right.
PICTURE = ["..XXXX..",  # a gem
           ".XXXXXX.",
           "XXXXXXXX",
           ".XXXXXX.",
           "..XXXX..",
           "...XX..."]
PIECE_PITCH = 0.62
# How far beyond the finish line the picture stands, and how high its lowest row is.
PICTURE_DISTANCE = 5.0
PICTURE_BASE = 1.8
# kind, model, price, item type, collider size, the model's scale
ITEMS = [
    # Models drawn larger than their bodies, to read at phone size.
    ("Gold", "Models/Gold", 500, "Gold", [0.55, 0.35, 0.4], 1.45),
    ("Diamond", "Models/Diamond", 1500, "Diamond", [0.42, 0.34, 0.42], 1.45),
    ("TechPart", "Models/TechPart", 900, "Tech", [0.5, 0.5, 0.16], 1.3),
]
# The layers agree with game/digging/physics_layers.h.
GROUND_LAYER = 8
# The player's triggers (the character, the shovel holder, the soil ball): they
# listen for the finish, obstacles and items, never for the ground, and the
# game keeps this layer apart from the ground's (game/digging/physics_layers.h),
# so no step looks for their contacts with the 34 ground pieces.
PLAYER_TRIGGER_LAYER = 9
STRIP_WIDTH = 3.2
# A bright, warm palette: sunny meadow, sandy soil, red cart.
MATERIALS = {
    # Mown in bands across the track (Textures/Lawn): they stream past the
    # runner and shrink into the distance, a cue to speed and depth.
    "Grass": {"color": "#FFFFFF", "texture": "Textures/Lawn"},
    "GrassDark": {"color": "#5DBB4A"},
    # Dug ground darkens with its depth (down to half at the spade's full
    # depth, maxDepth of the strips), so the trench reads as a trench.
    "Soil": {"color": "#F0B979", "trenchDepth": 0.45, "trenchDarkness": 0.5},
    "Border": {"color": "#D98C4A"},
    "CartBody": {"color": "#FF5A4E"},
    "CartTrim": {"color": "#FFD24A"},
    "Wheel": {"color": "#3B3F58"},
    "FinishLight": {"color": "#FFFFFF"},
    "FinishDark": {"color": "#2F3350"},
    "Banner": {"color": "#FF8A3D"},
    "Blob": {"kind": "Unlit", "color": "#FFFFFF", "transparent": True, "fogged": True},
    # An unpainted piece: a faint cyan ghost (never fully opaque: the stored
    # picture tells painted pieces by their opaque colour).
    "Picture": {"color": "#00FFFF1A", "transparent": True},
    # What a piece becomes when painted; the colour is set per piece.
    "PiecePainted": {"color": "#FFFFFF"},
    "PictureBoard": {"color": "#3A3F66"},
    "PictureFrame": {"color": "#FFD24A"},
}


def obj(name, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), components=None, children=None, **extra):
    node = {"name": name}
    node.update(extra)
    transform = {}
    if tuple(position) != (0, 0, 0):
        transform["position"] = [round(v, 4) for v in position]
    if tuple(rotation) != (0, 0, 0):
        transform["rotation"] = [round(v, 3) for v in rotation]
    if tuple(scale) != (1, 1, 1):
        transform["scale"] = [round(v, 4) for v in scale]
    if transform:
        node["transform"] = transform
    if components:
        node["components"] = components
    if children:
        node["children"] = children
    return node


def mesh(name, mesh_name, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=(0, 0, 0), **extra):
    return obj(name, position, rotation, scale,
               components=[{"type": "MeshFilter", "mesh": mesh_name},
                           {"type": "MeshRenderer", "material": "Materials/" + material}], **extra)


def blob(size, position=(0, 0.02, 0)):
    """A soft round shadow on the ground below an object."""
    return mesh("Shadow", "Meshes/BlobShadow", "Blob", position, (size, 1, size))


def model(name, template, position=(0, 0, 0), scale=1.0, rotation=(0, 0, 0), **extra):
    node = {"template": template, "name": name, **extra}
    node["transform"] = {"position": list(position), "rotation": list(rotation), "scale": [scale] * 3}
    return node


def look_rotation(eye, target):
    """Euler degrees (pitch, yaw, 0) of a camera at eye looking at target."""
    dx, dy, dz = (t - e for t, e in zip(target, eye))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return (pitch, yaw, 0)


def write_blob_mesh():
    """A disc whose centre is a soft dark and whose rim fades to nothing."""
    rings, segments = 4, 24
    positions, colors, indices = [0, 0, 0], [0, 0, 0, 0.42], []
    for r in range(1, rings + 1):
        radius = 0.5 * r / rings
        alpha = 0.42 * (1 - (r / rings) ** 1.6)
        for s in range(segments):
            a = 2 * math.pi * s / segments
            positions += [round(radius * math.cos(a), 4), 0, round(radius * math.sin(a), 4)]
            colors += [0, 0, 0, round(alpha, 3)]
    for r in range(rings):
        for s in range(segments):
            n = (s + 1) % segments
            if r == 0:
                indices += [0, 1 + n, 1 + s]
            else:
                a0, a1 = 1 + (r - 1) * segments + s, 1 + (r - 1) * segments + n
                b0, b1 = 1 + r * segments + s, 1 + r * segments + n
                indices += [a0, a1, b1, a0, b1, b0]
    normals = [0, 1, 0] * (len(positions) // 3)
    write(ROOT / "Meshes" / "BlobShadow.json",
          {"positions": positions, "normals": normals, "colors": colors, "indices": indices}, compact=True,
          packed=True)


CHUNK_LENGTH = 5


def write_strip_mesh():
    """One piece of the soft soil the shovel digs: a grid across the track,
    fine enough for the brush once the ground subdivides it twice. The
    strip is laid in pieces so that a stroke rebuilds a small collider."""
    cols, rows = 8, CHUNK_LENGTH
    positions, indices = [], []
    for j in range(rows + 1):
        for i in range(cols + 1):
            positions += [round(-STRIP_WIDTH / 2 + STRIP_WIDTH * i / cols, 4), 0, round(CHUNK_LENGTH * j / rows, 3)]
    for j in range(rows):
        for i in range(cols):
            a = j * (cols + 1) + i
            b = a + cols + 1
            indices += [a, b, b + 1, a, b + 1, a + 1]
    normals = [0, 1, 0] * (len(positions) // 3)
    write(ROOT / "Meshes" / "GroundStrip.json", {"positions": positions, "normals": normals, "indices": indices},
          compact=True, packed=True)


def ground(length):
    chunks = []
    z = -10.0
    k = 0
    while z < length + 10:
        chunk = obj(f"Ground_{k:02d}", (0, 0, z), layer=GROUND_LAYER,
                    components=[{"type": "MeshFilter", "mesh": "Meshes/GroundStrip"},
                                {"type": "MeshRenderer", "material": "Materials/Soil"},
                                {"type": "SculptableMesh", "subdivisions": 2, "maxDepth": 0.45, "brushSize": 0.4},
                                {"type": "MeshCollider"}])
        if k == 0:
            chunk["id"] = "ground"
        chunks.append(chunk)
        z += CHUNK_LENGTH
        k += 1
    return obj("Ground", children=chunks)


def soil_ball():
    """The ball a press makes: it grows from the ground and rolls forward,
    its attachment points spread over its surface."""
    points = []
    count = 16
    for k in range(count):
        # Even spacing over the sphere: a golden-angle spiral, from the top down.
        y = 1 - 2 * (k + 0.5) / count
        r = math.sqrt(1 - y * y)
        a = k * math.pi * (3 - math.sqrt(5))
        points.append(obj(f"Point{k:02d}", (0.5 * r * math.cos(a), 0.5 * y, 0.5 * r * math.sin(a))))
    return obj(
        "SoilBall", layer=PLAYER_TRIGGER_LAYER,
        components=[
            {"type": "SoilBallBehaviour", "BallModel": "#ball", "MainParent": "#pivot", "AttachPoints": "#points",
             "_maxScale": 1.5, "_scaleIncreaseMultiply": 0.8, "_rotateSpeed": 240, "_fracturedSoilBall": "#fractured",
             "_trigger": "#trigger"},
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "SphereCollider", "id": "trigger", "isTrigger": True, "radius": 0.15, "center": [0, 0.15, 0]},
        ],
        children=[
            obj("Ball", scale=(0.3, 0.3, 0.3), id="ball",
                children=[model("Model", "Models/SoilBall", (0, 1, 0)), blob(1.3, (0, 0.55, 0))]),
            obj("Pivot", id="pivot", children=[obj("Points", id="points", children=points)]),
            model("Fractured", "Fractured/SoilBall", (0, 0.5, 0), id="fractured", active=False),
        ])


def item(kind, template, collider, model_scale, rng, tag="Obstacle"):
    return obj(kind, tag=tag,
               components=[{"type": "Rigidbody", "isKinematic": True, "mass": 0.6, "drag": 0.1, "angularDrag": 0.5},
                           # Solid from the start (the ball and the shovel are the triggers), so
                           # the body is in the world, where its model is, when it drops in the cart.
                           {"type": "BoxCollider", "size": collider,
                            "center": [0, collider[1] / 2, 0]}],
               children=[model("Model", template, (0, 0, 0), model_scale, (0, rng.randrange(0, 360), 0))])


def obstacle(index, z, x, rock, rng):
    items, rocks = [], []
    children = []
    if rock:
        node = item("Rock", "Models/Boulder", [0.9, 0.6, 0.8], 0.9, rng)
        node["id"] = f"o{index}_rock"
        children.append(node)
        rocks.append({"ItemModel": f"#o{index}_rock", "Price": 0, "ItemType": "Gold"})
    else:
        for kind, template, price, item_type, collider, scale in ITEMS:
            node = item(kind, template, collider, scale, rng)
            node["id"] = f"o{index}_{kind}"
            node["active"] = False
            children.append(node)
            items.append({"ItemModel": f"#o{index}_{kind}", "Price": price, "ItemType": item_type})
    return obj(f"Obstacle_{index:02d}", (x, 0.05, z),
               components=[{"type": "ObstacleBehaviour", "isFailObject": rock, "_itemList": items, "_rockList": rocks}],
               children=[obj("Items", children=children), blob(1.0 if rock else 0.8, (0, -0.03, 0))])


def trees(rng, length, offset):
    """Trees on the meadows, as the level tool spaces them: the i-th at 40 +
    i * offset along the track, alternately left and right, at a random
    distance and turn, one of three looks."""
    out = []
    looks = [(1.0, "Models/Tree"), (1.35, "Models/Tree"), (0.8, "Models/Tree")]
    i = 0
    while 40 + i * offset < length + 30:
        z = 40 + i * offset - 45
        x = rng.randint(12, 29) if i % 2 else rng.randint(-30, -13)
        yaw = rng.randint(0, 359)
        shown = rng.randrange(3)
        variants = []
        for k, (scale, template) in enumerate(looks):
            variants.append(obj(f"Look{k}", active=(k == shown),
                                children=[model("Tree", template, (0, 0, 0), scale), blob(2.6 * scale)]))
        out.append(obj(f"Tree_{i:02d}", (x, 0, z), (0, yaw, 0), children=variants))
        i += 1
    return out


def meadow_decor(rng, length):
    """Small rocks and grass tufts near the strip, for scale and colour."""
    out = []
    for k in range(int(length / 6)):
        side = -1 if k % 2 else 1
        x = side * rng.uniform(3.2, 9)
        z = rng.uniform(-5, length + 10)
        if rng.random() < 0.35:
            out.append(model(f"Pebble_{k}", "Models/Rock", (x, -0.05, z), rng.uniform(0.35, 0.7),
                             (0, rng.randrange(360), 0)))
        else:
            s = rng.uniform(0.6, 1.2)
            out.append(mesh(f"Tuft_{k}", "Sphere", "GrassDark", (x, 0.0, z), (0.9 * s, 0.35 * s, 0.9 * s)))
    return out


def cart(power):
    """One cart model: a tub of floor and walls on four wheels; the walls are
    solid so the pile stays inside."""
    w, d, h = 1.5 + 0.2 * power, 1.9 + 0.25 * power, 0.9
    t = 0.12
    body = "CartBody"

    def wall(name, pos, size, material=body):
        node = mesh(name, "Cube", material, pos, size)
        node["components"].append({"type": "BoxCollider"})
        return node

    children = [
        wall("Floor", (0, 0.45, 0), (w, t, d)),
        wall("WallLeft", (-w / 2, 0.45 + h / 2, 0), (t, h, d)),
        wall("WallRight", (w / 2, 0.45 + h / 2, 0), (t, h, d)),
        wall("WallFront", (0, 0.45 + h / 2, d / 2), (w, h, t)),
        wall("WallBack", (0, 0.45 + h / 2, -d / 2), (w, h, t)),
        mesh("TrimLeft", "Cube", "CartTrim", (-w / 2, 0.45 + h, 0), (t * 1.6, t, d + t)),
        mesh("TrimRight", "Cube", "CartTrim", (w / 2, 0.45 + h, 0), (t * 1.6, t, d + t)),
        mesh("TrimFront", "Cube", "CartTrim", (0, 0.45 + h, d / 2), (w + t, t, t * 1.6)),
        mesh("TrimBack", "Cube", "CartTrim", (0, 0.45 + h, -d / 2), (w + t, t, t * 1.6)),
    ]
    for k, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
        children.append(mesh(f"Wheel{k}", "Cylinder", "Wheel", (sx * (w / 2 + 0.06), 0.28, sz * d * 0.32),
                             (0.55, 0.08, 0.55), (0, 0, 90)))
    children.append(blob(max(w, d) * 1.5, (0, 0.02, 0)))
    return obj(f"Cart_{power}", id=f"cart{power}", active=(power == 1), children=children)


def finish(length):
    z = length
    tiles = []
    for i in range(8):
        for j in range(2):
            tiles.append(mesh(f"Tile{i}_{j}", "Cube", "FinishLight" if (i + j) % 2 else "FinishDark",
                              (-STRIP_WIDTH / 2 + STRIP_WIDTH * (i + 0.5) / 8, 0.015, (j - 0.5) * 0.4),
                              (STRIP_WIDTH / 8, 0.03, 0.4)))
    arch = [
        mesh("PostLeft", "Cube", "FinishLight", (-2.2, 1.6, 0), (0.25, 3.2, 0.25)),
        mesh("PostRight", "Cube", "FinishLight", (2.2, 1.6, 0), (0.25, 3.2, 0.25)),
        mesh("Banner", "Cube", "Banner", (0, 3.1, 0), (4.7, 0.6, 0.15)),
    ]
    return obj("Finish", (0, 0, z), tag="Finish",
               components=[{"type": "BoxCollider", "isTrigger": True, "size": [5, 3, 0.6], "center": [0, 1.5, 0]}],
               children=tiles + arch)


def poof():
    """The puff where a piece is painted: a quick burst of bright sparks."""
    return {
        "name": "PiecePoof",
        "children": [
            {"name": "Sparks", "transform": {"rotation": [-90, 0, 0]},
             "components": [{"type": "ParticleSystem", "playOnAwake": True, "looping": False, "duration": 0.4,
                             "maxParticles": 24, "bursts": [{"time": 0, "count": 14}],
                             "startLifetimeMin": 0.35, "startLifetimeMax": 0.6, "startSpeedMin": 1.5,
                             "startSpeedMax": 3.0, "spreadAngle": 80, "shapeRadius": 0.2, "gravityModifier": 0.3,
                             "startSizeMin": 0.12, "startSizeMax": 0.22, "startRotationMax": 360,
                             "startColorA": "#FFFFFF", "startColorB": "#FFF3A0", "sizeOverLifeStart": 1,
                             "sizeOverLifeEnd": 0.2, "colorOverLifeStart": "#FFFFFF",
                             "colorOverLifeEnd": "#FFFFFF00", "material": "Materials/Particle"}]}
        ],
    }


def picture(length):
    """The picture beyond the finish: a framed board on two posts and, on its
    face, the pieces that the cart's gold and diamonds paint. The controller
    lists the pieces in painting order: the bottom row first, left to right."""
    rows = PICTURE
    cols = max(len(r) for r in rows)
    width, height = cols * PIECE_PITCH, len(rows) * PIECE_PITCH
    pieces, refs = [], []
    for r, row in enumerate(reversed(rows)):
        for c, mark in enumerate(row):
            if mark != "X":
                continue
            k = len(pieces)
            x = (c - (cols - 1) / 2) * PIECE_PITCH
            y = PICTURE_BASE + (r + 0.5) * PIECE_PITCH
            pieces.append(mesh(f"Piece_{k:02d}", "Cube", "Picture", (x, y, -0.12),
                               (PIECE_PITCH * 0.9, PIECE_PITCH * 0.9, 0.12), id=f"piece{k}"))
            refs.append(f"#piece{k}")
    pad = 0.35
    board_y = PICTURE_BASE + height / 2
    board = [
        mesh("Board", "Cube", "PictureBoard", (0, board_y, 0), (width + pad * 2, height + pad * 2, 0.1)),
        mesh("FrameTop", "Cube", "PictureFrame", (0, board_y + height / 2 + pad, 0), (width + pad * 2 + 0.2, 0.2, 0.2)),
        mesh("FrameBottom", "Cube", "PictureFrame", (0, board_y - height / 2 - pad, 0),
             (width + pad * 2 + 0.2, 0.2, 0.2)),
        mesh("FrameLeft", "Cube", "PictureFrame", (-width / 2 - pad, board_y, 0), (0.2, height + pad * 2, 0.2)),
        mesh("FrameRight", "Cube", "PictureFrame", (width / 2 + pad, board_y, 0), (0.2, height + pad * 2, 0.2)),
        mesh("PostLeft", "Cube", "FinishDark", (-width / 2, (PICTURE_BASE - pad) / 2, 0.1),
             (0.2, PICTURE_BASE - pad, 0.2)),
        mesh("PostRight", "Cube", "FinishDark", (width / 2, (PICTURE_BASE - pad) / 2, 0.1),
             (0.2, PICTURE_BASE - pad, 0.2)),
    ]
    controller = obj("Pieces", children=pieces,
                     components=[{"type": "EndGameController", "_poofParticle": "Particles/PiecePoof",
                                  "_paintedMaterials": ["Materials/PiecePainted"], "_pieces": refs}])
    return obj("Picture", (0, 0, length + PICTURE_DISTANCE), children=board + [controller])


def level(name, seed, length, count, rock_count):
    rng = random.Random(seed)
    offset = (length - 35) / count
    rock_slots = set(rng.sample(range(4, count), rock_count))
    obstacles = []
    for i in range(count):
        z = 20 + i * offset - 5
        if i in rock_slots:
            # Rocks lie beside the runner's line: only a grown ball reaches them.
            x = rng.choice([-1.05, 1.05])
            obstacles.append(obstacle(i, z, x, True, rng))
        else:
            x = rng.choice([-0.55, 0.0, 0.0, 0.55])
            obstacles.append(obstacle(i, z, x, False, rng))

    start, end = -5.0, float(length)
    # The finish camera frames the stopped cart and the picture beyond the line.
    eye = (1.5, 7.5, end - 9.5)
    runner = obj(
        "Runner", (0, 0, start), id="runner",
        components=[
            {"type": "PathFollower", "path": "#track", "speed": 0, "orientToPath": True,
             "onEndReached": [{"target": "#move", "method": "OnEndReached"}]},
            {"type": "SplineMovementController", "id": "move", "_movementSpeed": 8},
        ],
        children=[
            # The character's own body holds only its trigger: the cart, a sibling,
            # keeps plain colliders that move without pushing the pile.
            obj("Character", id="player", layer=PLAYER_TRIGGER_LAYER,
                components=[{"type": "PlayerBehaviour", "_finishCam": "#finishCam"},
                            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                            {"type": "BoxCollider", "isTrigger": True, "size": [0.6, 1.6, 0.6],
                             "center": [0, 0.8, 0]}]),
            obj("Body", id="rig",
                components=[{"type": "PlayerRigController", "_shovelDeformController": "#deform",
                             "_soilParticle": "#soilSpray", "_rockParticle": "Particles/RockBurst",
                             "_sculptingLite": "#ground"},
                            {"type": "PlayerAnimationController", "_animator": "#character"}],
                children=[model("Character", "Characters/Runner", (0, 0, 0), 1.0, id="character"),
                          blob(1.1)]),
            obj("ShovelHolder", (0.32, 0.55, 0.75), (25, 0, 0), id="shovelHolder", layer=PLAYER_TRIGGER_LAYER,
                components=[{"type": "ShovelBehaviour", "shovelObjects": ["#shovel1", "#shovel2", "#shovel3"],
                             "_fracturedShovel": "#fracShovel"},
                            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                            {"type": "BoxCollider", "isTrigger": True, "size": [0.3, 0.3, 0.3],
                             "center": [0, -0.75, 0]}],
                children=[model("Shovel_1", "Models/Shovel_1", (0, 0.2, 0), 1.0, id="shovel1"),
                          model("Shovel_2", "Models/Shovel_2", (0, 0.2, 0), 1.0, id="shovel2", active=False),
                          model("Shovel_3", "Models/Shovel_3", (0, 0.2, 0), 1.0, id="shovel3", active=False),
                          model("ShovelFractured", "Fractured/Shovel", (0, 0.2, 0), 1.0, id="fracShovel",
                                active=False)]),
            obj("ShovelTip", (0.0, 0.6, 1.2), id="deformer",
                components=[{"type": "ShovelDeformController", "id": "deform", "_layerMask": 1 << GROUND_LAYER,
                              "_brushSettings": "#ground"}],
                children=[model("SoilSpray", "Particles/SoilSpray", (0, -0.55, 0), 1.0, id="soilSpray",
                                active=False)]),
            obj("BallSpawn", (0, -0.05, 1.75), id="ballSpawn"),
            obj("Cart", (0, 0, -3.4), id="cart",
                components=[{"type": "CartBehaviour", "_cartObjects": ["#cart1", "#cart2", "#cart3"],
                             "_valueText": "#cartValue", "_valueTextTransform": "#labelAnchor"}],
                # No body of its own: its walls move with it as static colliders, and the
                # items in it ride along with their container rather than on its friction.
                children=[cart(1), cart(2), cart(3),
                          obj("Items", id="cartItems", children=[obj("Landing", (0, 1.6, 0), id="cartLanding")]),
                          obj("LabelAnchor", (0, 2.4, 0), id="labelAnchor")]),
        ])
    label = {
        "name": "CartLabel",
        "components": [{"type": "RectTransform"},
                       # Under the screens' canvas: the game-over panel covers the label.
                       {"type": "Canvas", "sortingOrder": -1, "scaleMode": "ScaleWithScreenSize",
                        "referenceResolution": [1125, 2436], "matchWidthOrHeight": 0.5}],
        # In the money display's style: a coin, then the amount in bold.
        "children": [{"name": "Value", "id": "cartValueObject",
                      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                                      "pivot": [0.3, 0.5], "sizeDelta": [600, 140]},
                                     {"id": "cartValue", "type": "Text", "text": "", "fontSize": 96,
                                      "fontStyle": "Bold", "alignment": "MiddleLeft", "color": "#FFFFFF",
                                      "raycastTarget": False}],
                      "children": [{"name": "Coin", "components": [
                          {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                           "anchoredPosition": [-62, 0], "sizeDelta": [110, 110]},
                          {"type": "Image", "sprite": "Screens/Coin", "raycastTarget": False}]}]}],
    }
    meadow_len = length + 80
    return {
        "name": "Level_" + name,
        "components": [
            {"type": "DhLevelBehaviour", "id": "level", "_skybox": "Materials/Sky"},
            {"type": "ShovelController", "_soilBallPrefab": "Props/SoilBall", "_soilBallSpawnPoint": "#ballSpawn",
             "ShovelParent": "#shovelHolder", "CartParentOffset": "#cartLanding"},
            {"type": "FollowCamera", "_target": "#runner", "_finishCam": "#finishCam", "_offset": [0, 8.5, -7],
             "_lookAhead": [0, 0, 7]},
        ],
        "children": [
            obj("Track", id="track",
                components=[{"type": "SplinePath", "points": [[0, 0, start], [0, 0, end * 0.5], [0, 0, end]]}]),
            mesh("MeadowLeft", "Plane", "Grass", (-(STRIP_WIDTH / 2 + 20), -0.02, meadow_len / 2 - 20),
                 (4, 1, meadow_len / 10)),
            mesh("MeadowRight", "Plane", "Grass", (STRIP_WIDTH / 2 + 20, -0.02, meadow_len / 2 - 20),
                 (4, 1, meadow_len / 10)),
            ground(length),
            mesh("BorderLeft", "Cube", "Border", (-STRIP_WIDTH / 2 - 0.12, 0.04, length / 2 + 5), (0.24, 0.12,
                                                                                                     length + 20)),
            mesh("BorderRight", "Cube", "Border", (STRIP_WIDTH / 2 + 0.12, 0.04, length / 2 + 5), (0.24, 0.12,
                                                                                                     length + 20)),
            obj("Obstacles", children=obstacles),
            obj("Trees", children=trees(rng, length, 9)),
            obj("Decor", children=meadow_decor(rng, length)),
            runner,
            finish(length),
            picture(length),
            obj("FinishCamera", eye, look_rotation(eye, (0, 2.6, end + 2.5)), id="finishCam", active=False),
            label,
            # The creative backdrops for promotional footage (tools/make_creative.py).
            {"template": f"Creative/Backdrop_{name}"},
        ],
    }


def write_png(path, width, height, pixel):
    """A small RGB PNG, plain zlib: pixel(x, y) -> (r, g, b), rows from the top."""
    import struct
    import zlib
    rows = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)
    print("wrote", path.relative_to(ROOT.parent.parent))


def lawn(x, y):
    """Two greens in bands of four rows, the seams softened by a row between."""
    light, dark = (0x84, 0xDA, 0x64), (0x6A, 0xC2, 0x52)
    k = y % 8
    if k in (3, 7):
        return tuple((a + b) // 2 for a, b in zip(light, dark))
    return light if k < 3 else dark


def write(path, data, compact=False, packed=False):
    """`packed`: the game reads the file's packed form (tools/pack_json.py)
    beside it, which the level build needs to fit in a frame."""
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(data, separators=(",", ":")) if compact else json.dumps(data, indent=1)
    path.write_text(text + "\n")
    print("wrote", path.relative_to(ROOT.parent.parent))
    if packed:
        pack_file(path)


def main():
    for name, data in MATERIALS.items():
        write(ROOT / "Materials" / f"{name}.json", data, compact=True)
    write_png(ROOT / "Textures" / "Lawn.png", 2, 320, lawn)
    write_blob_mesh()
    write_strip_mesh()
    write(ROOT / "Props" / "SoilBall.json", soil_ball())
    write(ROOT / "Particles" / "PiecePoof.json", poof())
    for name, spec in LEVELS.items():
        write(ROOT / "Levels" / f"Level_{name}.json", level(name, *spec), packed=True)


if __name__ == "__main__":
    main()
