// The spinner: a value shown in a linked edit field and changed with the mouse on two small arrows: a
// click steps by the scale (the upper arrow up, the lower down), a drag moves the value by one scale step
// per pixel from where the press began (up increases). User changes stay within the limits.
#include "custom_controls.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace kfx::max::detail {
namespace {

constexpr const WCHAR* kSpinnerClass = TEXT("SpinnerControl");

// The value is kept as a double of the spinner's kind (see kind); the owner links the edit field
// and sets limits and scale through the overrides, and mouse messages come in through handle.
class SpinnerControl final : public WindowControl<ISpinnerControl> {
public:
    using WindowControl::WindowControl;

    float GetFVal() override { return float(value_); }
    int GetIVal() override { return int(std::lround(value_)); }
    void SetScale(float s) override { scale_ = s; }
    // Values set by the owner are only rounded to the kind, not clamped to the limits; a nonzero
    // notify sends CC_SPINNER_CHANGE as a non-drag change.
    void SetValue(float v, int notify) override { show(v, notify, false); }
    void SetValue(int v, int notify) override { show(v, notify, false); }
    void SetLimits(int min, int max, int limitCurValue) override { setLimits(min, max, limitCurValue); }
    void SetLimits(float min, float max, int limitCurValue) override { setLimits(min, max, limitCurValue); }
    void LinkToEdit(HWND hEdit, EditSpinnerType type) override {
        edit_ = hEdit;
        type_ = type;
        // The current value is rounded again for the new kind, so 2.6 becomes 3 when an
        // EDITTYPE_INT field is linked.
        value_ = kind(value_);
        // The callback captures the window handle, not this, and finds the control through
        // controlOf each time it runs.
        commitTypedText(hEdit, [spinner = hwnd_](HWND) {
            if (auto* control = controlOf<SpinnerControl>(spinner, kSpinnerClass)) control->takeTypedValue();
        });
        showInEdit();
    }
    void SetIndeterminate(BOOL i) override {
        indeterminate_ = i != FALSE;
        showInEdit();
    }
    BOOL IsIndeterminate() override { return indeterminate_; }
    void Enable(BOOL onOff) override {
        EnableWindow(hwnd_, onOff);
        if (edit_ && IsWindow(edit_)) EnableWindow(edit_, onOff);
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool whole() const {
        return type_ == EDITTYPE_INT || type_ == EDITTYPE_POS_INT || type_ == EDITTYPE_TIME;
    }
    // A value of the spinner's kind: whole, or a float.
    double kind(double v) const { return whole() ? std::round(v) : double(float(v)); }
    // Clamps first, then rounds to the kind; std::clamp needs min_ <= max_, which setLimits keeps.
    double limited(double v) const { return kind(std::clamp(v, min_, max_)); }

    void setLimits(double min, double max, int limitCurValue) {
        min_ = min;
        // Reversed limits collapse to a single value: SetLimits(5, 2) gives the range 5..5.
        max_ = std::max(min, max);
        // The current value is pulled inside only when limitCurValue asks for it, and the parent
        // is not told.
        if (limitCurValue && limited(value_) != value_) show(limited(value_), false, false);
    }
    void show(double v, bool notify, bool dragging) {
        value_ = kind(v);
        indeterminate_ = false;
        showInEdit();
        if (notify) notifyParent(hwnd_, CC_SPINNER_CHANGE, dragging, this);
    }
    // What the user asks for, within the limits; the parent hears of it when the value changes.
    void userValue(double v, bool dragging) {
        v = limited(v);
        // No notice when limiting leaves the value as it was, as for a click on the upper arrow at
        // the maximum; an indeterminate spinner is always given the value.
        if (v != value_ || indeterminate_) show(v, true, dragging);
    }
    void takeTypedValue() {
        double typed = 0.0;
        if (readNumber(edit_, typed)) userValue(typed, false);
        // The field is rewritten whether or not the text parsed: with a maximum of 100 a typed 150
        // shows as 100, and text that does not parse goes back to the current value.
        showInEdit();
    }
    void showInEdit() {
        if (edit_ && IsWindow(edit_))
            SetWindowTextW(edit_, indeterminate_ ? TEXT("") : formatNumber(value_, whole()).c_str());
    }
    void setPressed(bool pressed) {
        pressed_ = pressed;
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    // The value follows the mouse once it has left the row where the press began.
    void dragTo(int y) {
        // Press at y = 40 with value 5 and scale 0.1: moving to y = 30 gives 5 + 10 * 0.1 = 6;
        // once dragged_ is set, returning to row 40 restores 5 instead of being ignored.
        if (y == pressY_ && !dragged_) return;
        dragged_ = true;
        userValue(pressValue_ + double(pressY_ - y) * scale_, true);
    }
    void paint();

    double value_ = 0.0;
    double min_ = 0.0;
    double max_ = 100.0;
    double scale_ = 0.1;
    EditSpinnerType type_ = EDITTYPE_FLOAT;
    HWND edit_ = nullptr;
    bool indeterminate_ = false;
    // The press in progress: where it began, on which arrow, and the value then.
    bool pressed_ = false;
    bool dragged_ = false;
    bool upperArrow_ = false;
    int pressY_ = 0;
    double pressValue_ = 0.0;
};

// A three-row triangle centred in the half: the point row at cy - 1 for the upper arrow and cy + 1
// for the lower, each further row one pixel wider on both sides.
void drawArrow(HDC dc, const RECT& half, bool up, COLORREF color) {
    const int cx = (half.left + half.right) / 2;
    const int cy = (half.top + half.bottom) / 2;
    for (int row = 0; row < 3; ++row) {
        const int y = up ? cy - 1 + row : cy + 1 - row;
        lineSolid(dc, POINT{cx - row, y}, POINT{cx + row + 1, y}, color);
    }
}

void SpinnerControl::paint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    // WM_LBUTTONDOWN uses the same midline to decide which arrow was pressed, so the shaded half
    // matches the hit.
    const int middle = (client.top + client.bottom) / 2;
    const RECT upper{client.left, client.top, client.right, middle};
    const RECT lower{client.left, middle, client.right, client.bottom};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF pushed = GetSysColor(COLOR_3DLIGHT);
    // During a drag both halves look pressed; during a click only the arrow under the press.
    fillSolid(dc, upper, pressed_ && (dragged_ || upperArrow_) ? pushed : face);
    fillSolid(dc, lower, pressed_ && (dragged_ || !upperArrow_) ? pushed : face);
    frameSolid(dc, client, GetSysColor(COLOR_3DDKSHADOW));
    lineSolid(dc, POINT{client.left, middle}, POINT{client.right, middle}, GetSysColor(COLOR_BTNSHADOW));
    const COLORREF arrow = GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    drawArrow(dc, upper, true, arrow);
    drawArrow(dc, lower, false, arrow);
    EndPaint(hwnd_, &ps);
}

LRESULT SpinnerControl::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(hwnd_, &client);
        // Capture keeps mouse moves and the release coming when the pointer leaves the control.
        SetCapture(hwnd_);
        dragged_ = false;
        pressY_ = GET_Y_LPARAM(lParam);
        upperArrow_ = pressY_ < (client.top + client.bottom) / 2;
        pressValue_ = value_;
        setPressed(true);
        notifyParent(hwnd_, CC_SPINNER_BUTTONDOWN, FALSE, this);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (pressed_) dragTo(GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (!pressed_) return 0;
        dragTo(GET_Y_LPARAM(lParam));
        setPressed(false);
        // pressed_ is already false, so the WM_CAPTURECHANGED this release sends does nothing.
        ReleaseCapture();
        // A press that never dragged is a click: with value 5 and scale 0.1 the upper arrow gives
        // 5.1 and the lower 4.9, within the limits.
        if (!dragged_) userValue(value_ + (upperArrow_ ? scale_ : -scale_), false);
        notifyParent(hwnd_, CC_SPINNER_BUTTONUP, TRUE, this);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-press ends the press; the later button-up then returns at the
        // pressed_ check without stepping.
        if (pressed_) setPressed(false);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

} // namespace

LRESULT CALLBACK spinnerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return controlWindowProc<SpinnerControl>(hwnd, message, wParam, lParam);
}

} // namespace kfx::max::detail

ISpinnerControl* GetISpinner(HWND hCtrl) {
    using namespace kfx::max::detail;
    return controlOf<SpinnerControl>(hCtrl, kSpinnerClass);
}

// Does nothing with the pointer.
void ReleaseISpinner(ISpinnerControl*) {}
