// The drawing calls: each is recorded on the window of its device context with the pen, brush, font and
// colours in force, and text is laid out as DrawTextW lays it out (mnemonics, word breaks, alignment).
#include "bitmap_font.h"
#include "drawing.h"
#include "window_system.h"

#include "platform/os/text.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

std::u16string_view textOf(LPCWSTR text, int count) {
    // A null pointer gives empty text, and a negative count means the text is null-terminated.
    if (!text) return {};
    return count < 0 ? std::u16string_view(text) : std::u16string_view(text, count);
}

// "&&" is one '&'; "&x" draws x underlined; a lone trailing '&' draws nothing.
TextLine removeMnemonics(std::u16string_view text, UINT format) {
    TextLine line;
    // DT_NOPREFIX keeps every '&' as written.
    if (format & DT_NOPREFIX) {
        line.text = text;
        return line;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            line.text += text[i];
            continue;
        }
        // A '&' at the very end is dropped along with nothing after it.
        if (++i == text.size()) break;
        // Only the first mnemonic is underlined, at its index in the output text. For example,
        // "Save &As" becomes "Save As" with underline 5, and "A&&B" becomes "A&B" with none.
        // DT_HIDEPREFIX still removes the '&' but sets no underline.
        if (text[i] != u'&' && line.underlinedChar < 0 && !(format & DT_HIDEPREFIX))
            line.underlinedChar = static_cast<int>(line.text.size());
        line.text += text[i];
    }
    return line;
}

std::u16string expandTabs(std::u16string_view text, UINT format) {
    std::u16string out;
    for (char16_t c : text) {
        if (c != u'\t') {
            out += c;
        } else if (format & DT_EXPANDTABS) {
            // Pads to the next multiple of 8 characters of this paragraph's output, adding at
            // least one space. For example, "ab\tc" becomes "ab", six spaces, then "c". Without
            // DT_EXPANDTABS a tab becomes one space.
            do
                out += u' ';
            while (out.size() % 8 != 0);
        } else {
            out += u' ';
        }
    }
    return out;
}

std::vector<std::u16string_view> paragraphs(std::u16string_view text, UINT format) {
    std::vector<std::u16string_view> pieces;
    // With DT_SINGLELINE the text stays one piece, line breaks included.
    if (format & DT_SINGLELINE) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    // Splits at CR, LF or CRLF, with CRLF counted once. The pass runs one past the end, so "a\n"
    // yields "a" and an empty piece, and empty text yields one empty piece.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        pieces.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return pieces;
}

// Greedy word wrap at spaces; a word wider than the line stays whole, as Windows leaves it.
void wrapInto(std::vector<TextLine>& lines, const TextLine& paragraph, int width, const FontInfo& font) {
    const std::u16string& text = paragraph.text;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.size();
        // If the rest fits, it becomes the last line. Otherwise the break goes at the last space
        // whose prefix fits. Failing that it goes at the first space, and text with no space stays
        // whole. For example, if "aa bb" fits but "aa bb cc" does not, the lines are "aa bb" and
        // "cc".
        if (textWidth(std::u16string_view(text).substr(start), font) > width) {
            std::size_t lastFit = std::u16string::npos;
            for (std::size_t space = text.find(u' ', start); space != std::u16string::npos;
                 space = text.find(u' ', space + 1)) {
                if (textWidth(std::u16string_view(text).substr(start, space - start), font) > width) break;
                lastFit = space;
            }
            if (lastFit == std::u16string::npos) lastFit = text.find(u' ', start);
            if (lastFit != std::u16string::npos) end = lastFit;
        }
        TextLine line{text.substr(start, end - start), -1};
        // The underline index is shifted to this line's start. It is dropped when it falls on
        // another line or on the break space.
        const int underlined = paragraph.underlinedChar - static_cast<int>(start);
        if (paragraph.underlinedChar >= 0 && underlined >= 0 && underlined < int(line.text.size()))
            line.underlinedChar = underlined;
        lines.push_back(std::move(line));
        if (end >= text.size()) return;
        // Skips the break space and any run of spaces after it; trailing spaces end the paragraph
        // without an empty line.
        start = end + 1;
        while (start < text.size() && text[start] == u' ')
            ++start;
        if (start >= text.size()) return;
    }
}

void addEllipsis(TextLine& line, int width, const FontInfo& font) {
    if (textWidth(line.text, font) <= width) return;
    const std::u16string dots = u"...";
    // Drops characters from the end until the text plus "..." fits. If even "..." alone is too
    // wide, the line becomes just "...". An underline that lands on or past the dots is cleared.
    while (!line.text.empty() && textWidth(line.text + dots, font) > width)
        line.text.pop_back();
    line.text += dots;
    if (line.underlinedChar >= int(line.text.size()) - 3) line.underlinedChar = -1;
}

DeviceContext* checkContext(HDC dc) {
    DeviceContext* context = findDeviceContext(dc);
    // An unknown DC sets ERROR_INVALID_HANDLE and the drawing call fails.
    if (!context) SetLastError(ERROR_INVALID_HANDLE);
    return context;
}

// A fill or a one-pixel frame in a brush's colour, which is what FillRect and FrameRect draw.
int brushOp(HDC dc, const RECT* rect, HBRUSH brush, DrawKind kind) {
    DeviceContext* context = checkContext(dc);
    const auto color = brushColor(brush);
    // A hollow brush, an unknown DC or a null rect records nothing and returns 0.
    if (!context || !rect || !color) return 0;
    DrawOp op{kind, *rect};
    (kind == DrawKind::Fill ? op.filled : op.stroked) = true;
    (kind == DrawKind::Fill ? op.fillColor : op.strokeColor) = *color;
    recordDrawing(*context, std::move(op));
    return 1;
}

DrawOp shapeOp(const DeviceContext& context, DrawKind kind, RECT rect) {
    DrawOp op{kind, rect};
    // Shapes fill with the selected brush's colour unless it is hollow, and take their outline
    // colour, width and visibility from the selected pen.
    if (const auto fill = brushColor(context.brush)) op.filled = true, op.fillColor = *fill;
    const PenInfo pen = penInfo(context.pen);
    op.stroked = pen.visible;
    op.strokeColor = pen.color;
    op.strokeWidth = pen.width;
    return op;
}

DrawOp textOp(const DeviceContext& context, const TextLine& line, int x, int y) {
    const FontInfo font = fontInfo(context.font);
    const FontMetrics metrics = fontMetrics(font);
    // The op's bounds span the measured text width and one line height from x,y. Background is
    // painted behind the text only in OPAQUE mode.
    DrawOp op{DrawKind::Text, RECT{x, y, x + textWidth(line.text, font), y + metrics.lineHeight}};
    op.text = line.text;
    op.underlinedChar = line.underlinedChar;
    op.font = font;
    op.textColor = context.textColor;
    op.opaqueText = context.backMode == OPAQUE;
    op.backColor = context.backColor;
    return op;
}

} // namespace

std::vector<TextLine> layoutText(std::u16string_view text, UINT format, int width, const FontInfo& font) {
    std::vector<TextLine> lines;
    // Each paragraph goes through mnemonic removal, then tab expansion, then wrapping (with
    // DT_WORDBREAK and without DT_SINGLELINE). The ellipsis is applied last, separately to every
    // resulting line.
    for (std::u16string_view piece : paragraphs(text, format)) {
        TextLine paragraph = removeMnemonics(piece, format);
        paragraph.text = expandTabs(paragraph.text, format);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            wrapInto(lines, paragraph, width, font);
        else
            lines.push_back(std::move(paragraph));
    }
    if (format & DT_END_ELLIPSIS)
        for (TextLine& line : lines)
            addEllipsis(line, width, font);
    return lines;
}

} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return brushOp(dc, rect, brush, DrawKind::Fill);
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return brushOp(dc, rect, brush, DrawKind::Frame);
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
    DeviceContext* context = checkContext(dc);
    if (!context || !rect) return FALSE;
    // A focus rect is recorded with no pen, brush or colour from the DC.
    recordDrawing(*context, DrawOp{DrawKind::FocusRect, *rect});
    return TRUE;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* context = checkContext(dc);
    if (!context) return FALSE;
    recordDrawing(*context, shapeOp(*context, DrawKind::Rectangle, RECT{left, top, right, bottom}));
    return TRUE;
}

BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    DeviceContext* context = checkContext(dc);
    if (!context) return FALSE;
    DrawOp op = shapeOp(*context, DrawKind::RoundRect, RECT{left, top, right, bottom});
    op.corner = SIZE{width, height};
    recordDrawing(*context, std::move(op));
    return TRUE;
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* context = checkContext(dc);
    if (!context) return FALSE;
    recordDrawing(*context, shapeOp(*context, DrawKind::Ellipse, RECT{left, top, right, bottom}));
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    DeviceContext* context = checkContext(dc);
    if (!context) return FALSE;
    // The old position is reported before it is replaced.
    if (previous) *previous = context->position;
    context->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
    DeviceContext* context = checkContext(dc);
    if (!context) return FALSE;
    const POINT to{x, y};
    // The current position moves to the end point even if Polyline then fails.
    const POINT points[2] = {context->position, to};
    context->position = to;
    return Polyline(dc, points, 2);
}

// Like LineTo, the last point of the line is not drawn.
BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
    DeviceContext* context = checkContext(dc);
    // Fewer than two points records nothing and fails.
    if (!context || !points || count < 2) return FALSE;
    DrawOp op = shapeOp(*context, DrawKind::Lines, RECT{});
    // Lines are never filled, even when a brush is selected.
    op.filled = false;
    op.points.assign(points, points + count);
    recordDrawing(*context, std::move(op));
    return TRUE;
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    DeviceContext* context = checkContext(dc);
    // A negative count fails here, whereas DrawTextW treats it as null-terminated. No mnemonics or
    // tabs are processed.
    if (!context || count < 0) return FALSE;
    recordDrawing(*context, textOp(*context, TextLine{std::u16string(textOf(text, count)), -1}, x, y));
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
    DeviceContext* context = checkContext(dc);
    if (!context || !size || count < 0) return FALSE;
    const FontInfo font = fontInfo(context->font);
    *size = SIZE{textWidth(textOf(text, count), font), fontMetrics(font).lineHeight};
    return TRUE;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    DeviceContext* context = checkContext(dc);
    if (!context || !rect) return 0;
    const FontInfo font = fontInfo(context->font);
    const int lineHeight = fontMetrics(font).lineHeight;
    const std::vector<TextLine> lines =
        layoutText(textOf(text, count), format, rect->right - rect->left, font);
    const int height = static_cast<int>(lines.size()) * lineHeight;
    // DT_CALCRECT resizes the rect to the widest line and the total height and draws nothing.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, textWidth(line.text, font));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical alignment applies only with DT_SINGLELINE. For example, top 0, bottom 30 and
        // line height 13 centre at y = 8. DT_BOTTOM overrides DT_VCENTER.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    for (const TextLine& line : lines) {
        const int width = textWidth(line.text, font);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - width) / 2;
        // Each line is aligned on its own. DT_RIGHT is checked after DT_CENTER, so it wins when
        // both are set.
        if (format & DT_RIGHT) x = rect->right - width;
        // Text is clipped to the rect unless DT_NOCLIP is given.
        recordDrawing(*context, textOp(*context, line, x, y), (format & DT_NOCLIP) ? nullptr : rect);
        y += lineHeight;
    }
    // A single line with vertical alignment answers the offset of the text's bottom from the rect
    // top, so the centred example gives 8+13 = 21. Otherwise the answer is the total height.
    return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? y - rect->top : height;
}

} // extern "C"
