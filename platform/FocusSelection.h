#pragma once
// A field of a program window that the keyboard (Tab, Backtab, a shortcut),
// the program or its window's opening or activation gives the focus comes
// with its whole text selected, so that typing replaces it, as desktop edit
// fields do; a date picker with its first part selected. A mouse click
// places the cursor and selects nothing.
namespace platform {

// Installs the behaviour once for the whole application.
void selectFieldTextOnFocus();

}  // namespace platform
