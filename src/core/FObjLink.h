#pragma once
/// The class registry of file objects: one FObjLink per class, a static object that joins the front of the
/// registry at load (so the registry runs in reverse order of registration), and the ways FObj::Get
/// chooses a class for a name.
///
/// Registrations are made by static initialisers and never change afterwards; lookups take no lock.

#include <cstdint>

namespace corelib {

class CppClass;
class FObj;

/// The registration of a file-object class: a static object that joins the front of the registry at load.
class FObjLink {
public:
    /// extensions: a ';'-separated list without dots, or null.
    FObjLink(CppClass* cls, const char* extensions);
    FObjLink(const FObjLink&) = delete;
    FObjLink& operator=(const FObjLink&) = delete;
    virtual ~FObjLink();

    /// A new, unloaded object with one reference, or null.
    virtual FObj* Create(const char* name) = 0;
    virtual const char* ClassName() const;

    CppClass* Class() const { return m_class; }
    const char* Extensions() const { return m_extensions; }
    FObjLink* Next() const { return m_next; }

    /// The first registration (the one made last).
    static FObjLink* First();

private:
    CppClass* m_class;
    const char* m_extensions;
    FObjLink* m_next;
};

/// The registration of class T, made with new T.
template <class T>
class TFObjLink : public FObjLink {
public:
    using FObjLink::FObjLink;
    FObj* Create(const char*) override { return new T; }
};

/// The first registration whose extension list holds ext (letter case ignored, whole entries only).
FObjLink* FindClassByExt(const char* ext);

/// The first registration whose class id is Finger_Str of className.
FObjLink* FindClassByName(const char* className);

/// The first registration of class id.
FObjLink* FindClassById(int64_t id);

/// The class of a new object of that name, from the name's first word: a class word after "{", else the
/// extension, else the first word of the file itself. Null, with a warning when the class is unknown.
FObjLink* ChooseClass(const char* name);

}  // namespace corelib
