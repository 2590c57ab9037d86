#include "ui/win32/AccountsDialog.h"

#include "form/Accounts.h"
#include "form/Texts.h"
#include "win32/Dpi.h"
#include "win32/Fields.h"
#include "win32/Fonts.h"
#include "win32/Gdi.h"
#include "win32/SystemFunction.h"
#include "win32/Text.h"

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace tolvane::win32 {
namespace {

// Sizes at 96 dpi, in pixels; scaled to the owner's DPI.
constexpr int kMargin = 10;
constexpr int kGap = 6;
constexpr int kHeadingHeight = 18;
constexpr int kRowHeight = 26;
constexpr int kFieldHeight = 22;
constexpr int kCheckBoxWidth = 130;
constexpr int kSettingLabelWidth = 150; // the WAN list's box, the direct field's label
constexpr int kWanListWidth = 120;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
constexpr int kMaxVisibleRows = 10;
constexpr int kFontPoints = 9;

// A row's cells have the ids kFirstRowId + row * IdsPerRow() + column, in the
// order of the column table, which Tab follows; a weight's arrows have the
// cell's id + the number of columns.
constexpr int kFirstRowId = 1000;
constexpr int kShowPasswordsId = 100;
constexpr int kPaneId = 101;
constexpr int kJoinWanListId = 102;
constexpr int kWanListId = 103;
constexpr int kDirectId = 104;
constexpr int kFaultId = 105;
constexpr int kOneMacId = 106;
constexpr int kSessionPortId = 107;
constexpr int kSessionCountId = 108;
constexpr int kAddSessionsId = 109;
constexpr int kFaultLines = 2; // what OK found wrong, above the buttons

int ColumnCount() {
    return static_cast<int>(form::AccountColumns().size());
}

int IdsPerRow() {
    return 2 * ColumnCount();
}

constexpr wchar_t kPaneClass[] = L"TolvaneAccountRows";

int ClampWeight(int weight) {
    return std::clamp(weight, kBackupWeight, kMaxWeight);
}

// A weight as its field shows it: 0 is a backup line, named as such.
std::wstring WeightText(int weight) {
    return weight == kBackupWeight ? Widen(form::Say(form::BackupWeightText()))
                                   : Widen(std::to_string(weight));
}

// ES_NUMBER stops typed letters, not pasted ones. A weight out of range is
// read as typed, so that OK refuses it naming the range; blanks around it
// are no part of it, and a field with no number keeps the weight it had.
int ReadWeight(HWND field, int former) {
    std::wstring text = WindowText(field);
    text.erase(0, std::min(text.find_first_not_of(L" \t"), text.size()));
    text.erase(std::min(text.find_last_not_of(L" \t") + 1, text.size()));
    if (text == WeightText(kBackupWeight)) {
        return kBackupWeight;
    }
    if (text.empty()) {
        return former;
    }
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return former;
        }
        value = std::min(value * 10 + (c - L'0'), 1000); // past the range either way
    }
    return value;
}

struct Dialog {
    form::Accounts& accounts;
    std::vector<form::AccountRow>& rows;
    const form::AccountsCheck& check;
    int dpi;
    HFONT font;
    HWND pane = nullptr;
    int rowHeight = 0;
    int scroll = 0; // how far the rows are scrolled up, in pixels
    WPARAM mask = '*';
    SIZE client{};   // the client area as last laid out; 0 until it is
    SIZE smallest{}; // the frame as first laid out: it grows, never shrinks past it

    int Scale(int pixels) const { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); }
    HWND Field(std::size_t row, std::size_t column) const {
        return GetDlgItem(pane, kFirstRowId + static_cast<int>(row) * IdsPerRow() +
                                    static_cast<int>(column));
    }
};

// The kind line `row`'s drop-down in `column` shows.
UplinkKind KindShown(const Dialog& dialog, std::size_t row, std::size_t column) {
    const LRESULT index = SendMessageW(dialog.Field(row, column), CB_GETCURSEL, 0, 0);
    const auto kinds = form::LineKinds();
    return index >= 0 && static_cast<std::size_t>(index) < kinds.size()
               ? kinds[static_cast<std::size_t>(index)].kind
               : UplinkKind::Pppoe;
}

// The column of the row cell a WM_COMMAND comes from.
std::size_t CellColumn(WPARAM wParam) {
    return static_cast<std::size_t>((LOWORD(wParam) - kFirstRowId) % IdsPerRow());
}

// The MAC column as the ports and kinds now stand.
void ShowMacs(const Dialog& dialog);
// The first cell of a row that takes the focus.
std::size_t FirstField();

// Greys the cells line `row`'s kind does not use.
void GreyRow(const Dialog& dialog, std::size_t row) {
    const auto columns = form::AccountColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].kind != form::ColumnKind::Kind) {
            continue;
        }
        const UplinkKind kind = KindShown(dialog, row, c);
        for (std::size_t other = 0; other < columns.size(); ++other) {
            EnableWindow(dialog.Field(row, other), form::CellUsed(columns[other], kind));
        }
    }
}

HWND AddControl(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                DWORD exStyle, RECT at, int id, HFONT font) {
    HWND control = CreateWindowExW(
        exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, at.left, at.top,
        at.right - at.left, at.bottom - at.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // Left in the default GUI font, Chinese would show as boxes under wine.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (lstrcmpiW(windowClass, L"EDIT") == 0) {
        SelectAllOnCtrlA(control);
    }
    return control;
}

RECT At(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

// Where a window of `size` starts to be centred on [low, high), kept inside
// the work area [workLow, workHigh) as far as it fits.
int Centred(LONG low, LONG high, int size, LONG workLow, LONG workHigh) {
    const LONG start = (low + high - size) / 2;
    return static_cast<int>(std::max(workLow, std::min(start, workHigh - size)));
}

int PageHeight(const Dialog& dialog) {
    RECT page;
    GetClientRect(dialog.pane, &page);
    return static_cast<int>(page.bottom);
}

void ScrollRowsTo(Dialog& dialog, int position) {
    const int content = static_cast<int>(dialog.rows.size()) * dialog.rowHeight;
    position = std::clamp(position, 0, std::max(0, content - PageHeight(dialog)));
    if (position == dialog.scroll) {
        return;
    }
    ScrollWindowEx(dialog.pane, 0, dialog.scroll - position, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    dialog.scroll = position;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(dialog.pane, SB_VERT, &info, TRUE);
}

void ShowRow(Dialog& dialog, int row) {
    const int top = row * dialog.rowHeight;
    const int page = PageHeight(dialog);
    if (top < dialog.scroll) {
        ScrollRowsTo(dialog, top);
    } else if (top + dialog.rowHeight > dialog.scroll + page) {
        ScrollRowsTo(dialog, top + dialog.rowHeight - page);
    }
}

// The rows live in this child window, so they scroll under the headings while
// the check box and buttons stay put. WS_EX_CONTROLPARENT lets Tab enter it.
LRESULT CALLBACK PaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(pane, GWLP_USERDATA));
    if (dialog == nullptr) {
        return DefWindowProcW(pane, message, wParam, lParam);
    }
    switch (message) {
    case WM_VSCROLL: {
        // The weight arrows report here too, with their own handle.
        if (lParam != 0) {
            return 0;
        }
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(pane, SB_VERT, &info);
        int position = dialog->scroll;
        switch (LOWORD(wParam)) {
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = info.nMax;
            break;
        case SB_LINEUP:
            position -= dialog->rowHeight;
            break;
        case SB_LINEDOWN:
            position += dialog->rowHeight;
            break;
        case SB_PAGEUP:
            position -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            position += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            position = info.nTrackPos;
            break;
        default:
            break;
        }
        ScrollRowsTo(*dialog, position);
        return 0;
    }
    case WM_MOUSEWHEEL:
        ScrollRowsTo(*dialog, dialog->scroll - GET_WHEEL_DELTA_WPARAM(wParam) * 3 *
                                                   dialog->rowHeight / WHEEL_DELTA);
        return 0;
    case WM_COMMAND:
        // A field reached by Tab or a click is brought into view.
        if ((HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == CBN_SETFOCUS) &&
            LOWORD(wParam) >= kFirstRowId) {
            ShowRow(*dialog, (LOWORD(wParam) - kFirstRowId) / IdsPerRow());
            return 0;
        }
        // A weight typed as 0 shows as backup at once, selected so the next
        // digit replaces it.
        // Who dials with which MAC follows the ports as they are typed or chosen.
        if ((HIWORD(wParam) == CBN_EDITCHANGE || HIWORD(wParam) == CBN_SELCHANGE ||
             HIWORD(wParam) == EN_CHANGE) &&
            LOWORD(wParam) >= kFirstRowId && CellColumn(wParam) < form::AccountColumns().size() &&
            form::AccountColumns()[CellColumn(wParam)].kind == form::ColumnKind::Port) {
            // A choice from the list is the field's text only after this message.
            PostMessageW(GetParent(pane), WM_APP, 0, 0);
            return 0;
        }
        if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) >= kFirstRowId) {
            const auto column = CellColumn(wParam);
            const auto columns = form::AccountColumns();
            HWND field = reinterpret_cast<HWND>(lParam);
            if (column < columns.size() && columns[column].kind == form::ColumnKind::Weight &&
                ReadWeight(field, -1) == kBackupWeight &&
                WindowText(field) != WeightText(kBackupWeight)) {
                SetWindowTextW(field, WeightText(kBackupWeight).c_str());
                SendMessageW(field, EM_SETSEL, 0, -1);
            }
            return 0;
        }
        if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) >= kFirstRowId) {
            GreyRow(*dialog,
                    static_cast<std::size_t>((LOWORD(wParam) - kFirstRowId) / IdsPerRow()));
            ShowMacs(*dialog);
            return 0;
        }
        break;
    case WM_NOTIFY: {
        // A weight's arrows: the field shows the new weight, 0 as backup.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UDN_DELTAPOS) {
            const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
            HWND field = GetDlgItem(pane, static_cast<int>(header->idFrom) - ColumnCount());
            const int weight = ClampWeight(ReadWeight(field, kMinWeight) + change->iDelta);
            SetWindowTextW(field, WeightText(weight).c_str());
            SendMessageW(header->hwndFrom, UDM_SETPOS32, 0, weight);
            return 1; // the field is written here
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(pane, message, wParam, lParam);
}

// Where each field keeps the procedure PassWheelOn hands everything else to:
// the EDIT class's own, or the up-down control's for its buddy.
constexpr const wchar_t* kEditProcProperty = L"TolvaneEditProc";

// Edits keep the wheel to themselves under wine, even single-line ones: over a
// row it scrolls the rows instead.
LRESULT CALLBACK PassWheelOn(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        return SendMessageW(GetParent(field), message, wParam, lParam);
    }
    const auto proc = reinterpret_cast<WNDPROC>(GetPropW(field, kEditProcProperty));
    if (message == WM_NCDESTROY) {
        RemovePropW(field, kEditProcProperty);
    }
    return CallWindowProcW(proc, field, message, wParam, lParam);
}

void RegisterPaneClass() {
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = PaneProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kPaneClass;
        return RegisterClassExW(&windowClass);
    }();
    static_cast<void>(registered);
}

// The up-down arrows beside a weight's field, at the field's right.
void AddArrows(const Dialog& dialog, HWND field, int id, int weight) {
    // UDS_ALIGNRIGHT takes the arrows' width from the field's cell.
    HWND arrows =
        CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                        // The field's text is written on UDN_DELTAPOS, so that 0 reads as backup.
                        WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                        0, 0, 0, dialog.pane, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(field), 0);
    SendMessageW(arrows, UDM_SETRANGE32, kBackupWeight, kMaxWeight);
    SendMessageW(arrows, UDM_SETPOS32, 0, weight);
}

void AddRow(Dialog& dialog, std::size_t row, const std::vector<int>& columnLeft) {
    const form::AccountRow& account = dialog.rows[row];
    const int top = static_cast<int>(row) * dialog.rowHeight +
                    (dialog.rowHeight - dialog.Scale(kFieldHeight)) / 2;
    const int height = dialog.Scale(kFieldHeight);
    const auto columns = form::AccountColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const form::AccountColumn& column = columns[c];
        const int id = kFirstRowId + static_cast<int>(row) * IdsPerRow() + static_cast<int>(c);
        const RECT cell = At(columnLeft[c], top, dialog.Scale(column.width), height);
        HWND edit = nullptr;
        switch (column.kind) {
        case form::ColumnKind::Shown:
            AddControl(dialog.pane, L"STATIC", Widen(account.*column.text),
                       SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0, cell, id,
                       dialog.font);
            break;
        case form::ColumnKind::Text:
            edit = AddControl(dialog.pane, L"EDIT", Widen(account.*column.text),
                              WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, cell, id, dialog.font);
            break;
        case form::ColumnKind::Password:
            edit = AddControl(dialog.pane, L"EDIT", Widen(account.*column.text),
                              WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE, cell, id,
                              dialog.font);
            dialog.mask = SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0);
            break;
        case form::ColumnKind::Port: {
            if (dialog.accounts.ports.empty()) {
                edit = AddControl(dialog.pane, L"EDIT", Widen(account.*column.text),
                                  WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, cell, id,
                                  dialog.font);
                break;
            }
            // The router's ports, and any other name typed.
            RECT list = cell;
            list.bottom += dialog.Scale(kFieldHeight) * 8;
            HWND ports = AddControl(dialog.pane, L"COMBOBOX", L"",
                                    WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
                                    list, id, dialog.font);
            for (const std::string& port : dialog.accounts.ports) {
                SendMessageW(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(port).c_str()));
            }
            SetWindowTextW(ports, Widen(account.*column.text).c_str());
            break;
        }
        case form::ColumnKind::Kind: {
            // A drop-down list's height is its list's when open.
            RECT list = cell;
            list.bottom += dialog.Scale(kFieldHeight) * 6;
            HWND kinds =
                AddControl(dialog.pane, L"COMBOBOX", L"",
                           WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, list, id, dialog.font);
            for (const form::LineKind& kind : form::LineKinds()) {
                SendMessageW(kinds, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(Widen(form::Say(kind.name)).c_str()));
            }
            SendMessageW(kinds, CB_SETCURSEL,
                         static_cast<WPARAM>(form::LineKindIndex(account.*column.choice)), 0);
            break;
        }
        case form::ColumnKind::Weight: {
            const int weight = ClampWeight(account.*column.number);
            edit = AddControl(dialog.pane, L"EDIT", WeightText(weight),
                              WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, cell, id,
                              dialog.font);
            SendMessageW(edit, EM_SETLIMITTEXT, 2, 0);
            AddArrows(dialog, edit, id + ColumnCount(), weight);
            break;
        }
        }
        if (edit != nullptr) {
            // Plain subclassing, so comctl32 need not be loaded with the program.
            const LONG_PTR proc =
                SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PassWheelOn));
            SetPropW(edit, kEditProcProperty, reinterpret_cast<HANDLE>(proc));
        }
    }
}

// Creates the controls, sizes the dialog to them and centres it on its owner.
void Populate(HWND window, Dialog& dialog) {
    dialog.rowHeight = dialog.Scale(kRowHeight);
    const int margin = dialog.Scale(kMargin);
    const int gap = dialog.Scale(kGap);
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const int edgeY = GetSystemMetrics(SM_CYEDGE);

    const auto columns = form::AccountColumns();
    std::vector<int> columnLeft;
    int rowWidth = 0;
    for (const form::AccountColumn& column : columns) {
        columnLeft.push_back(rowWidth);
        rowWidth += dialog.Scale(column.width) + gap;
    }
    rowWidth -= gap;
    // Room for the scroll bar is kept whether it shows or not.
    const int paneWidth = rowWidth + GetSystemMetrics(SM_CXVSCROLL) + 2 * edgeX;
    const int shownRows = std::clamp(static_cast<int>(dialog.rows.size()), 1, kMaxVisibleRows);
    const int pageHeight = shownRows * dialog.rowHeight;

    int top = margin;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        AddControl(window, L"STATIC", Widen(form::Say(columns[column].heading)),
                   SS_LEFT | SS_NOPREFIX, 0,
                   At(margin + edgeX + columnLeft[column], top, dialog.Scale(columns[column].width),
                      dialog.Scale(kHeadingHeight)),
                   -1, dialog.font);
    }
    top += dialog.Scale(kHeadingHeight);

    dialog.pane = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE, kPaneClass, nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, margin, top,
                                  paneWidth, pageHeight + 2 * edgeY, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPaneId)),
                                  GetModuleHandleW(nullptr), &dialog);
    for (std::size_t row = 0; row < dialog.rows.size(); ++row) {
        AddRow(dialog, row, columnLeft);
        GreyRow(dialog, row);
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = std::max(0, static_cast<int>(dialog.rows.size()) * dialog.rowHeight - 1);
    info.nPage = static_cast<UINT>(pageHeight);
    SetScrollInfo(dialog.pane, SB_VERT, &info, TRUE);
    top += pageHeight + 2 * edgeY + gap;

    const int buttonWidth = dialog.Scale(kButtonWidth);
    const int buttonHeight = dialog.Scale(kButtonHeight);
    const int right = margin + paneWidth;
    const int labelWidth = dialog.Scale(kSettingLabelWidth);
    const int fieldHeight = dialog.Scale(kFieldHeight);
    const int fieldLeft = margin + labelWidth + gap;
    AddControl(window, L"BUTTON", Widen(form::WanListText()), WS_TABSTOP | BS_AUTOCHECKBOX, 0,
               At(margin, top, labelWidth, fieldHeight), kJoinWanListId, dialog.font);
    CheckDlgButton(window, kJoinWanListId,
                   dialog.accounts.joinWanList ? BST_CHECKED : BST_UNCHECKED);
    HWND wanList =
        AddControl(window, L"EDIT", Widen(dialog.accounts.wanList), WS_TABSTOP | ES_AUTOHSCROLL,
                   WS_EX_CLIENTEDGE, At(fieldLeft, top, dialog.Scale(kWanListWidth), fieldHeight),
                   kWanListId, dialog.font);
    EnableWindow(wanList, dialog.accounts.joinWanList);
    top += fieldHeight + gap;
    AddControl(window, L"STATIC", Widen(form::DirectText()), SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE,
               0, At(margin, top, labelWidth, fieldHeight), -1, dialog.font);
    AddControl(window, L"EDIT", Widen(dialog.accounts.direct), WS_TABSTOP | ES_AUTOHSCROLL,
               WS_EX_CLIENTEDGE, At(fieldLeft, top, right - fieldLeft, fieldHeight), kDirectId,
               dialog.font);
    top += fieldHeight + gap;
    AddControl(window, L"STATIC", Widen(form::OneMacText()), SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE,
               0, At(margin, top, labelWidth, fieldHeight), -1, dialog.font);
    AddControl(window, L"EDIT", Widen(dialog.accounts.oneMac), WS_TABSTOP | ES_AUTOHSCROLL,
               WS_EX_CLIENTEDGE, At(fieldLeft, top, right - fieldLeft, fieldHeight), kOneMacId,
               dialog.font);
    top += fieldHeight + gap;
    // A quick way to several sessions on one port: lines added at the end.
    AddControl(window, L"STATIC", Widen(form::AddSessionsText()),
               SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, At(margin, top, labelWidth, fieldHeight),
               -1, dialog.font);
    RECT portList = At(fieldLeft, top, dialog.Scale(kWanListWidth), fieldHeight);
    portList.bottom += dialog.Scale(kFieldHeight) * 8;
    HWND sessionPort = AddControl(window, L"COMBOBOX", L"",
                                  WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
                                  portList, kSessionPortId, dialog.font);
    for (const std::string& port : dialog.accounts.ports) {
        SendMessageW(sessionPort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(port).c_str()));
    }
    const int countLeft = fieldLeft + dialog.Scale(kWanListWidth) + gap;
    AddControl(window, L"EDIT", L"2", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
               At(countLeft, top, dialog.Scale(40), fieldHeight), kSessionCountId, dialog.font);
    AddControl(window, L"BUTTON", Widen(form::AddSessionsButtonText()), WS_TABSTOP | BS_PUSHBUTTON,
               0, At(countLeft + dialog.Scale(40) + gap, top, buttonWidth, fieldHeight),
               kAddSessionsId, dialog.font);
    top += fieldHeight + gap;
    const int faultHeight = kFaultLines * dialog.Scale(kHeadingHeight);
    AddControl(window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0,
               At(margin, top, right - margin, faultHeight), kFaultId, dialog.font);
    top += faultHeight + gap;

    AddControl(window, L"BUTTON", Widen(form::ShowPasswordsText()), WS_TABSTOP | BS_AUTOCHECKBOX, 0,
               At(margin, top, dialog.Scale(kCheckBoxWidth), buttonHeight), kShowPasswordsId,
               dialog.font);
    AddControl(window, L"BUTTON", Widen(form::OkText()), WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
               At(right - 2 * buttonWidth - gap, top, buttonWidth, buttonHeight), IDOK,
               dialog.font);
    AddControl(window, L"BUTTON", Widen(form::CancelText()), WS_TABSTOP | BS_PUSHBUTTON, 0,
               At(right - buttonWidth, top, buttonWidth, buttonHeight), IDCANCEL, dialog.font);

    RECT frame{0, 0, right + margin, top + buttonHeight + margin};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND owner = GetWindow(window, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT around = monitor.rcWork;
    if (owner != nullptr) {
        GetWindowRect(owner, &around);
    }
    const RECT& work = monitor.rcWork;
    const int left = Centred(around.left, around.right, width, work.left, work.right);
    const int y = Centred(around.top, around.bottom, height, work.top, work.bottom);
    // Set first: a frame that can be resized is otherwise kept within the screen.
    dialog.smallest = {width, height};
    SetWindowPos(window, nullptr, left, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window, &client);
    dialog.client = {client.right, client.bottom};
}

// A larger dialog gives its room to the rows: the pane grows, what lies below
// it moves down, the buttons keep to the right edge and the fields that end
// there widen.
void Resized(HWND window, Dialog& dialog, SIZE client) {
    if (dialog.client.cx == 0 || dialog.pane == nullptr) {
        return; // still being laid out
    }
    const int dx = client.cx - dialog.client.cx;
    const int dy = client.cy - dialog.client.cy;
    dialog.client = client;
    RECT pane{};
    GetWindowRect(dialog.pane, &pane);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&pane), 2);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        const int id = GetDlgCtrlID(child);
        if (child == dialog.pane) {
            place.right += dx;
            place.bottom += dy;
        } else if (place.top >= pane.bottom) {
            OffsetRect(&place, id == IDOK || id == IDCANCEL ? dx : 0, dy);
            place.right += id == kDirectId || id == kFaultId ? dx : 0;
        } else {
            continue;
        }
        SetWindowPos(child, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    info.nPage = static_cast<UINT>(PageHeight(dialog));
    SetScrollInfo(dialog.pane, SB_VERT, &info, TRUE);
    // More room may leave nothing to scroll.
    const int content = static_cast<int>(dialog.rows.size()) * dialog.rowHeight;
    ScrollRowsTo(dialog, std::min(dialog.scroll, std::max(0, content - PageHeight(dialog))));
    InvalidateRect(window, nullptr, TRUE);
}

void ShowPasswords(const Dialog& dialog, bool shown) {
    const auto columns = form::AccountColumns();
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].kind != form::ColumnKind::Password) {
            continue;
        }
        for (std::size_t row = 0; row < dialog.rows.size(); ++row) {
            HWND field = dialog.Field(row, column);
            SendMessageW(field, EM_SETPASSWORDCHAR, shown ? 0 : dialog.mask, 0);
            InvalidateRect(field, nullptr, TRUE);
        }
    }
}

// The values as the dialog shows them.
form::Accounts Read(HWND window, const Dialog& dialog) {
    form::Accounts read = dialog.accounts;
    std::vector<form::AccountRow>& edited = read.rows;
    const auto columns = form::AccountColumns();
    for (std::size_t row = 0; row < edited.size(); ++row) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const form::AccountColumn& column = columns[c];
            HWND field = dialog.Field(row, c);
            switch (column.kind) {
            case form::ColumnKind::Shown:
                break;
            case form::ColumnKind::Text:
            case form::ColumnKind::Password:
            case form::ColumnKind::Port:
                edited[row].*column.text = Narrow(WindowText(field));
                break;
            case form::ColumnKind::Weight:
                edited[row].*column.number =
                    ReadWeight(field, ClampWeight(edited[row].*column.number));
                break;
            case form::ColumnKind::Kind:
                edited[row].*column.choice = KindShown(dialog, row, c);
                break;
            }
        }
    }
    read.joinWanList = IsDlgButtonChecked(window, kJoinWanListId) == BST_CHECKED;
    read.wanList = Narrow(WindowText(GetDlgItem(window, kWanListId)));
    read.direct = Narrow(WindowText(GetDlgItem(window, kDirectId)));
    read.oneMac = Narrow(WindowText(GetDlgItem(window, kOneMacId)));
    return read;
}

// OK: keeps the values and closes, unless the check finds a fault; then
// says what it is and puts the focus on it.
void Accept(HWND window, Dialog& dialog) {
    form::Accounts read = Read(window, dialog);
    const std::optional<form::AccountsFault> fault =
        dialog.check ? dialog.check(read) : std::nullopt;
    if (!fault) {
        dialog.accounts = std::move(read);
        EndDialog(window, IDOK);
        return;
    }
    SetDlgItemTextW(window, kFaultId, Widen(fault->message).c_str());
    HWND at = GetDlgItem(window, kDirectId);
    if (fault->where == form::AccountsFault::Where::WanList) {
        at = GetDlgItem(window, kWanListId);
    } else if (fault->where == form::AccountsFault::Where::OneMac) {
        at = GetDlgItem(window, kOneMacId);
    } else if (fault->where == form::AccountsFault::Where::Cell) {
        ShowRow(dialog, static_cast<int>(fault->row));
        at = dialog.Field(fault->row, fault->column);
    }
    SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(at), TRUE);
    SendMessageW(at, EM_SETSEL, 0, -1);
}

void ShowMacs(const Dialog& dialog) {
    HWND window = GetParent(dialog.pane);
    form::Accounts values = Read(window, dialog);
    form::SessionMacs(values);
    const auto columns = form::AccountColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].text != &form::AccountRow::mac) {
            continue;
        }
        for (std::size_t row = 0; row < values.rows.size(); ++row) {
            SetWindowTextW(dialog.Field(row, c), Widen(values.rows[row].mac).c_str());
        }
    }
}

// The sessions the port and count below the rows ask for, as lines more:
// the dialog is laid out anew with them.
void AddSessions(HWND window, Dialog& dialog) {
    form::Accounts values = Read(window, dialog);
    const std::string port = Narrow(WindowText(GetDlgItem(window, kSessionPortId)));
    const int count = static_cast<int>(GetDlgItemInt(window, kSessionCountId, nullptr, FALSE));
    const std::size_t before = values.rows.size();
    form::AddSessions(values, port, count);
    if (values.rows.size() == before) {
        return;
    }
    dialog.accounts = std::move(values);
    while (HWND child = GetWindow(window, GW_CHILD)) {
        DestroyWindow(child);
    }
    dialog.scroll = 0;
    Populate(window, dialog);
    SetFocus(dialog.Field(before, FirstField()));
}

// The first cell of a row that takes the focus.
std::size_t FirstField() {
    const auto columns = form::AccountColumns();
    const auto found = std::find_if(columns.begin(), columns.end(), [](const auto& column) {
        return column.kind != form::ColumnKind::Shown;
    });
    return static_cast<std::size_t>(found - columns.begin());
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        dialog = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        SetWindowTextW(window, Widen(form::AccountsTitle()).c_str());
        Populate(window, *dialog);
        if (dialog->rows.empty()) {
            return TRUE;
        }
        {
            // Like the default focus, with the text selected to be typed over.
            HWND first = dialog->Field(0, FirstField());
            SetFocus(first);
            SendMessageW(first, EM_SETSEL, 0, -1);
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Accept(window, *dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(window, IDCANCEL);
            return TRUE;
        case kJoinWanListId:
            if (HIWORD(wParam) == BN_CLICKED) {
                EnableWindow(GetDlgItem(window, kWanListId),
                             IsDlgButtonChecked(window, kJoinWanListId) == BST_CHECKED);
            }
            return TRUE;
        case kAddSessionsId:
            if (HIWORD(wParam) == BN_CLICKED) {
                AddSessions(window, *dialog);
            }
            return TRUE;
        case kOneMacId:
            if (HIWORD(wParam) == EN_CHANGE) {
                ShowMacs(*dialog);
            }
            return TRUE;
        case kShowPasswordsId:
            if (HIWORD(wParam) == BN_CLICKED) {
                ShowPasswords(*dialog, IsDlgButtonChecked(window, kShowPasswordsId) == BST_CHECKED);
            }
            return TRUE;
        default:
            return FALSE;
        }
    case WM_APP: // a port changed
        ShowMacs(*dialog);
        return TRUE;
    case WM_CLOSE:
        EndDialog(window, IDCANCEL);
        return TRUE;
    case WM_SIZE:
        if (dialog != nullptr && wParam != SIZE_MINIMIZED) {
            Resized(window, *dialog, {LOWORD(lParam), HIWORD(lParam)});
        }
        return TRUE;
    case WM_GETMINMAXINFO:
        if (dialog != nullptr && dialog->smallest.cx > 0) {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {dialog->smallest.cx, dialog->smallest.cy};
            // As large as it was laid out, even where that is wider than the screen.
            limits->ptMaxTrackSize = {std::max(limits->ptMaxTrackSize.x, dialog->smallest.cx),
                                      std::max(limits->ptMaxTrackSize.y, dialog->smallest.cy)};
        }
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // What OK found wrong stands out.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kFaultId) {
            auto* dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(192, 0, 0));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// An empty dialog frame: the title and the controls are set in
// WM_INITDIALOG, sized in pixels rather than dialog units.
struct Template {
    DLGTEMPLATE frame;
    WORD menu;
    WORD windowClass;
    wchar_t title; // empty: the title is set with the controls
};
static_assert(offsetof(Template, menu) == sizeof(DLGTEMPLATE), "DLGTEMPLATE is packed");

// The up-down control lives in comctl32, loaded here on first use rather than
// linked: loading it when the program starts costs the main window tens of
// milliseconds it does not need.
void LoadUpDownClass() {
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto init = SystemFunction<InitFunction>(L"comctl32.dll", "InitCommonControlsEx");
    if (init != nullptr) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
        init(&controls);
    }
}

} // namespace

bool EditAccounts(HWND owner, form::Accounts& accounts, const form::AccountsCheck& check) {
    LoadUpDownClass();
    RegisterPaneClass();
    if (owner != nullptr) {
        owner = GetAncestor(owner, GA_ROOT);
    }

    // DialogBoxIndirect wants the template on a DWORD boundary.
    alignas(DWORD) Template dialogTemplate{};
    dialogTemplate.frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME;

    Dialog dialog{accounts, accounts.rows, check, WindowDpi(owner), nullptr};
    const Font font(form::CurrentLanguage() == form::Language::English
                        ? SystemFont(0, false, dialog.dpi)
                        : SongFont(L"宋体", kFontPoints, false, dialog.dpi));
    dialog.font = font.get();
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.frame, owner, DialogProc,
                                reinterpret_cast<LPARAM>(&dialog));
    return result == IDOK;
}

} // namespace tolvane::win32
