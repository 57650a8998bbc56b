/*
 * Turns a message request into an answer, either through an SDL message box or, when nothing can
 * be shown, through the log and a fixed choice. One table of buttons serves both ways, so the
 * automatic answer is picked from the same buttons the user would see. showMessage also takes the
 * automatic way when SDL fails to show the box or reports no usable button. The unattended switch
 * and the log target are shared by the whole process: the first is atomic, the second is used
 * under a mutex.
 */
#include "platform/window/MessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/window/VideoSystem.h"

namespace dornel::platform::window {
namespace {

std::atomic<bool> g_unattended{false};

std::mutex& logLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold logLock() for as long as they use the reference, since setMessageLog may replace
// the function from another thread.
std::function<void(const std::string&)>& logTarget() {
    static std::function<void(const std::string&)> target;
    return target;
}

void writeLog(const std::string& line) {
    std::lock_guard<std::mutex> hold(logLock());
    if (logTarget()) {
        // The target runs with the lock held, so it must not call setMessageLog or show a message
        // that would itself be logged: the mutex is not recursive.
        logTarget()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

struct Button {
    MessageAnswer answer;
    const char* label;
};

// The order matters: showMessage uses the index as SDL's button id and gives the first button the
// Return key.
std::vector<Button> buttonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return {{MessageAnswer::Ok, "OK"}};
        case MessageButtons::OkCancel:
            return {{MessageAnswer::Ok, "OK"}, {MessageAnswer::Cancel, "Cancel"}};
        case MessageButtons::YesNo:
            return {{MessageAnswer::Yes, "Yes"}, {MessageAnswer::No, "No"}};
        case MessageButtons::YesNoCancel:
            return {{MessageAnswer::Yes, "Yes"}, {MessageAnswer::No, "No"}, {MessageAnswer::Cancel, "Cancel"}};
        case MessageButtons::RetryCancel:
            return {{MessageAnswer::Retry, "Retry"}, {MessageAnswer::Cancel, "Cancel"}};
        case MessageButtons::AbortRetryIgnore:
            return {
                {MessageAnswer::Abort, "Abort"}, {MessageAnswer::Retry, "Retry"}, {MessageAnswer::Ignore, "Ignore"}};
    }
    // Reached only by a value outside the enum; the box then still has a button.
    return {{MessageAnswer::Ok, "OK"}};
}

Uint32 iconFlags(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageIcon::Warning:
            return SDL_MESSAGEBOX_WARNING;
        case MessageIcon::Information:
        // SDL has no question icon, so a question shares the information one.
        case MessageIcon::Question:
            return SDL_MESSAGEBOX_INFORMATION;
        default:
            return 0;
    }
}

}  // namespace

MessageAnswer unattendedAnswer(MessageButtons buttons) {
    const std::vector<Button> offered = buttonsOf(buttons);
    for (MessageAnswer preferred : {MessageAnswer::No, MessageAnswer::Ignore, MessageAnswer::Ok}) {
        for (const Button& button : offered) {
            if (button.answer == preferred) {
                return preferred;
            }
        }
    }
    // Of the button sets above, only RetryCancel gets here, as it offers none of the three
    // preferred answers.
    return MessageAnswer::Cancel;
}

void setUnattended(bool unattended) {
    g_unattended = unattended;
}
bool unattended() {
    return g_unattended;
}

void setMessageLog(std::function<void(const std::string&)> log) {
    std::lock_guard<std::mutex> hold(logLock());
    logTarget() = std::move(log);
}

MessageAnswer showMessage(const MessageRequest& request) {
    std::string error;
    // The hold lasts until the function returns, so the video system stays up while the box is
    // open. When unattended, it is not even started.
    std::shared_ptr<VideoSystem> system = g_unattended ? nullptr : VideoSystem::acquire(error);
    if (!system) {
        writeLog(request.caption + ": " + request.text);
        return unattendedAnswer(request.buttons);
    }
    const std::vector<Button> offered = buttonsOf(request.buttons);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < offered.size(); ++i) {
        Uint32 flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        if (offered[i].answer == unattendedAnswer(request.buttons)) {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        buttons.push_back({flags, static_cast<int>(i), offered[i].label});
    }
    SDL_MessageBoxData data{};
    data.flags = iconFlags(request.icon);
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    // SDL leaves -1 when the box is closed without a button, so the range check must come before
    // the index is used.
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0 || chosen >= static_cast<int>(offered.size())) {
        writeLog(request.caption + ": " + request.text);
        return unattendedAnswer(request.buttons);
    }
    return offered[static_cast<size_t>(chosen)].answer;
}

}  // namespace dornel::platform::window
