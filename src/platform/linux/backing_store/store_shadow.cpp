#include "platform/linux/backing_store/store_shadow.h"

#include <algorithm>
#include <cstring>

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

std::size_t offset(const StoreShadow& store, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(store.stride) +
           static_cast<std::size_t>(x) * 4;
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

// The store starts zeroed, and so does its shadow; it is made at the first paint, so a store
// that is never painted costs no memory.
void make_shadow(StoreShadow& store) {
    if (!store.shadow.empty()) return;
    store.shadow.assign(
        static_cast<std::size_t>(store.stride) * static_cast<std::size_t>(store.height), 0);
}

}  // namespace

StoreShadow store_shadow(unsigned char* pixels, int width, int height, int stride) {
    StoreShadow store;
    store.pixels = pixels;
    store.width = width;
    store.height = height;
    store.stride = stride;
    return store;
}

void shadow_update_starts(StoreShadow& store) {
    make_shadow(store);
    shadow_before_read(store);
    zero_box(store.pixels, store, store.used);
    store.updating = true;
}

void shadow_rect_painted(StoreShadow& store, PixelBox rect) {
    PixelBox box = clipped(rect, store.width, store.height);
    if (box.empty()) return;
    make_shadow(store);
    copy_box(store.shadow.data(), store.pixels, store, box);
    store.used = united(store.used, box);
}

void shadow_before_read(StoreShadow& store) {
    if (!store.updating) return;
    copy_box(store.pixels, store.shadow.data(), store, store.used);
    store.updating = false;
}

}  // namespace zeb::gtk
