#pragma once

#include <QString>

namespace tolvane::ui {

QString AboutTitle();
// Six lines joined by CR LF, the last without one.
QString AboutText();
QString HomePage();
QString WindowCaption();

} // namespace tolvane::ui
