#pragma once

// The fix of the web engine's software backing store (store_shadow.h), in the program itself.
// The program defines four of cairo's calls and exports them, so the engine's library, loaded
// later, calls the program's definitions; each forwards to cairo. For the image surfaces that the
// engine's library makes while the fix is on, they keep a shadow of the true picture:
//   cairo_image_surface_create_for_data   the store is made: it gets its shadow;
//   cairo_surface_flush                   an update starts;
//   cairo_surface_mark_dirty_rectangle    a rectangle of the update was painted;
//   cairo_set_source_surface              the store is about to be drawn on the screen.

#include <string>

namespace zeb::gtk {

// Turns the fix on for the stores the engine makes from now on. When the engine makes one that
// the fix does not recognise, the fix turns off and `on_fault` runs on the loop thread with why.
// `on_update` runs as an update of a store starts, on the loop thread, before the engine asks
// for the view to be drawn.
void backing_store_fix_start(void (*on_fault)(const std::string& why), void (*on_update)());

}  // namespace zeb::gtk
