#pragma once
// Opens a window's connection and queries while the window is created. Each
// one that fails shows its error in the general error box, and the creation
// goes on, so the program still starts without a store.
#include <QString>
#include <initializer_list>
#include <utility>

class QWidget;
class TADOConnection;
class TADOQuery;

// WhenLookedAt: for queries whose statements the window replaces before
// anything reads them; their rows are read only if something looks.
// WhenShown: for a window created hidden whose rows may never be wanted; they
// are read when the window first shows them or a command needs them, and are
// the rows the window would have read at its creation.
enum class CreationRows { Read, WhenLookedAt, WhenShown };
void openAtCreation(QWidget* owner, TADOConnection& connection, const QString& connectionString,
                    std::initializer_list<std::pair<TADOQuery*, QString>> queries,
                    CreationRows rows = CreationRows::Read);
