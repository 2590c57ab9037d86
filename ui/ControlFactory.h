#pragma once

#include "ControlTable.h" // form/

class QStyle;
class QWidget;

namespace tolvane::ui {

// Makes every control of the window's table as a child of `form`, named after
// its row; fields, boxes and buttons are drawn with `flatStyle`.
void CreateControls(QWidget& form, QStyle& flatStyle);

} // namespace tolvane::ui
