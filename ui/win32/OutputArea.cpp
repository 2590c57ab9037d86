#include "ui/win32/OutputArea.h"

#include "form/Wrap.h"
#include "win32/Text.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::win32 {
namespace {

// Characters shown of one line. A script line is a few hundred; only a pasted
// monster value gets near this, and wrapping all of it on every paint would
// stall the window. Copying still takes the whole text.
constexpr std::size_t kMaxShownPerLine = 4096;

// A stretch of one shown line on a row of its own (form/Wrap.h).
struct ShownRow {
    std::size_t line;
    std::size_t start;
    std::size_t length;
    bool continuation;
};

struct State {
    std::vector<std::wstring> shown; // the window text's lines as drawn
    std::vector<ShownRow> rows;      // at the current width
    HFONT font = nullptr;
    int textHeight = 0; // at the current width
    int lineHeight = 16;
    int indent = 0; // of a continuation row
    int top = 0;    // pixels scrolled past
};

State* StateOf(HWND window) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The lines, each over-long one cut short with an ellipsis; CR LF, CR and LF
// end lines.
std::vector<std::wstring> Shown(const std::wstring& text) {
    std::vector<std::wstring> shown;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::size_t cut = std::min(end, start + kMaxShownPerLine);
        if (cut < end && IS_LOW_SURROGATE(text[cut])) {
            --cut; // keep surrogate pairs whole
        }
        shown.push_back(text.substr(start, cut - start));
        if (cut < end) {
            shown.back() += L'\u2026';
        }
        if (end == text.size()) {
            break;
        }
        start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return shown;
}

int ClientHeight(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return client.bottom;
}

void ScrollTo(HWND window, State& state, int top) {
    const int maxTop = std::max(0, state.textHeight - ClientHeight(window));
    top = std::clamp(top, 0, maxTop);
    if (top == state.top) {
        return;
    }
    state.top = top;
    SetScrollPos(window, SB_VERT, top, TRUE);
    // Repainted rather than scrolled: the background does not move.
    InvalidateRect(window, nullptr, FALSE);
}

// Breaks the text into rows at the current width and sets the scroll bar
// from them. Showing or hiding the bar changes the width and comes back here
// through WM_SIZE; a narrower text is never shorter, so this settles at once.
void Measure(HWND window, State& state) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HGDIOBJ old =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    state.lineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
    SIZE blanks{};
    GetTextExtentPoint32W(dc, L"    ", 4, &blanks); // as RouterOS indents a continued line
    state.indent = blanks.cx;
    state.rows.clear();
    for (std::size_t line = 0; line < state.shown.size(); ++line) {
        const std::wstring& text = state.shown[line];
        const auto width = [&](std::size_t start, std::size_t length) {
            SIZE size{};
            GetTextExtentPoint32W(dc, text.data() + start, static_cast<int>(length), &size);
            return static_cast<double>(size.cx);
        };
        for (const form::Row& row : form::WrapAtBlanks(
                 std::wstring_view(text), std::max<LONG>(1, client.right), state.indent, width)) {
            state.rows.push_back({line, row.start, row.length, row.continuation});
        }
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    state.textHeight = static_cast<int>(state.rows.size()) * state.lineHeight;
    state.top =
        std::clamp(state.top, 0, std::max(0, state.textHeight - static_cast<int>(client.bottom)));

    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = std::max(0, state.textHeight - 1);
    info.nPage = static_cast<UINT>(client.bottom);
    info.nPos = state.top;
    InvalidateRect(window, nullptr, FALSE);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

void Paint(HWND window, const State& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    // The parent picks the background and the text colour, as for a label.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window)));
    FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    // Only the rows in the part to paint: a long script has hundreds.
    const int first =
        std::max(0, static_cast<int>((paint.rcPaint.top + state.top) / state.lineHeight));
    for (auto i = static_cast<std::size_t>(first); i < state.rows.size(); ++i) {
        const int y = static_cast<int>(i) * state.lineHeight - state.top;
        if (y >= paint.rcPaint.bottom) {
            break;
        }
        const ShownRow& row = state.rows[i];
        TextOutW(dc, row.continuation ? state.indent : 0, y,
                 state.shown[row.line].data() + row.start, static_cast<int>(row.length));
    }
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

void OnScroll(HWND window, State& state, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_VERT, &info);
    const int page = static_cast<int>(info.nPage);
    switch (request) {
    case SB_LINEUP:
        ScrollTo(window, state, state.top - state.lineHeight);
        break;
    case SB_LINEDOWN:
        ScrollTo(window, state, state.top + state.lineHeight);
        break;
    case SB_PAGEUP:
        ScrollTo(window, state, state.top - page);
        break;
    case SB_PAGEDOWN:
        ScrollTo(window, state, state.top + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        ScrollTo(window, state, info.nTrackPos);
        break;
    case SB_TOP:
        ScrollTo(window, state, 0);
        break;
    case SB_BOTTOM:
        ScrollTo(window, state, state.textHeight);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK OutputAreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new State));
        break;
    case WM_CREATE:
        state->shown = Shown(WindowText(window)); // the creation text came without WM_SETTEXT
        break;
    case WM_NCDESTROY:
        delete state;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        if (state != nullptr) {
            state->shown = Shown(WindowText(window));
            state->top = 0; // a new script is read from its start
            Measure(window, *state);
        }
        return result;
    }
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        Measure(window, *state);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SIZE:
        Measure(window, *state);
        return 0;
    case WM_VSCROLL:
        OnScroll(window, *state, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        ScrollTo(window, *state,
                 state->top - delta * static_cast<int>(lines) * state->lineHeight / WHEEL_DELTA);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        Paint(window, *state);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void RegisterOutputArea(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = OutputAreaProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = kOutputAreaClass;
    RegisterClassExW(&windowClass);
}

} // namespace tolvane::win32
