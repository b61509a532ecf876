#pragma once
// Registers the UI's components (with their configured fields and the
// methods data may bind), its enumerations and the loaders of fonts, sprites
// and textures with the asset layer. The application calls it once before
// loading scenes; calling it again is harmless.
namespace engine {

void RegisterUiComponents();

}  // namespace engine
