#pragma once
// The help panel's text.

#include "runtime/text.h"

namespace tarnivo {

// Three paragraphs, each indented by four spaces; CR LF line breaks, three leading, two between
// paragraphs and none trailing. The third names the maker's web site.
Text helpText();

} // namespace tarnivo
