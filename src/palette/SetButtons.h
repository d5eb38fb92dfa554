#pragma once

// Where the four set buttons stand on the main window, in twips; the red line
// under the chosen set spans its button.
namespace setbuttons {

inline constexpr int Count = 4;
inline constexpr int Left[Count] = {60, 720, 1380, 2040};
inline constexpr int Top = 15;
inline constexpr int Width = 615;
inline constexpr int Height = 255;

} // namespace setbuttons
