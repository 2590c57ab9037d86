#pragma once

#include "form/Presenter.h"

#include <QSize>

#include <vector>

class QFont;
class QLabel;
class QStyle;
class QWidget;

namespace tolvane::ui {

// Makes every control of the window's table as a child of `form`, named after
// its row; fields, boxes and buttons are drawn with `flatStyle`. Each
// control's events go to `presenter`. Returns the widget that holds each
// row's value, in the table's order.
std::vector<QWidget*> CreateControls(QWidget& form, QStyle& flatStyle, form::Presenter& presenter);

// Places the controls that grow or move with the window for a client area of
// `size` pixels: see form::Grown.
void PlaceForSize(QWidget& form, QSize size);

// The Qt font for a row's font.
QFont ToQt(const form::ControlFont& font);

// Sizes a label of the table to its text, keeping its top-left corner: one
// line where the text fits its room, else wrapped at the room's width.
void FitLabel(QLabel& label, const form::ControlRow& row);

} // namespace tolvane::ui
