#pragma once

// The X11 keysym of a key named by its W3C KeyboardEvent.code value ("KeyA", "Escape").

#include <cstdint>
#include <optional>
#include <string>

namespace zeb::x11 {

std::optional<uint32_t> keysym_for_code(const std::string& code);

}  // namespace zeb::x11
