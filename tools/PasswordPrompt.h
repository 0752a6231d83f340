#pragma once
// Asking the user at a terminal for a password, as psql does: only when the
// standard input is a terminal, typed without echo, never shown again.
#include <QByteArray>
#include <QString>
#include <optional>

// Shows `prompt` on the terminal and reads one line with the echo off;
// nullopt when the standard input is no terminal or nothing was typed.
std::optional<QByteArray> askForPassword(const QString& prompt);
