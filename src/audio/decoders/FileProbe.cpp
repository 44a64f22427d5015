#include "FileProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::audio::detail {

namespace {

// O_NONBLOCK: opening a FIFO or a device must not wait for a writer; fstat then refuses it.
// Reading a regular file is unaffected by the flag.

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

Error checkReadableFile(const std::string& path)
{
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        return Error::FileOpen;
    }
    struct stat info
    {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return Error::FileOpen;
    }
    return info.st_size == 0 ? Error::Format : Error::Ok;
}

Error readWholeFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& out)
{
    out.clear();
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        return Error::FileOpen;
    }
    struct stat info
    {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return Error::FileOpen;
    }
    if (info.st_size == 0 || info.st_size > maxBytes) {
        return Error::Format;
    }
    out.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(file.fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // the file shrank while we read it: keep what was there
        }
        done += size_t(n);
    }
    out.resize(done);
    return done == 0 ? Error::Format : Error::Ok;
}

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = path.substr(dot);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return ext;
}

} // namespace velmora::audio::detail
