#pragma once

#include "form/Presenter.h"
#include "ui/win32/Controls.h"
#include "win32/Gdi.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace tolvane::win32 {

// The main window on the Windows API: the control table made into native
// controls, with the shared presenter doing what each command does. All state
// lives in the controls.
class Form1 final : public form::FormView {
public:
    Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1() override;

    // Creates the window, centred on the work area; false when that fails.
    bool Create(int showCommand);
    HWND Window() const { return window_; }
    // Puts back the choices `memory` kept and keeps every later one there.
    void Recall(form::Memory& memory) { presenter_.Recall(memory); }
    // Reads the router's export at `path` (UTF-8), as the file dialog would.
    void ReadExport(const std::string& path) { presenter_.ReadExport(path); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The controls at their places for dpi_, in fonts_.
    void CreateControls();
    // Fonts, picture and places for a new `dpi`.
    void Layout(int dpi);
    // The output area and the findings list take the client area's room past
    // its own size (form::Grown).
    void Resized();
    // Takes `canvas` (the picture on the window colour) as the background.
    void SetBackground(Bitmap canvas);
    void PaintBackground(HDC dc) const;
    // Where the focus mark of `control` is drawn: a frame just outside it.
    RECT MarkPlace(HWND control) const;
    // Moves the focus mark to `control` (nullptr: none).
    void Mark(HWND control);
    LRESULT ControlColour(HDC dc, HWND control);
    // Hands control `id`'s `notification` to the presenter as its event.
    void OnCommand(int id, WORD notification);
    const form::ControlRow* RowOf(HWND control) const;
    // The control of `id`'s row; nullptr for an id with no row.
    HWND Child(form::Control id) const;

    // form::FormView
    std::string Text(form::Control control) const override;
    void SetText(form::Control control, const std::string& text) override;
    bool Checked(form::Control control) const override;
    void SetChecked(form::Control control, bool checked) override;
    void Focus(form::Control control) override;
    void SetEnabled(form::Control control, bool enabled) override;
    int Selection(form::Control control) const override;
    void SetSelection(form::Control control, int index) override;
    bool EditAccounts(form::Accounts& accounts, const form::AccountsCheck& check) override;
    void CopyToClipboard(const std::string& text) override;
    void ShowBox(form::BoxIcon icon, const std::string& title, const std::string& text) override;
    void OpenWebPage(const std::string& address) override;
    void ShowDetails(const std::string& title, const std::string& text,
                     const std::string& commands) override;
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::vector<form::FileType>& types,
                                          const std::string& folder) override;

    HWND window_ = nullptr;
    std::vector<HWND> controls_; // in the table's order
    HWND focus_ = nullptr;       // kept while the window is inactive
    HWND marked_ = nullptr;      // the control the focus mark is drawn around
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::unique_ptr<FontSet> fonts_;
    Bitmap canvas_; // the picture on the window colour, at least client-sized
    SIZE canvasSize_{};
    Brush canvasBrush_;
    form::Presenter presenter_{*this};
};

} // namespace tolvane::win32
