#pragma once
/// A modal message box with a choice of buttons.
///
/// Unattended (no display, or when the process says so) the box is not shown: its caption and text go to the
/// message log and it takes the answer that lets the program go on: No when it offers No, else Ignore, else OK,
/// else Cancel.

#include <functional>
#include <string>

namespace dornel::platform::window {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    std::string caption;  ///< UTF-8
    std::string text;     ///< UTF-8
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

/// Shows the box and waits for the answer (or answers at once when unattended).
MessageAnswer showMessage(const MessageRequest& request);

/// Whether boxes are answered without being shown, whatever the display.
void setUnattended(bool unattended);
bool unattended();

/// Where unattended boxes write their text: one call a box, with "caption: text". The default writes to the
/// standard error stream. An empty function restores the default.
void setMessageLog(std::function<void(const std::string&)> log);

/// The answer an unattended box takes.
MessageAnswer unattendedAnswer(MessageButtons buttons);

}  // namespace dornel::platform::window
