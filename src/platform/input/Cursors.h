#pragma once
/// The mouse cursor of the window system: shown or hidden, and one of the system's shapes. Without a video
/// system every call does nothing.

namespace dornel::platform::input {

enum class CursorShape { Arrow, Cross, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait };

void showCursor(bool shown);
/// Makes the shape the current cursor.
void setCursorShape(CursorShape shape);

}  // namespace dornel::platform::input
