#pragma once
/// File objects: shared GObjs named by a virtual path, and the registry of their classes.
///
/// FObj::Get(name) gives the one object of that name, with a reference for the caller. An absent name is
/// made through the class registry (a class word after "{", else the extension, else the first word of the
/// file), loaded under the load lock and only then entered in the name table, so a name is never found
/// before its Load succeeded. Names are 8-bit text keyed by Finger_StrNoCase: only a..z are folded, so
/// "a/b" and "a\b" are two objects. Failures to find a class, create or load are warnings and give null;
/// bad arguments and names too long for their buffer are fatal errors.
///
/// Thread safety: the name table is guarded by GObj::CS; loads of different objects run one after the
/// other under the load lock, and a Load may Get its sub-objects on the same thread. Two threads asking for
/// one absent name get one object; a name asked for again while it loads (a file naming itself, directly or
/// through others) counts as not loaded.

#include "core/FObjLink.h"
#include "core/GObj.h"

#include <cstdint>

namespace corelib {

class FObj : public GObj {
public:
    /// Called on a new object just before its Load, under the load lock.
    using Prepare = void (*)(FObj* object, void* arg);

    /// Size of the name buffers of GetSub and GetPath.
    static constexpr int kNameBuffer = 256;
    static constexpr int kPathBuffer = 261;

    FObj() = default;
    ~FObj() noexcept(false) override;

    GObj* Clone() override { return nullptr; }

    /// Reads the object's file, found through its name; non-zero when it loaded.
    virtual int Load() = 0;

    /// Reads the file again; 1 when reloaded, 0 when not (the base does nothing).
    virtual int reLoad() { return 0; }

    const char* Name() const { return m_name; }
    int64_t Hash() const { return m_finger; }

    /// Moves the object to a new name in the table; a null or empty name takes it out. 0 when out of memory
    /// (the object then stays nameless and out of the table), else 1.
    int Rename(const char* newName);

    /// Takes the object out of the table and gives it a copy of name (or none), without entering it again.
    void SetName(const char* name);

    static FObj* Get(const char* name, Prepare prepare = nullptr, void* arg = nullptr);
    static FObj* Get(int64_t finger);

    /// MakeFullName of base and sub, then Get; null when the name cannot be built. A null base is fatal.
    static FObj* GetSub(const char* base, const char* sub, Prepare prepare = nullptr, void* arg = nullptr);

    static int Exist(int64_t finger);
    static int Exist(const char* name);

    /// The object after cur in a walk over the table (null starts it and ends it). Takes no lock and adds no
    /// reference: hold GObj::CS around a walk.
    static FObj* NextFObj(FObj* cur);

    /// Logs every object whose name matches pattern (an empty pattern matches all).
    static void Print(const char* pattern);

    /// The full name of sub relative to the file base ('\' turned into '/'): "/..." and "$..." are taken as
    /// they are, "^..." is relative to base's root, anything else to base's folder ("./" and "../" steps
    /// resolved). False, with a warning, when nothing of sub remains or sub holds '*'. Bad arguments and a
    /// result that does not fit outSize bytes are fatal.
    static bool MakeFullName(const char* base, const char* sub, char* out, int outSize);

    /// Copies the folder part of src (through its last separator, '\' turned into '/') into sTar, which holds
    /// kPathBuffer bytes; empty when src has no separator. A longer folder is fatal.
    static void GetPath(const char* src, char* sTar);

    /// The leak report of shutdown: names and releases the first object of every non-empty bucket, then frees
    /// the table. Run before the file system stops.
    static void ReportLeaks();

private:
    static FObj* CreateAndLoad(FObjLink* link, const char* name, int64_t finger, Prepare prepare, void* arg);
    bool StoreName(const char* name);
    void ClearName();

    friend class NameTableAccess;

    int64_t m_finger = 0;
    char* m_name = nullptr;
    FObj* m_next = nullptr;
};

}  // namespace corelib
