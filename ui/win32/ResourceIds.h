#pragma once

// Shared by the resource script and the code that loads the resources.
#define TOLVANE_IDR_BACKGROUND 201
