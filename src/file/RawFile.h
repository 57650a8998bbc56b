#pragma once
/// A small unbuffered binary file over the virtual file system that reports by its results, never by a
/// fatal error.
///
/// Reads and writes answer true only when every byte asked for was transferred, so a cut or unwritable
/// file is seen by the caller; the byte counters count what was asked for. Opening reports its failure
/// with a debug line ("Can't open file  %s") or a message box ("Can't open/create file  %s") and the
/// result 2. A path of 1024 characters or more is refused the same way. One thread at a time.
/// `RawFileHolder` owns one record and a 512-character text, and closes the record when destroyed.

#include <cstdint>
#include <memory>

namespace corelib {

class RawFile {
public:
    static constexpr int kPathSize = 1024;

    /// Results of the opens.
    enum OpenResult : int { kOpened = 0, kCreated = 1, kFailed = 2 };

    RawFile();
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    static bool Exists(const char* path);
    /// 0, or 2 when the path does not open for reading.
    int OpenRead(const char* path);
    /// Opens the file (0), else creates it (1), else 2.
    int OpenOrCreate(const char* path, bool readOnly);
    /// The length in bytes with the position kept; -1 when closed or when the file cannot be positioned.
    int Size();
    bool ReadFromStart(void* buf, unsigned n);
    bool Read(void* buf, unsigned n);
    bool Write(const void* buf, unsigned n);
    void Close();
    /// Closes without looking at the handle first.
    void CloseHandle();

    bool IsOpen() const { return m_handle != kClosed; }
    const char* GetPath() const { return m_path; }
    uint32_t BytesRead() const { return m_read; }

private:
    static constexpr int64_t kClosed = -1;

    bool CopyPath(const char* path);

    char m_path[kPathSize];
    int64_t m_handle;
    uint32_t m_written;
    uint32_t m_read;
};

class RawFileHolder {
public:
    static constexpr int kTextSize = 512;

    RawFileHolder();
    ~RawFileHolder();
    RawFileHolder(const RawFileHolder&) = delete;
    RawFileHolder& operator=(const RawFileHolder&) = delete;

    RawFile& file() { return *m_file; }
    char* text() { return m_text; }

private:
    char m_text[kTextSize];
    std::unique_ptr<RawFile> m_file;
};

}  // namespace corelib
