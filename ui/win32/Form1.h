#pragma once

#include "Controls.h"
#include "Presenter.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

namespace tolvane::win32 {

// The main window on the Windows API: the control table made into native
// controls, with the shared presenter doing what each command does. All state
// lives in the controls.
class Form1 final : private form::FormView {
public:
    Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1() override;

    // Creates the window, centred on the work area; false when that fails.
    bool Create(int showCommand);
    HWND Window() const { return window_; }

    void Check1_Click();
    void Check2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Combo1_Click();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The controls at their places for dpi_, in fonts_.
    void CreateControls();
    // Fonts, picture and places for a new `dpi`.
    void Layout(int dpi);
    // Takes `canvas` (the picture on the window colour) as the background.
    void SetBackground(HBITMAP canvas);
    void PaintBackground(HDC dc) const;
    LRESULT ControlColour(HDC dc, HWND control);
    // Runs the handler bound to control `id`'s `notification`, if any.
    void OnCommand(int id, WORD notification);
    const form::ControlRow* RowOf(HWND control) const;
    HWND Control(std::string_view name) const;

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

    HWND window_ = nullptr;
    std::vector<HWND> controls_; // in the table's order
    HWND focus_ = nullptr;       // kept while the window is inactive
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::unique_ptr<FontSet> fonts_;
    HBITMAP canvas_ = nullptr; // the picture on the window colour, at least client-sized
    HBRUSH canvasBrush_ = nullptr;
    form::Presenter presenter_{*this};
};

} // namespace tolvane::win32
