#pragma once

#include "form/Presenter.h"

#include <QDialog>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace tolvane::ui {

// The line accounts: one row per line with its interface, WAN interface, user
// name, password (masked unless asked), weight and probe host; below them the
// WAN interface list and the destinations that are never balanced.
class AccountsDialog : public QDialog {
public:
    explicit AccountsDialog(QWidget* parent);

    // Shows `accounts` modally; true, with `accounts` as edited, when OK was
    // pressed.
    bool Edit(form::Accounts& accounts);

private:
    void ShowPasswords(bool shown);

    QWidget* rowsWidget_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QCheckBox* joinWanList_;
    QLineEdit* wanList_;
    QLineEdit* direct_;
    QCheckBox* showPasswords_;
};

} // namespace tolvane::ui
