#pragma once

#include "form/Presenter.h"

#include <vector>

class QStyle;
class QWidget;

namespace tolvane::ui {

// Makes every control of the window's table as a child of `form`, named after
// its row; fields, boxes and buttons are drawn with `flatStyle`. Each
// control's events go to `presenter`. Returns the widget that holds each
// row's value, in the table's order.
std::vector<QWidget*> CreateControls(QWidget& form, QStyle& flatStyle, form::Presenter& presenter);

} // namespace tolvane::ui
