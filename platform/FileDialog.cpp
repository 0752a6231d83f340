/*
 * Asks for a save or open name, passing the filter only when opening. A chosen name becomes the
 * dialog's next starting name.
 */
#include "platform/Platform.h"

namespace platform {

std::optional<QString> FileDialog::execute(QWidget* owner) {
    auto name = kind_ == Kind::Save ? interaction().saveFileName(owner, fileName_)
                                    : interaction().openFileName(owner, fileName_, filter_);
    if (name) fileName_ = *name;
    return name;
}

}  // namespace platform
