#!/usr/bin/env python3
"""Writes the pre-broken soil ball and shovel under assets/Resources/.

A broken model is a set of convex fragments that together fill the whole
model: the ball is cut into Voronoi cells around seeded points, the shovel's
blade likewise, its handle into lengths. Each fragment is its own mesh,
centred on its own centre of mass, with its offset in the model, so a rigid
body per fragment spins about the right point when the pieces are pushed.
Outer faces keep the surface colour; cut faces are shaded darker, the broken
inside.

For each model this writes
  Models/<Name>Fractured.gltf   plain glTF 2.0, its buffer in <Name>Fractured.bin, one node per
                                fragment (engine coordinates as they stand:
                                +x right, +y up, +z forward)
  Fractured/<Name>.json         a template the asset system builds today: one
                                child per fragment with its MeshFilter and
                                MeshRenderer
  Meshes/<Name>Fragment_NN.json the fragment meshes that template names

Nothing is downloaded; the seeds are fixed, so a run gives the same files.
Run with --check to rebuild nothing and only verify the committed files.
"""
import json
import math
import random
import struct
import sys
from pathlib import Path

from pack_json import pack_file

ROOT = Path(__file__).resolve().parent.parent / "assets" / "Resources"
EPS = 1e-9
INSIDE_SHADE = 0.62  # colour multiplier of cut faces


# ---- small vector helpers -------------------------------------------------

def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def length(a): return math.sqrt(dot(a, a))


def normalized(a):
    m = length(a)
    return (a[0] / m, a[1] / m, a[2] / m) if m > EPS else (0.0, 0.0, 0.0)


# ---- convex polyhedra -----------------------------------------------------
# A polyhedron is a list of faces; a face is (points, outer) with the points
# in the order whose cross(b - a, c - a) points out of the solid (the engine's
# front-face rule), and outer telling a surface face from a cut one.

def clip(poly, normal, offset):
    """The part of a convex polyhedron where dot(normal, x) <= offset."""
    out, cap = [], []
    for points, outer in poly:
        kept = []
        n = len(points)
        for i in range(n):
            a, b = points[i], points[(i + 1) % n]
            da, db = dot(normal, a) - offset, dot(normal, b) - offset
            if da <= EPS:
                kept.append(a)
            if (da < -EPS and db > EPS) or (da > EPS and db < -EPS):
                p = add(a, mul(sub(b, a), da / (da - db)))
                kept.append(p)
                cap.append(p)
            elif abs(da) <= EPS:
                cap.append(a)
        kept = dedupe(kept)
        if len(kept) >= 3:
            out.append((kept, outer))
    cap = dedupe(cap)
    if len(cap) >= 3 and out:
        out.append((order_around(cap, normal), False))
    return out


def dedupe(points):
    result = []
    for p in points:
        if all(length(sub(p, q)) > 1e-7 for q in result):
            result.append(p)
    return result


def order_around(points, normal):
    """Points of a convex polygon in the plane of `normal`, turning so the
    polygon faces along `normal`."""
    c = mul(sum_points(points), 1.0 / len(points))
    u = normalized(sub(points[0], c))
    v = cross(normal, u)
    return sorted(points, key=lambda p: math.atan2(dot(sub(p, c), v), dot(sub(p, c), u)))


def sum_points(points):
    s = (0.0, 0.0, 0.0)
    for p in points:
        s = add(s, p)
    return s


def triangles(poly):
    for points, outer in poly:
        for i in range(1, len(points) - 1):
            yield points[0], points[i], points[i + 1], outer


def volume_and_centroid(poly):
    """By tetrahedra from the origin: signed volumes sum to the solid's."""
    vol, acc = 0.0, (0.0, 0.0, 0.0)
    for a, b, c, _ in triangles(poly):
        v = dot(a, cross(b, c)) / 6.0
        vol += v
        acc = add(acc, mul(add(add(a, b), c), v / 4.0))
    return vol, (mul(acc, 1.0 / vol) if abs(vol) > EPS else (0.0, 0.0, 0.0))


def polyhedron_from_triangles(tris):
    return [([a, b, c], True) for a, b, c in tris]


def icosphere(radius, levels):
    t = (1 + math.sqrt(5)) / 2
    verts = [normalized(v) for v in [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
                                      (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
             (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11),
             (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(levels):
        cache, nxt = {}, []

        def mid(i, j):
            key = (min(i, j), max(i, j))
            if key not in cache:
                verts.append(normalized(mul(add(verts[i], verts[j]), 0.5)))
                cache[key] = len(verts) - 1
            return cache[key]
        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            nxt += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = nxt
    tris = []
    for a, b, c in faces:
        pa, pb, pc = mul(verts[a], radius), mul(verts[b], radius), mul(verts[c], radius)
        # Turn each face to the engine's rule, whatever the table's order.
        if dot(cross(sub(pb, pa), sub(pc, pa)), pa) < 0:
            pb, pc = pc, pb
        tris.append((pa, pb, pc))
    return polyhedron_from_triangles(tris)


def prism(outline, z0, z1):
    """A convex outline in xy (any turning order) extruded from z0 to z1."""
    c = mul(sum_points([(x, y, 0.0) for x, y in outline]), 1.0 / len(outline))
    pts = sorted(outline, key=lambda p: math.atan2(p[1] - c[1], p[0] - c[0]))
    n = len(pts)
    back = [(x, y, z0) for x, y in pts]
    front = [(x, y, z1) for x, y in pts]
    faces = [(list(reversed(front)), True), (back, True)]
    for i in range(n):
        j = (i + 1) % n
        faces.append(([back[i], front[i], front[j], back[j]], True))
    # Every face to the engine's rule: outwards from the centre.
    centre = ((c[0]), (c[1]), (z0 + z1) / 2)
    fixed = []
    for pts_, outer in faces:
        nrm = cross(sub(pts_[1], pts_[0]), sub(pts_[2], pts_[0]))
        if dot(nrm, sub(pts_[0], centre)) < 0:
            pts_ = list(reversed(pts_))
        fixed.append((pts_, outer))
    return fixed


def transform(poly, fn):
    return [([fn(p) for p in pts], outer) for pts, outer in poly]


def voronoi_cells(poly, seeds):
    cells = []
    for i, s in enumerate(seeds):
        cell = poly
        for j, o in enumerate(seeds):
            if i == j:
                continue
            n = sub(o, s)
            cell = clip(cell, n, (dot(o, o) - dot(s, s)) / 2)
            if not cell:
                break
        if cell:
            cells.append(cell)
    return cells


def random_points_inside(poly, count, rng, box):
    points = []
    while len(points) < count:
        p = tuple(rng.uniform(lo, hi) for lo, hi in box)
        if inside(poly, p):
            points.append(p)
    return points


def inside(poly, p):
    for pts, _ in poly:
        n = cross(sub(pts[1], pts[0]), sub(pts[2], pts[0]))
        if dot(n, sub(p, pts[0])) > 0:
            return False
    return True


def relax(poly, seeds, rounds):
    """Lloyd's steps: each seed to its cell's centre, for even fragments."""
    for _ in range(rounds):
        seeds = [volume_and_centroid(c)[1] for c in voronoi_cells(poly, seeds)]
    return seeds


# ---- the models -----------------------------------------------------------

def soil_ball():
    # The ball's model is the unit-diameter sphere, scaled as it grows. The
    # facets sit a little outside it so the broken ball holds as much soil
    # as the round one.
    ideal = 4.0 / 3.0 * math.pi * 0.5 ** 3
    whole = icosphere(0.5, 2)
    whole = icosphere(0.5 * (ideal / volume_and_centroid(whole)[0]) ** (1.0 / 3.0), 2)
    rng = random.Random(4127)
    seeds = random_points_inside(whole, 14, rng, [(-0.5, 0.5)] * 3)
    seeds = relax(whole, seeds, 2)
    parts = [(cell, (1.0, 1.0, 1.0, 1.0), 0) for cell in voronoi_cells(whole, seeds)]
    return {"name": "SoilBall", "whole": [whole], "parts": parts,
            "materials": [("Soil", "Materials/SoilBall", (0.42, 0.27, 0.14, 1.0))],
            "ideal_volume": ideal}


def shovel():
    # Stands on the tip of its blade: blade from y 0 to 0.55 (0.42 wide,
    # 0.03 thick, pointed), handle up to 1.45, a grip across its top.
    blade = prism([(0.0, 0.0), (0.21, 0.12), (0.21, 0.55), (-0.21, 0.55), (-0.21, 0.12)], -0.015, 0.015)
    sides = 10
    ring = [(0.032 * math.cos(2 * math.pi * i / sides), 0.032 * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
    # A prism along z turned to stand along y: (x, y, z) -> (x, z, -y).
    handle = transform(prism(ring, 0.55, 1.45), lambda p: (p[0], p[2], -p[1]))
    grip = prism([(-0.13, 1.45), (0.13, 1.45), (0.13, 1.51), (-0.13, 1.51)], -0.03, 0.03)

    rng = random.Random(9011)
    seeds = random_points_inside(blade, 6, rng, [(-0.21, 0.21), (0.0, 0.55), (-0.015, 0.015)])
    seeds = relax(blade, seeds, 2)
    metal = (1.0, 1.0, 1.0, 1.0)
    parts = [(cell, metal, 0) for cell in voronoi_cells(blade, seeds)]
    # The handle snaps in three, at slants.
    rest = handle
    for y, tilt in ((0.82, 0.35), (1.12, -0.3)):
        n = normalized((tilt, 1.0, 0.2))
        piece = clip(rest, n, dot(n, (0.0, y, 0.0)))
        rest = clip(rest, mul(n, -1), -dot(n, (0.0, y, 0.0)))
        parts.append((piece, metal, 1))
    parts.append((rest, metal, 1))
    parts.append((grip, metal, 1))
    return {"name": "Shovel", "whole": [blade, handle, grip], "parts": parts,
            "materials": [("Metal", "Materials/ShovelMetal", (0.72, 0.74, 0.78, 1.0)),
                          ("Wood", "Materials/ShovelWood", (0.62, 0.41, 0.22, 1.0))],
            "ideal_volume": None}


# ---- fragments to meshes --------------------------------------------------

def fragment_mesh(cell, color):
    _, centre = volume_and_centroid(cell)
    positions, normals, colors, indices = [], [], [], []
    for pts, outer in cell:
        local = [sub(p, centre) for p in pts]
        n = normalized(cross(sub(local[1], local[0]), sub(local[2], local[0])))
        shade = 1.0 if outer else INSIDE_SHADE
        base = len(positions)
        # A vertex per face corner: flat faces, the low-poly look.
        for p in local:
            positions.append(p)
            normals.append(n)
            colors.append((color[0] * shade, color[1] * shade, color[2] * shade, color[3]))
        for i in range(1, len(local) - 1):
            indices += [base, base + i, base + i + 1]
    return centre, positions, normals, colors, indices


def rounded(values, digits=5):
    return [round(v, digits) + 0.0 for v in values]


def flat(vectors):
    return [c for v in vectors for c in v]


def write_gltf(path, model, fragments):
    blob = bytearray()
    views, accessors, meshes, nodes = [], [], [], []

    def view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
        blob.extend(data)
        return len(views) - 1

    def accessor(vectors, kind, bounds=False):
        comps = {"VEC3": 3, "VEC4": 4}[kind]
        data = struct.pack("<%df" % (len(vectors) * comps), *flat(vectors))
        a = {"bufferView": view(data, 34962), "componentType": 5126, "count": len(vectors), "type": kind}
        if bounds:
            a["min"] = [min(v[i] for v in vectors) for i in range(comps)]
            a["max"] = [max(v[i] for v in vectors) for i in range(comps)]
        accessors.append(a)
        return len(accessors) - 1

    for i, (name, centre, positions, normals, colors, indices, material) in enumerate(fragments):
        pos = accessor(positions, "VEC3", bounds=True)
        nrm = accessor(normals, "VEC3")
        col = accessor(colors, "VEC4")
        idx_data = struct.pack("<%dH" % len(indices), *indices)
        accessors.append({"bufferView": view(idx_data, 34963), "componentType": 5123, "count": len(indices),
                          "type": "SCALAR"})
        meshes.append({"name": name, "primitives": [{
            "attributes": {"POSITION": pos, "NORMAL": nrm, "COLOR_0": col},
            "indices": len(accessors) - 1, "material": material, "mode": 4}]})
        nodes.append({"name": name, "mesh": i, "translation": [round(c, 6) for c in centre]})
    nodes.append({"name": model["name"] + "Fractured", "children": list(range(len(fragments)))})
    while len(blob) % 4:
        blob.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_fractured.py"},
        "scene": 0,
        "scenes": [{"name": model["name"] + "Fractured", "nodes": [len(nodes) - 1]}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": [{"name": n, "pbrMetallicRoughness": {"baseColorFactor": list(c), "metallicFactor": 0.0,
                                                           "roughnessFactor": 0.9}} for n, _, c in model["materials"]],
        "accessors": accessors,
        "bufferViews": views,
        # The buffer in a file beside the model, not in base64: the game reads it as it is.
        "buffers": [{"byteLength": len(blob), "uri": path.with_suffix(".bin").name}],
    }
    path.with_suffix(".bin").write_bytes(bytes(blob))
    path.write_text(json.dumps(doc, separators=(",", ":")) + "\n")


def build(model):
    fragments = []
    for i, (cell, color, material) in enumerate(model["parts"]):
        centre, positions, normals, colors, indices = fragment_mesh(cell, color)
        fragments.append((f"{model['name']}Fragment_{i:02d}", centre, positions, normals, colors, indices, material))
    return fragments


def write(model):
    fragments = build(model)
    for sub_dir in ("Models", "Fractured", "Meshes", "Materials"):
        (ROOT / sub_dir).mkdir(parents=True, exist_ok=True)
    write_gltf(ROOT / "Models" / f"{model['name']}Fractured.gltf", model, fragments)
    children = []
    for name, centre, positions, normals, colors, indices, material in fragments:
        mesh = {"positions": rounded(flat(positions)), "normals": rounded(flat(normals), 4),
                "colors": rounded(flat(colors), 3), "indices": indices}
        (ROOT / "Meshes" / f"{name}.json").write_text(json.dumps(mesh, separators=(",", ":")) + "\n")
        # What the game reads: the packed form beside the source.
        pack_file(ROOT / "Meshes" / f"{name}.json")
        children.append({"name": name, "transform": {"position": rounded(centre, 6)},
                         "components": [{"type": "MeshFilter", "mesh": "Meshes/" + name},
                                        {"type": "MeshRenderer", "material": model["materials"][material][1]}]})
    template = {"name": model["name"] + "Fractured", "children": children}
    (ROOT / "Fractured" / f"{model['name']}.json").write_text(json.dumps(template, indent=1) + "\n")
    pack_file(ROOT / "Fractured" / f"{model['name']}.json")
    for _, resource, c in model["materials"]:
        path = ROOT / (resource + ".json")
        if not path.exists():
            r, g, b, _ = (max(0, min(255, round(v * 255))) for v in c)
            path.write_text(json.dumps({"color": "#%02X%02X%02X" % (r, g, b)}) + "\n")
    print(f"wrote {model['name']}: {len(fragments)} fragments")


# ---- the check ------------------------------------------------------------

def mesh_volume(positions, indices, offset):
    vol = 0.0
    for i in range(0, len(indices), 3):
        a, b, c = (add(positions[indices[i + k]], offset) for k in range(3))
        vol += dot(a, cross(b, c)) / 6.0
    return vol


def check(model):
    """The committed files hold fragments that fill the whole: their volumes
    sum to the whole's, each faces outwards, and the glTF and the template
    agree."""
    problems = []
    whole = sum(volume_and_centroid(p)[0] for p in model["whole"])
    gltf = json.loads((ROOT / "Models" / f"{model['name']}Fractured.gltf").read_text())
    blob = (ROOT / "Models" / gltf["buffers"][0]["uri"]).read_bytes()
    if len(blob) != gltf["buffers"][0]["byteLength"]:
        problems.append("buffer length differs from byteLength")

    def read(index):
        a = gltf["accessors"][index]
        v = gltf["bufferViews"][a["bufferView"]]
        fmt, size = {5126: ("f", 4), 5123: ("H", 2)}[a["componentType"]]
        comps = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[a["type"]]
        data = struct.unpack_from("<%d%s" % (a["count"] * comps, fmt), blob, v["byteOffset"] + a.get("byteOffset", 0))
        return [tuple(data[i:i + comps]) for i in range(0, len(data), comps)] if comps > 1 else list(data)

    total_gltf = 0.0
    root = gltf["nodes"][gltf["scenes"][0]["nodes"][0]]
    for ni in root["children"]:
        node = gltf["nodes"][ni]
        prim = gltf["meshes"][node["mesh"]]["primitives"][0]
        pos, idx = read(prim["attributes"]["POSITION"]), read(prim["indices"])
        vol = mesh_volume(pos, idx, tuple(node["translation"]))
        if vol <= 0:
            problems.append(f"{node['name']}: faces turned inwards (volume {vol:.6f})")
        total_gltf += vol

    template = json.loads((ROOT / "Fractured" / f"{model['name']}.json").read_text())
    total_json = 0.0
    for child in template["children"]:
        mesh = json.loads((ROOT / (child["components"][0]["mesh"] + ".json")).read_text())
        p = mesh["positions"]
        pos = [tuple(p[i:i + 3]) for i in range(0, len(p), 3)]
        if max(mesh["indices"]) >= len(pos):
            problems.append(f"{child['name']}: an index beyond its vertices")
        total_json += mesh_volume(pos, mesh["indices"], tuple(child["transform"]["position"]))
    if len(template["children"]) != len(root["children"]):
        problems.append("the glTF and the template hold different fragments")
    for label, total in (("glTF", total_gltf), ("template", total_json)):
        if abs(total - whole) > whole * 1e-3:
            problems.append(f"{label}: fragments fill {total:.6f} of {whole:.6f}")
    if model["ideal_volume"] and abs(whole - model["ideal_volume"]) > model["ideal_volume"] * 0.01:
        problems.append(f"the whole {whole:.6f} is far from the ideal {model['ideal_volume']:.6f}")
    print(f"{model['name']}: {len(root['children'])} fragments fill {total_gltf:.6f} of {whole:.6f}"
          + ("" if not problems else " — " + "; ".join(problems)))
    return not problems


def main():
    models = [soil_ball(), shovel()]
    if "--check" not in sys.argv:
        for m in models:
            write(m)
    ok = all([check(m) for m in models])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
