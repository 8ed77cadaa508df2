// The bitmap manager's in-memory bitmaps: the pixels of a 32-bit bitmap are kept at 8 bits a channel, as
// the host's storage would, so that a caller reading them back sees that storage's precision.
#include <bitmap.h>

#include <new>

namespace {

WORD to8Bits(WORD channel) {
    return WORD((channel >> 8) * 257);
}

} // namespace

Bitmap::Bitmap(int type, int width, int height)
    : type_(type), width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height)) {}

bool Bitmap::inside(int x, int y, int pixels) const {
    return x >= 0 && y >= 0 && pixels >= 0 && y < height_ && pixels <= width_ - x;
}

int Bitmap::GetPixels(int x, int y, int pixels, BMM_Color_64* ptr) const {
    if (!ptr || !inside(x, y, pixels)) return 0;
    const BMM_Color_64* row = pixels_.data() + std::size_t(y) * std::size_t(width_) + std::size_t(x);
    for (int i = 0; i < pixels; ++i)
        ptr[i] = row[i];
    return 1;
}

int Bitmap::PutPixels(int x, int y, int pixels, const BMM_Color_64* ptr) {
    if (!ptr || !inside(x, y, pixels)) return 0;
    BMM_Color_64* row = pixels_.data() + std::size_t(y) * std::size_t(width_) + std::size_t(x);
    for (int i = 0; i < pixels; ++i) {
        row[i] = ptr[i];
        if (type_ == BMM_TRUE_32)
            row[i] = {to8Bits(ptr[i].r), to8Bits(ptr[i].g), to8Bits(ptr[i].b), to8Bits(ptr[i].a)};
    }
    return 1;
}

void Bitmap::DeleteThis() {
    delete this;
}

Bitmap* BitmapManager::Create(BitmapInfo* bi) {
    if (!bi || (bi->Type() != BMM_TRUE_32 && bi->Type() != BMM_TRUE_64) || bi->Width() < 1 ||
        bi->Height() < 1)
        return nullptr;
    try {
        return new Bitmap(bi->Type(), bi->Width(), bi->Height());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {
BitmapManager theManager;
} // namespace

BitmapManager* TheManager = &theManager;
