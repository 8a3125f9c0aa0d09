// The shadow that undoes the engine's blended updates of its software backing store, on plain
// cairo surfaces updated the way the engine updates them: each painted rectangle is blended over
// the old picture (its fault), then marked dirty, and the store is read before it is drawn.

#include "platform/linux/backing_store/surface_shadows.h"

#include <gtest/gtest.h>

#include "platform/linux/backing_store/store_shadow.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zeb::gtk {
namespace {

using Pixel = std::uint32_t;

// Colours as the page paints them (unpremultiplied), one of them translucent.
struct Colour {
    double r, g, b, a;
};
constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kRed{1, 0, 0, 1};
constexpr Colour kBlue{0, 0, 1, 1};
constexpr Colour kHalfYellow{1, 0.85, 0, 0.5};

struct Paint {
    int x, y, w, h;
    Colour colour;
};

void blend(cairo_surface_t* surface, const Paint& p) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, p.colour.r, p.colour.g, p.colour.b, p.colour.a);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

// One update as the engine makes it: what each rectangle should now show is blended over the
// store, where a correct engine would copy it.
void engine_update(cairo_surface_t* store, const std::vector<Paint>& paints) {
    surface_update_starts(store);
    for (const Paint& p : paints) {
        blend(store, p);
        surface_rect_painted(store, p.x, p.y, p.w, p.h);
    }
}

Pixel pixel_at(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    Pixel value;
    std::memcpy(&value, row + x * 4, sizeof value);
    return value;
}

// The pixel a colour gives when copied, as the store should hold it.
Pixel copied(Colour colour) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    blend(scratch, {0, 0, 1, 1, colour});
    Pixel value = pixel_at(scratch, 0, 0);
    cairo_surface_destroy(scratch);
    return value;
}

// What the view draws: the store after it has been made ready for reading.
Pixel shown(cairo_surface_t* store, int x, int y) {
    surface_before_read(store);
    cairo_surface_flush(store);
    return pixel_at(store, x, y);
}

struct Store {
    std::vector<unsigned char> memory;
    cairo_surface_t* surface;
    Store(int width, int height, int stride)
        : memory(static_cast<std::size_t>(stride) * height, 0),
          surface(cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_ARGB32, width,
                                                      height, stride)) {}
    ~Store() { cairo_surface_destroy(surface); }
};

struct Probe {
    int x, y;
    Colour expected;
};

struct UpdateCase {
    const char* name;
    std::vector<std::vector<Paint>> updates;
    std::vector<Probe> probes;  // after the last update
};

TEST(SurfaceShadows, EachUpdateShowsWhatItPaintedAndKeepsTheRest) {
    const UpdateCase cases[] = {
        {"a clear", {{{10, 10, 5, 5, kRed}}, {{10, 10, 5, 5, kClear}}}, {{12, 12, kClear}}},
        {"a translucent repaint",
         {{{0, 0, 8, 8, kHalfYellow}}, {{0, 0, 8, 8, kHalfYellow}}},
         {{4, 4, kHalfYellow}}},
        {"a box clear beside a stroke that stays",
         {{{0, 0, 4, 4, kRed}, {20, 20, 4, 4, kBlue}}, {{0, 0, 4, 4, kClear}}},
         {{1, 1, kClear}, {21, 21, kBlue}}},
        {"a clear and a draw in one update",
         {{{0, 0, 10, 10, kRed}}, {{0, 0, 10, 10, kClear}, {30, 0, 5, 5, kBlue}}},
         {{5, 5, kClear}, {31, 1, kBlue}}},
        {"a fade step to translucent, then gone",
         {{{5, 5, 5, 5, kBlue}}, {{5, 5, 5, 5, kHalfYellow}}, {{5, 5, 5, 5, kClear}}},
         {{6, 6, kClear}}},
        {"a clear of the whole view, then a stroke elsewhere",
         {{{0, 0, 4, 4, kRed}}, {{0, 0, 40, 30, kClear}}, {{20, 20, 4, 4, kBlue}}},
         {{1, 1, kClear}, {21, 21, kBlue}}},
        {"a translucent stroke over the whole view, then cleared in two boxes",
         {{{0, 0, 40, 30, kHalfYellow}}, {{0, 0, 20, 30, kClear}}, {{20, 0, 20, 30, kClear}}},
         {{5, 5, kClear}, {30, 5, kClear}}},
        {"an update that paints nothing keeps the picture",
         {{{3, 3, 2, 2, kRed}}, {}},
         {{3, 3, kRed}}},
    };
    for (const UpdateCase& c : cases) {
        Store store(40, 30, 40 * 4);
        ASSERT_EQ(shadow_surface(store.surface), std::nullopt);
        for (const auto& update : c.updates) {
            engine_update(store.surface, update);
            (void)shown(store.surface, 0, 0);
        }
        for (const Probe& p : c.probes) {
            EXPECT_EQ(shown(store.surface, p.x, p.y), copied(p.expected))
                << c.name << " at " << p.x << "," << p.y;
        }
    }
}

TEST(SurfaceShadows, WithoutAShadowTheEngineKeepsStalePixels) {
    // The fault the shadow undoes, so that the cases above mean something.
    Store store(20, 20, 20 * 4);
    engine_update(store.surface, {{0, 0, 5, 5, kRed}});
    engine_update(store.surface, {{0, 0, 5, 5, kClear}});
    EXPECT_EQ(shown(store.surface, 2, 2), copied(kRed));
}

TEST(SurfaceShadows, RectanglesAtAndBeyondTheEdgesAreClipped) {
    // Rows padded beyond the width: the padding is never written.
    const int width = 16, height = 12, stride = 20 * 4;
    Store store(width, height, stride);
    for (std::size_t i = 0; i < store.memory.size(); i++) {
        if (i % stride >= static_cast<std::size_t>(width) * 4) store.memory[i] = 0xab;
    }
    ASSERT_EQ(shadow_surface(store.surface), std::nullopt);
    engine_update(store.surface, {{-5, -5, 10, 10, kRed}, {12, 8, 100, 100, kBlue}});
    surface_rect_painted(store.surface, 2000000000, 2000000000, 2000000000, 2000000000);
    surface_rect_painted(store.surface, 0, 0, -3, 4);
    engine_update(store.surface, {{-5, -5, 10, 10, kClear}, {12, 8, 100, 100, kClear}});
    EXPECT_EQ(shown(store.surface, 0, 0), copied(kClear));
    EXPECT_EQ(shown(store.surface, 4, 4), copied(kClear));
    EXPECT_EQ(shown(store.surface, width - 1, height - 1), copied(kClear));
    for (std::size_t i = 0; i < store.memory.size(); i++) {
        if (i % stride >= static_cast<std::size_t>(width) * 4) {
            ASSERT_EQ(store.memory[i], 0xab) << "padding byte " << i;
        }
    }
}

TEST(SurfaceShadows, SeveralSurfacesKeepTheirOwnPictures) {
    Store a(10, 10, 40), b(10, 10, 40);
    ASSERT_EQ(shadow_surface(a.surface), std::nullopt);
    ASSERT_EQ(shadow_surface(b.surface), std::nullopt);
    // Interleaved, each started before the other is read.
    surface_update_starts(a.surface);
    engine_update(b.surface, {{0, 0, 10, 10, kBlue}});
    engine_update(a.surface, {{0, 0, 5, 5, kRed}});
    EXPECT_EQ(shown(a.surface, 1, 1), copied(kRed));
    EXPECT_EQ(shown(a.surface, 7, 7), copied(kClear));
    EXPECT_EQ(shown(b.surface, 7, 7), copied(kBlue));
    engine_update(a.surface, {{0, 0, 5, 5, kClear}});
    EXPECT_EQ(shown(a.surface, 1, 1), copied(kClear));
    EXPECT_EQ(shown(b.surface, 1, 1), copied(kBlue));
}

TEST(SurfaceShadows, AFreedSurfaceTakesItsShadowAlong) {
    // Under the sanitizers, a shadow left behind is a leak and a shadow used after its surface
    // is gone is a use after free.
    for (int i = 0; i < 3; i++) {
        Store store(64, 64, 64 * 4);
        ASSERT_EQ(shadow_surface(store.surface), std::nullopt);
        engine_update(store.surface, {{0, 0, 64, 64, kRed}});
        EXPECT_TRUE(surface_has_shadow(store.surface));
    }
    Store fresh(64, 64, 64 * 4);
    EXPECT_FALSE(surface_has_shadow(fresh.surface));
}

TEST(SurfaceShadows, TheShadowHoldsMemoryOnlyWhileThePictureHoldsPixels) {
    const int width = 1024, height = 256, stride = width * 4;
    std::vector<unsigned char> memory(static_cast<std::size_t>(stride) * height, 0);
    StoreShadow store = store_shadow(memory.data(), width, height, stride);
    ASSERT_TRUE(store.shadow);
    // One update that paints `rect`, where `ink` now holds `value` and the rest is transparent.
    auto update = [&](PixelBox rect, PixelBox ink, std::uint32_t value) {
        shadow_update_starts(store);
        for (int y = ink.y0; y < ink.y1; y++) {
            for (int x = ink.x0; x < ink.x1; x++)
                std::memcpy(&memory[y * stride + x * 4], &value, sizeof value);
        }
        shadow_rect_painted(store, rect);
        shadow_before_read(store);
    };
    const PixelBox view{0, 0, width, height};
    const PixelBox stroke{10, 10, 30, 20};
    // The first paint of a view is all transparent.
    update(view, {}, 0);
    EXPECT_EQ(shadow_resident_bytes(store), 0u);
    update(stroke, stroke, 0xffff0000);
    std::size_t held = shadow_resident_bytes(store);
    EXPECT_GT(held, 0u);
    EXPECT_EQ(held, kShadowTileBytes) << "the tile of the stroke alone";
    // A repaint of the whole view that shows the stroke again keeps just its memory.
    update(view, stroke, 0xffff0000);
    EXPECT_EQ(shadow_resident_bytes(store), held);
    update(stroke, {}, 0);
    EXPECT_EQ(shadow_resident_bytes(store), 0u);
    update({100, 200, 101, 201}, {100, 200, 101, 201}, 0xff0000ff);
    EXPECT_EQ(shadow_resident_bytes(store), kShadowTileBytes);
    update({100, 200, 101, 201}, {}, 0);
    // A frame along the edges of the view, shown in one update and taken away strip by strip.
    const PixelBox strips[] = {{0, 0, width, 7},
                               {0, 7, 7, height - 7},
                               {width - 7, 7, width, height - 7},
                               {0, height - 7, width, height}};
    shadow_update_starts(store);
    for (const PixelBox& strip : strips) {
        for (int y = strip.y0; y < strip.y1; y++) {
            for (int x = strip.x0; x < strip.x1; x++) memory[y * stride + x * 4 + 3] = 0xff;
        }
    }
    shadow_rect_painted(store, view);
    shadow_before_read(store);
    std::size_t edge_tiles = 2 * (width / kShadowTile) + 2 * (height / kShadowTile) - 4;
    EXPECT_EQ(shadow_resident_bytes(store), edge_tiles * kShadowTileBytes);
    for (const PixelBox& strip : strips) update(strip, {}, 0);
    EXPECT_EQ(shadow_resident_bytes(store), 0u);
    EXPECT_EQ(memory[3 * stride + 500 * 4 + 3], 0) << "the frame is gone from the store";
}

TEST(SurfaceShadows, OnlyWhatABackingStoreIsGetsAShadow) {
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 8);
    for (cairo_surface_t* surface : {a8, recording, broken}) {
        EXPECT_NE(shadow_surface(surface), std::nullopt);
        EXPECT_FALSE(surface_has_shadow(surface));
        // The steps leave a surface without a shadow alone.
        surface_update_starts(surface);
        surface_rect_painted(surface, 0, 0, 8, 8);
        surface_before_read(surface);
        cairo_surface_destroy(surface);
    }
    // Nor does a surface that is no surface trouble them.
    surface_update_starts(nullptr);
    surface_before_read(nullptr);
}

}  // namespace
}  // namespace zeb::gtk
