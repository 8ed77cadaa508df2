// The about window. Its three fonts and its background brush live with the window and are deleted when it
// is destroyed; the title font is made for each paint. The icons are loaded once for the session.
#include "editor/about_window.h"

#include "editor/about_help_text.h"
#include "object/scene/fluid_object.h"
#include "resources/fluid_resources.h"

#include <shellapi.h>

#include <algorithm>

namespace {

// The class name is registered in showAboutWindow and unregistered in closeAboutWindow, so both
// must use this one constant.
constexpr const WCHAR* kAboutClass = TEXT("KestrineFXAbout");
// These are control IDs. aboutWndProc matches WM_COMMAND's low word against kWebLink and
// kMailLink, so they must differ from each other and from the help control's 0.
constexpr int kWebLink = 8001;
constexpr int kMailLink = 8002;
constexpr int kCredit = 8003;
// This is the smallest window size the user can drag to, enforced in WM_GETMINMAXINFO.
constexpr int kMinTrackWidth = 420;
constexpr int kMinTrackHeight = 320;
// The shell opens one of these two targets when the matching link static is clicked.
constexpr const WCHAR* kProductPage = TEXT("https://www.kestrinefx.com/dazuzi");
constexpr const WCHAR* kSupportMail = TEXT("mailto:support@kestrinefx.com?subject=KestrineFX%20Dazuzi");

// Holds the handles of the single about window and of everything it owns. A null window means no
// window exists, and forgetAbout returns every field to null.
struct AboutState {
    HWND window = nullptr;
    HWND help = nullptr, credit = nullptr, webLink = nullptr, mailLink = nullptr;
    HFONT helpFont = nullptr, creditFont = nullptr, linkFont = nullptr;
    HBRUSH background = nullptr;
} about;

// A zero width lets the font mapper derive the width from the height. The caller owns the returned
// font and must delete it.
HFONT makeFont(int height, int weight, bool underline, const WCHAR* face) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

// The 10 x 10 size at the origin is a placeholder until layoutAboutWindow places the child. The
// font stays owned by AboutState, and FALSE skips a redraw that layout triggers anyway.
HWND makeChild(HWND parent, const WCHAR* className, const WCHAR* text, DWORD style, int id, HFONT font) {
    const HWND child =
        CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// Reselecting the old font leaves the caller's DC as it was, so the font can be deleted right
// after, as paintAbout does with its title.
void drawText(HDC dc, int x, int y, const WCHAR* text, HFONT font, COLORREF colour) {
    const HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colour);
    TextOutW(dc, x, y, text, int(std::char_traits<WCHAR>::length(text)));
    SelectObject(dc, old);
}

// WM_ERASEBKGND returns 1, so this fill of the whole client area is the only erase. The emblem is
// drawn before the opaque-free text.
void paintAbout(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, about.background);
    drawAboutEmblem(dc);
    SetBkMode(dc, TRANSPARENT);
    const HFONT title = makeFont(30, FW_BOLD, false, TEXT("Segoe UI"));
    drawText(dc, 92, 20, TEXT("KestrineFX"), title, kAboutTitle);
    // This delete is valid because drawText has already put the previous font back into the DC.
    DeleteObject(title);
    drawText(dc, 94, 52, TEXT("Dazuzi   v4.60"), about.creditFont, kAboutAccent);
    drawText(dc, 94, 68, TEXT("GPU FLIP liquid, whitewater and granular solver for 3ds Max"),
             about.creditFont, kAboutGrey);
    EndPaint(window, &paint);
}

// Runs on WM_DESTROY. Resetting to AboutState{} makes aboutWindow return null and lets
// showAboutWindow build a fresh window.
void forgetAbout() {
    for (HFONT font : {about.helpFont, about.creditFont, about.linkFont})
        if (font) DeleteObject(font);
    if (about.background) DeleteObject(about.background);
    about = AboutState{};
}

} // namespace

HWND aboutWindow() {
    return about.window;
}

// DestroyWindow sends WM_DESTROY, which clears the state through forgetAbout before the class is
// removed.
void closeAboutWindow() {
    if (about.window && IsWindow(about.window)) DestroyWindow(about.window);
    // The class holds this library's window procedure: it goes before the library does.
    UnregisterClassW(kAboutClass, nullptr);
}

// The function statics load each icon on the first call and keep it for the session. A failed load
// stays null and is skipped on every call.
void setPanelIcons(HWND window) {
    static const HICON big = static_cast<HICON>(
        LoadImageW(fluidModuleHandle(), MAKEINTRESOURCEW(IDI_KESTRINE), IMAGE_ICON,
                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    static const HICON small = static_cast<HICON>(
        LoadImageW(fluidModuleHandle(), MAKEINTRESOURCEW(IDI_KESTRINE), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (big) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

// The drawing stays left of x 92, where paintAbout starts the title.
void drawAboutEmblem(HDC dc) {
    // Two wave crests over a still line, with two drops of spray above them.
    const HPEN pen = CreatePen(PS_SOLID, 2, kAboutAccent);
    const HBRUSH dots = CreateSolidBrush(kAboutAccent);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, dots);
    const POINT crest[] = {{14, 58}, {22, 50}, {30, 44}, {38, 44}, {44, 50}, {40, 56},
                           {46, 58}, {54, 50}, {62, 46}, {70, 50}, {74, 58}};
    Polyline(dc, crest, int(std::size(crest)));
    const POINT still[] = {{12, 68}, {76, 68}};
    Polyline(dc, still, int(std::size(still)));
    // Each drop is outlined with the selected pen and filled with the accent brush.
    Ellipse(dc, 38, 28, 44, 34);
    Ellipse(dc, 50, 20, 55, 25);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dots);
    DeleteObject(pen);
}

// With a client height of 600, helpHeight is 432, the credit sits at y 538, and the links sit at
// 562 and end at 582. Below a client height of 208, helpHeight stays clamped at 40.
void layoutAboutWindow(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int helpHeight = std::max(40, int(client.bottom - client.top) - 168);
    MoveWindow(about.help, 12, 96, width - 24, helpHeight, TRUE);
    MoveWindow(about.credit, 14, helpHeight + 106, width - 24, 20, TRUE);
    MoveWindow(about.webLink, 14, helpHeight + 130, 130, 20, TRUE);
    MoveWindow(about.mailLink, 160, helpHeight + 130, 220, 20, TRUE);
    // Repaints the painted header and background that the moved children may have uncovered.
    InvalidateRect(window, nullptr, TRUE);
}

// A second call brings the existing window to the front instead of making another one.
void showAboutWindow() {
    if (about.window && IsWindow(about.window)) {
        SetForegroundWindow(about.window);
        return;
    }
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof wndClass;
    wndClass.lpfnWndProc = aboutWndProc;
    // A null instance here matches the nullptr that closeAboutWindow passes to UnregisterClassW.
    wndClass.hInstance = nullptr;
    wndClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wndClass.lpszClassName = kAboutClass;
    RegisterClassExW(&wndClass); // fails harmlessly when the class is there from an earlier window
    const HWND window = CreateWindowExW(0, kAboutClass, TEXT("About KestrineFX Dazuzi"),
                                        WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT,
                                        760, 730, nullptr, nullptr, nullptr, nullptr);
    // Nothing is stored on failure, so a later call tries again.
    if (!window) return;
    about.window = window;
    setPanelIcons(window);
    about.helpFont = makeFont(15, FW_NORMAL, false, TEXT("Consolas"));
    about.creditFont = makeFont(15, FW_NORMAL, false, TEXT("Segoe UI"));
    about.linkFont = makeFont(15, FW_SEMIBOLD, true, TEXT("Segoe UI"));
    about.background = CreateSolidBrush(kAboutBackground);
    about.help = makeChild(window, TEXT("EDIT"), kAboutHelpText,
                           ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 0, about.helpFont);
    about.credit = makeChild(window, TEXT("STATIC"),
                             TEXT("KestrineFX Dazuzi - GPU FLIP + WHITEWATER. Made by KestrineFX."), 0,
                             kCredit, about.creditFont);
    about.webLink =
        makeChild(window, TEXT("STATIC"), TEXT("kestrinefx.com"), SS_NOTIFY, kWebLink, about.linkFont);
    about.mailLink = makeChild(window, TEXT("STATIC"), TEXT("support@kestrinefx.com"), SS_NOTIFY, kMailLink,
                               about.linkFont);
    layoutAboutWindow(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

LRESULT CALLBACK aboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // Any WM_SIZE sent before about.window is assigned is skipped, since the children do not
        // exist yet. The explicit layout call in showAboutWindow covers that case.
        if (about.window == window) layoutAboutWindow(window);
        return 0;
    case WM_PAINT:
        paintAbout(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // wParam is the window under the cursor. Any window other than the two links falls through to
    // DefWindowProcW and gets the class arrow cursor.
    case WM_SETCURSOR: {
        const HWND over = reinterpret_cast<HWND>(wParam);
        if (over && (over == about.webLink || over == about.mailLink)) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{kMinTrackWidth, kMinTrackHeight};
        return 0;
    case WM_COMMAND:
        // SS_NOTIFY statics report a click with notification code 0 in the high word.
        if (HIWORD(wParam) == 0 && (LOWORD(wParam) == kWebLink || LOWORD(wParam) == kMailLink))
            ShellExecuteW(window, TEXT("open"), LOWORD(wParam) == kWebLink ? kProductPage : kSupportMail,
                          nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    // Returning the shared background brush makes the statics and the read-only help edit blend
    // with the window. Links get the accent colour and all other text is grey.
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const HWND control = reinterpret_cast<HWND>(lParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, control == about.webLink || control == about.mailLink ? kAboutAccent : kAboutGrey);
        return reinterpret_cast<LRESULT>(about.background);
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // The check keeps a window that is not the tracked one from clearing the state.
        if (about.window == window) forgetAbout();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
