#pragma once

// The true picture of a software backing store that the web engine updates wrongly.
//
// WebKitGTK 2.50 updates the view's backing store (a 32-bit ARGB image in the UI process) by
// blending each painted rectangle over the old picture instead of copying it, so pixels that
// become transparent or translucent keep their old colour. The shadow undoes that: when an update
// starts, the store is zeroed where the picture holds pixels, so the blend onto zero is a copy;
// each painted rectangle is then copied into the shadow, and before the store is read the shadow
// is put back, so the parts the update did not touch show again.
//
// The view is cut into square tiles. Only the tiles where the picture holds pixels are zeroed
// and copied: elsewhere, both the store and the shadow are zero. The shadow keeps each tile in
// whole pages of its own, taken from the system when the tile gets its first pixel and given
// back when its last pixel goes: an overlay that is mostly clear costs little beside its store.

#include <cstddef>
#include <memory>
#include <vector>

namespace zeb::gtk {

// A box of pixels, [x0, x1) × [y0, y1); empty when it holds no pixel.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The side of a tile, in pixels; a tile of the shadow is a whole number of pages.
constexpr int kShadowTile = 64;
constexpr std::size_t kShadowTileBytes = kShadowTile * kShadowTile * 4;

// Pages of zeroed memory mapped for the shadow alone, so the system backs only those written.
struct PagesUnmap {
    std::size_t size = 0;
    void operator()(unsigned char* pages) const;
};
using ShadowPages = std::unique_ptr<unsigned char, PagesUnmap>;

struct StoreShadow {
    unsigned char* pixels = nullptr;  // the store's own memory, 4 bytes a pixel
    int width = 0;
    int height = 0;
    int stride = 0;           // bytes a row
    int columns = 0;          // tiles a row of tiles
    int rows = 0;             // rows of tiles
    ShadowPages shadow;       // the true picture, tile after tile; none without memory for it
    std::vector<bool> inked;  // the tiles where the store or the shadow may hold non-zero pixels
    bool updating = false;    // between an update's start and the next read
};

// The shadow of a store whose memory starts zeroed, as the engine makes it. The steps below need
// a store whose shadow was mapped.
StoreShadow store_shadow(unsigned char* pixels, int width, int height, int stride);
// An update starts: a pending update is finished first, then the inked tiles are zeroed.
void shadow_update_starts(StoreShadow& store);
// The update painted this rectangle (clipped to the store): the shadow takes its pixels.
void shadow_rect_painted(StoreShadow& store, PixelBox rect);
// The store is about to be read: the shadow's pixels go back where the update left zeros.
void shadow_before_read(StoreShadow& store);
// How many bytes of the shadow's memory the system backs now (for the tests).
std::size_t shadow_resident_bytes(const StoreShadow& store);

}  // namespace zeb::gtk
