// Within the camera module: the V4L2 module, loaded from beside this one when first needed.
#include <dlfcn.h>

#include <mutex>

#include "camera/V4l2Open.h"

namespace trevok::camera {

namespace {

TResult<TV4l2Entry> LoadEntry() {
    // The address of this very function tells dladdr which shared object it sits in, and so where
    // that object was loaded from.
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&LoadEntry), &self) || !self.dli_fname)
        return TError{TErrorKind::Unavailable,
                      "V4L2 cameras are not available: the camera module is not found"};
    std::string path = self.dli_fname;
    // Keeps the folder with its slash: /opt/a/cam.so gives /opt/a/trevok-camera-v4l2.so. Without a
    // slash, npos + 1 wraps to 0 and the bare name is left.
    path = path.substr(0, path.rfind('/') + 1) + "trevok-camera-v4l2.so";
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return TError{TErrorKind::Unavailable, std::string("V4L2 cameras are not available (") +
                                                   (why ? why : path.c_str()) + ")"};
    }
    auto entry = reinterpret_cast<TV4l2Entry>(::dlsym(handle, TREVOK_CAMERA_V4L2_ENTRY));
    if (!entry)
        return TError{TErrorKind::Unavailable, "V4L2 cameras are not available: " + path +
                                                   " is broken or of another version"};
    // The handle is left open on purpose of use: entry points into the module's code, which must
    // stay mapped.
    return entry;
}

}  // namespace

TResult<std::unique_ptr<IFrameSource>> OpenV4l2Camera(const std::string& device) {
    static std::mutex mutex;
    static TV4l2Entry entry = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!entry) {  // a failure is tried again on the next open
            TResult<TV4l2Entry> loaded = LoadEntry();
            if (!loaded) return loaded.Error();
            entry = *loaded;
        }
    }
    // Called after the lock is released, so one slow camera does not hold up another open. Once
    // set, entry does not change again.
    return entry(device);
}

}  // namespace trevok::camera
