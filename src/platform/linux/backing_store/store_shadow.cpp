#include "platform/linux/backing_store/store_shadow.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zeb::gtk {

namespace {

PixelBox clipped(PixelBox box, int width, int height) {
    return {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width),
            std::min(box.y1, height)};
}

PixelBox united(PixelBox a, PixelBox b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelBox intersected(PixelBox a, PixelBox b) {
    PixelBox box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                 std::min(a.y1, b.y1)};
    return box.empty() ? PixelBox{} : box;
}

bool contains(PixelBox outer, PixelBox inner) {
    return inner.empty() || (outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
                             outer.y1 >= inner.y1);
}

std::size_t offset(const StoreShadow& store, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(store.stride) +
           static_cast<std::size_t>(x) * 4;
}

std::uint32_t pixel(const unsigned char* pixels, const StoreShadow& store, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, pixels + offset(store, x, y), sizeof value);
    return value;
}

// The smallest box around the non-zero pixels of `box` in the store.
PixelBox ink_box(const StoreShadow& store, PixelBox box) {
    PixelBox ink;
    for (int y = box.y0; y < box.y1; y++) {
        int x0 = box.x0;
        while (x0 < box.x1 && pixel(store.pixels, store, x0, y) == 0) x0++;
        if (x0 == box.x1) continue;
        int x1 = box.x1;
        while (pixel(store.pixels, store, x1 - 1, y) == 0) x1--;
        ink = united(ink, PixelBox{x0, y, x1, y + 1});
    }
    return ink;
}

void copy_box(unsigned char* to, const unsigned char* from, const StoreShadow& store,
              PixelBox box) {
    if (box.empty()) return;
    auto row_bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    for (int y = box.y0; y < box.y1; y++) {
        std::memcpy(to + offset(store, box.x0, y), from + offset(store, box.x0, y), row_bytes);
    }
}

void zero_box(unsigned char* pixels, const StoreShadow& store, PixelBox box) {
    if (box.empty()) return;
    auto row_bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    for (int y = box.y0; y < box.y1; y++)
        std::memset(pixels + offset(store, box.x0, y), 0, row_bytes);
}

// Mapped whole at once but backed page by page as it is written, so a store that is never
// painted costs no memory.
ShadowPages map_shadow(std::size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    return ShadowPages(static_cast<unsigned char*>(pages), PagesUnmap{size});
}

// The picture is empty: its pages go back to the system, and read as zeros again.
void give_back_pages(StoreShadow& store) {
    madvise(store.shadow.get(), store.shadow.get_deleter().size, MADV_DONTNEED);
}

}  // namespace

void PagesUnmap::operator()(unsigned char* pages) const {
    munmap(pages, size);
}

StoreShadow store_shadow(unsigned char* pixels, int width, int height, int stride) {
    StoreShadow store;
    store.pixels = pixels;
    store.width = width;
    store.height = height;
    store.stride = stride;
    store.shadow = map_shadow(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    return store;
}

void shadow_update_starts(StoreShadow& store) {
    shadow_before_read(store);
    zero_box(store.pixels, store, store.used);
    store.updating = true;
}

void shadow_rect_painted(StoreShadow& store, PixelBox rect) {
    PixelBox box = clipped(rect, store.width, store.height);
    if (box.empty()) return;
    // The store in the box holds the true picture now; where neither it nor the shadow holds a
    // pixel, there is nothing to copy.
    PixelBox ink = ink_box(store, box);
    copy_box(store.shadow.get(), store.pixels, store, intersected(box, united(store.used, ink)));
    bool was_used = !store.used.empty();
    store.used = contains(box, store.used) ? ink : united(store.used, ink);
    if (was_used && store.used.empty()) give_back_pages(store);
}

void shadow_before_read(StoreShadow& store) {
    if (!store.updating) return;
    copy_box(store.pixels, store.shadow.get(), store, store.used);
    store.updating = false;
}

std::size_t shadow_resident_bytes(const StoreShadow& store) {
    if (!store.shadow) return 0;
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = store.shadow.get_deleter().size;
    std::vector<unsigned char> resident((size + page - 1) / page);
    if (mincore(store.shadow.get(), size, resident.data()) != 0) return 0;
    return page * static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                         [](auto r) { return r & 1; }));
}

}  // namespace zeb::gtk
