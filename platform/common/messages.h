#pragma once
// The one way the code shows a message to the user. Logic code calls
// ShowMessage; the programs install a handler over QMessageBox at start
// (platform/ui), tests install a recorder that answers for the user.
#include <QString>
#include <functional>

namespace t6 {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class MessageAnswer { Ok, Cancel, Yes, No };
// YesNoDefaultNo: "Ja" and "Nein" with "Nein" as the default button, for a
// question whose "Ja" must be chosen on purpose.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };

using MessageHandler = std::function<MessageAnswer(MessageKind, const QString&, MessageButtons)>;

// Installs a handler and returns the previous one (empty: the default,
// which writes the text to standard error and gives DefaultAnswer).
MessageHandler SetMessageHandler(MessageHandler handler);

MessageAnswer ShowMessage(MessageKind kind, const QString& text, MessageButtons buttons = MessageButtons::Ok);

inline void ShowError(const QString& text) { ShowMessage(MessageKind::Error, text); }
inline void ShowInfo(const QString& text) { ShowMessage(MessageKind::Information, text); }
inline bool AskYesNo(const QString& text)
{
    return ShowMessage(MessageKind::Confirmation, text, MessageButtons::YesNo) == MessageAnswer::Yes;
}

inline bool AskYesNoDefaultNo(const QString& text)
{
    return ShowMessage(MessageKind::Confirmation, text, MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes;
}

// The answer of a box closed without a choice: Ok, Cancel or No.
MessageAnswer DefaultAnswer(MessageButtons buttons);

}  // namespace t6
