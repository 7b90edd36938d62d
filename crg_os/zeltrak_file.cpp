/*
 * Gives the integrity library its POSIX file access. It streams a regular file into a processor
 * callback, either whole or in chunks, and fails when the file changes size during the read. It
 * replaces a file through a temporary sibling and a rename. It also holds the version and
 * OS-filter stubs. A read is always opened by OpenRegular and then fed through ReadWhole or
 * ReadChunks. A Descriptor closes the file on every return path.
 */
#include "zeltrak_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "alloc_guard.h"
#include "text_out.h"

namespace {

// Owns a descriptor for the length of one operation.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Closes any descriptor already held, so the same object can be reused without leaking.
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Get() const { return fd_; }
    // Gives up ownership so that the destructor does not close the descriptor again; this is used
    // where close's own result must be checked.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens a regular file for reading without blocking on a FIFO or taking a terminal.
ZeltrakStatus OpenRegular(const char* path, Descriptor& fd, uint64_t& size) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the following fstat then rejects as
    // not regular.
    fd.Reset(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return kZeltrakOSCallError;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return kZeltrakOSCallError;
    // The size is taken once here; the readers compare the bytes they actually get against it.
    size = static_cast<uint64_t>(st.st_size);
    return kZeltrakOk;
}

// One read, retried when a signal interrupts it; -1 on failure.
ssize_t ReadSome(int fd, uint8_t* buffer, size_t length) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, length);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Reads exactly `size` bytes into memory, then makes sure the file did not grow meanwhile.
ZeltrakStatus ReadWhole(int fd, uint64_t size, void* context, ZeltrakProcessor processor) {
    // An empty file still gets exactly one processor call, with a null pointer and length 0.
    if (size == 0) return processor(context, nullptr, 0);
    std::vector<uint8_t> contents(static_cast<size_t>(size));
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ReadSome(fd, contents.data() + done, contents.size() - done);
        // A zero read before size bytes means the file shrank after fstat.
        if (n <= 0) return kZeltrakFileReadError;
        done += static_cast<size_t>(n);
    }
    uint8_t extra;
    // One more byte after the expected end means the file grew; that is reported as
    // kZeltrakOSCallError, distinct from the shrink case.
    const ssize_t more = ReadSome(fd, &extra, 1);
    if (more < 0) return kZeltrakFileReadError;
    if (more > 0) return kZeltrakOSCallError;
    return processor(context, contents.data(), contents.size());
}

ZeltrakStatus ReadChunks(int fd, uint64_t size, void* context, ZeltrakProcessor processor) {
    std::vector<uint8_t> chunk(kZeltrakChunkSize);
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ReadSome(fd, chunk.data(), chunk.size());
        if (n <= 0) return kZeltrakFileReadError;
        // A read returning more than the bytes still expected means the file grew past its fstat
        // size.
        if (static_cast<uint64_t>(n) > size - done) return kZeltrakOSCallError;
        done += static_cast<uint64_t>(n);
        // A processor's non-zero status stops the reading at once and is returned unchanged.
        if (const ZeltrakStatus status = processor(context, chunk.data(), static_cast<size_t>(n)))
            return status;
    }
    return kZeltrakOk;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
        // spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name beside the target that no other writer of this process or another one picks.
std::string TemporaryName(const std::string& path) {
    // Process id plus a per-process counter keeps concurrent writers apart; with O_EXCL a clash
    // makes the open fail instead of sharing a file.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

}  // namespace

ZeltrakStatus ZeltrakProcessFile(const char* path, void* context, ZeltrakProcessor processor) {
    if (!path || !processor) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        Descriptor fd(-1);
        uint64_t size = 0;
        if (const ZeltrakStatus status = OpenRegular(path, fd, size)) return status;
        // Small files go to the processor in one buffer; larger ones in chunks, so memory stays
        // bounded.
        if (size <= kZeltrakWholeFileLimit) return ReadWhole(fd.Get(), size, context, processor);
        return ReadChunks(fd.Get(), size, context, processor);
    });
}

ZeltrakStatus ZeltrakProcessFileWholeAtOnce(const char* path, const char*, void* context,
                                            ZeltrakProcessor processor) {
    if (!path || !processor) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        Descriptor fd(-1);
        uint64_t size = 0;
        if (const ZeltrakStatus status = OpenRegular(path, fd, size)) return status;
        // Unlike ZeltrakProcessFile, a file over the limit is refused instead of chunked.
        if (size > kZeltrakWholeAtOnceLimit) return kZeltrakFileToBigError;
        return ReadWhole(fd.Get(), size, context, processor);
    });
}

ZeltrakStatus ZeltrakWriteFileWholeAtOnce(const char* path, const char*, const void* data, size_t size) {
    if (!path || !data) return kZeltrakInvalidParameter;
    if (size > kZeltrakWriteLimit) return kZeltrakFileToBigError;
    return GuardAlloc([&] {
        const std::string temporary = TemporaryName(path);
        // O_EXCL and O_NOFOLLOW make the open fail on anything already at the temporary name,
        // including a planted link.
        Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() < 0) return kZeltrakOSCallError;
        ZeltrakStatus status = kZeltrakOk;
        // fsync comes before the rename, so the contents are on disk before the new name can point
        // to them.
        if (!WriteAll(fd.Get(), static_cast<const uint8_t*>(data), size) || ::fsync(fd.Get()) != 0) {
            status = kZeltrakFileWriteError;
        } else if (::close(fd.Release()) != 0 || ::rename(temporary.c_str(), path) != 0) {
            status = kZeltrakOSCallError;
        }
        // On any failure the temporary file is removed and the target keeps its old contents.
        if (status != kZeltrakOk) ::unlink(temporary.c_str());
        return status;
    });
}

bool ZeltrakPathAbsent(const char* path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present; a null path or any error
    // other than ENOENT gives false.
    return path && ::lstat(path, &st) != 0 && errno == ENOENT;
}

ZeltrakStatus ZeltrakFileVersion(const char*, char* version, size_t* versionLen) {
    // The size protocol still applies: a caller learns a needed size of 1 and receives an empty
    // string.
    return ZeltrakCopyTextOut("", version, versionLen);
}

ZeltrakStatus ZeltrakOSFilter(const char*, const char*) {
    return kZeltrakOk;
}
