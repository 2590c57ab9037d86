#pragma once

#include "form/Presenter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QGridLayout;
class QLabel;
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
    // pressed and `check` found nothing wrong. On a fault the dialog says
    // what it is below the settings, focuses its cell and stays open.
    bool Edit(form::Accounts& accounts, const form::AccountsCheck& check = {});

private:
    void ShowPasswords(bool shown);
    // The values as the dialog shows them, over `accounts`.
    void Read(form::Accounts& accounts) const;
    // OK: closes the dialog unless the check finds a fault.
    void Check();
    // The rows' cells, made anew for `accounts`.
    void Lay(const form::Accounts& accounts);
    // The MAC column as the ports now stand.
    void ShowMacs();
    // The sessions the port and count below the rows ask for, as lines more.
    void AddSessions();

    QWidget* rowsWidget_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QCheckBox* joinWanList_;
    QLineEdit* wanList_;
    QLineEdit* direct_;
    QLineEdit* oneMac_;
    QComboBox* sessionPort_;
    QSpinBox* sessionCount_;
    std::size_t rows_ = 0; // the rows the grid shows
    QCheckBox* showPasswords_;
    QLabel* fault_;
    form::Accounts* editing_ = nullptr; // while the dialog is open
    form::AccountsCheck check_;
};

} // namespace tolvane::ui
