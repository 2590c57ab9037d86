#pragma once

#include "Presenter.h"

#include <QPixmap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tolvane::ui {

class AccountsDialog;
class FlatStyle;
class Platform;

// The main window: the control table made into widgets, with the shared
// presenter doing what each command does. All state lives in the controls.
class Form1 : public QWidget, private form::FormView {
public:
    explicit Form1(Platform& platform, QWidget* parent = nullptr);
    ~Form1() override;

    // Places the window in the middle of its screen's free area.
    void CentreOnScreen();

    void Check1_Click();
    void Check2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Combo1_Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <class T> T* Control(std::string_view name) const;

    // form::FormView
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, const std::string& text) override;
    bool Checked(std::string_view control) const override;
    void SetChecked(std::string_view control, bool checked) override;
    void Focus(std::string_view control) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    int Selection(std::string_view control) const override;
    bool EditAccounts(std::vector<form::AccountRow>& rows) override;
    void CopyToClipboard(const std::string& text) override;
    void ShowInformation(const std::string& title, const std::string& text) override;
    void OpenWebPage(const std::string& address) override;

    Platform& platform_;
    form::Presenter presenter_{*this};
    QPixmap background_;
    FlatStyle* flatStyle_;
    AccountsDialog* accounts_ = nullptr; // made on first use
};

} // namespace tolvane::ui
