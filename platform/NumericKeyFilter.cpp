#include "platform/NumericKeyFilter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

bool numericKeyAccepted(QChar ch, const QString& currentText) {
    if (ch == QChar(8)) return true;
    if (ch >= u'0' && ch <= u'9') return true;
    return ch == u'.' && !currentText.contains(u'.');
}

QChar numericKeyCharacter(QChar typed, bool keypad) {
    // A German or Russian layout sends "," from the keypad's decimal key, and
    // its users type "," as their decimal point.
    if (typed == u',' || (keypad && typed == u'.')) return u'.';
    return typed;
}

void NumericKeyFilter::attach(QLineEdit* field) {
    if (field->findChild<NumericKeyFilter*>(QString(), Qt::FindDirectChildrenOnly)) return;
    // With an input method on, keys arrive as composed text instead of key
    // presses; the field takes only digits, so it needs none.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->installEventFilter(new NumericKeyFilter(field));
}

NumericKeyFilter::NumericKeyFilter(QLineEdit* field) : QObject(field), field_(field) {}

namespace {

// The character a key press would type. Qt does not always put the control
// character of Ctrl+letter into the event's text, so it is derived here; the
// filter must see Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z as the characters they are.
QChar typedCharacter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        return QChar(char16_t(key.key() - Qt::Key_A + 1));
    const QString text = key.text();
    return text.isEmpty() ? QChar() : text.front();
}

// Keys that never put a character into a single-line field: moving the focus,
// the dialog's default and cancel buttons, and Delete (editing, not typing).
bool isNavigation(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            return true;
        default:
            return false;
    }
}

// The keypad's decimal key: "," or "." by layout, Key_Comma or Key_Period.
// With Num Lock off the same key is Delete and types nothing.
bool isKeypadDecimal(const QKeyEvent& key) {
    return (key.modifiers() & Qt::KeypadModifier) &&
           (key.key() == Qt::Key_Comma || key.key() == Qt::Key_Period || key.text() == QStringLiteral(",") ||
            key.text() == QStringLiteral("."));
}

}  // namespace

NumericKeyFilter::Verdict NumericKeyFilter::judge(const QKeyEvent& key) const {
    // Paste by keyboard (Ctrl+V, Shift+Insert) would bring in unfiltered text.
    if (key.matches(QKeySequence::Paste) || (key.key() == Qt::Key_Insert && (key.modifiers() & Qt::ShiftModifier)))
        return Verdict::Refuse;
    if (isNavigation(key)) return Verdict::Pass;
    const bool keypad = isKeypadDecimal(key);
    const QChar typed = keypad ? QChar(u'.') : typedCharacter(key);
    if (typed.isNull()) return Verdict::Pass;  // arrows, Home, End and the like type nothing
    const QChar ch = numericKeyCharacter(typed, keypad);
    if (!numericKeyAccepted(ch, field_->text())) return Verdict::Refuse;
    // The event carries another character than the point to enter.
    return ch == u'.' && key.text() != QStringLiteral(".") ? Verdict::EnterPoint : Verdict::Pass;
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return false;
    if (event->type() == QEvent::KeyPress) {
        switch (judge(*static_cast<QKeyEvent*>(event))) {
            case Verdict::Pass:
                return false;
            case Verdict::Refuse:
                return true;
            case Verdict::EnterPoint:
                // Typed as the field types a character: over the selection.
                if (!field_->isReadOnly()) field_->insert(QStringLiteral("."));
                return true;
        }
    }
    if (event->type() == QEvent::InputMethod) {
        // Composed text (an input method's commit) is typed one character at
        // a time as far as the rule is concerned.
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty()) return false;
        QString text = field_->text();
        QString kept;
        for (QChar typed : im->commitString()) {
            const QChar ch = numericKeyCharacter(typed, false);
            if (ch != QChar(8) && numericKeyAccepted(ch, text + kept)) kept += ch;
        }
        if (kept != im->commitString()) im->setCommitString(kept, im->replacementStart(), im->replacementLength());
    }
    return false;
}
