#include "ui/win32/Form1.h"

#include "form/Texts.h"
#include "ui/win32/AccountsDialog.h"
#include "ui/win32/DetailsBox.h"
#include "ui/win32/OutputArea.h"
#include "ui/win32/Picture.h"
#include "ui/win32/ResourceIds.h"
#include "win32/Dpi.h"
#include "win32/Files.h"
#include "win32/Shell.h"
#include "win32/Text.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

namespace tolvane::win32 {
namespace {

constexpr const wchar_t* kFormClass = L"TolvaneForm1";
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                             WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
SIZE ClientSize(int dpi) {
    return {form::TwipsToPixels(form::kClientWidthTwips, dpi),
            form::TwipsToPixels(form::kClientHeightTwips, dpi)};
}

// The picture from the top-left corner, unscaled at 96 dpi; the window colour
// past it, up to `client` or the client area's own size, whichever is larger.
Bitmap MakeCanvas(int dpi, SIZE client = {}) {
    const SIZE own = ClientSize(dpi);
    const SIZE size{std::max(own.cx, client.cx), std::max(own.cy, client.cy)};
    Bitmap picture = LoadPicture(TOLVANE_IDR_BACKGROUND, dpi);
    BITMAP info{};
    if (picture && GetObjectW(picture.get(), sizeof(info), &info) != 0 && info.bmWidth >= size.cx &&
        info.bmHeight >= size.cy) {
        return picture; // covers the whole client area as it is
    }
    HDC screen = GetDC(nullptr);
    Bitmap canvas(CreateCompatibleBitmap(screen, size.cx, size.cy));
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas.get());
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (picture) {
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ oldPicture = SelectObject(source, picture.get());
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, oldPicture);
        DeleteDC(source);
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
    // The focus cues show from the start, not only once Alt or Tab is pressed.
    SendMessageW(window_, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetBackground(MakeCanvas(dpi));
    canvasSize_ = ClientSize(dpi);
    // A file dropped on the window is read as the router's export.
    DragAcceptFiles(window_, TRUE);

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
        controls_[i] = CreateControl(rows[i], window_, fonts_->For(rows[i]), dpi_);
        if (rows[i].tabIndex >= 0) {
            ReportFocus(controls_[i]);
        }
    }
    focus_ = controls_[form::IndexOf(form::kFirstFocus)];
}

void Form1::Layout(int dpi) {
    dpi_ = dpi;
    auto fonts = std::make_unique<FontSet>(dpi);
    const auto rows = form::MainWindowControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PlaceControl(rows[i], controls_[i], fonts->For(rows[i]), dpi);
    }
    fonts_ = std::move(fonts); // the old fonts are unused by now
    canvasSize_ = {};
    Resized();
}

void Form1::Resized() {
    RECT client{};
    GetClientRect(window_, &client);
    const SIZE own = ClientSize(dpi_);
    const int extraWidth = MulDiv(client.right - own.cx, form::kTwipsPerInch, dpi_);
    const int extraHeight = MulDiv(client.bottom - own.cy, form::kTwipsPerInch, dpi_);
    const auto rows = form::MainWindowControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const form::ControlRow grown = form::Grown(rows[i], extraWidth, extraHeight);
        if (grown.top != rows[i].top || grown.width != rows[i].width ||
            grown.height != rows[i].height || rows[i].id == form::Control::Output ||
            rows[i].id == form::Control::Findings) {
            PlaceControl(grown, controls_[i], fonts_->For(rows[i]), dpi_);
        }
    }
    // A canvas smaller than the client area would repeat behind the controls.
    if (client.right > canvasSize_.cx || client.bottom > canvasSize_.cy || !canvas_) {
        canvasSize_ = {std::max<LONG>(client.right, canvasSize_.cx),
                       std::max<LONG>(client.bottom, canvasSize_.cy)};
        SetBackground(MakeCanvas(dpi_, canvasSize_));
    }
    InvalidateRect(window_, nullptr, TRUE);
}

void Form1::SetBackground(Bitmap canvas) {
    Brush brush(CreatePatternBrush(canvas.get()));
    canvasBrush_ = std::move(brush);
    canvas_ = std::move(canvas);
}

void Form1::PaintBackground(HDC dc) const {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, canvas_.get());
    RECT client{};
    GetClientRect(window_, &client);
    BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    if (marked_ != nullptr) {
        // A frame in the highlight colour, as the Qt window draws: flat
        // buttons, check boxes and lists show little or nothing of their own.
        const RECT outer = MarkPlace(marked_);
        const int width = std::max(1, MulDiv(2, dpi_, USER_DEFAULT_SCREEN_DPI));
        HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
        const RECT sides[] = {{outer.left, outer.top, outer.right, outer.top + width},
                              {outer.left, outer.bottom - width, outer.right, outer.bottom},
                              {outer.left, outer.top, outer.left + width, outer.bottom},
                              {outer.right - width, outer.top, outer.right, outer.bottom}};
        for (const RECT& side : sides) {
            FillRect(dc, &side, brush);
        }
    }
}

RECT Form1::MarkPlace(HWND control) const {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    // One pixel clear of the control, then the frame.
    const int out = 1 + std::max(1, MulDiv(2, dpi_, USER_DEFAULT_SCREEN_DPI));
    InflateRect(&place, out, out);
    return place;
}

void Form1::Mark(HWND control) {
    if (control == marked_) {
        return;
    }
    for (HWND place : {marked_, control}) {
        if (place != nullptr) {
            const RECT rect = MarkPlace(place);
            InvalidateRect(window_, &rect, TRUE);
        }
    }
    marked_ = control;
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
    // A script out of date is greyed.
    SetTextColor(dc,
                 row->kind == form::ControlKind::Label
                     ? RGB(form::kLabelRed, form::kLabelGreen, form::kLabelBlue)
                     : GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    return reinterpret_cast<LRESULT>(canvasBrush_.get());
}

const form::ControlRow* Form1::RowOf(HWND control) const {
    const auto found = std::find(controls_.begin(), controls_.end(), control);
    if (found == controls_.end()) {
        return nullptr;
    }
    return &form::MainWindowControls()[static_cast<std::size_t>(found - controls_.begin())];
}

HWND Form1::Child(form::Control id) const {
    const std::size_t index = form::IndexOf(id);
    return index < controls_.size() ? controls_[index] : nullptr;
}

void Form1::OnCommand(int id, WORD notification) {
    const form::ControlRow* row = RowOfId(id);
    if (row == nullptr) {
        return;
    }
    if (const std::optional<form::Event> event = EventOf(row->kind, notification)) {
        presenter_.Handle(row->id, *event);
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
        // Enter, which the dialog manager reports as IDOK, opens the focused
        // findings list's lines.
        if (LOWORD(wParam) == IDOK) {
            // Enter, which the dialog manager reports as IDOK: on the findings
            // list it opens its lines, in a field it generates, and so it does
            // on a box or a drop-down list (a button takes it as its click).
            if (const form::ControlRow* row = RowOf(GetFocus()); row != nullptr) {
                if (row->kind == form::ControlKind::ListBox ||
                    row->kind == form::ControlKind::TextField) {
                    presenter_.Handle(row->id, form::Event::Open);
                } else if (row->kind == form::ControlKind::CheckBox ||
                           row->kind == form::ControlKind::DropDownList) {
                    presenter_.Handle(form::Control::Generate, form::Event::Click);
                }
            }
        } else if (lParam != 0) {
            OnCommand(LOWORD(wParam), HIWORD(wParam));
        }
        return 0;
    case kFocusMessage: {
        auto* control = reinterpret_cast<HWND>(lParam);
        Mark(wParam != 0 ? control : (control == marked_ ? nullptr : marked_));
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        return ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLOREDIT: {
        // Said outright: left to the default, wine draws the fields' text in
        // a grey that reads as disabled.
        auto* dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_ERASEBKGND:
        PaintBackground(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_MOUSEWHEEL: {
        // The wheel goes to the focused field; the output area under the
        // pointer is what the user means to scroll.
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        HWND output = Child(form::Control::Output);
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
    case WM_DPICHANGED: {
        const int dpi = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        const SIZE size = WindowSizeFor(ClientSize(dpi), kFormStyle, kFormExStyle, dpi);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(dpi);
        return 0;
    }
    case WM_MEASUREITEM: {
        // Asked once as the list is made; FitListRows sets it from the font.
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        measure->itemHeight = static_cast<UINT>(MulDiv(16, dpi_, USER_DEFAULT_SCREEN_DPI));
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_LISTBOX) {
            DrawListItem(*item);
            return TRUE;
        }
        break;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED && !controls_.empty() && fonts_) {
            Resized();
        }
        break;
    case WM_GETMINMAXINFO: {
        // Smaller than its own size, the window would cut its controls off.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const int dpi = window_ != nullptr ? dpi_ : USER_DEFAULT_SCREEN_DPI;
        const SIZE least = WindowSizeFor(ClientSize(dpi), kFormStyle, kFormExStyle, dpi);
        limits->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_DROPFILES: {
        const std::vector<std::wstring> files = TakeDroppedFiles(reinterpret_cast<HDROP>(wParam));
        if (files.size() == 1) {
            presenter_.ReadExport(Narrow(files.front()));
        }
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

// The FormView operations, for every kind as FormView lays down.

std::string Form1::Text(form::Control control) const {
    const form::ControlRow* row = form::FindControl(control);
    if (row == nullptr) {
        return {};
    }
    HWND handle = Child(control);
    if (row->kind == form::ControlKind::ListBox) {
        std::string items;
        const LRESULT count = SendMessageW(handle, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const auto item = static_cast<WPARAM>(i);
            std::wstring text(
                static_cast<std::size_t>(SendMessageW(handle, LB_GETTEXTLEN, item, 0)) + 1, L'\0');
            text.resize(static_cast<std::size_t>(
                SendMessageW(handle, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
            if (i > 0) {
                items += '\n';
            }
            items += Narrow(text);
        }
        return items;
    }
    if (row->kind == form::ControlKind::DropDownList) {
        const auto item = static_cast<WPARAM>(SendMessageW(handle, CB_GETCURSEL, 0, 0));
        const LRESULT length = SendMessageW(handle, CB_GETLBTEXTLEN, item, 0);
        if (length == CB_ERR) {
            return {};
        }
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            SendMessageW(handle, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
        return Narrow(text);
    }
    return Narrow(WindowText(handle));
}

void Form1::SetText(form::Control control, const std::string& text) {
    const form::ControlRow* row = form::FindControl(control);
    if (row == nullptr || row->kind == form::ControlKind::DropDownList) {
        return; // a list's items stay as the table has them
    }
    HWND handle = Child(control);
    if (row->kind == form::ControlKind::ListBox) {
        SetListItems(handle, row->kind, text);
        return;
    }
    SetWindowTextW(handle, Widen(text).c_str());
    if (row->kind == form::ControlKind::Label) {
        // Sized to the new text; the picture comes back where the old was.
        RECT old;
        GetWindowRect(handle, &old);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&old), 2);
        PlaceControl(*row, handle, fonts_->For(*row), dpi_);
        InvalidateRect(window_, &old, TRUE);
    }
}

bool Form1::Checked(form::Control control) const {
    const form::ControlRow* row = form::FindControl(control);
    return row != nullptr && row->kind == form::ControlKind::CheckBox &&
           SendMessageW(Child(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1::SetChecked(form::Control control, bool checked) {
    const form::ControlRow* row = form::FindControl(control);
    if (row != nullptr && row->kind == form::ControlKind::CheckBox) {
        SendMessageW(Child(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Form1::Focus(form::Control control) {
    const form::ControlRow* row = form::FindControl(control);
    if (row != nullptr && row->tabIndex >= 0) {
        SetFocus(Child(control));
    }
}

void Form1::SetEnabled(form::Control control, bool enabled) {
    HWND handle = Child(control);
    if (handle == nullptr) {
        return;
    }
    EnableWindow(handle, enabled ? TRUE : FALSE);
    InvalidateRect(handle, nullptr, TRUE);
}

int Form1::Selection(form::Control control) const {
    const form::ControlRow* row = form::FindControl(control);
    if (row == nullptr || row->kind != form::ControlKind::DropDownList) {
        return -1;
    }
    return static_cast<int>(SendMessageW(Child(control), CB_GETCURSEL, 0, 0));
}

void Form1::SetSelection(form::Control control, int index) {
    const form::ControlRow* row = form::FindControl(control);
    HWND handle = Child(control);
    // CB_SETCURSEL sends no CBN_SELCHANGE: the presenter chose it.
    if (row != nullptr && row->kind == form::ControlKind::DropDownList && index >= 0 &&
        index < SendMessageW(handle, CB_GETCOUNT, 0, 0)) {
        SendMessageW(handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

bool Form1::EditAccounts(form::Accounts& accounts, const form::AccountsCheck& check) {
    return win32::EditAccounts(window_, accounts, check);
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

void Form1::ShowBox(form::BoxIcon icon, const std::string& title, const std::string& text) {
    const UINT shown = icon == form::BoxIcon::Error     ? MB_ICONERROR
                       : icon == form::BoxIcon::Warning ? MB_ICONWARNING
                                                        : MB_ICONINFORMATION;
    MessageBoxW(window_, Widen(text).c_str(), Widen(title).c_str(), shown | MB_OK);
}

void Form1::ShowDetails(const std::string& title, const std::string& text,
                        const std::string& commands) {
    if (ShowDetailsBox(window_, title, text, commands.empty() ? "" : form::CopyCommandText())) {
        CopyToClipboard(commands);
    }
}

void Form1::OpenWebPage(const std::string& address) {
    // The shell may hand the address to COM objects; once is enough, and it
    // stays for the rest of the run.
    static const HRESULT com =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)com;
    ShellOpen(window_, Widen(address));
}

std::optional<std::string> Form1::ChooseFile(const std::string& title,
                                             const std::vector<form::FileType>& types,
                                             const std::string& folder) {
    std::vector<FileFilter> filters;
    for (const form::FileType& type : types) {
        filters.push_back({Widen(type.name), Widen(type.patterns)});
    }
    const std::optional<std::wstring> path =
        ChooseFileToOpen(window_, Widen(title), filters, Widen(folder));
    if (!path) {
        return std::nullopt;
    }
    return Narrow(*path);
}

} // namespace tolvane::win32
