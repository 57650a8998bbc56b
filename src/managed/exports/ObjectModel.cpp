// Shared objects, file objects and their wrapper links, for dornel.core.WGObj, WClassGObj and WFObj.
// Object arguments are the native pointers that the managed wrappers hold; names are 8-bit text.
#include "core/Error.h"
#include "core/FObj.h"
#include "core/GObj.h"
#include "managed/exports/Bridge.h"

#include <cstdint>

using corelib::FObj;
using corelib::GObj;
using corelib::WrapClass;
using dornel::bridge::guarded;

namespace {

/// The object behind obj; a null object is an error for the host.
GObj* object(void* obj) {
    if (!obj) {
        corelib::CoreERROR("GObj: null object");
    }
    return static_cast<GObj*>(obj);
}

/// The wrapper-class descriptor behind wrapClass; null is an error for the host.
WrapClass* descriptor(void* wrapClass) {
    if (!wrapClass) {
        corelib::CoreERROR("GObj: null wrapper class");
    }
    return static_cast<WrapClass*>(wrapClass);
}

/// The file object behind obj, or null when obj is none.
FObj* fileObject(void* obj) {
    return obj ? dynamic_cast<FObj*>(static_cast<GObj*>(obj)) : nullptr;
}

const uint8_t* text(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}
const char* text(const uint8_t* s) {
    return reinterpret_cast<const char*>(s);
}

}  // namespace

/// Link, then the count.
DORNEL_EXPORT(int) GObj_Link(void* obj) {
    return guarded([&] { return object(obj)->Link()->LinkCount(); });
}

DORNEL_EXPORT(int) GObj_Unlink(void* obj) {
    return guarded([&] { return GObj::UnlinkB(static_cast<GObj*>(obj)); });
}

/// Gives one reference back on the main thread: at once there, else at its next deleteCppObjects.
DORNEL_EXPORT(bool) GObj_HoldForDelete(void* obj) {
    return guarded([&] { return GObj::holdForDelete(static_cast<GObj*>(obj)); });
}

DORNEL_EXPORT(int) GObj_LinkCount(void* obj) {
    return guarded([&] { return object(obj)->LinkCount(); });
}

DORNEL_EXPORT(intptr_t) GObj_GetWrapper(void* obj) {
    return guarded([&] { return object(obj)->GetWrapper(); });
}

DORNEL_EXPORT(void) GObj_SetWrapper(void* obj, intptr_t handle) {
    guarded([&] { object(obj)->SetWrapper(reinterpret_cast<void*>(handle)); });
}

/// The native class name, or null when the class has no descriptor.
DORNEL_EXPORT(const uint8_t*) GObj_CppClassName(void* obj) {
    return guarded([&]() -> const uint8_t* {
        const corelib::CppClass* cls = object(obj)->GetCppClass();
        return cls ? text(cls->Name()) : nullptr;
    });
}

/// A clone with one reference for the caller, or null.
DORNEL_EXPORT(void*) GObj_Clone(void* obj) {
    return guarded([&]() -> void* { return object(obj)->Clone(); });
}

/// The object's wrapper-class descriptor, or null.
DORNEL_EXPORT(void*) GObj_WrapClass(void* obj) {
    return guarded([&]() -> void* { return object(obj)->GetWrapClass(); });
}

DORNEL_EXPORT(void) GObj_EnterCS() {
    guarded([] { GObj::EnterCS(); });
}

DORNEL_EXPORT(void) GObj_LeaveCS() {
    guarded([] { GObj::LeaveCS(); });
}

DORNEL_EXPORT(void) GObj_Init() {
    guarded([] { GObj::_Init_(); });
}

DORNEL_EXPORT(void) GObj_HoldsDelete() {
    guarded([] { GObj::holdsDelete(); });
}

DORNEL_EXPORT(const uint8_t*) WrapClass_Name(void* wrapClass) {
    return guarded([&] { return text(descriptor(wrapClass)->Name()); });
}

DORNEL_EXPORT(intptr_t) WrapClass_GetWrapper(void* wrapClass) {
    return guarded([&] { return reinterpret_cast<intptr_t>(descriptor(wrapClass)->GetWrapper()); });
}

DORNEL_EXPORT(void) WrapClass_SetWrapper(void* wrapClass, intptr_t factory) {
    guarded([&] { descriptor(wrapClass)->SetWrapper(reinterpret_cast<void*>(factory)); });
}

/// Said once for each wrapper class that no assembly of the host has: its objects get no wrapper.
DORNEL_EXPORT(void) WrapClass_WarnMissing(void* wrapClass) {
    guarded([&] {
        corelib::WARNING("WClassGObj: the host has no class '%s' with a public constructor taking one IntPtr: "
                         "its objects get no wrapper",
                         descriptor(wrapClass)->Name());
    });
}

/// The name of a file object; null when it has none or obj is no file object.
DORNEL_EXPORT(const uint8_t*) FObj_Name(void* obj) {
    return guarded([&]() -> const uint8_t* {
        FObj* file = fileObject(obj);
        return file ? text(file->Name()) : nullptr;
    });
}

/// Rename with a zero-terminated name, or null.
DORNEL_EXPORT(int) FObj_Rename(void* obj, const uint8_t* name) {
    return guarded([&] {
        FObj* file = fileObject(obj);
        return file ? file->Rename(text(name)) : 0;
    });
}

DORNEL_EXPORT(int64_t) FObj_Hash(void* obj) {
    return guarded([&]() -> int64_t {
        FObj* file = fileObject(obj);
        return file ? file->Hash() : 0;
    });
}

DORNEL_EXPORT(int) FObj_ReLoad(void* obj) {
    return guarded([&] {
        FObj* file = fileObject(obj);
        return file ? file->reLoad() : 0;
    });
}

/// The object of a zero-terminated name with one reference added, or null.
DORNEL_EXPORT(void*) FObj_GetByName(const uint8_t* name) {
    return guarded([&]() -> void* { return FObj::Get(text(name)); });
}

DORNEL_EXPORT(void*) FObj_GetByFinger(int64_t finger) {
    return guarded([&]() -> void* { return FObj::Get(finger); });
}

DORNEL_EXPORT(int) FObj_ExistName(const uint8_t* name) {
    return guarded([&] { return FObj::Exist(text(name)); });
}

DORNEL_EXPORT(int) FObj_ExistFinger(int64_t finger) {
    return guarded([&] { return FObj::Exist(finger); });
}

/// The file object after obj in a walk over the name table (null starts); the caller holds the lock.
DORNEL_EXPORT(void*) FObj_Next(void* obj) {
    return guarded([&]() -> void* { return FObj::NextFObj(fileObject(obj)); });
}

DORNEL_EXPORT(void) FObj_Print(const uint8_t* pattern) {
    guarded([&] { FObj::Print(text(pattern)); });
}
