// Value edits: what happens when the user moves a slider or types a number into a slider's value box.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Reads a typed number as the value boxes do: ',' is a decimal point, digits and '.' are kept, a sign
// only in front, every other character is dropped (so "1e3" reads 13). False when no digit is left.
bool parseTypedNumber(std::u16string_view text, double* number);

// Parses the text of value box `boxId` (a slider's id + 20000), stores it in the slider's setting (typed
// values may go below the slider's range down to 0 and up to 1024 times its maximum - an amount of work or
// a fraction up to the slider's top: typedPositionRange), moves the thumb and tells the fluid objects. True
// when it stored a value; the box then shows the value kept.
bool commitTypedValue(HWND panel, int boxId);

// The trackbar's thumb moved (WM_HSCROLL with `scrollCode`): stores its position (read with TBM_GETPOS,
// which carries the full 32 bits), runs the dependent-setting rules when auto-link is on, shows the value
// and tells the fluid objects (while the thumb is dragged, without a redraw).
void trackbarMoved(HWND panel, HWND trackbar, int scrollCode);

// Subclasses a value box: it commits on Tab and Enter, restores the stored value on Esc, and turns the
// host's keyboard shortcuts off while it has the focus.
void subclassValueBox(HWND box);
LRESULT CALLBACK valueEditProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
