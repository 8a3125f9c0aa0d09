/*
 * Ties a true-picture shadow to a cairo image surface and passes the steps of a store update on to
 * it. shadow_surface checks the surface, then hands the shadow to cairo as user data; the other
 * functions find it again through shadow_of and do nothing when there is none. An update runs in
 * order: its start, the painted rectangles, then the call before the read, which puts the picture
 * back.
 */
#include "platform/linux/backing_store/surface_shadows.h"

#include <algorithm>
#include <limits>

#include "platform/linux/backing_store/store_shadow.h"

namespace zeb::gtk {

namespace {

// cairo tells user data apart by the key's address, so this one object must serve both storing and
// finding.
const cairo_user_data_key_t kShadowKey{};

StoreShadow* shadow_of(cairo_surface_t* surface) {
    if (surface == nullptr) return nullptr;
    return static_cast<StoreShadow*>(cairo_surface_get_user_data(surface, &kShadowKey));
}

// The end of a span that starts at `from`, kept within int.
int end_of(int from, int size) {
    // The sum is taken in 64 bits because int addition could overflow: from 2147483600 with size
    // 100 gives 2147483700, cut to 2147483647.
    return static_cast<int>(
        std::min<long long>(static_cast<long long>(from) + size, std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<std::string> shadow_surface(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return "a surface in error";
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return "not an image surface";
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return "an image surface not in 32-bit ARGB";
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // A row may be padded but never shorter than its pixels: a width of 100 needs a stride of at
    // least 400 bytes.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) {
        return "an image surface without its rows of pixels";
    }
    auto* shadow = new StoreShadow(store_shadow(pixels, width, height, stride));
    if (!shadow->shadow) {
        delete shadow;
        return "no memory for the shadow";
    }
    auto forget = [](void* data) { delete static_cast<StoreShadow*>(data); };
    // Once this succeeds cairo owns the shadow and frees it through forget; on failure ownership
    // stays here, hence the delete.
    if (cairo_surface_set_user_data(surface, &kShadowKey, shadow, forget) != CAIRO_STATUS_SUCCESS) {
        delete shadow;
        return "no room for the shadow on the surface";
    }
    return std::nullopt;
}

bool surface_has_shadow(cairo_surface_t* surface) {
    return shadow_of(surface) != nullptr;
}

void surface_update_starts(cairo_surface_t* surface) {
    if (StoreShadow* shadow = shadow_of(surface)) shadow_update_starts(*shadow);
}

void surface_rect_painted(cairo_surface_t* surface, int x, int y, int width, int height) {
    StoreShadow* shadow = shadow_of(surface);
    if (shadow == nullptr || width <= 0 || height <= 0) return;
    shadow_rect_painted(*shadow, PixelBox{x, y, end_of(x, width), end_of(y, height)});
}

void surface_before_read(cairo_surface_t* surface) {
    StoreShadow* shadow = shadow_of(surface);
    // Without a pending update the store already holds the true picture, so it is neither
    // rewritten nor marked dirty.
    if (shadow == nullptr || !shadow->updating) return;
    shadow_before_read(*shadow);
    // Its pixels were written behind cairo's back.
    cairo_surface_mark_dirty(surface);
}

}  // namespace zeb::gtk
