#pragma once

#include "text/Shown.h"

namespace tolvane::router {

using text::Quoted;
using text::ShownBody;

} // namespace tolvane::router
