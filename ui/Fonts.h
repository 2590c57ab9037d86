#pragma once

namespace tolvane::ui {

// Maps the window's Song font names to a font on this machine that can draw
// them, where the names themselves are not installed. Safe to call again.
void InstallSongFontSubstitutes();

} // namespace tolvane::ui
