#pragma once
// What the user sees during long work (an import, a large copy): the windows
// go on painting but take no input; after half a second a modal box says
// what is being done, with a bar and 取消. The box goes with this object.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressBar;

namespace platform {

class ProgressBox {
public:
    static constexpr qint64 kBoxAfterMs = 500;

    explicit ProgressBox(QString what);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    // How far the work is, 0 to 1. False once the user asked to stop: the
    // work should then end without leaving anything behind.
    bool step(double fraction);

    // The box while it is up, else null.
    QDialog* box() const { return box_; }

private:
    void showBox();

    QString what_;
    QElapsedTimer since_;
    QPointer<QDialog> box_;
    QProgressBar* bar_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace platform
