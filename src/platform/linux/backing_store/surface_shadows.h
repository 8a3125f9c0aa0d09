#pragma once

// Shadows (store_shadow.h) kept on the cairo image surfaces that hold the web engine's software
// backing stores: each lives in the surface's user data, so it goes when the surface is freed.

#include <cairo.h>

#include <optional>
#include <string>

namespace zeb::gtk {

// Gives an image surface a shadow. A surface that is not what a backing store is known to be (a
// 32-bit ARGB image with its rows in its own memory) gets none, and the answer says why.
std::optional<std::string> shadow_surface(cairo_surface_t* surface);
bool surface_has_shadow(cairo_surface_t* surface);

// The three steps of an update of the store, on any surface: one without a shadow is left alone.
void surface_update_starts(cairo_surface_t* surface);
void surface_rect_painted(cairo_surface_t* surface, int x, int y, int width, int height);
void surface_before_read(cairo_surface_t* surface);

}  // namespace zeb::gtk
