/*
 * Gives each fuzz process one private temporary folder, made by mkdtemp on first use and removed
 * with its contents at exit. Every call rewrites the same input file in it.
 */
#include "FuzzFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace velmora::fuzz {
namespace {

struct PrivateFolder
{
    std::string path;
    PrivateFolder()
    {
        char name[] = "/tmp/velmora-fuzz-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::abort();
        }
        path = name;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::string writeInput(const uint8_t* data, size_t size, const std::string& extension)
{
    static PrivateFolder folder;
    const std::string path = folder.path + "/input" + extension;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::abort();
    }
    // write may store fewer bytes than asked, so the loop continues until all are written; a zero
    // or failed write aborts.
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::abort();
        }
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

} // namespace velmora::fuzz
