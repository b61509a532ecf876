#!/usr/bin/env python3
"""Writes the runner: assets/Resources/Models/Character.gltf (its buffer in
Character.bin beside it) and the character template
assets/Resources/Characters/Runner.json.

The model is a stylised miner built from rounded boxes and ellipsoids, each
part riding one bone of a small skeleton (rigid skinning suits the low-poly
look and keeps every pose clean). Its clips are made from a few curves per
bone: "idle" (breathing, 2 s), "run" (a 0.6 s stride), "dig" (a swing of the
arms, 1 s, played once) and "throw" (0.8 s, played once). The template puts
the model under an Animator with the "State" parameter and the "Dig" trigger,
and three rig layers (the idle, mine and throw poses) that hold the arms
around the shovel. Nothing is downloaded; run it again after editing the
tables below.

glTF space: +Y up, the character faces +Z, its left is +X, units are metres.
"""
import json
import math
import struct
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MODEL = ROOT / "assets/Resources/Models/Character.gltf"
TEMPLATE = ROOT / "assets/Resources/Characters/Runner.json"

# One bright, warm palette for the whole game (the helmet is the gold of
# the items).
PALETTE = {
    "Skin": (0.96, 0.76, 0.60),
    "Shirt": (1.00, 0.48, 0.12),
    "Overalls": (0.16, 0.42, 0.85),
    "Boots": (0.42, 0.26, 0.15),
    "Helmet": (1.00, 0.79, 0.16),
    "Lamp": (1.00, 0.97, 0.80),
    "Dark": (0.13, 0.12, 0.16),
    "Glove": (0.98, 0.90, 0.30),
    "Cheek": (1.00, 0.55, 0.55),
}
UNLIT = {"Lamp"}

SCALE = 0.75  # the tables below are drawn 4/3 large

# name: (parent, joint position in model space, before SCALE)
BONES = [
    ("Hips", None, (0, 0.95, 0)),
    ("Spine", "Hips", (0, 1.10, 0)),
    ("Neck", "Spine", (0, 1.62, 0)),
    ("Head", "Neck", (0, 1.68, 0)),
    ("UpperArm.L", "Spine", (0.36, 1.55, 0)),
    ("LowerArm.L", "UpperArm.L", (0.40, 1.22, 0)),
    ("Hand.L", "LowerArm.L", (0.40, 0.95, 0)),
    ("UpperArm.R", "Spine", (-0.36, 1.55, 0)),
    ("LowerArm.R", "UpperArm.R", (-0.40, 1.22, 0)),
    ("Hand.R", "LowerArm.R", (-0.40, 0.95, 0)),
    ("UpperLeg.L", "Hips", (0.14, 0.86, 0)),
    ("LowerLeg.L", "UpperLeg.L", (0.14, 0.52, 0)),
    ("Foot.L", "LowerLeg.L", (0.14, 0.18, 0)),
    ("UpperLeg.R", "Hips", (-0.14, 0.86, 0)),
    ("LowerLeg.R", "UpperLeg.R", (-0.14, 0.52, 0)),
    ("Foot.R", "LowerLeg.R", (-0.14, 0.18, 0)),
]
# Empty nodes the game hangs things on: (name, parent bone, position).
SOCKETS = [("ShovelSocket", "Hand.R", (-0.40, 0.86, 0.04)), ("LampSocket", "Head", (0, 2.16, 0.35))]

# Parts: (kind, material, bone, centre, half sizes, corner radius or None, subdivisions)
# kind "box" is a rounded box, "ball" an ellipsoid.
PARTS = [
    # body
    ("box", "Overalls", "Hips", (0, 0.93, 0), (0.27, 0.16, 0.18), 0.10, 3),
    ("box", "Shirt", "Spine", (0, 1.36, 0), (0.30, 0.28, 0.20), 0.13, 4),
    ("box", "Overalls", "Spine", (0, 1.24, 0.15), (0.22, 0.17, 0.07), 0.05, 2),  # bib
    ("box", "Overalls", "Spine", (0.15, 1.42, 0.17), (0.035, 0.12, 0.03), 0.02, 1),  # straps
    ("box", "Overalls", "Spine", (-0.15, 1.42, 0.17), (0.035, 0.12, 0.03), 0.02, 1),
    ("box", "Overalls", "Spine", (0.13, 1.36, -0.19), (0.035, 0.2, 0.03), 0.02, 1),  # straps, back
    ("box", "Overalls", "Spine", (-0.13, 1.36, -0.19), (0.035, 0.2, 0.03), 0.02, 1),
    ("box", "Overalls", "Spine", (0, 1.16, -0.17), (0.2, 0.07, 0.05), 0.04, 2),  # seat of the overalls
    ("ball", "Helmet", "Spine", (0, 1.30, 0.225), (0.035, 0.035, 0.02), None, 2),  # buttons
    # head
    ("ball", "Skin", "Neck", (0, 1.64, 0), (0.10, 0.08, 0.10), None, 2),
    ("ball", "Skin", "Head", (0, 1.90, 0.02), (0.30, 0.29, 0.28), None, 5),
    ("ball", "Skin", "Head", (0, 1.85, 0.30), (0.045, 0.04, 0.04), None, 2),  # nose
    ("ball", "Dark", "Head", (0.11, 1.92, 0.275), (0.035, 0.05, 0.02), None, 2),  # eyes
    ("ball", "Dark", "Head", (-0.11, 1.92, 0.275), (0.035, 0.05, 0.02), None, 2),
    ("ball", "Cheek", "Head", (0.19, 1.83, 0.235), (0.05, 0.03, 0.02), None, 2),
    ("ball", "Cheek", "Head", (-0.19, 1.83, 0.235), (0.05, 0.03, 0.02), None, 2),
    # helmet: dome, visor brim, lamp
    ("ball", "Helmet", "Head", (0, 2.06, 0.01), (0.33, 0.23, 0.34), None, 5),
    ("ball", "Helmet", "Head", (0, 2.045, 0.07), (0.37, 0.03, 0.36), None, 4),
    ("box", "Dark", "Head", (0, 2.16, 0.30), (0.065, 0.05, 0.04), 0.025, 2),
    ("ball", "Lamp", "Head", (0, 2.16, 0.335), (0.045, 0.04, 0.015), None, 3),
    # arms
    ("box", "Shirt", "UpperArm.L", (0.39, 1.40, 0), (0.09, 0.18, 0.09), 0.08, 3),
    ("box", "Skin", "LowerArm.L", (0.40, 1.09, 0), (0.075, 0.15, 0.075), 0.065, 3),
    ("ball", "Glove", "Hand.L", (0.40, 0.88, 0.01), (0.10, 0.10, 0.10), None, 3),
    ("box", "Shirt", "UpperArm.R", (-0.39, 1.40, 0), (0.09, 0.18, 0.09), 0.08, 3),
    ("box", "Skin", "LowerArm.R", (-0.40, 1.09, 0), (0.075, 0.15, 0.075), 0.065, 3),
    ("ball", "Glove", "Hand.R", (-0.40, 0.88, 0.01), (0.10, 0.10, 0.10), None, 3),
    # legs
    ("box", "Overalls", "UpperLeg.L", (0.14, 0.69, 0), (0.11, 0.19, 0.12), 0.09, 3),
    ("box", "Overalls", "LowerLeg.L", (0.14, 0.36, 0), (0.10, 0.18, 0.11), 0.08, 3),
    ("box", "Boots", "Foot.L", (0.14, 0.09, 0.05), (0.12, 0.09, 0.18), 0.07, 3),
    ("box", "Overalls", "UpperLeg.R", (-0.14, 0.69, 0), (0.11, 0.19, 0.12), 0.09, 3),
    ("box", "Overalls", "LowerLeg.R", (-0.14, 0.36, 0), (0.10, 0.18, 0.11), 0.08, 3),
    ("box", "Boots", "Foot.R", (-0.14, 0.09, 0.05), (0.12, 0.09, 0.18), 0.07, 3),
]


# ---- geometry -----------------------------------------------------------------


def norm(v):
    m = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / m for c in v)


# The six faces of a cube as (normal, u, v) with u x v = normal, so the grid
# is wound counter-clockwise seen from outside, as glTF wants.
FACES = [
    ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
    ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
    ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
    ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
]


def shape(kind, centre, half, radius, n):
    """Vertices (position, normal) and triangles of a rounded box or an
    ellipsoid, from a cube subdivided n times per face edge."""
    verts, tris = [], []
    for normal, u, v in FACES:
        base = len(verts)
        for j in range(n + 1):
            for i in range(n + 1):
                a, b = 2 * i / n - 1, 2 * j / n - 1
                p = tuple(normal[k] + a * u[k] + b * v[k] for k in range(3))
                if kind == "ball":
                    d = norm(p)
                    pos = tuple(centre[k] + d[k] * half[k] for k in range(3))
                    nrm = norm(tuple(d[k] / half[k] for k in range(3)))
                else:
                    r = radius
                    q = tuple(p[k] * half[k] for k in range(3))
                    inner = tuple(max(-(half[k] - r), min(half[k] - r, q[k])) for k in range(3))
                    off = norm(tuple(q[k] - inner[k] for k in range(3)))
                    pos = tuple(centre[k] + inner[k] + off[k] * r for k in range(3))
                    nrm = off
                verts.append((pos, nrm))
        for j in range(n):
            for i in range(n):
                a = base + j * (n + 1) + i
                b, c, d = a + 1, a + n + 2, a + n + 1
                tris += [(a, b, c), (a, c, d)]
    return verts, tris


# ---- clips ----------------------------------------------------------------------


def quat(axis, degrees):
    h = math.radians(degrees) / 2
    x, y, z = norm(axis)
    return (x * math.sin(h), y * math.sin(h), z * math.sin(h), math.cos(h))


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def euler(x=0.0, y=0.0, z=0.0):
    """Turn about x, then y, then z (degrees, in the parent's axes). A limb
    hanging down swings forward with a negative x; a left arm lifts outwards
    with a positive z."""
    return qmul(quat((0, 0, 1), z), qmul(quat((0, 1, 0), y), quat((1, 0, 0), x)))


def sampled(duration, keys, fn):
    """Keys evenly over the duration (the last equal to the first for loops)."""
    times = [duration * k / keys for k in range(keys + 1)]
    return times, [fn(t / duration) for t in times]


def clips():
    tau = 2 * math.pi
    s = math.sin
    out = {}

    def idle(p):
        b = s(p * tau)
        return {
            "Spine": euler(x=1.5 + 1.5 * b),
            "Head": euler(x=-1 - 1.5 * b, y=3 * s(p * tau * 0.5 + 0.7)),
            "UpperArm.L": euler(x=-4, z=7 + 2 * b),
            "UpperArm.R": euler(x=-4, z=-7 - 2 * b),
            "LowerArm.L": euler(x=-12 - 3 * b),
            "LowerArm.R": euler(x=-12 - 3 * b),
        }

    def idle_hips(p):
        return (0, 0.95 * SCALE - 0.008 * (1 - math.cos(p * tau)), 0)

    def run(p):
        w = s(p * tau)  # + : left leg forward
        lift_l = max(0.0, -w)  # the leg behind lifts its heel
        lift_r = max(0.0, w)
        return {
            "Spine": euler(x=9, y=-6 * w),
            "Head": euler(x=-6, y=5 * w),
            "Hips": euler(y=7 * w),
            "UpperLeg.L": euler(x=-38 * w),
            "UpperLeg.R": euler(x=38 * w),
            "LowerLeg.L": euler(x=12 + 70 * lift_l + 15 * max(0.0, w)),
            "LowerLeg.R": euler(x=12 + 70 * lift_r + 15 * max(0.0, -w)),
            "Foot.L": euler(x=-10 * w),
            "Foot.R": euler(x=10 * w),
            "UpperArm.L": euler(x=32 * w, z=9),
            "UpperArm.R": euler(x=-32 * w, z=-9),
            "LowerArm.L": euler(x=-70 + 12 * w),
            "LowerArm.R": euler(x=-70 - 12 * w),
        }

    def run_hips(p):
        return (0, 0.95 * SCALE + 0.05 * abs(s(p * tau)) - 0.03, 0)

    def dig(p):
        # Raise the arms, drive them down and forward, bend in, come back.
        lift = s(min(p / 0.45, 1) * math.pi / 2) if p < 0.45 else max(0.0, 1 - (p - 0.45) / 0.2)
        drive = max(0.0, min(1.0, (p - 0.45) / 0.2)) * (1 - max(0.0, (p - 0.75) / 0.25))
        arm = -150 * lift - 40 * drive
        return {
            "Spine": euler(x=-8 * lift + 28 * drive),
            "Head": euler(x=-6 * drive),
            # Raised, a turn about z that spreads a hanging arm would close a
            # lifted one: the spread changes sign as the arms go up.
            "UpperArm.L": euler(x=arm, z=14 - 26 * lift),
            "UpperArm.R": euler(x=arm, z=-14 + 26 * lift),
            "LowerArm.L": euler(x=-30 * lift),
            "LowerArm.R": euler(x=-30 * lift),
            "UpperLeg.L": euler(x=-10 * drive),
            "UpperLeg.R": euler(x=15 * drive),
            "LowerLeg.R": euler(x=20 * drive),
        }

    def throw(p):
        back = s(min(p / 0.3, 1) * math.pi / 2) if p < 0.3 else 0.0
        fling = 0.0 if p < 0.3 else s(min((p - 0.3) / 0.25, 1) * math.pi / 2) * (1 - max(0.0, (p - 0.6) / 0.4))
        return {
            "Spine": euler(x=-12 * back + 20 * fling, y=-10 * back + 8 * fling),
            "UpperArm.L": euler(x=45 * back - 160 * fling, z=10),
            "UpperArm.R": euler(x=45 * back - 160 * fling, z=-10),
            "LowerArm.L": euler(x=-40 * back - 10 * fling),
            "LowerArm.R": euler(x=-40 * back - 10 * fling),
        }

    out["idle"] = (2.0, 16, idle, idle_hips)
    out["run"] = (0.6, 12, run, run_hips)
    out["dig"] = (1.0, 20, dig, None)
    out["throw"] = (0.8, 16, throw, None)
    return out


# ---- writing --------------------------------------------------------------------


class Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def add(self, fmt, rows, component, kind, target=None, normalized=False, bounds=False):
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        for row in rows:
            self.data += struct.pack("<" + fmt, *(row if isinstance(row, (tuple, list)) else (row,)))
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(self.data) - offset}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(rows), "type": kind}
        if normalized:
            acc["normalized"] = True
        if bounds:
            acc["min"] = [min(r[k] for r in rows) for k in range(3)]
            acc["max"] = [max(r[k] for r in rows) for k in range(3)]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def scaled(p):
    return tuple(c * SCALE for c in p)


def build():
    buf = Buffer()
    bone_index = {name: i for i, (name, _, _) in enumerate(BONES)}
    joint_world = {name: scaled(pos) for name, _, pos in BONES}

    # One primitive per material, in palette order.
    materials = list(PALETTE)
    prims = []
    for mat in materials:
        verts, tris = [], []
        for kind, m, bone, centre, half, radius, n in PARTS:
            if m != mat:
                continue
            v, t = shape(kind, scaled(centre), scaled(half), radius * SCALE if radius else None, n)
            base = len(verts)
            verts += [(p, nn, bone_index[bone]) for p, nn in v]
            tris += [(a + base, b + base, c + base) for a, b, c in t]
        if not verts:
            continue
        pos = buf.add("3f", [v[0] for v in verts], 5126, "VEC3", 34962, bounds=True)
        nrm = buf.add("3f", [v[1] for v in verts], 5126, "VEC3", 34962)
        jnt = buf.add("4B", [(v[2], 0, 0, 0) for v in verts], 5121, "VEC4", 34962)
        wgt = buf.add("4B", [(255, 0, 0, 0) for _ in verts], 5121, "VEC4", 34962, normalized=True)
        idx = buf.add("H", [i for t in tris for i in t], 5123, "SCALAR", 34963)
        prims.append({
            "attributes": {"POSITION": pos, "NORMAL": nrm, "JOINTS_0": jnt, "WEIGHTS_0": wgt},
            "indices": idx,
            "material": materials.index(mat),
        })

    # Nodes: 0 the root, 1 the body mesh, then the bones, then the sockets.
    nodes = [{"name": "Armature", "children": [1, 2]}, {"name": "Body", "mesh": 0, "skin": 0}]
    first_bone = len(nodes)
    for name, parent, _ in BONES:
        p = joint_world[parent] if parent else (0, 0, 0)
        local = tuple(joint_world[name][k] - p[k] for k in range(3))
        nodes.append({"name": name, "translation": [round(c, 6) for c in local]})
    for name, parent, _ in BONES:
        if parent:
            nodes[first_bone + bone_index[parent]].setdefault("children", []).append(first_bone + bone_index[name])
    for name, parent, pos in SOCKETS:
        local = tuple(scaled(pos)[k] - joint_world[parent][k] for k in range(3))
        nodes.append({"name": name, "translation": [round(c, 6) for c in local]})
        nodes[first_bone + bone_index[parent]].setdefault("children", []).append(len(nodes) - 1)

    ibm = []
    for name, _, _ in BONES:
        x, y, z = joint_world[name]
        ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1))
    ibm_acc = buf.add("16f", ibm, 5126, "MAT4")
    skin = {"name": "Skeleton", "joints": [first_bone + i for i in range(len(BONES))],
            "inverseBindMatrices": ibm_acc, "skeleton": first_bone}

    animations = []
    for clip, (duration, keys, rotations, hips) in clips().items():
        times, poses = sampled(duration, keys, rotations)
        t_acc = buf.add("f", times, 5126, "SCALAR")
        t_acc_entry = buf.accessors[t_acc]
        t_acc_entry["min"], t_acc_entry["max"] = [0.0], [duration]
        channels, samplers = [], []
        for bone in poses[0]:
            values = [pose[bone] for pose in poses]
            v_acc = buf.add("4f", values, 5126, "VEC4")
            samplers.append({"input": t_acc, "output": v_acc, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": first_bone + bone_index[bone], "path": "rotation"}})
        if hips:
            _, positions = sampled(duration, keys, hips)
            v_acc = buf.add("3f", positions, 5126, "VEC3")
            samplers.append({"input": t_acc, "output": v_acc, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": first_bone + bone_index["Hips"], "path": "translation"}})
        animations.append({"name": clip, "channels": channels, "samplers": samplers})

    gltf = {
        "asset": {"version": "2.0", "generator": "tools/make_character.py"},
        "extensionsUsed": ["KHR_materials_unlit"],
        "scene": 0,
        "scenes": [{"name": "Character", "nodes": [0]}],
        "nodes": nodes,
        "meshes": [{"name": "Body", "primitives": prims}],
        "skins": [skin],
        "materials": [
            dict({"name": m, "pbrMetallicRoughness": {"baseColorFactor": list(PALETTE[m]) + [1.0],
                                                      "metallicFactor": 0.0, "roughnessFactor": 0.8}},
                 **({"extensions": {"KHR_materials_unlit": {}}} if m in UNLIT else {}))
            for m in materials
        ],
        "animations": animations,
        "accessors": buf.accessors,
        "bufferViews": buf.views,
        # The buffer in a file beside the model, not in base64: the game reads it as it is.
        "buffers": [{"byteLength": len(buf.data), "uri": MODEL.with_suffix(".bin").name}],
    }
    return gltf, bytes(buf.data)


# ---- the template -------------------------------------------------------------


def runner_template():
    # Rig poses over the clips, bones by name (they live in the nested model).
    # Idle: both hands on the shovel's shaft in front of the belly. Mine: bent
    # over it, arms driving down and forward. Throw: arms flung up and out.
    def pose(bone, x=0.0, y=0.0, z=0.0, additive=False):
        return {"boneName": bone, "rotation": [x, y, z], "additive": additive}

    idle = [pose("UpperArm.L", -35, 0, 12), pose("UpperArm.R", -40, 0, -12),
            pose("LowerArm.L", -55, -20, 0), pose("LowerArm.R", -50, 20, 0)]
    mine = [pose("Spine", 22, 0, 0, True), pose("Head", -14, 0, 0, True),
            pose("UpperArm.L", -70, 0, 10), pose("UpperArm.R", -75, 0, -10),
            pose("LowerArm.L", -20, -15, 0), pose("LowerArm.R", -15, 15, 0)]
    throw = [pose("Spine", -10, 0, 0, True), pose("UpperArm.L", -140, 0, -45), pose("UpperArm.R", -140, 0, 45),
             pose("LowerArm.L", -15, 0, 0), pose("LowerArm.R", -15, 0, 0)]
    return {
        "name": "Runner",
        "components": [{
            "type": "Animator",
            "id": "animator",
            "defaultState": "Idle",
            "states": [
                {"name": "Idle", "clip": "Models/Character#idle"},
                {"name": "Run", "clip": "Models/Character#run"},
                {"name": "Dig", "clip": "Models/Character#dig", "loop": False},
            ],
            "parameters": {"State": 0},
            "triggers": ["Dig"],
            "transitions": [
                {"from": "Idle", "to": "Run", "parameter": "State", "value": 1, "duration": 0.2},
                {"from": "Run", "to": "Idle", "parameter": "State", "value": 0, "duration": 0.3},
                {"from": "Any", "to": "Dig", "trigger": "Dig", "duration": 0.1},
                {"from": "Dig", "to": "Idle", "exitTime": 1, "duration": 0.25},
            ],
            "rigLayers": ["#rigIdle", "#rigMine", "#rigThrow"],
        }],
        "children": [
            {"template": "Models/Character", "id": "model"},
            {"name": "Rig", "children": [
                {"name": "IdlePose", "components": [{"type": "RigLayer", "id": "rigIdle", "weight": 1, "bones": idle}]},
                {"name": "MinePose", "components": [{"type": "RigLayer", "id": "rigMine", "weight": 0, "bones": mine}]},
                {"name": "ThrowPose", "components": [{"type": "RigLayer", "id": "rigThrow", "weight": 0, "bones": throw}]},
            ]},
        ],
    }


def main():
    MODEL.parent.mkdir(parents=True, exist_ok=True)
    gltf, data = build()
    MODEL.with_suffix(".bin").write_bytes(data)
    MODEL.write_text(json.dumps(gltf, separators=(",", ":")) + "\n")
    TEMPLATE.parent.mkdir(parents=True, exist_ok=True)
    TEMPLATE.write_text(json.dumps(runner_template(), indent=1) + "\n")
    print(f"wrote {MODEL.relative_to(ROOT)} and {TEMPLATE.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
