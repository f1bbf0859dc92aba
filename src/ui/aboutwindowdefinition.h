#pragma once
// The About window's definition: the product's name over a banner, the author, the maker's web
// address as a link, the logo and slogan, two copyright warnings and the button that closes it.

#include "runtime/windowdefinition.h"

namespace tarnivo {

const WindowDefinition &aboutWindowDefinition();

} // namespace tarnivo
