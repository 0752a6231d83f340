#pragma once
// Enter, on the main keyboard or the keypad, presses the focused push button
// of a program window, as Space does. In any other control Enter does what
// that control does with it.
namespace platform {

// Installs the behaviour once for the whole application.
void pressFocusedButtonOnEnter();

}  // namespace platform
