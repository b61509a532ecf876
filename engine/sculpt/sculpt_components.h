#pragma once
// Registers SculptableMesh (its configured fields and the brush setters data
// may bind) with the asset system. The application calls it once before
// loading scenes; calling it again is harmless.
namespace engine {

void RegisterSculptComponents();

}  // namespace engine
