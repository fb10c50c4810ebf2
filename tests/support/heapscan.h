#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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
