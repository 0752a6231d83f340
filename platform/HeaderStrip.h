#pragma once
// The raised strip at the top of the small entry windows: a title of two
// words in 宋体 bold with "@" lying over the blanks between them.
#include <QString>

class QFrame;
class QLabel;
class QToolButton;
class QWidget;

namespace platform {

struct HeaderStrip {
    QFrame* panel;  // full width, 49 pixels high, raised bevel 2 pixels wide
    QLabel* title;  // at (16, 15)
    QLabel* at;     // "@" at (104, 12)
};

HeaderStrip headerStrip(QWidget* parent, int width, const QString& title);

// A flat button of the strip (保存, 退出), 50 by 22 at (x, 13), that takes
// no focus.
QToolButton* headerButton(QWidget* parent, const QString& caption, int x);

}  // namespace platform
