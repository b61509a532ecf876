#!/usr/bin/env python3
"""Writes the cart stress test: the scene assets/scenes/StressTestForRigidbodyCart.json
(`deephaul --scene StressTestForRigidbodyCart`), in which every press drops an
obstacle into a cart and resting items are frozen and counted, and the
obstacle it drops (assets/Resources/StressTest/Obstacle.json): a level's
obstacle whose items fall under physics from the start."""
import json
import random
from pathlib import Path

from make_levels import ITEMS, blob, cart, item, mesh, obj

ASSETS = Path(__file__).resolve().parent.parent / "assets"


def obstacle():
    rng = random.Random(5)
    children, items = [], []
    for kind, template, price, item_type, collider, scale in ITEMS:
        node = item(kind, template, collider, scale, rng)
        node["components"][0]["isKinematic"] = False
        node["id"] = kind
        node["active"] = False
        children.append(node)
        items.append({"ItemModel": f"#{kind}", "Price": price, "ItemType": item_type})
    return obj("Obstacle", components=[{"type": "ObstacleBehaviour", "isFailObject": False, "_itemList": items,
                                        "_rockList": []}],
               children=[obj("Items", children=children)])


def rect(anchor_min, anchor_max, size=(0, 0), position=(0, 0)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "sizeDelta": list(size), "anchoredPosition": list(position)}


def scene():
    eye = [0, 6.6, -7.6]
    return {"name": "StressTestForRigidbodyCart", "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": eye, "rotation": [36, 0, 0]},
         "components": [{"type": "Camera", "clearFlags": "Skybox", "fieldOfView": 50, "farClipPlane": 200}]},
        {"name": "Directional Light", "transform": {"rotation": [50, -30, 0]},
         "components": [{"type": "Light", "color": "#FFF4E0", "intensity": 1.0}]},
        {"name": "Render Settings",
         "components": [{"type": "SceneRenderSettings", "ambientLight": "#6A7080", "skybox": "Materials/Sky",
                         "fog": True, "fogColor": "#CFE6F7", "fogMode": "Linear", "fogStartDistance": 30,
                         "fogEndDistance": 120}]},
        {"name": "EventSystem", "components": [{"type": "EventSystem", "pixelDragThreshold": 2}]},
        # The obstacles look for the level's shovel when they wake; this one digs nothing.
        {"name": "Shovel", "components": [{"type": "ShovelController"}]},
        mesh("Meadow", "Plane", "Grass", (0, -0.02, 10), (8, 1, 8)),
        mesh("Pad", "Cube", "Soil", (0, -0.04, 0), (4.5, 0.08, 5.0)),
        obj("Cart", children=[cart(1)]),
        obj("Spawn", (0, 3.4, 0), id="spawn"),
        {"name": "StressTest", "components": [
            {"type": "StressTestForRigidbodyCart", "_parent": "#spawn", "_prefab": "StressTest/Obstacle",
             "_counterText": "#counter"}]},
        {"name": "Canvas",
         "components": [{"type": "RectTransform"},
                        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1125, 2436],
                         "matchWidthOrHeight": 0.5}],
         "children": [
             {"name": "Input", "components": [rect((0, 0), (1, 1)),
                                              {"type": "InputController", "_raycastCatcher": "#catcher"}],
              "children": [{"name": "RaycastCatcher", "id": "catcher",
                            "components": [rect((0, 0), (1, 1)),
                                           {"type": "Image", "color": "#00000000", "raycastTarget": True}]}]},
             {"name": "Banner", "components": [rect((0, 1), (1, 1), (0, 420), (0, -260)),
                                               {"type": "Image", "color": "#1F2A44CC", "raycastTarget": False}],
              "children": [{"name": "Counter",
                            "components": [rect((0, 0), (1, 1), (-80, -40)),
                                           {"id": "counter", "type": "Text", "text": "Resting items: 0",
                                            "fontSize": 84, "alignment": "MiddleCenter", "color": "#FFFFFF",
                                            "raycastTarget": False}]}]},
         ]},
    ]}


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=1) + "\n")
    print("wrote", path.relative_to(ASSETS.parent))


def main():
    write(ASSETS / "Resources" / "StressTest" / "Obstacle.json", obstacle())
    write(ASSETS / "scenes" / "StressTestForRigidbodyCart.json", scene())


if __name__ == "__main__":
    main()
