#pragma once
// The toolkit's message boxes and file dialogs, fitted to their texts: a
// short message still shows its whole caption in the desktop's title bar,
// and the file list shows sizes and types whole.
class QFileDialog;
class QMessageBox;

namespace platform {

// Makes `box` at least as wide as its title bar needs for its caption next
// to the desktop's icon and buttons.
void widenForCaption(QMessageBox& box);

// Once the dialog lists a folder, its size, type and date columns take the
// width of their texts; the name column keeps the rest.
void fitFileColumns(QFileDialog& dialog);

}  // namespace platform
