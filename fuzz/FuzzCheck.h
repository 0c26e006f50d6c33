#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A property that does not hold stops the run the way a crash does, so that libFuzzer keeps
// the input that broke it and names it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                                      \
        }                                                                                          \
    } while (false)

namespace brenzola::fuzz {

// The input as the program holds bytes it has read: a copy of its own, ended by a NUL that
// is not part of it.
inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace brenzola::fuzz
