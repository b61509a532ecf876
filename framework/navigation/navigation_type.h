#pragma once
// How a popup enters the waiting list, and the library's names of the screen
// edges (no manager reads the latter; views may).

namespace VertexNavigation {

enum class NavigationType { Queue = 0, Stack = 1 };

enum class LocationType { Bottom = 0, Left = 1, Top = 2, Right = 3 };

}  // namespace VertexNavigation
