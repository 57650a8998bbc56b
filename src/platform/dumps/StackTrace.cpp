#include "platform/dumps/StackTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace dornel::platform {
namespace {

/// A module's file mapped read-only for its symbol table; unmapped when it goes.
class MappedFile {
public:
    explicit MappedFile(const char* path) {
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > static_cast<off_t>(sizeof(Elf64_Ehdr))) {
            void* bytes = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (bytes != MAP_FAILED) {
                m_bytes = static_cast<const unsigned char*>(bytes);
                m_size = static_cast<size_t>(info.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (m_bytes) {
            ::munmap(const_cast<unsigned char*>(m_bytes), m_size);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    /// size bytes at offset, or null when they are not all inside the file.
    const unsigned char* at(uint64_t offset, uint64_t size) const {
        if (!m_bytes || offset > m_size || size > m_size - offset) {
            return nullptr;
        }
        return m_bytes + offset;
    }

private:
    const unsigned char* m_bytes = nullptr;
    size_t m_size = 0;
};

struct FoundSymbol {
    const char* name = nullptr;
    uint64_t offset = 0;  ///< of the address from the symbol's start
};

/// The function symbol of a symbol table section that covers the module-relative address.
bool searchSymbols(const MappedFile& file, const Elf64_Shdr& table, const Elf64_Shdr& strings, uint64_t address,
                   FoundSymbol* found) {
    if (table.sh_entsize != sizeof(Elf64_Sym)) {
        return false;
    }
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.at(table.sh_offset, table.sh_size));
    const auto* names = reinterpret_cast<const char*>(file.at(strings.sh_offset, strings.sh_size));
    if (!symbols || !names) {
        return false;
    }
    uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    const Elf64_Sym* best = nullptr;
    for (uint64_t i = 0; i < count; ++i) {
        const Elf64_Sym& s = symbols[i];
        if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0 || s.st_name >= strings.sh_size) {
            continue;
        }
        bool covers = address >= s.st_value && address < s.st_value + s.st_size;
        if (covers && (!best || s.st_value > best->st_value)) {
            best = &s;
        }
    }
    if (!best) {
        return false;
    }
    found->name = names + best->st_name;
    found->offset = address - best->st_value;
    return true;
}

/// Looks the address up in the module's full symbol table, then in its dynamic one.
bool lookUpInFile(const char* path, uint64_t address, char* name, size_t size, uint64_t* offset) {
    MappedFile file(path);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.at(0, sizeof(Elf64_Ehdr)));
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shentsize != sizeof(Elf64_Shdr)) {
        return false;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(
        file.at(header->e_shoff, static_cast<uint64_t>(header->e_shnum) * sizeof(Elf64_Shdr)));
    if (!sections) {
        return false;
    }
    for (uint32_t kind : {static_cast<uint32_t>(SHT_SYMTAB), static_cast<uint32_t>(SHT_DYNSYM)}) {
        for (int i = 0; i < header->e_shnum; ++i) {
            const Elf64_Shdr& table = sections[i];
            if (table.sh_type != kind || table.sh_link >= header->e_shnum) {
                continue;
            }
            FoundSymbol found;
            if (searchSymbols(file, table, sections[table.sh_link], address, &found)) {
                std::snprintf(name, size, "%s", found.name);
                *offset = found.offset;
                return true;
            }
        }
    }
    return false;
}

/// The demangled form of a symbol name when the runtime gives one, else the name itself.
void nameInto(const char* symbol, char* out, size_t size, SymbolNames names) {
    if (names == SymbolNames::asStored) {
        std::snprintf(out, size, "%s", symbol);
        return;
    }
    int status = 0;
    char* readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::snprintf(out, size, "%s", status == 0 && readable ? readable : symbol);
    std::free(readable);
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

/// The file of the running program, for the module whose loader name is empty.
void programPath(char* out, size_t size) {
    ssize_t n = ::readlink("/proc/self/exe", out, size - 1);
    out[n > 0 ? n : 0] = 0;
}

}  // namespace

void ReportWriter::text(const char* s) {
    size_t length = std::strlen(s);
    while (length > 0) {
        if (m_used == kSize) {
            flush();
        }
        size_t part = length < kSize - m_used ? length : kSize - m_used;
        std::memcpy(m_buffer + m_used, s, part);
        m_used += part;
        s += part;
        length -= part;
    }
}

void ReportWriter::printf(const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    text(line);
}

void ReportWriter::flush() {
    size_t done = 0;
    while (done < m_used) {
        ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    m_used = 0;
}

int captureFrames(void** frames, int max) { return ::backtrace(frames, max); }

const void* contextInstruction(const void* context) {
    if (!context) {
        return nullptr;
    }
    const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(machine->uc_mcontext.pc);
#else
    (void)machine;
    return nullptr;
#endif
}

void describeAddress(const void* address, char* out, size_t size, SymbolNames names) {
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fbase) {
        std::snprintf(out, size, "%p (no module)", address);
        return;
    }
    char path[512];
    if (info.dli_fname && info.dli_fname[0]) {
        std::snprintf(path, sizeof path, "%s", info.dli_fname);
    } else {
        programPath(path, sizeof path);
    }
    auto pc = reinterpret_cast<uint64_t>(address);
    auto base = reinterpret_cast<uint64_t>(info.dli_fbase);
    const auto* header = static_cast<const Elf64_Ehdr*>(info.dli_fbase);
    uint64_t relative = header->e_type == ET_DYN ? pc - base : pc;
    char symbol[512];
    char readable[1024];
    uint64_t offset = 0;
    if (lookUpInFile(path, relative, symbol, sizeof symbol, &offset)) {
        nameInto(symbol, readable, sizeof readable, names);
        std::snprintf(out, size, "%s+0x%llx %s+0x%llx", baseName(path), static_cast<unsigned long long>(pc - base),
                      readable, static_cast<unsigned long long>(offset));
    } else if (info.dli_sname) {
        nameInto(info.dli_sname, readable, sizeof readable, names);
        std::snprintf(out, size, "%s+0x%llx %s+0x%llx", baseName(path), static_cast<unsigned long long>(pc - base),
                      readable, static_cast<unsigned long long>(pc - reinterpret_cast<uint64_t>(info.dli_saddr)));
    } else {
        std::snprintf(out, size, "%s+0x%llx", baseName(path), static_cast<unsigned long long>(pc - base));
    }
}

bool inLoadedModule(const void* address) {
    Dl_info info{};
    return ::dladdr(address, &info) != 0 && info.dli_fbase != nullptr;
}

void writeModules(ReportWriter& out) {
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* module, size_t, void* data) -> int {
            auto& writer = *static_cast<ReportWriter*>(data);
            uint64_t low = UINT64_MAX;
            uint64_t high = 0;
            for (int i = 0; i < module->dlpi_phnum; ++i) {
                const auto& segment = module->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD) {
                    uint64_t start = module->dlpi_addr + segment.p_vaddr;
                    low = start < low ? start : low;
                    high = start + segment.p_memsz > high ? start + segment.p_memsz : high;
                }
            }
            char path[512];
            if (module->dlpi_name && module->dlpi_name[0]) {
                std::snprintf(path, sizeof path, "%s", module->dlpi_name);
            } else {
                programPath(path, sizeof path);
            }
            if (high > low) {
                writer.printf("  %016llx-%016llx %s\n", static_cast<unsigned long long>(low),
                              static_cast<unsigned long long>(high), path);
            }
            return 0;
        },
        &out);
}

long currentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

void currentThreadName(char* out, size_t size) {
    char name[17] = {};
    if (::prctl(PR_GET_NAME, name, 0, 0, 0) != 0) {
        name[0] = 0;
    }
    std::snprintf(out, size, "%s", name);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        case SIGTRAP:
            return "SIGTRAP";
        case SIGSYS:
            return "SIGSYS";
        default:
            return "signal";
    }
}

void warmUpStackTrace() {
    void* frames[4];
    captureFrames(frames, 4);  // loads the unwinder now rather than inside a handler
    char text[256];
    describeAddress(reinterpret_cast<const void*>(&warmUpStackTrace), text, sizeof text, SymbolNames::asStored);
}

}  // namespace dornel::platform
