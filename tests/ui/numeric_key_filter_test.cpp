/*
 * Tests a key filter for numeric line edits: numericKeyAccepted decides from a character and the
 * field's current text whether a key may pass, numericKeyCharacter turns the keypad decimal key
 * and a comma into a point, and NumericKeyFilter::attach installs the filter on a QLineEdit.
 * Strokes are sent with QApplication::sendEvent, which passes them through the installed event
 * filter, and RecordingEdit counts which presses and releases get through. The clipboard test
 * skips where a shortcut has no effect even on a plain field.
 */
#include "platform/NumericKeyFilter.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// One case for numericKeyAccepted: the typed character, the field's text before it and whether it
// may pass.
struct KeyCase {
    char16_t ch;
    const char* text;
    bool accepted;
};

// A point passes only while the text holds none, so "1.2", "." and "5." refuse it; digits pass on
// any text and backspace (8) passes even with a point present. Signs, letters, control codes and
// non-ASCII digits or stops are refused.
TEST(NumericKeyAccepted, LetsDigitsOnePointAndBackspaceThrough) {
    const KeyCase cases[] = {
        {u'0', "", true},     {u'9', "12", true}, {u'5', "3.5", true},  {8, "", true},      {8, "1.5", true},
        {u'.', "", true},     {u'.', "12", true}, {u'.', "1.2", false}, {u'.', ".", false}, {u'.', "5.", false},
        {u'a', "", false},    {u'E', "1", false}, {u'+', "", false},    {u'-', "", false},  {u' ', "1", false},
        {u',', "1", false},   {13, "", false},  // Enter
        {27, "", false},                        // Escape
        {3, "1", false},                        // Ctrl+C
        {22, "", false},                        // Ctrl+V
        {24, "1", false},                       // Ctrl+X
        {26, "1", false},                       // Ctrl+Z
        {0xFF15, "", false},                    // full-width 5
        {0x3002, "1", false},                   // ideographic full stop
        {0x0665, "", false},                    // Arabic-Indic five
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(numericKeyAccepted(QChar(c.ch), QString::fromLatin1(c.text)), c.accepted)
            << "char " << int(c.ch) << " on '" << c.text << "'";
}

// Records which key events actually reach the field.
class RecordingEdit : public QLineEdit {
public:
    // Counts only events the filter lets reach the field.
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        ++presses;
        QLineEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        ++releases;
        QLineEdit::keyReleaseEvent(e);
    }
};

// One key stroke as the window system delivers it: press, then release.
void stroke(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    // sendEvent delivers at once through any event filter, so the field has handled the press
    // before the release is built.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void typeText(QWidget* w, const QString& keys) {
    for (QChar ch : keys) {
        // Qt's key codes for letters are the upper-case code points, so a typed 'a' is sent as
        // Key_A with "a" as its text.
        const int key = ch.isLetter() ? ch.toUpper().unicode() : ch.unicode();
        stroke(w, key, Qt::NoModifier, QString(ch));
    }
}

class NumericKeyFilterTest : public ::testing::Test {
protected:
    // attach runs on each test's fresh field, so every TEST_F field carries the filter.
    void SetUp() override { NumericKeyFilter::attach(&field); }
    RecordingEdit field;
};

// "1.2.3" loses its second point, "+1 e2" keeps only 12, and leading zeros as in "007" stay.
TEST_F(NumericKeyFilterTest, TypingKeepsOnlyWhatTheRuleLetsThrough) {
    const struct {
        const char* keys;
        const char* result;
    } cases[] = {
        {"1.2.3", "1.23"}, {"-5", "5"}, {"abc", ""}, {"+1 e2", "12"}, {".5", ".5"}, {"5.", "5."}, {"007", "007"},
    };
    for (const auto& c : cases) {
        field.clear();
        typeText(&field, QString::fromLatin1(c.keys));
        EXPECT_EQ(field.text().toStdString(), c.result) << c.keys;
    }
}

// A comma becomes a point from the keypad and from the main keyboard alike; other characters come
// back unchanged.
TEST(NumericKeyCharacter, TheKeypadDecimalKeyAndACommaAreThePoint) {
    const struct {
        char16_t typed;
        bool keypad;
        char16_t entered;
    } cases[] = {
        {u',', true, u'.'},  {u'.', true, u'.'},  {u',', false, u'.'},     {u'.', false, u'.'}, {u'5', true, u'5'},
        {u'5', false, u'5'}, {u';', false, u';'}, {0xFF0C, false, 0xFF0C},  // full-width comma stays refused
    };
    for (const auto& c : cases)
        EXPECT_EQ(numericKeyCharacter(QChar(c.typed), c.keypad), QChar(c.entered))
            << "char " << int(c.typed) << (c.keypad ? " from the keypad" : "");
}

// The keypad's decimal key as the layouts send it: "," under de or ru (as
// Key_Comma or as Key_Period), "." under us.
struct DecimalKey {
    const char* layout;
    int key;
    const char* text;
};

const DecimalKey kDecimalKeys[] = {
    {"de (KP_Separator)", Qt::Key_Comma, ","},
    {"ru (KP_Decimal)", Qt::Key_Period, ","},
    {"us", Qt::Key_Period, "."},
};

// Six decimal-path strokes go to the field per layout, so three layouts give 3 * 6 = 18 releases;
// field.clear() does not reset the counters.
TEST_F(NumericKeyFilterTest, TheKeypadDecimalKeyEntersAPointWhateverTheLayoutSends) {
    for (const DecimalKey& k : kDecimalKeys) {
        SCOPED_TRACE(k.layout);
        const QString text = QString::fromLatin1(k.text);
        field.clear();
        stroke(&field, Qt::Key_2, Qt::KeypadModifier, "2");
        stroke(&field, k.key, Qt::KeypadModifier, text);
        stroke(&field, Qt::Key_5, Qt::KeypadModifier, "5");
        EXPECT_EQ(field.text(), "2.5");
        // A second point is refused as a typed one is.
        stroke(&field, k.key, Qt::KeypadModifier, text);
        EXPECT_EQ(field.text(), "2.5");
        // Over a selection without a point the point replaces it.
        field.setText("25");
        field.selectAll();
        stroke(&field, k.key, Qt::KeypadModifier, text);
        // "25" holds no point, so the point is accepted and replaces the whole selection, leaving
        // ".".
        EXPECT_EQ(field.text(), ".");
        // And with one in the selected text it is refused.
        field.setText("3.5");
        field.selectAll();
        stroke(&field, k.key, Qt::KeypadModifier, text);
        EXPECT_EQ(field.text(), "3.5");
    }
    // Every release still reaches the field: the windows recompute on them.
    EXPECT_EQ(field.releases, 3 * 6);
}

// After "2,5" gives "2.5", every further comma or point is refused, so "1.2,3" adds only 123; in
// "1,2.3" the comma takes the point and the later "." is dropped.
TEST_F(NumericKeyFilterTest, ACommaTypedOnTheMainKeyboardEntersAPointWhenThereIsNoneYet) {
    typeText(&field, "2,5");
    EXPECT_EQ(field.text(), "2.5");
    typeText(&field, ",");
    EXPECT_EQ(field.text(), "2.5");
    typeText(&field, "1.2,3");
    EXPECT_EQ(field.text(), "2.5123");
    field.clear();
    typeText(&field, "1,2.3");
    EXPECT_EQ(field.text(), "1.23");
}

// With NumLock off the key arrives as Key_Delete with the keypad flag; it is not taken for the
// decimal key and deletes the 2 after the cursor at 0.
TEST_F(NumericKeyFilterTest, TheKeypadDecimalKeyWithNumLockOffStillDeletes) {
    field.setText("25");
    field.setCursorPosition(0);
    stroke(&field, Qt::Key_Delete, Qt::KeypadModifier);
    EXPECT_EQ(field.text(), "5");
}

TEST_F(NumericKeyFilterTest, PointIsRefusedWhileTheSelectedTextHoldsOne) {
    field.setText("3.5");
    field.selectAll();
    typeText(&field, ".");
    EXPECT_EQ(field.text(), "3.5");
    // A digit over the same selection is accepted and replaces all of it.
    typeText(&field, "7");
    EXPECT_EQ(field.text(), "7");
}

// Left puts the cursor between 2 and 5 so Backspace removes 2; Home then Delete removes 1; End
// puts the 0 after the 5.
TEST_F(NumericKeyFilterTest, EditingAndNavigationKeysStillWork) {
    typeText(&field, "125");
    stroke(&field, Qt::Key_Left);
    stroke(&field, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    EXPECT_EQ(field.text(), "15");
    stroke(&field, Qt::Key_Home);
    stroke(&field, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    EXPECT_EQ(field.text(), "5");
    stroke(&field, Qt::Key_End);
    typeText(&field, "0");
    EXPECT_EQ(field.text(), "50");
}

// presses stays 0, so the refused press never reaches the field, while its release is counted.
TEST_F(NumericKeyFilterTest, RefusedKeyIsDroppedButItsReleaseArrives) {
    field.setText("12");
    typeText(&field, "x");
    EXPECT_EQ(field.text(), "12");
    EXPECT_EQ(field.presses, 0);
    EXPECT_EQ(field.releases, 1);
}

TEST_F(NumericKeyFilterTest, ClipboardShortcutsAreDropped) {
    QClipboard* clipboard = QApplication::clipboard();
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QChar text;
    } shortcuts[] = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, QChar(22)},
        {"Ctrl+V without text", Qt::Key_V, Qt::ControlModifier, QChar()},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, QChar()},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, QChar(24)},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, QChar(3)},
    };
    for (const auto& s : shortcuts) {
        const QString text = s.text.isNull() ? QString() : QString(s.text);
        // An unfiltered field shows the shortcut does something here.
        QLineEdit plain("12");
        plain.selectAll();
        clipboard->setText("abc");
        stroke(&plain, s.key, s.mods, text);
        // If the plain field's text and the clipboard are both unchanged, GTEST_SKIP ends the
        // whole test, not just this shortcut.
        if (plain.text() == "12" && clipboard->text() == "abc")
            GTEST_SKIP() << "no working clipboard on this platform (" << s.name << ")";

        field.setText("12");
        field.selectAll();
        clipboard->setText("abc");
        stroke(&field, s.key, s.mods, text);
        EXPECT_EQ(field.text(), "12") << s.name;
        EXPECT_EQ(clipboard->text(), "abc") << s.name;
    }
}

// findChildren counts filters parented to the field, so a second attach must add none.
TEST(NumericKeyFilter, AttachingTwiceInstallsOneFilter) {
    QLineEdit field;
    NumericKeyFilter::attach(&field);
    NumericKeyFilter::attach(&field);
    EXPECT_EQ(field.findChildren<NumericKeyFilter*>().size(), 1);
}

}  // namespace
