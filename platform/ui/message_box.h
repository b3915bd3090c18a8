#pragma once
// The programs' message handler: shows t6::ShowMessage texts in a QMessageBox
// with the icon of the kind and German (translated) button texts.
#include <QString>
#include <memory>

#include "platform/common/messages.h"

class QMessageBox;
class QWidget;

namespace t6 {

// Builds the box for a message without showing it.
std::unique_ptr<QMessageBox> BuildMessageBox(MessageKind kind, const QString& text, MessageButtons buttons,
                                             QWidget* parent = nullptr);

// Shows the box modally and returns the answer; closing the box without a
// choice (Escape, close button) gives DefaultAnswer(buttons).
MessageAnswer ShowMessageBox(MessageKind kind, const QString& text, MessageButtons buttons);

// Installs ShowMessageBox as the handler of t6::ShowMessage; returns the
// previous handler. Programs call it at start.
MessageHandler InstallMessageBoxHandler();

}  // namespace t6
