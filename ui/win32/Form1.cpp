#include "Form1.h"

#include "AccountsDialog.h"
#include "Dpi.h"
#include "OutputArea.h"
#include "Picture.h"
#include "ResourceIds.h"
#include "ShellOpen.h"
#include "Texts.h"
#include "Utf16.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <future>
#include <numeric>

namespace tolvane::win32 {
namespace {

constexpr const wchar_t* kFormClass = L"TolvaneForm1";
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
constexpr int kFirstControlId = 1000;

struct Handler {
    const char* control;
    WORD notification;
    void (Form1::*handle)();
};

// A drop-down list's Click is a change of its chosen item.
constexpr Handler kHandlers[] = {
    {"Check1", BN_CLICKED, &Form1::Check1_Click},
    {"Check2", BN_CLICKED, &Form1::Check2_Click},
    {"Command1", BN_CLICKED, &Form1::Command1_Click},
    {"Command2", BN_CLICKED, &Form1::Command2_Click},
    {"Command3", BN_CLICKED, &Form1::Command3_Click},
    {"Command4", BN_CLICKED, &Form1::Command4_Click},
    {"Command5", BN_CLICKED, &Form1::Command5_Click},
    {"Command6", BN_CLICKED, &Form1::Command6_Click},
    {"Combo1", CBN_SELCHANGE, &Form1::Combo1_Click},
};

SIZE ClientSize(int dpi) {
    return {form::TwipsToPixels(form::kClientWidthTwips, dpi),
            form::TwipsToPixels(form::kClientHeightTwips, dpi)};
}

// The picture from the top-left corner, unscaled at 96 dpi; the window colour
// past it.
HBITMAP MakeCanvas(int dpi) {
    const SIZE size = ClientSize(dpi);
    HBITMAP picture = LoadPicture(TOLVANE_IDR_BACKGROUND, dpi);
    BITMAP info{};
    if (picture != nullptr && GetObjectW(picture, sizeof(info), &info) != 0 &&
        info.bmWidth >= size.cx && info.bmHeight >= size.cy) {
        return picture; // covers the whole client area as it is
    }
    HDC screen = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (picture != nullptr) {
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ oldPicture = SelectObject(source, picture);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, oldPicture);
        DeleteDC(source);
        DeleteObject(picture);
    }
    SelectObject(dc, oldCanvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return canvas;
}

} // namespace

Form1::Form1() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterOutputArea(instance);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kFormClass;
    RegisterClassExW(&windowClass);
}

Form1::~Form1() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    DeleteObject(canvasBrush_);
    DeleteObject(canvas_);
}

bool Form1::Create(int showCommand) {
    window_ = CreateWindowExW(kFormExStyle, kFormClass, Widen(form::WindowCaption()).c_str(),
                              kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) {
        return false;
    }
    const int dpi = WindowDpi(window_);
    dpi_ = dpi;
    fonts_ = std::make_unique<FontSet>(dpi);
    CreateControls();
    SetBackground(MakeCanvas(dpi));

    const SIZE size = WindowSizeFor(ClientSize(dpi), kFormStyle, kFormExStyle, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    return true;
}

void Form1::CreateControls() {
    const auto rows = form::MainWindowControls();
    // Created in tab order, since the dialog manager tabs in creation order;
    // those that never take the focus come after, in the table's order.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto key = [&](std::size_t i) {
            return rows[i].tabIndex < 0 ? INT_MAX : rows[i].tabIndex;
        };
        return key(a) < key(b);
    });
    controls_.assign(rows.size(), nullptr);
    for (const std::size_t i : order) {
        controls_[i] = CreateControl(rows[i], window_, kFirstControlId + static_cast<int>(i),
                                     fonts_->For(rows[i]), dpi_);
    }
    const auto first = std::find_if(order.begin(), order.end(),
                                    [&](std::size_t i) { return rows[i].tabIndex >= 0; });
    focus_ = first != order.end() ? controls_[*first] : nullptr;
}

void Form1::Layout(int dpi) {
    dpi_ = dpi;
    auto fonts = std::make_unique<FontSet>(dpi);
    const auto rows = form::MainWindowControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PlaceControl(rows[i], controls_[i], fonts->For(rows[i]), dpi);
    }
    fonts_ = std::move(fonts); // the old fonts are unused by now
    SetBackground(MakeCanvas(dpi));
    InvalidateRect(window_, nullptr, TRUE);
}

void Form1::SetBackground(HBITMAP canvas) {
    DeleteObject(canvasBrush_);
    DeleteObject(canvas_);
    canvas_ = canvas;
    canvasBrush_ = CreatePatternBrush(canvas_);
}

void Form1::PaintBackground(HDC dc) const {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, canvas_);
    const SIZE size = ClientSize(dpi_);
    BitBlt(dc, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

// Labels and the output area show the picture behind them: the canvas brush,
// shifted so that its origin is the window's.
LRESULT Form1::ControlColour(HDC dc, HWND control) {
    const form::ControlRow* row = RowOf(control);
    if (row == nullptr ||
        (row->kind != form::ControlKind::Label && row->kind != form::ControlKind::OutputArea)) {
        return DefWindowProcW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(control));
    }
    POINT origin{0, 0};
    MapWindowPoints(control, window_, &origin, 1);
    SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, row->kind == form::ControlKind::Label
                         ? RGB(form::kLabelRed, form::kLabelGreen, form::kLabelBlue)
                         : GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(canvasBrush_);
}

const form::ControlRow* Form1::RowOf(HWND control) const {
    const auto found = std::find(controls_.begin(), controls_.end(), control);
    if (found == controls_.end()) {
        return nullptr;
    }
    return &form::MainWindowControls()[static_cast<std::size_t>(found - controls_.begin())];
}

HWND Form1::Control(std::string_view name) const {
    const auto rows = form::MainWindowControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (name == rows[i].name) {
            return controls_[i];
        }
    }
    return nullptr;
}

void Form1::OnCommand(int id, WORD notification) {
    const auto rows = form::MainWindowControls();
    const auto index = static_cast<std::size_t>(id - kFirstControlId);
    if (id < kFirstControlId || index >= rows.size()) {
        return;
    }
    for (const Handler& handler : kHandlers) {
        if (handler.notification == notification &&
            std::strcmp(handler.control, rows[index].name) == 0) {
            (this->*handler.handle)();
            return;
        }
    }
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr || form->window_ == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->Handle(window, message, wParam, lParam);
}

LRESULT Form1::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0) {
            OnCommand(LOWORD(wParam), HIWORD(wParam));
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        return ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ERASEBKGND:
        PaintBackground(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_MOUSEWHEEL: {
        // The wheel goes to the focused field; the output area under the
        // pointer is what the user means to scroll.
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        HWND output = Control("Label10");
        RECT area;
        GetWindowRect(output, &area);
        if (PtInRect(&area, point)) {
            return SendMessageW(output, message, wParam, lParam);
        }
        break;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            focus_ = GetFocus();
        } else if (focus_ != nullptr && IsChild(window_, focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case 0x02E0: { // WM_DPICHANGED: the window moved to a monitor of another scale
        const int dpi = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        const SIZE size = WindowSizeFor(ClientSize(dpi), kFormStyle, kFormExStyle, dpi);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(dpi);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Form1::Check1_Click() {
    presenter_.Check1_Click();
}

void Form1::Check2_Click() {
    presenter_.Check2_Click();
}

void Form1::Command1_Click() {
    presenter_.Command1_Click();
}

void Form1::Command2_Click() {
    presenter_.Command2_Click();
}

void Form1::Command3_Click() {
    presenter_.Command3_Click();
}

void Form1::Command4_Click() {
    presenter_.Command4_Click();
}

void Form1::Command5_Click() {
    presenter_.Command5_Click();
}

void Form1::Command6_Click() {
    presenter_.Command6_Click();
}

void Form1::Combo1_Click() {
    presenter_.Combo1_Click();
}

std::string Form1::Text(std::string_view control) const {
    HWND handle = Control(control);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle)), L'\0');
    if (!text.empty()) {
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(handle, text.data(), static_cast<int>(text.size()) + 1)));
    }
    return Narrow(text);
}

void Form1::SetText(std::string_view control, const std::string& text) {
    HWND handle = Control(control);
    SetWindowTextW(handle, Widen(text).c_str());
    const form::ControlRow* row = RowOf(handle);
    if (row != nullptr && row->kind == form::ControlKind::Label) {
        // Sized to the new text; the picture comes back where the old was.
        RECT old;
        GetWindowRect(handle, &old);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&old), 2);
        PlaceControl(*row, handle, fonts_->For(*row), dpi_);
        InvalidateRect(window_, &old, TRUE);
    }
}

bool Form1::Checked(std::string_view control) const {
    return SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1::SetChecked(std::string_view control, bool checked) {
    SendMessageW(Control(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form1::Focus(std::string_view control) {
    SetFocus(Control(control));
}

void Form1::SetEnabled(std::string_view control, bool enabled) {
    HWND handle = Control(control);
    EnableWindow(handle, enabled ? TRUE : FALSE);
    InvalidateRect(handle, nullptr, TRUE);
}

int Form1::Selection(std::string_view control) const {
    return static_cast<int>(SendMessageW(Control(control), CB_GETCURSEL, 0, 0));
}

bool Form1::EditAccounts(std::vector<form::AccountRow>& rows) {
    return win32::EditAccounts(window_, rows);
}

void Form1::CopyToClipboard(const std::string& text) {
    const std::wstring wide = Widen(text);
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !(open = OpenClipboard(window_)); ++attempt) {
        Sleep(20);
    }
    if (!open) {
        return;
    }
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void Form1::ShowInformation(const std::string& title, const std::string& text) {
    MessageBoxW(window_, Widen(text).c_str(), Widen(title).c_str(), MB_ICONINFORMATION | MB_OK);
}

void Form1::OpenWebPage(const std::string& address) {
    // The shell may hand the address to COM objects; once is enough, and it
    // stays for the rest of the run.
    static const HRESULT com =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)com;
    ui::ShellOpen(window_, Widen(address));
}

} // namespace tolvane::win32
