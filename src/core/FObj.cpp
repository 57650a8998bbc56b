/*
 * Turns names into shared, loaded objects and keeps the name table in step with them. Get looks in
 * the table, picks a class, looks again under the load lock and hands over to CreateAndLoad, which
 * creates, names, loads and only then inserts. GetSub first builds the full name with
 * MakeFullName. Insert and Remove are called under CS, and where both locks are needed the load
 * lock comes first. The list of loading names stops an object from loading itself again.
 */
#include "core/FObj.h"

#include "core/Error.h"
#include "core/FObjFiles.h"
#include "core/NameTable.h"
#include "sfs/Fingerprint.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace corelib {
namespace {

/// Held while any file object loads; taken before GObj::CS, never after it.
constinit CriticalSection g_loadLock;

/// Fingerprints of the names loading now, innermost last; guarded by the load lock.
std::vector<int64_t>& loadingNames() {
    // Allocated once and not deleted, so no destructor at exit takes the list away from a late
    // load.
    static std::vector<int64_t>* names = new std::vector<int64_t>;
    return *names;
}

bool isLoading(int64_t finger) {
    const auto& names = loadingNames();
    return std::find(names.begin(), names.end(), finger) != names.end();
}

/// Marks a name as loading for the time of its Load.
class LoadingMark {
public:
    explicit LoadingMark(int64_t finger) { loadingNames().push_back(finger); }
    ~LoadingMark() { loadingNames().pop_back(); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;
};

/// Runs prepare and Load; an exception from either is a failed load.
bool loadObject(FObj* object, FObj::Prepare prepare, void* arg) {
    try {
        if (prepare) {
            prepare(object, arg);
        }
        return object->Load() != 0;
    } catch (...) {
        return false;
    }
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

void toForwardSlashes(char* text) {
    for (; *text; ++text) {
        if (*text == '\\') {
            *text = '/';
        }
    }
}

__attribute__((format(printf, 1, 2))) std::string formatLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures, but it uses up args, so the second pass needs its own
    // copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    return line;
}

[[noreturn]] void badInput() {
    CoreERROR("FObj: bad input parameters in method FObj::MakeFullName");
}

/// out = text, or the fatal error about a sub-name too long for out.
void copySub(const char* text, char* out, int outSize, const char* sub) {
    const size_t length = std::strlen(text);
    if (length + 1 > static_cast<size_t>(outSize)) {
        CoreERROR("FObj: sub object '%s' is very big name or out buffer is small", sub);
    }
    std::memcpy(out, text, length + 1);
}

/// out = head (its first headLength bytes) followed by tail, or the fatal error naming base and sub.
void joinInto(const char* head, size_t headLength, const char* tail, char* out, int outSize, const char* base,
              const char* sub) {
    const size_t tailLength = std::strlen(tail);
    if (headLength + tailLength + 1 > static_cast<size_t>(outSize)) {
        CoreERROR("FObj: out buffer is small for %s + %s", base, sub);
    }
    // makeRootRelative passes out itself as head, so the ranges may overlap, which memcpy does not
    // allow.
    std::memmove(out, head, headLength);
    std::memcpy(out + headLength, tail, tailLength + 1);
}

/// "^name": relative to the root of base ("$root/"), or taken as it is when base has no root.
void makeRootRelative(const char* base, const char* sub, char* out, int outSize) {
    // With base "$core/a/b.txt", "^x/y" gives rootLength 5 and copied 6, so "$core/" is joined
    // with "x/y"; base "a/b.txt" gives plain "x/y".
    const char* rest = sub + 1;
    if (base[0] != '$') {
        copySub(rest, out, outSize, sub);
        return;
    }
    size_t rootLength = 0;
    while (base[rootLength] && !isSeparator(base[rootLength])) {
        ++rootLength;
    }
    // A base that is only a root ("$core") gets the separator it lacks.
    const bool hasSeparator = base[rootLength] != 0;
    const size_t copied = rootLength + 1;
    if (copied >= static_cast<size_t>(outSize)) {
        CoreERROR("FObj: parent object '%s' is very big name or out buffer is small", base);
    }
    std::memcpy(out, base, rootLength);
    out[rootLength] = hasSeparator ? base[rootLength] : '/';
    joinInto(out, copied, rest, out, outSize, base, sub);
}

/// The end of the folder of base[0, end) one level up: just after the separator before the one at end - 1.
/// The first folder is never left, so a name never climbs out of its root.
size_t parentFolderEnd(const char* base, size_t end) {
    if (end < 2) {
        return end;
    }
    // For "a/b/" (end 4) the search starts at index 2, before the closing separator, and returns
    // 2, which is "a/". A further step finds no separator and stays at 2.
    for (size_t i = end - 1; i-- > 0;) {
        if (isSeparator(base[i])) {
            return i + 1;
        }
    }
    return end;
}

/// Anything else: relative to base's folder.
bool makeFolderRelative(const char* base, const char* sub, char* out, int outSize) {
    const size_t baseLength = std::strlen(base);
    if (baseLength + 1 > static_cast<size_t>(outSize)) {
        CoreERROR("FObj: parent object '%s' is very big name or out buffer is small", base);
    }
    size_t folderEnd = 0;
    for (size_t i = 0; i < baseLength; ++i) {
        if (isSeparator(base[i])) {
            folderEnd = i + 1;
        }
    }
    const char* rest = sub;
    // Only leading steps are resolved: base "$d/a/b/c.txt" with "../x.png" moves folderEnd from 7
    // to 5 and gives "$d/a/x.png". A "../" further inside sub is copied unchanged.
    for (;;) {
        if (rest[0] == '.' && isSeparator(rest[1])) {
            rest += 2;
        } else if (rest[0] == '.' && rest[1] == '.' && isSeparator(rest[2])) {
            folderEnd = parentFolderEnd(base, folderEnd);
            rest += 3;
        } else if (rest[0] > 0 && rest[0] < 32) {
            // Control characters before the name are dropped; the test above 0 keeps the
            // terminator out of this branch, so the loop stops at the end of the text.
            ++rest;
        } else {
            break;
        }
    }
    if (!*rest) {
        WARNING("FObj sub object '%s' is bad file name", sub);
        return false;
    }
    joinInto(base, folderEnd, rest, out, outSize, base, sub);
    return true;
}

}  // namespace

FObj::~FObj() noexcept(false) {
    {
        // The table entry goes first, so a lookup no longer finds the object while its name is
        // being freed. This lock ends before ClearName calls the file system.
        std::lock_guard lock(CS);
        NameTable::Remove(this);
    }
    ClearName();
}

// Copies before it frees, so a failed allocation keeps the current name. It touches neither the
// table nor m_finger; that is left to the callers.
bool FObj::StoreName(const char* name) {
    const size_t length = std::strlen(name);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) {
        return false;
    }
    std::memcpy(copy, name, length + 1);
    delete[] m_name;
    m_name = copy;
    return true;
}

void FObj::ClearName() {
    if (m_name) {
        // The call needs the name, so the name is freed after it. Rename and SetName free the name
        // without deleting a memory file.
        DeleteMemoryFile(m_name);
        delete[] m_name;
        m_name = nullptr;
    }
}

int FObj::Rename(const char* newName) {
    const int64_t finger = newName && *newName ? static_cast<int64_t>(Finger_StrNoCase(newName)) : 0;
    std::lock_guard lock(CS);
    // Remove runs while the old finger and name are still in place, Insert only once the new ones
    // are.
    NameTable::Remove(this);
    delete[] m_name;
    m_name = nullptr;
    if (finger == 0) {
        return 1;
    }
    if (!StoreName(newName)) {
        return 0;
    }
    m_finger = finger;
    NameTable::Insert(this);
    return 1;
}

// Get does not find the object afterwards until Rename enters it again; a failed copy leaves it
// without a name.
void FObj::SetName(const char* name) {
    std::lock_guard lock(CS);
    NameTable::Remove(this);
    delete[] m_name;
    m_name = nullptr;
    if (name) {
        StoreName(name);
    }
}

FObj* FObj::Get(int64_t finger) {
    std::lock_guard lock(CS);
    FObj* found = NameTable::Find(finger);
    if (found) {
        // Linked under the same lock as Find, so the object cannot be removed from the table
        // between the two.
        found->Link();
    }
    return found;
}

FObj* FObj::Get(const char* name, Prepare prepare, void* arg) {
    if (!name) {
        return nullptr;
    }
    const auto finger = static_cast<int64_t>(Finger_StrNoCase(name));
    if (FObj* found = Get(finger)) {
        return found;
    }
    FObjLink* link = ChooseClass(name);
    if (!link) {
        return nullptr;
    }
    std::lock_guard loading(g_loadLock);
    // Another thread may have loaded the name while this one waited; without this second look
    // there would be two objects of one name.
    if (FObj* found = Get(finger)) {
        return found;
    }
    // The load lock is held, so a match comes from a Load further up this thread's own stack: the
    // Load of a asks for b, whose Load asks for a. Loading a again would recurse without end, so
    // the inner request gets null.
    if (isLoading(finger)) {
        WARNING("FObj: object '%s' of class '%s' not loaded", name, link->ClassName());
        return nullptr;
    }
    return CreateAndLoad(link, name, finger, prepare, arg);
}

// Once the object exists, a failure unlinks it and gives null; on success its first reference goes
// to the caller.
FObj* FObj::CreateAndLoad(FObjLink* link, const char* name, int64_t finger, Prepare prepare, void* arg) {
    FObj* object = nullptr;
    try {
        object = link->Create(name);
    } catch (...) {
        object = nullptr;
    }
    if (!object) {
        WARNING("FObj: object '%s' of class '%s' not created", name, link->ClassName());
        return nullptr;
    }
    // Named before Load, which finds the file through the name, but not yet in the table.
    if (!object->StoreName(name)) {
        object->Unlink();
        WARNING("FObj: object '%s' of class '%s' out of memory !!!", name, link->ClassName());
        return nullptr;
    }
    bool loaded = false;
    {
        LoadingMark mark(finger);
        loaded = loadObject(object, prepare, arg);
    }
    if (!loaded) {
        object->Unlink();
        WARNING("FObj: object '%s' of class '%s' not loaded", name, link->ClassName());
        return nullptr;
    }
    // CS is taken only after Load, so this function does not block lookups of other names while a
    // file is read.
    std::lock_guard lock(CS);
    object->m_finger = finger;
    NameTable::Insert(object);
    return object;
}

FObj* FObj::GetSub(const char* base, const char* sub, Prepare prepare, void* arg) {
    if (!base) {
        badInput();
    }
    char full[kNameBuffer];
    if (!MakeFullName(base, sub, full, sizeof full)) {
        return nullptr;
    }
    return Get(full, prepare, arg);
}

// Answers for this moment only: it adds no reference, loads nothing, and does not see a new object
// that is still loading.
int FObj::Exist(int64_t finger) {
    std::lock_guard lock(CS);
    return NameTable::Find(finger) ? 1 : 0;
}

int FObj::Exist(const char* name) {
    return name ? Exist(static_cast<int64_t>(Finger_StrNoCase(name))) : 0;
}

FObj* FObj::NextFObj(FObj* cur) {
    return NameTable::Next(cur);
}

void FObj::Print(const char* pattern) {
    std::lock_guard lock(CS);
    for (FObj* object = NextFObj(nullptr); object; object = NextFObj(object)) {
        const char* name = object->Name() ? object->Name() : "";
        if (pattern && *pattern && !Str_WildMatchNoCase(name, pattern)) {
            continue;
        }
        const CppClass* cls = object->GetCppClass();
        const bool held = object->LinkCount() == 1 && isHeld(object);
        const std::string line = formatLine("%s%s (%i) %s CppType: %s", object->GetWrapper() ? "W" : " ",
                                            held ? "D" : " ", object->LinkCount(), name, cls ? cls->Name() : "-");
        LogLine(line.c_str());
    }
}

bool FObj::MakeFullName(const char* base, const char* sub, char* out, int outSize) {
    if (!base || !sub || !out || !*sub) {
        badInput();
    }
    if (std::strchr(sub, '*')) {
        // "*address)" names memory; a name built from data never does.
        WARNING("FObj sub object '%s' is bad file name", sub);
        return false;
    }
    // The first characters decide. With base "$core/a/b.txt", "^^x" gives "x", "^$d/x" gives
    // "$d/x", "^x" gives "$core/x" and "x" gives "$core/a/x".
    if (isSeparator(sub[0])) {
        copySub(sub, out, outSize, sub);
    } else if (sub[0] == '$') {
        if (!sub[1]) {
            badInput();
        }
        copySub(sub, out, outSize, sub);
    } else if (sub[0] == '^') {
        if (!sub[1]) {
            badInput();
        }
        if (sub[1] == '$') {
            copySub(sub + 1, out, outSize, sub);
        } else if (sub[1] == '^') {
            copySub(sub + 2, out, outSize, sub);
        } else {
            makeRootRelative(base, sub, out, outSize);
        }
    } else if (!makeFolderRelative(base, sub, out, outSize)) {
        return false;
    }
    toForwardSlashes(out);
    return true;
}

void FObj::GetPath(const char* src, char* sTar) {
    const char* last = nullptr;
    for (const char* p = src; *p; ++p) {
        if (isSeparator(*p)) {
            last = p;
        }
    }
    const size_t length = last ? static_cast<size_t>(last - src) + 1 : 0;
    // The folder may take 260 characters, leaving one byte for the terminator; "a\b\c.txt" gives
    // length 4 and "a/b/".
    if (length >= kPathBuffer) {
        CoreERROR("FObj: sTar is not big enough to receive '%s'", src);
    }
    std::memcpy(sTar, src, length);
    sTar[length] = 0;
    toForwardSlashes(sTar);
}

void FObj::ReportLeaks() {
    NameTable::ReleaseLeaks([](FObj* head) {
        // Logged before Unlink, which may destroy the object together with its name.
        WARNING("FObjTableDestructor: Leak!!!: FObj '%s' is not deleted", head->Name() ? head->Name() : "");
        head->Unlink();
    });
}

}  // namespace corelib
