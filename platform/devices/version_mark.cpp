/*
 * Reads a library's version mark straight from its ELF file without loading it. ReadVersionMark
 * maps the file and reads it only through FileView, which refuses any range outside the mapping.
 * It checks the header against the running program's own, scans the first usable dynamic symbol
 * table for the exact symbol name, and reads the symbol's four-byte value from the section that
 * holds it. The result is unreadable, Absent (no such name) or Found with a version, which is 0
 * when the value cannot be read.
 */
#include "platform/devices/version_mark.h"

#include <QFile>

#include <cstring>
#include <elf.h>
#include <link.h>

namespace t6 {
namespace {

// A view of the mapped file that hands out only what lies inside it.
class FileView {
public:
    FileView(const uchar* data, qint64 size)
        : data_(data)
        , size_(static_cast<std::uint64_t>(size))
    {
    }
    // Testing offset first keeps size_ - offset from wrapping. With size 100, offset 90 and length
    // 20, only 10 bytes remain, so the answer is false.
    bool Holds(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }
    template <typename T> bool Read(std::uint64_t offset, T& out) const
    {
        if (!Holds(offset, sizeof(T)))
            return false;
        std::memcpy(&out, data_ + offset, sizeof(T));
        return true;
    }
    const uchar* At(std::uint64_t offset) const { return data_ + offset; }

private:
    const uchar* data_;
    std::uint64_t size_;
};

// Compares word size, byte order and machine with the program's own header. If that header cannot
// be read, the answer is false.
bool SameMachine(const ElfW(Ehdr) & h)
{
    ElfW(Ehdr) own {};
    QFile self(QStringLiteral("/proc/self/exe"));
    if (!self.open(QIODevice::ReadOnly) || self.read(reinterpret_cast<char*>(&own), sizeof own) != sizeof own)
        return false;
    return h.e_ident[EI_CLASS] == own.e_ident[EI_CLASS] && h.e_ident[EI_DATA] == own.e_ident[EI_DATA]
        && h.e_machine == own.e_machine;
}

} // namespace

VersionMark ReadVersionMark(const QString& file, const char* symbol)
{
    VersionMark unreadable;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < static_cast<qint64>(sizeof(ElfW(Ehdr))))
        return unreadable;
    const uchar* data = f.map(0, f.size());
    if (!data)
        return unreadable;
    const FileView view(data, f.size());
    ElfW(Ehdr) h {};
    view.Read(0, h);
    // An entry size other than our Shdr would make every section read below wrong.
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || !SameMachine(h) || h.e_shentsize != sizeof(ElfW(Shdr))
        || h.e_shnum == 0 || !view.Holds(h.e_shoff, std::uint64_t { h.e_shnum } * sizeof(ElfW(Shdr))))
        return unreadable;
    const auto section = [&](std::size_t i) {
        ElfW(Shdr) s {};
        view.Read(h.e_shoff + i * sizeof(ElfW(Shdr)), s);
        return s;
    };
    for (std::size_t i = 0; i < h.e_shnum; ++i) {
        const ElfW(Shdr) symbols = section(i);
        // Only the first dynamic symbol table whose name table lies in the file is searched. The
        // return below ends the search there.
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= h.e_shnum || !view.Holds(symbols.sh_offset, symbols.sh_size))
            continue;
        const ElfW(Shdr) names = section(symbols.sh_link);
        if (!view.Holds(names.sh_offset, names.sh_size))
            return unreadable;
        const std::size_t wanted = std::strlen(symbol);
        for (std::uint64_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.sh_size; at += sizeof(ElfW(Sym))) {
            ElfW(Sym) s {};
            view.Read(symbols.sh_offset + at, s);
            // The name must fit with its terminator, so comparing wanted+1 bytes matches the exact
            // name and not a longer one.
            if (s.st_name >= names.sh_size || names.sh_size - s.st_name <= wanted
                || std::memcmp(view.At(names.sh_offset + s.st_name), symbol, wanted + 1) != 0)
                continue;
            if (s.st_shndx == SHN_UNDEF)
                continue;  // a name the library uses, not one it defines
            VersionMark found { VersionMark::Kind::Found, 0 };
            if (s.st_shndx >= h.e_shnum || s.st_size != sizeof(std::int32_t))
                return found;  // no readable value: version 0, refused
            const ElfW(Shdr) holder = section(s.st_shndx);
            // sh_size is checked first so the subtraction cannot wrap. With sh_addr 0x1000 and
            // size 16, a value at 0x100C is read, but one at 0x100D gives version 0.
            if (holder.sh_type == SHT_NOBITS || holder.sh_size < sizeof(std::int32_t) || s.st_value < holder.sh_addr
                || s.st_value - holder.sh_addr > holder.sh_size - sizeof(std::int32_t)
                || !view.Read(holder.sh_offset + (s.st_value - holder.sh_addr), found.version))
                found.version = 0;
            return found;
        }
        return VersionMark { VersionMark::Kind::Absent, 0 };
    }
    return unreadable;
}

} // namespace t6
