// Bitmaps as the host's bitmap manager makes them in memory: a BitmapInfo describes one (type, size,
// flags), TheManager creates it, and pixels go in and out as colours of 16 bits a channel, whatever the
// storage keeps (a 32-bit bitmap keeps 8 bits a channel, a 64-bit one all 16).
#pragma once

#include "maxtypes.h"

#include <vector>

// Storage types.
#define BMM_NO_TYPE 0
#define BMM_TRUE_32 6 // 8 bits each for red, green, blue and alpha
#define BMM_TRUE_64 7 // 16 bits each for red, green, blue and alpha

// BitmapInfo flags.
#define MAP_HAS_ALPHA (1 << 1)

struct BMM_Color_64 {
    WORD r = 0, g = 0, b = 0, a = 0;
};

class CoreExport BitmapInfo {
public:
    void SetType(int type) { type_ = type; }
    int Type() const { return type_; }
    void SetWidth(WORD width) { width_ = width; }
    WORD Width() const { return width_; }
    void SetHeight(WORD height) { height_ = height; }
    WORD Height() const { return height_; }
    void SetFlags(DWORD flags) { flags_ = flags; }
    DWORD Flags() const { return flags_; }

private:
    int type_ = BMM_NO_TYPE;
    WORD width_ = 0, height_ = 0;
    DWORD flags_ = 0;
};

class CoreExport Bitmap {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Type() const { return type_; }
    // `pixels` pixels of row y from column x on, not past the row's end; 1 when every one was in the
    // bitmap, 0 (nothing copied) when the span leaves it.
    int GetPixels(int x, int y, int pixels, BMM_Color_64* ptr) const;
    int PutPixels(int x, int y, int pixels, const BMM_Color_64* ptr);
    // The bitmap manager made it; this releases it.
    void DeleteThis();

private:
    friend class BitmapManager;
    Bitmap(int type, int width, int height);
    bool inside(int x, int y, int pixels) const;

    int type_, width_, height_;
    std::vector<BMM_Color_64> pixels_;
};

class CoreExport BitmapManager {
public:
    // A bitmap of the info's type and size, all pixels black and transparent; null for a type it cannot
    // store, an empty size, or one that does not fit in memory.
    Bitmap* Create(BitmapInfo* bi);
};

// The host's one bitmap manager.
CoreExport extern BitmapManager* TheManager;
