#pragma once
// The program's error kinds. Handlers never catch these themselves: the one
// guard around every handler shows them in the general error box.
#include <QString>
#include <exception>
#include <string>

class EJxcError : public std::exception {
public:
    explicit EJxcError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A text that is not a number where a number is needed.
class EConvertError : public EJxcError {
public:
    using EJxcError::EJxcError;
};

// Anything the store refuses: a missing file, a bad statement, a lost update.
class EDatabaseError : public EJxcError {
public:
    using EJxcError::EJxcError;
};

// The server could not be reached, or the wait for it was given up: the
// step is over, and nothing more should be asked of the server within it.
class EConnectionLost : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A write refused because another window or program changed the row, or
// deleted it, since it was read: the one refusal a window can answer by
// showing the row as it is now and letting the user try again.
class ERecordChanged : public EDatabaseError {
public:
    ERecordChanged(QString message, bool gone) : EDatabaseError(std::move(message)), gone_(gone) {}
    bool gone() const { return gone_; }

private:
    bool gone_;
};

// A file the program writes could not be written: no room, no permission, no folder.
class EInOutError : public EJxcError {
public:
    using EJxcError::EJxcError;
};
