#include "FfmpegModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora::audio::detail {

namespace {

// The folder of the running executable, without a trailing '/'; empty when unknown.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size()) {
        return {};
    }
    path.resize(size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool exists(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0;
}

// The program folder (a portable copy), then the installed layout's module folder. The build's
// tests and benchmarks run from other folders and find it through their run-time search path.
std::string moduleFile()
{
    const std::string folder = programFolder();
    if (!folder.empty()) {
        for (const std::string& candidate :
             {folder + "/" + kFfmpegModuleFile,
              folder + "/" VELMORA_MODULE_FROM_BIN "/" + std::string(kFfmpegModuleFile)}) {
            if (exists(candidate)) {
                return candidate;
            }
        }
    }
    return kFfmpegModuleFile;
}

std::once_flag loadOnce;
const FfmpegModule* processModule = nullptr;
std::atomic<bool> loadStarted{false};

void loadProcessModule()
{
    std::string reason;
    processModule = loadFfmpegModule(moduleFile(), reason);
    if (processModule == nullptr) {
        std::fprintf(stderr, "velmora: FFmpeg's decoders are not available: %s\n", reason.c_str());
    }
}

} // namespace

// The module's libraries look their symbols up among themselves first (RTLD_DEEPBIND). That
// halves the load, which would otherwise search the program's 135 libraries for each of the
// thousands of symbols FFmpeg's libraries define for one another. It also keeps FFmpeg's
// libraries from binding to the program's: libcodec2 carries its own kiss_fft, which otherwise
// bound to the spectrum's libkissfft. The program copies no library data into itself (its code
// is position-independent), so no variable exists twice. The sanitizers' runtime must see every
// call and refuses the flag.
#ifdef VELMORA_NO_DEEPBIND
constexpr int kModuleLoadFlags = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int kModuleLoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

const FfmpegModule* loadFfmpegModule(const std::string& file, std::string& reason)
{
    void* handle = ::dlopen(file.c_str(), kModuleLoadFlags);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        reason = error != nullptr ? error : file + ": cannot be loaded";
        return nullptr;
    }
    using Entry = const FfmpegModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kFfmpegModuleEntry));
    const FfmpegModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->abi != FfmpegModule::kAbi) {
        reason = file + ": not this program's FFmpeg module";
        ::dlclose(handle);
        return nullptr;
    }
    return module;
}

const FfmpegModule* ffmpegModule()
{
    std::call_once(loadOnce, loadProcessModule);
    return processModule;
}

void loadFfmpegModuleInBackground()
{
    if (loadStarted.exchange(true)) {
        return;
    }
    try {
        std::thread([] { ffmpegModule(); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the first file that needs the module loads it.
    }
}

} // namespace velmora::audio::detail
