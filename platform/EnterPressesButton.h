#pragma once
// Enter, on the main keyboard or the keypad, presses the push button of a
// program window that has the focus, as Space does. Elsewhere Enter is left
// to the control that has the focus.
namespace platform {

// Installs the behaviour once for the whole application.
void pressFocusedButtonOnEnter();

}  // namespace platform
