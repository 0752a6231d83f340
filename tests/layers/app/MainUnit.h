#pragma once
// The main window, as far as the layer check sees it.
