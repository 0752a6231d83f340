#pragma once
// A field of a program window that the keyboard (Tab, Backtab, a shortcut)
// or its window's opening or activation gives the focus comes with its text
// selected, so that typing replaces it, as desktop edit fields do. A mouse
// click places the cursor and selects nothing.
namespace platform {

// Installs the behaviour once for the whole application.
void selectFieldTextOnFocus();

}  // namespace platform
