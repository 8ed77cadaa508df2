// The custom controls' common ground: their window classes, the custom button's interface over the Win32
// stand-in's "CustButton" window, edit fields that hand over typed values, and number text.
#include "custom_controls.h"

#include "kfx_max_host.h"

#include "platform/os/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

ICustomControl::~ICustomControl() = default;
DADMgr::~DADMgr() = default;

namespace kfx::max::detail {
namespace {

// hasClass compares this name without regard to case.
constexpr const WCHAR* kCustButtonClass = TEXT("CustButton");

// The custom button's interface, made on first request and kept in the button's first window word; the
// button's procedure is wrapped so that the interface goes with the window.
class CustomButton final : public WindowControl<ICustButton> {
public:
    // The button's original procedure is kept so that customButtonProc can forward every message
    // to it and put it back when the window goes away.
    CustomButton(HWND hwnd, WNDPROC buttonProc) : WindowControl(hwnd), buttonProc_(buttonProc) {}
    void GetText(MCHAR* text, int ct) override { GetWindowTextW(hwnd_, text, ct); }
    void SetText(const MCHAR* text) override { SetWindowTextW(hwnd_, text); }
    // The manager is only stored; this object never deletes it.
    void SetDADMgr(DADMgr* dad) override { dad_ = dad; }
    DADMgr* GetDADMgr() override { return dad_; }
    WNDPROC buttonProc() const { return buttonProc_; }

private:
    WNDPROC buttonProc_;
    DADMgr* dad_ = nullptr;
};

LRESULT CALLBACK customButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* button = reinterpret_cast<CustomButton*>(GetWindowLongPtrW(hwnd, 0));
    // The original procedure is read before the object can be deleted below, because it is still
    // needed to forward WM_NCDESTROY.
    const WNDPROC buttonProc = button->buttonProc();
    if (message == WM_NCDESTROY) {
        // The window word is cleared and the procedure restored before the delete, so no later
        // message can reach the deleted object.
        SetWindowLongPtrW(hwnd, 0, 0);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProc));
        delete button;
    }
    return CallWindowProcW(buttonProc, hwnd, message, wParam, lParam);
}

struct TypedTextHook {
    WNDPROC editProc;
    std::function<void(HWND)> commit;
};

LRESULT CALLBACK typedTextProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* hook = reinterpret_cast<TypedTextHook*>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    const WNDPROC editProc = hook->editProc;
    // Only text the user changed is taken: a field left untouched keeps a value finer than it shows.
    const auto commitChanged = [&] {
        if (SendMessageW(edit, EM_GETMODIFY, 0, 0)) hook->commit(edit);
    };
    switch (message) {
    case WM_CHAR:
        // Return commits and is consumed here, so it never reaches the edit's own procedure. Other
        // characters pass through unchanged.
        if (wParam != u'\r') break;
        commitChanged();
        return 0;
    case WM_KILLFOCUS:
        commitChanged();
        // The commit may have destroyed the field. In that case nothing is forwarded to a window
        // that no longer exists.
        if (!IsWindow(edit)) return 0;
        break;
    case WM_NCDESTROY:
        // The hook restores the edit's own procedure, frees itself, and then forwards the message
        // through the saved procedure.
        SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc));
        delete hook;
        break;
    default:
        break;
    }
    return CallWindowProcW(editProc, edit, message, wParam, lParam);
}

void registerControlClass(const WCHAR* name, WNDPROC proc) {
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.style = CS_GLOBALCLASS;
    wndClass.lpfnWndProc = proc;
    // One pointer-sized window word at index 0 holds each window's control object, which controlOf
    // and controlWindowProc read.
    wndClass.cbWndExtra = int(sizeof(LONG_PTR));
    wndClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wndClass.lpszClassName = name;
    RegisterClassExW(&wndClass); // refused only when the class is already there
}

} // namespace

bool hasClass(HWND hwnd, const WCHAR* className) {
    WCHAR name[64] = {};
    if (!GetClassNameW(hwnd, name, 64)) return false;
    // Only ASCII A–Z are folded, so "custbutton" matches "CustButton". A class name longer than 63
    // characters is compared truncated.
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    const std::u16string_view a(name), b(className);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

void notifyParent(HWND control, UINT message, BOOL high, ICustomControl* self) {
    // A control without a parent sends nothing.
    if (const HWND parent = GetParent(control))
        SendMessageW(parent, message, MAKEWPARAM(GetDlgCtrlID(control), high ? 1 : 0),
                     reinterpret_cast<LPARAM>(self));
}

void commitTypedText(HWND edit, std::function<void(HWND)> commit) {
    if (!IsWindow(edit)) return;
    // A field that is already hooked only gets its commit replaced. Hooking it again would save
    // typedTextProc as the "original" procedure and make it forward to itself.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)) == typedTextProc) {
        reinterpret_cast<TypedTextHook*>(GetWindowLongPtrW(edit, GWLP_USERDATA))->commit = std::move(commit);
        return;
    }
    auto* hook = new TypedTextHook{reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)),
                                   std::move(commit)};
    SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hook));
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(typedTextProc));
}

std::u16string formatNumber(double value, bool whole) {
    // Anything within 0.0005 of zero prints as zero, so -0.0004 gives "0.000" instead of "-0.000".
    if (std::abs(value) < 0.0005) value = 0.0; // no "-0.000"
    char text[64];
    const auto [end, ec] =
        whole ? std::to_chars(text, text + sizeof text, static_cast<long long>(std::llround(value)))
              : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    // A conversion that does not fit the buffer gives an empty string.
    return ec == std::errc() ? std::u16string(text, end) : std::u16string();
}

bool readNumber(HWND edit, double& value) {
    WCHAR wide[64] = {};
    // At most 63 characters are read, so a longer entry is cut off before parsing.
    GetWindowTextW(edit, wide, 64);
    std::string text = kfx::os::utf16ToUtf8(wide);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // One leading '+' is dropped because from_chars refuses it. " +1.5 " reads as 1.5.
    if (text[0] == '+') text.erase(0, 1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be a number, and a finite one. "1.5x", "inf" and "nan" all give
    // false, as does a blank field.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

} // namespace kfx::max::detail

using namespace kfx::max::detail;

void InitCustomControls(HINSTANCE) {
    // Both classes are global with one window word. A repeated call is harmless because
    // registration is refused once the class exists.
    registerControlClass(TEXT("SpinnerControl"), spinnerWindowProc);
    registerControlClass(TEXT("ColorSwatch"), swatchWindowProc);
}

ICustButton* GetICustButton(HWND hCtrl) {
    if (!hCtrl || !hasClass(hCtrl, kCustButtonClass)) return nullptr;
    // Later requests get the object made by the first request, so every caller shares one
    // interface per button.
    if (auto* known = reinterpret_cast<CustomButton*>(GetWindowLongPtrW(hCtrl, 0))) return known;
    auto* button = new CustomButton(hCtrl, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hCtrl, GWLP_WNDPROC)));
    SetWindowLongPtrW(hCtrl, 0, reinterpret_cast<LONG_PTR>(button));
    SetWindowLongPtrW(hCtrl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(customButtonProc));
    return button;
}

// Nothing is released here; the interface is deleted when its button window is destroyed.
void ReleaseICustButton(ICustButton*) {}
