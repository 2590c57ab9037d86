#pragma once

#include "Controls.h"
#include "Picture.h"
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

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    // Fonts, picture and places for `dpi`.
    void Layout(int dpi);
    void PaintBackground(HDC dc) const;
    LRESULT ControlColour(HDC dc, HWND control);
    void OnClick(int id);
    const form::ControlRow* RowOf(HWND control) const;
    HWND Control(std::string_view name) const;

    // form::FormView
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, const std::string& text) override;
    bool Checked(std::string_view control) const override;
    void SetChecked(std::string_view control, bool checked) override;
    void Focus(std::string_view control) override;
    void CopyToClipboard(const std::string& text) override;
    void ShowInformation(const std::string& title, const std::string& text) override;
    void OpenWebPage(const std::string& address) override;

    HWND window_ = nullptr;
    std::vector<HWND> controls_; // in the table's order
    HWND focus_ = nullptr;       // kept while the window is inactive
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::unique_ptr<FontSet> fonts_;
    PictureLoader picture_;
    HBITMAP canvas_ = nullptr; // the picture on the window colour, client-sized
    HBRUSH canvasBrush_ = nullptr;
    form::Presenter presenter_{*this};
};

} // namespace tolvane::win32
