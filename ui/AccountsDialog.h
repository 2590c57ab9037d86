#pragma once

#include "form/Presenter.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QGridLayout;
class QWidget;

namespace tolvane::ui {

// The line accounts: one row per line with its interface, user name,
// password (masked unless asked) and weight.
class AccountsDialog : public QDialog {
public:
    explicit AccountsDialog(QWidget* parent);

    // Shows `rows` modally; true, with `rows` as edited, when OK was pressed.
    bool Edit(std::vector<form::AccountRow>& rows);

private:
    void ShowPasswords(bool shown);

    QWidget* rowsWidget_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QCheckBox* showPasswords_;
};

} // namespace tolvane::ui
