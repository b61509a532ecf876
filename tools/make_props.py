#!/usr/bin/env python3
"""Writes the props as glTF models under assets/Resources/Models/ (each
<Name>.gltf with its buffer in <Name>.bin beside it): the three
shovels (one per power level), the collectible items (gold nugget, diamond,
technical part), a rock, a tree and the soil ball with its attachment points.

Same look as the runner (tools/make_character.py): rounded or faceted
low-poly shapes in one bright palette. Empty nodes mark where the game
attaches things: "Grip" (where the hand holds a shovel, the model's origin)
and "Tip" (where the blade bites), and "Attach00".."Attach15" on the soil
ball, in the order items stick to it (a spiral from the top, front first).
Every model is about its real size in metres; run this again after editing.
"""
import json
import math
import struct
from pathlib import Path

from make_character import FACES, norm, shape

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets/Resources/Models"

PALETTE = {
    "Wood": (0.72, 0.47, 0.26),
    "Steel": (0.70, 0.74, 0.80),
    "Blue": (0.16, 0.42, 0.85),
    "Silver": (0.86, 0.89, 0.93),
    "Gold": (1.00, 0.79, 0.16),
    "DeepGold": (0.93, 0.62, 0.10),
    "Diamond": (0.50, 0.90, 1.00),
    "TechGrey": (0.60, 0.64, 0.70),
    "Orange": (1.00, 0.48, 0.12),
    "Rock": (0.48, 0.48, 0.52),
    # The rock that ends a run: dark and hot, nothing like the grey collectibles.
    "Basalt": (0.22, 0.13, 0.15),
    "Ember": (1.00, 0.30, 0.10),
    "Bark": (0.45, 0.29, 0.17),
    "Leaf": (0.36, 0.74, 0.30),
    "LeafLight": (0.55, 0.84, 0.36),
    "Soil": (0.42, 0.27, 0.14),
    "Dark": (0.13, 0.12, 0.16),
    # The ink rim round a pickup: a copy of its shape a little larger, turned
    # inside out, so only the part beyond its silhouette shows.
    "Ink": (0.16, 0.12, 0.26),
    # The rim round the rock that ends a run.
    "DangerRim": (0.45, 0.05, 0.04),
}


# ---- shapes (glTF space, counter-clockwise seen from outside) -------------------


def flat(verts, tris):
    """One vertex per corner with its face's normal: the faceted look."""
    out_v, out_t = [], []
    for a, b, c in tris:
        pa, pb, pc = verts[a][0], verts[b][0], verts[c][0]
        e1 = [pb[k] - pa[k] for k in range(3)]
        e2 = [pc[k] - pa[k] for k in range(3)]
        n = norm((e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]))
        base = len(out_v)
        out_v += [(pa, n), (pb, n), (pc, n)]
        out_t.append((base, base + 1, base + 2))
    return out_v, out_t


def lumpy(verts, centre, amount, seed):
    """Pushes each vertex in or out along its direction from the centre by a
    smooth deterministic noise (shared positions move together)."""
    out = []
    for p, n in verts:
        d = [p[k] - centre[k] for k in range(3)]
        u = norm(d)
        w = (math.sin(u[0] * 3.1 + seed) * math.sin(u[1] * 2.7 + seed * 1.7) * math.sin(u[2] * 3.3 + seed * 0.6)
             + 0.5 * math.sin(u[0] * 7.0 + u[2] * 5.0 + seed * 2.3))
        s = 1 + amount * w
        out.append((tuple(centre[k] + d[k] * s for k in range(3)), n))
    return out


def cylinder(centre, radius, half, segments, axis="y"):
    """A closed cylinder along an axis, flat caps."""
    def place(x, y, z):  # local y is the axis
        if axis == "y":
            return (centre[0] + x, centre[1] + y, centre[2] + z)
        if axis == "z":
            return (centre[0] + x, centre[1] + z, centre[2] - y) if False else (centre[0] + x, centre[1] - z, centre[2] + y)
        return (centre[0] + y, centre[1] + x, centre[2] - z)

    def turn(n):
        x, y, z = n
        if axis == "y":
            return n
        if axis == "z":
            return (x, -z, y)
        return (y, x, -z)

    verts, tris = [], []
    ring = [(math.cos(2 * math.pi * i / segments), math.sin(2 * math.pi * i / segments)) for i in range(segments)]
    # side
    for i, (c, s) in enumerate(ring):
        verts.append((place(c * radius, -half, s * radius), turn((c, 0, s))))
        verts.append((place(c * radius, half, s * radius), turn((c, 0, s))))
    for i in range(segments):
        j = (i + 1) % segments
        a, b, c2, d = 2 * i, 2 * j, 2 * j + 1, 2 * i + 1
        tris += [(a, c2, b), (a, d, c2)]
    # caps
    for y, ny in ((half, 1), (-half, -1)):
        base = len(verts)
        verts.append((place(0, y, 0), turn((0, ny, 0))))
        for c, s in ring:
            verts.append((place(c * radius, y, s * radius), turn((0, ny, 0))))
        for i in range(segments):
            j = (i + 1) % segments
            if ny > 0:
                tris.append((base, base + 1 + j, base + 1 + i))
            else:
                tris.append((base, base + 1 + i, base + 1 + j))
    return verts, tris


def fix_winding(verts, tris, centre):
    """Turns over any triangle whose face normal points towards the centre
    (for convex pieces built by hand)."""
    out = []
    for a, b, c in tris:
        pa, pb, pc = verts[a][0], verts[b][0], verts[c][0]
        e1 = [pb[k] - pa[k] for k in range(3)]
        e2 = [pc[k] - pa[k] for k in range(3)]
        n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
        m = [(pa[k] + pb[k] + pc[k]) / 3 - centre[k] for k in range(3)]
        out.append((a, b, c) if sum(n[k] * m[k] for k in range(3)) >= 0 else (a, c, b))
    return out


def gem(centre, radius, height):
    """A brilliant cut: a table on top, eight facets down to the girdle and
    eight to the point below. Faceted."""
    cx, cy, cz = centre
    n = 8
    table = [(cx + 0.55 * radius * math.cos(2 * math.pi * (i + 0.5) / n), cy + 0.35 * height,
              cz + 0.55 * radius * math.sin(2 * math.pi * (i + 0.5) / n)) for i in range(n)]
    girdle = [(cx + radius * math.cos(2 * math.pi * i / n), cy + 0.1 * height, cz + radius * math.sin(2 * math.pi * i / n))
              for i in range(n)]
    top = (cx, cy + 0.35 * height, cz)
    point = (cx, cy - 0.65 * height, cz)
    pts = table + girdle + [top, point]
    verts = [(p, (0, 1, 0)) for p in pts]
    t = []
    T, G, TOP, PT = 0, n, 2 * n, 2 * n + 1
    for i in range(n):
        j = (i + 1) % n
        t.append((TOP, T + i, T + j))
        t += [(T + i, G + j, T + j), (T + i, G + i, G + j)]
        t.append((PT, G + i, G + j))
    return flat(verts, fix_winding(verts, t, (cx, cy, cz)))


def gear(centre, radius, half, teeth):
    """A flat gear around the z axis: a disc with square teeth, faceted."""
    cx, cy, cz = centre
    outline = []
    for i in range(teeth * 4):
        ang = 2 * math.pi * i / (teeth * 4)
        r = radius if (i // 2) % 2 == 0 else radius * 0.78
        outline.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    verts, tris = [], []
    front = [((x, y, cz + half), (0, 0, 1)) for x, y in outline]
    back = [((x, y, cz - half), (0, 0, -1)) for x, y in outline]
    verts = front + back + [((cx, cy, cz + half), (0, 0, 1)), ((cx, cy, cz - half), (0, 0, -1))]
    m = len(outline)
    F, B, FC, BC = 0, m, 2 * m, 2 * m + 1
    for i in range(m):
        j = (i + 1) % m
        tris += [(FC, F + i, F + j), (BC, B + j, B + i), (F + i, B + i, B + j), (F + i, B + j, F + j)]
    return flat(verts, fix_winding(verts, tris, centre))


# ---- writing --------------------------------------------------------------------


class Model:
    def __init__(self, name):
        self.name = name
        self.parts = {}  # material -> (verts, tris)
        self.nodes = []  # (name, position)

    def add(self, material, piece):
        verts, tris = piece
        v, t = self.parts.setdefault(material, ([], []))
        base = len(v)
        v += verts
        t += [(a + base, b + base, c + base) for a, b, c in tris]

    def outline(self, material, scale, centre):
        """Adds an inside-out copy of everything so far, `scale` times as large
        about `centre`, in `material`: drawn only where it reaches past the
        shape (its inner faces are turned away and culled), a rim."""
        hull_v, hull_t = [], []
        for verts, tris in list(self.parts.values()):
            base = len(hull_v)
            for p, n in verts:
                q = tuple(centre[k] + (p[k] - centre[k]) * scale for k in range(3))
                hull_v.append((q, tuple(-c for c in n)))
            hull_t += [(a + base, c + base, b + base) for a, b, c in tris]
        self.add(material, (hull_v, hull_t))

    def point(self, name, position):
        self.nodes.append((name, position))

    def write(self):
        data = bytearray()
        views, accessors = [], []

        def add(fmt, rows, component, kind, target=None, bounds=False):
            while len(data) % 4:
                data.append(0)
            offset = len(data)
            for row in rows:
                data.extend(struct.pack("<" + fmt, *(row if isinstance(row, (tuple, list)) else (row,))))
            view = {"buffer": 0, "byteOffset": offset, "byteLength": len(data) - offset}
            if target:
                view["target"] = target
            views.append(view)
            acc = {"bufferView": len(views) - 1, "componentType": component, "count": len(rows), "type": kind}
            if bounds:
                acc["min"] = [min(r[k] for r in rows) for k in range(3)]
                acc["max"] = [max(r[k] for r in rows) for k in range(3)]
            accessors.append(acc)
            return len(accessors) - 1

        materials = [m for m in PALETTE if m in self.parts]
        prims = []
        for m in materials:
            verts, tris = self.parts[m]
            pos = add("3f", [v[0] for v in verts], 5126, "VEC3", 34962, bounds=True)
            nrm = add("3f", [v[1] for v in verts], 5126, "VEC3", 34962)
            idx = add("H", [i for t in tris for i in t], 5123, "SCALAR", 34963)
            prims.append({"attributes": {"POSITION": pos, "NORMAL": nrm}, "indices": idx,
                          "material": materials.index(m)})
        nodes = [{"name": self.name, "mesh": 0, "children": list(range(1, 1 + len(self.nodes)))}]
        for name, p in self.nodes:
            nodes.append({"name": name, "translation": [round(c, 6) for c in p]})
        gltf = {
            "asset": {"version": "2.0", "generator": "tools/make_props.py"},
            "scene": 0,
            "scenes": [{"name": self.name, "nodes": [0]}],
            "nodes": nodes,
            "meshes": [{"name": self.name, "primitives": prims}],
            "materials": [{"name": m, "pbrMetallicRoughness": {"baseColorFactor": list(PALETTE[m]) + [1.0],
                                                                "metallicFactor": 0.0, "roughnessFactor": 0.8}}
                          for m in materials],
            "accessors": accessors,
            "bufferViews": views,
            # Beside the model, as it is: a base64 text would cost the game
            # its decoding on every first load.
            "buffers": [{"byteLength": len(data), "uri": self.name + ".bin"}],
        }
        (OUT / (self.name + ".bin")).write_bytes(bytes(data))
        (OUT / (self.name + ".gltf")).write_text(json.dumps(gltf, separators=(",", ":")) + "\n")


# ---- the props ------------------------------------------------------------------


def shovel(level):
    """Held at the grip (the origin), the shaft running down and forward
    along -y, the blade at its end. Bigger and finer with each level."""
    handle, blade, trim = [("Wood", "Steel", "Dark"), ("Blue", "Silver", "Dark"), ("DeepGold", "Gold", "Diamond")][level - 1]
    m = Model(f"Shovel_{level}")
    size = 1 + 0.15 * (level - 1)
    shaft = 0.55 * size
    m.add(handle, shape("box", (0, -shaft / 2, 0), (0.025, shaft / 2, 0.025), 0.02, 2))
    m.add(trim, shape("box", (0, 0.03, 0), (0.09, 0.025, 0.03), 0.02, 2))  # T-grip
    m.add(trim, shape("box", (0, -shaft + 0.02, 0), (0.05, 0.04, 0.04), 0.03, 2))  # collar
    bw, bh = 0.16 * size, 0.2 * size
    m.add(blade, shape("ball", (0, -shaft - bh * 0.75, 0.01), (bw, bh, 0.025), None, 4))
    if level == 3:
        m.add("Diamond", gem((0, -shaft - bh * 0.6, 0.04), 0.04, 0.05))
    m.point("Grip", (0, 0, 0))
    m.point("Tip", (0, -shaft - bh * 1.7, 0.01))
    return m


def gold():
    m = Model("Gold")
    v, t = shape("ball", (0, 0.16, 0), (0.26, 0.17, 0.21), None, 3)
    m.add("Gold", flat(lumpy(v, (0, 0.16, 0), 0.18, 1.3), t))
    v, t = shape("ball", (0.14, 0.22, 0.08), (0.1, 0.08, 0.09), None, 2)
    m.add("DeepGold", flat(lumpy(v, (0.14, 0.22, 0.08), 0.2, 4.1), t))
    m.outline("Ink", 1.16, (0, 0.16, 0))
    return m


def diamond():
    m = Model("Diamond")
    m.add("Diamond", gem((0, 0.2, 0), 0.2, 0.34))
    m.outline("Ink", 1.16, (0, 0.2, 0))
    return m


def tech_part():
    m = Model("TechPart")
    m.add("TechGrey", gear((0, 0.24, 0), 0.24, 0.05, 8))
    v, t = cylinder((0, 0.24, 0), 0.07, 0.07, 12, axis="z")
    m.add("Orange", (v, fix_winding(v, t, (0, 0.24, 0))))
    m.outline("Ink", 1.14, (0, 0.24, 0))
    return m


def rock():
    m = Model("Rock")
    v, t = shape("ball", (0, 0.3, 0), (0.48, 0.34, 0.42), None, 3)
    m.add("Rock", flat(lumpy(v, (0, 0.25, 0), 0.22, 2.2), t))
    return m


def spike(base, radius, tip):
    """A four-sided pyramid from a square base around base to the tip."""
    corners = [(base[0] + radius * math.cos(a), base[1], base[2] + radius * math.sin(a))
               for a in (0.3, 0.3 + math.pi / 2, 0.3 + math.pi, 0.3 + 1.5 * math.pi)]
    verts = [(p, (0, 1, 0)) for p in corners] + [(tip, (0, 1, 0))]
    tris = [(0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4), (0, 2, 1), (0, 3, 2)]
    centre = tuple((sum(p[k] for p in corners) + tip[k]) / 5 for k in range(3))
    return flat(verts, fix_winding(verts, tris, centre))


def boulder():
    """The rock on the track that ends a run: the same footprint as the rock,
    a darker, sharper lump with glowing spikes, so it reads as danger at a
    glance and never as a collectible."""
    m = Model("Boulder")
    v, t = shape("ball", (0, 0.3, 0), (0.5, 0.36, 0.44), None, 3)
    m.add("Basalt", flat(lumpy(v, (0, 0.25, 0), 0.3, 4.1), t))
    for base, radius, tip in [((0, 0.45, 0), 0.16, (0.05, 0.95, -0.02)),
                              ((0.26, 0.36, 0.05), 0.12, (0.55, 0.72, 0.1)),
                              ((-0.25, 0.36, -0.05), 0.12, (-0.52, 0.7, -0.12)),
                              ((0.02, 0.34, 0.24), 0.1, (0.06, 0.62, 0.5))]:
        m.add("Ember", spike(base, radius, tip))
    m.outline("DangerRim", 1.1, (0, 0.35, 0))
    return m


def tree():
    m = Model("Tree")
    m.add("Bark", shape("box", (0, 0.7, 0), (0.14, 0.7, 0.14), 0.1, 2))
    for centre, half, colour, seed in [((0, 1.9, 0), (0.9, 0.75, 0.9), "Leaf", 0.4),
                                       ((0.35, 2.45, 0.1), (0.55, 0.5, 0.55), "LeafLight", 1.9),
                                       ((-0.4, 2.2, -0.2), (0.5, 0.45, 0.5), "Leaf", 3.1)]:
        v, t = shape("ball", centre, half, None, 3)
        m.add(colour, flat(lumpy(v, centre, 0.08, seed), t))
    return m


def soil_ball():
    """A ball of soil 1 m across, centred on its origin; items stick at the
    attachment points, in order, a little out from the surface."""
    m = Model("SoilBall")
    v, t = shape("ball", (0, 0, 0), (0.5, 0.5, 0.5), None, 4)
    m.add("Soil", flat(lumpy(v, (0, 0, 0), 0.06, 0.7), t))
    count = 16
    golden = math.pi * (3 - math.sqrt(5))
    for i in range(count):
        y = 1 - 2 * (i + 0.5) / count
        r = math.sqrt(1 - y * y)
        a = golden * i + math.pi / 2  # the first points face forward (+z)
        p = (r * math.cos(a) * 0.55, y * 0.55, r * math.sin(a) * 0.55)
        m.point(f"Attach{i:02d}", p)
    return m


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    models = [shovel(1), shovel(2), shovel(3), gold(), diamond(), tech_part(), rock(), boulder(), tree(), soil_ball()]
    for model in models:
        model.write()
    print("wrote " + ", ".join(f"Models/{m.name}.gltf" for m in models))


if __name__ == "__main__":
    main()
