#pragma once
// Registers the navigation library's components with the asset layer, so
// that scene data can build managers, the dimming and Nav. Calling it again
// is harmless.
namespace VertexNavigation {

void RegisterNavigationComponents();

}  // namespace VertexNavigation
