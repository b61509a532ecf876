#pragma once
// Registers the game screens' scene components with the component registry.
namespace game {

void RegisterScreensComponents();

}  // namespace game
