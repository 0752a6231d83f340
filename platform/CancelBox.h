#pragma once
// The small modal box of work the user may give up: a line saying what goes
// on, room for more (a bar), and 取消. 取消, Esc and closing the box all give
// up once; the box then says "正在取消…" and stays until the work has ended.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace platform {

// Made over the active window, not shown; `extra` (may be null) goes under
// the text; `button` names the 取消 button for tests.
QDialog* cancelBox(const QString& text, QWidget* extra, const QString& button, std::function<void()> givenUp);

// Deletes the box (null: nothing) and gives the keyboard back to the window
// it was made over, where the box had it and no window manager gives it back
// (a till without a desktop): the cashier's next scan must not be lost.
void closeCancelBox(QDialog* box);

}  // namespace platform
