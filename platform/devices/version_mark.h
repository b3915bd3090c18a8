#pragma once
// The interface version a device library marks, read from its file before
// anything of it is loaded: a library is refused without one of its
// constructors having run.
#include <QString>
#include <cstdint>

namespace t6 {

struct VersionMark {
    enum class Kind {
        Absent,      // the file exports no mark: taken as version 1
        Found,       // `version` holds the marked value
        Unreadable,  // not an ELF file of this machine, or without a section table
    };
    Kind kind = Kind::Unreadable;
    std::int32_t version = 0;
};

// Looks the exported symbol `symbol` up in the dynamic symbol table of the
// shared library `file` and reads the 32-bit value it stands for from the
// file itself. Every offset and size is checked against the file.
VersionMark ReadVersionMark(const QString& file, const char* symbol);

}  // namespace t6
