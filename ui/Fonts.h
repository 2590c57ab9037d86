#pragma once

#include <QFont>

namespace tolvane::ui {

// Maps the window's Song font names to a font on this machine that can draw
// them, where the names themselves are not installed. Safe to call again.
void InstallSongFontSubstitutes();

// The output area's font: the system's fixed-pitch font at the window font's
// size, in which 1 and l, 0 and O, $ and S do not look alike as they do in
// the Song fonts, and a script's columns line up.
QFont ScriptFont();

} // namespace tolvane::ui
