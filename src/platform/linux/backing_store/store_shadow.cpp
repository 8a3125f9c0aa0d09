/*
 * Keeps a second copy of a pixel store, split into square tiles, and a flag per tile that tells
 * whether it has any nonzero pixel. An update starts by blanking the inked tiles in the store;
 * each painted rectangle is then copied into the shadow, and before the store is read the inked
 * tiles are copied back whole. Between start and read the full picture is therefore only in the
 * shadow. Tiles without ink are skipped, and their shadow pages take no memory.
 */
#include "platform/linux/backing_store/store_shadow.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zeb::gtk {

namespace {

constexpr std::size_t kTileRowBytes = kShadowTile * 4;

// Boxes are half-open: x1 and y1 lie just outside. A box wholly beyond the store comes out with
// its ends crossed, so callers test for empty.
PixelBox clipped(PixelBox box, int width, int height) {
    return {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width),
            std::min(box.y1, height)};
}

// Tiles at the right and bottom edges are cut to the store. If a tile were 64 pixels, column 1 of
// a store 100 wide would span 64 to 100.
PixelBox tile_box(const StoreShadow& store, int column, int row) {
    return clipped({column * kShadowTile, row * kShadowTile, (column + 1) * kShadowTile,
                    (row + 1) * kShadowTile},
                   store.width, store.height);
}

PixelBox intersected(PixelBox a, PixelBox b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool same(PixelBox a, PixelBox b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

unsigned char* store_at(const StoreShadow& store, int x, int y) {
    return store.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(store.stride) +
           static_cast<std::size_t>(x) * 4;
}

// The tile's pages in the shadow, rows of kTileRowBytes from its top left corner.
unsigned char* tile_pages(const StoreShadow& store, int column, int row) {
    return store.shadow.get() +
           static_cast<std::size_t>(row * store.columns + column) * kShadowTileBytes;
}

unsigned char* shadow_at(const StoreShadow& store, int column, int row, int x, int y) {
    return tile_pages(store, column, row) +
           static_cast<std::size_t>(y - row * kShadowTile) * kTileRowBytes +
           static_cast<std::size_t>(x - column * kShadowTile) * 4;
}

// The count must be a multiple of 8, or the last read runs past the end. The copy into a word lets
// the bytes start at any alignment.
bool zero_bytes(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word != 0) return false;
    }
    return true;
}

// Rows are read 8 bytes at a time, and a last odd pixel alone.
bool store_has_ink(const StoreShadow& store, PixelBox box) {
    auto row_bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    for (int y = box.y0; y < box.y1; y++) {
        const unsigned char* row = store_at(store, box.x0, y);
        // Five pixels are 20 bytes: 16 are read as two words, and the remaining 4 as the single
        // last pixel.
        std::size_t whole = row_bytes & ~static_cast<std::size_t>(7);
        if (!zero_bytes(row, whole)) return true;
        if (whole < row_bytes) {
            std::uint32_t last;
            std::memcpy(&last, row + whole, sizeof last);
            if (last != 0) return true;
        }
    }
    return false;
}

void store_to_shadow(const StoreShadow& store, int column, int row, PixelBox box) {
    auto row_bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    for (int y = box.y0; y < box.y1; y++)
        std::memcpy(shadow_at(store, column, row, box.x0, y), store_at(store, box.x0, y),
                    row_bytes);
}

void shadow_to_store(const StoreShadow& store, int column, int row) {
    PixelBox box = tile_box(store, column, row);
    auto row_bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    for (int y = box.y0; y < box.y1; y++)
        std::memcpy(store_at(store, box.x0, y), shadow_at(store, column, row, box.x0, y),
                    row_bytes);
}

void zero_in_store(const StoreShadow& store, PixelBox box) {
    auto row_bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    for (int y = box.y0; y < box.y1; y++) std::memset(store_at(store, box.x0, y), 0, row_bytes);
}

// Mapped whole at once but backed page by page as it is written, so a store that is never
// painted costs no memory.
ShadowPages map_shadow(std::size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    return ShadowPages(static_cast<unsigned char*>(pages), PagesUnmap{size});
}

// The tile's last pixel went: its pages go back to the system, and read as zeros again.
void give_back_tile(const StoreShadow& store, int column, int row) {
    // The tile holds only zeros by now, so this frees memory without changing the picture. madvise
    // needs a page-aligned start, hence tiles must be whole pages in size.
    madvise(tile_pages(store, column, row), kShadowTileBytes, MADV_DONTNEED);
}

// The update painted `part` of a tile, and the store holds the tile's new pixels there.
void tile_painted(StoreShadow& store, int column, int row, PixelBox part) {
    std::size_t index = static_cast<std::size_t>(row * store.columns + column);
    bool was_inked = store.inked[index];
    // Blank paint on a blank tile stops here, before a write to the shadow would make the system
    // back its pages.
    if (!was_inked && !store_has_ink(store, part)) return;
    store_to_shadow(store, column, row, part);
    if (!was_inked) {
        store.inked[index] = true;
        return;
    }
    // After a partial paint the rest of the tile may be blanked in the store, so only the shadow
    // can tell whether ink is left. A whole paint replaced everything, and looking at the store is
    // enough.
    bool whole = same(part, tile_box(store, column, row));
    bool inked = whole ? store_has_ink(store, part)
                       : !zero_bytes(tile_pages(store, column, row), kShadowTileBytes);
    if (inked) return;
    store.inked[index] = false;
    give_back_tile(store, column, row);
}

}  // namespace

void PagesUnmap::operator()(unsigned char* pages) const {
    munmap(pages, size);
}

// The pixels stay the caller's and must outlive the result. The shadow is null when the mapping
// fails, as it does for a store of no size, and the tile copies need it non-null.
StoreShadow store_shadow(unsigned char* pixels, int width, int height, int stride) {
    StoreShadow store;
    store.pixels = pixels;
    store.width = width;
    store.height = height;
    store.stride = stride;
    // Rounds up, so that a partly filled last tile counts: with tiles of 64, a width of 100 gives
    // 163 / 64 = 2 columns.
    store.columns = (width + kShadowTile - 1) / kShadowTile;
    store.rows = (height + kShadowTile - 1) / kShadowTile;
    auto tiles = static_cast<std::size_t>(store.columns) * static_cast<std::size_t>(store.rows);
    store.inked.assign(tiles, false);
    store.shadow = map_shadow(tiles * kShadowTileBytes);
    return store;
}

void shadow_update_starts(StoreShadow& store) {
    shadow_before_read(store);
    for (int row = 0; row < store.rows; row++) {
        for (int column = 0; column < store.columns; column++) {
            if (store.inked[static_cast<std::size_t>(row * store.columns + column)])
                zero_in_store(store, tile_box(store, column, row));
        }
    }
    store.updating = true;
}

void shadow_rect_painted(StoreShadow& store, PixelBox rect) {
    PixelBox box = clipped(rect, store.width, store.height);
    if (box.empty()) return;
    // The last row comes from y1 - 1 because y1 is exclusive: with tiles of 64, a box ending at 64
    // stays in row 0.
    for (int row = box.y0 / kShadowTile; row <= (box.y1 - 1) / kShadowTile; row++) {
        for (int column = box.x0 / kShadowTile; column <= (box.x1 - 1) / kShadowTile; column++)
            tile_painted(store, column, row, intersected(box, tile_box(store, column, row)));
    }
}

void shadow_before_read(StoreShadow& store) {
    // Without an update under way the store already holds the picture, so repeated reads cost
    // nothing.
    if (!store.updating) return;
    for (int row = 0; row < store.rows; row++) {
        for (int column = 0; column < store.columns; column++) {
            if (store.inked[static_cast<std::size_t>(row * store.columns + column)])
                shadow_to_store(store, column, row);
        }
    }
    store.updating = false;
}

std::size_t shadow_resident_bytes(const StoreShadow& store) {
    if (!store.shadow) return 0;
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = store.shadow.get_deleter().size;
    // mincore fills one byte per page, with the low bit set for a page in memory. A part page
    // counts as one: 10000 bytes in pages of 4096 need 3 entries.
    std::vector<unsigned char> resident((size + page - 1) / page);
    if (mincore(store.shadow.get(), size, resident.data()) != 0) return 0;
    return page * static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                         [](unsigned char r) { return r & 1; }));
}

}  // namespace zeb::gtk
