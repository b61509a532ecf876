#pragma once
// Registers the economy's scene components with the component registry.
namespace game {

void RegisterEconomyComponents();

}  // namespace game
