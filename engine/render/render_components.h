#pragma once
// Scene data for the render layer: registers Camera, MeshFilter, MeshRenderer,
// SkinnedMeshRenderer,
// Light, ParticleSystem and SceneRenderSettings with their configured fields,
// and the asset loaders for materials ("Materials/Red" reads
// Resources/Materials/Red.json), textures and sprites (PNG files under
// Resources/) and meshes (a primitive's name: "Cube", "Sphere", "Cylinder",
// "Plane", "Quad"; a glTF model's part, see ModelAssets; or a mesh file,
// "Meshes/Rock" for Resources/Meshes/Rock.json, of flat number lists
// "positions", "indices" and optional "normals", "colors", "uvs"). The
// application calls it once before loading scenes;
// calling it again is harmless.
//
// A material file:
//   {"kind": "Lit", "color": "#FF3030", "transparent": false, "fogged": true,
//    "texture": "Textures/Wood",
//    "skyTop": "#3070E0", "skyHorizon": "#C0D8F0", "skyBottom": "#505050", "skyExponent": 1}
// every key optional; "kind" is "Lit", "Unlit" or "Sky".
namespace engine {

void RegisterRenderComponents();

}  // namespace engine
