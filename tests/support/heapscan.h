#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Where this process's writable memory holds a byte string: the heap and every anonymous writable
// mapping (other threads' heaps and stacks), as another program with the right to read it would
// see. The main thread's stack and the scan's own buffer are left out, so the needle must live on
// that stack (an array, never a QByteArray of its own). Found: the mapping and the offset in it.
inline QStringList heapCopiesOf(QByteArrayView needle)
{
    QStringList found;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (needle.isEmpty() || !maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read /proc/self/maps")};
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return {QStringLiteral("cannot open /proc/self/mem")};
    constexpr size_t chunk = 1 << 20;
    // Outside every heap: an mmap of its own, skipped below.
    void *mapped = mmap(nullptr, chunk + size_t(needle.size()), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        close(memory);
        return {QStringLiteral("cannot map a buffer")};
    }
    auto *buffer = static_cast<char *>(mapped);
    const auto bufferStart = reinterpret_cast<std::uintptr_t>(mapped);
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || !fields[1].startsWith("rw"))
            continue;
        const QByteArray name = fields.size() > 5 ? fields[5] : QByteArray();
        if (!name.isEmpty() && name != "[heap]")
            continue; // files, the stack, vdso
        const QList<QByteArray> range = fields[0].split('-');
        const std::uintptr_t start = range[0].toULongLong(nullptr, 16);
        const std::uintptr_t end = range[1].toULongLong(nullptr, 16);
        if (start == bufferStart)
            continue;
        for (std::uintptr_t at = start; at < end; at += chunk) {
            const size_t want = std::min<size_t>(chunk + size_t(needle.size()) - 1, end - at);
            const ssize_t got = pread(memory, buffer, want, off_t(at));
            if (got <= 0)
                break;
            const QByteArrayView seen(buffer, got);
            for (qsizetype pos = seen.indexOf(needle); pos >= 0 && size_t(pos) < chunk;
                 pos = seen.indexOf(needle, pos + 1)) {
                found << QStringLiteral("%1-%2 %3 +0x%4")
                                 .arg(start, 0, 16)
                                 .arg(end, 0, 16)
                                 .arg(QString::fromLatin1(name))
                                 .arg(at - start + std::uintptr_t(pos), 0, 16);
            }
        }
    }
    explicit_bzero(buffer, chunk + size_t(needle.size()));
    munmap(mapped, chunk + size_t(needle.size()));
    close(memory);
    return found;
}

// heapCopiesOf above scans from inside; HeapScan::copiesOf below scans from a forked child, which
// also reads the stacks and sees a secret spread out one character a record (an undo history).
//
// Counts the copies of a secret left in this process's memory, as root reading another process's
// memory would find them: a forked child reads this process's readable anonymous mappings (the
// heap, thread stacks and arenas, anonymous maps) through /proc/PID/mem while this process waits.
// The secret is handed over masked, so that the needle itself is no copy in this process; the child
// unmasks it in its own memory.
namespace HeapScan {

constexpr unsigned char maskByte = 0xA5;

// The secret as a test keeps it: never in the clear.
struct MaskedSecret
{
    QByteArray utf16; // UTF-16LE, each byte ^ maskByte
    QByteArray utf8;
    QByteArray latin1;

    // Unit i of the secret, unmasked, for typing it one key at a time.
    char16_t unit(qsizetype i) const
    {
        return char16_t((utf16[2 * i] ^ maskByte) & 0xFF)
                | char16_t(((utf16[2 * i + 1] ^ maskByte) & 0xFF) << 8);
    }
    qsizetype size() const { return utf16.size() / 2; }
};

// Masks a secret given as a literal of masked units (each unit ^ 0xA5A5), so that not even the test's
// own binary holds it in the clear.
inline MaskedSecret maskedSecret(const std::vector<char16_t> &maskedUnits)
{
    MaskedSecret secret;
    for (char16_t masked : maskedUnits) {
        const char16_t unit = masked ^ 0xA5A5;
        secret.utf16.append(char((unit & 0xFF) ^ maskByte)).append(char((unit >> 8) ^ maskByte));
        if (unit < 0x80) {
            secret.utf8.append(char(unit ^ maskByte));
        } else {
            secret.utf8.append(char((0xC0 | (unit >> 6)) ^ maskByte));
            secret.utf8.append(char((0x80 | (unit & 0x3F)) ^ maskByte));
        }
        secret.latin1.append(char((unit & 0xFF) ^ maskByte));
    }
    return secret;
}

struct Counts
{
    int utf16 = -1; // -1: the scan did not run
    int utf8 = -1;
    int latin1 = -1;
    // The UTF-16 units one by one, forwards or backwards, at a fixed distance of 4 to 64 bytes: an
    // array of records of one character each, such as an undo history.
    int strided = -1;
    long long bytesScanned = 0;
};

namespace detail {

inline std::string unmasked(const QByteArray &masked)
{
    std::string clear(size_t(masked.size()), '\0');
    for (size_t i = 0; i < clear.size(); ++i)
        clear[i] = char(masked[qsizetype(i)] ^ maskByte);
    return clear;
}

// In the child: every readable anonymous mapping of pid, read in pieces that overlap by the longest
// needle so that a copy across two pieces is counted once.
inline Counts scan(pid_t pid, const MaskedSecret &secret)
{
    const std::string needles[3] = {unmasked(secret.utf16), unmasked(secret.utf8), unmasked(secret.latin1)};
    const bool latin1IsUtf8 = needles[1] == needles[2];
    Counts counts{0, 0, 0, 0, 0};
    std::vector<char16_t> units;
    for (size_t i = 0; i + 1 < needles[0].size(); i += 2)
        units.push_back(char16_t(uchar(needles[0][i]) | uchar(needles[0][i + 1]) << 8));
    std::vector<char16_t> reversed(units.rbegin(), units.rend());
    constexpr size_t widestStride = 64;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/maps", int(pid));
    FILE *maps = std::fopen(path, "r");
    std::snprintf(path, sizeof path, "/proc/%d/mem", int(pid));
    const int mem = ::open(path, O_RDONLY);
    if (!maps || mem < 0)
        return {};
    const size_t overlap = std::max(needles[0].size(), widestStride * units.size());
    constexpr size_t piece = 1 << 20;
    std::string buffer;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0, inode = 0;
        char perms[8] = {};
        char name[4096] = {};
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %lu %4095[^\n]", &start, &end, perms, &inode, name) < 4)
            continue;
        const std::string named(name + std::strspn(name, " "));
        const bool anonymous = inode == 0
                && (named.empty() || named == "[heap]" || named == "[stack]" || named.rfind("[anon", 0) == 0);
        // The sanitizers' shadow memory spans terabytes and holds no copies.
        if (perms[0] != 'r' || !anonymous || end - start > (16UL << 30))
            continue;
        std::string carried;
        for (unsigned long at = start; at < end; at += piece) {
            buffer.resize(std::min<unsigned long>(piece, end - at));
            const ssize_t got = ::pread(mem, buffer.data(), buffer.size(), off_t(at));
            if (got <= 0) {
                carried.clear();
                continue;
            }
            buffer.resize(size_t(got));
            counts.bytesScanned += got;
            const std::string window = carried + buffer;
            const size_t from = carried.size();
            for (int k = 0; k < 3; ++k) {
                if (k == 2 && latin1IsUtf8)
                    continue;
                // Only copies that end in this piece: those ending in the carried part were counted.
                const std::string &needle = needles[k];
                for (size_t hit = window.find(needle); hit != std::string::npos;
                     hit = window.find(needle, hit + 1)) {
                    if (hit + needle.size() > from)
                        ++(k == 0 ? counts.utf16 : k == 1 ? counts.utf8 : counts.latin1);
                }
            }
            for (const std::vector<char16_t> *sequence : {&units, &reversed}) {
                const char first[2] = {char((*sequence)[0] & 0xFF), char((*sequence)[0] >> 8)};
                for (size_t hit = window.find(first, 0, 2); hit != std::string::npos;
                     hit = window.find(first, hit + 1, 2)) {
                    for (size_t stride = 4; stride <= widestStride; stride += 2) {
                        const size_t last = hit + stride * (sequence->size() - 1) + 2;
                        if (last > window.size() || last <= from)
                            continue;
                        size_t k = 1;
                        while (k < sequence->size()
                               && std::memcmp(window.data() + hit + stride * k,
                                              reinterpret_cast<const char *>(&(*sequence)[k]), 2)
                                       == 0)
                            ++k;
                        counts.strided += k == sequence->size();
                    }
                }
            }
            carried = window.substr(window.size() - std::min(window.size(), overlap - 1));
        }
    }
    if (latin1IsUtf8)
        counts.latin1 = counts.utf8;
    std::fclose(maps);
    ::close(mem);
    return counts;
}

} // namespace detail

// The copies of secret in this process's memory now. Needs the right to read this process's memory
// from a child: root, or the same user while this process is dumpable.
inline Counts copiesOf(const MaskedSecret &secret)
{
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const Counts counts = detail::scan(parent, secret);
        const ssize_t wrote = ::write(report[1], &counts, sizeof counts);
        ::_exit(wrote == ssize_t(sizeof counts) ? 0 : 1);
    }
    ::close(report[1]);
    Counts counts;
    const ssize_t got = ::read(report[0], &counts, sizeof counts);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    return got == ssize_t(sizeof counts) ? counts : Counts();
}

} // namespace HeapScan
