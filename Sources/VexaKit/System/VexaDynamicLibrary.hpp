// A shared library or plug-in module opened at run time with dlopen, for the parts that load a
// heavy library only on first use (libcurl for HTTP, the PDF text module). Closed when dropped,
// unless kept loaded for the rest of the process.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

// The dynamic loader's own reason, as dlerror words it.
class VexaDynamicLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VexaDynamicLibrary {
public:
    // A name without a slash goes through the loader's search path. Every symbol is bound at
    // once and none is shared with later loads. Throws VexaDynamicLibraryError.
    explicit VexaDynamicLibrary(const std::string& fileName);

    // Stores the named function's address in `function`, a pointer of the function's exact type.
    // Throws VexaDynamicLibraryError when the library lacks it.
    template <typename Function>
    void resolve(Function& function, const char* name) const {
        function = reinterpret_cast<Function>(symbol(name));
    }

    // Never closes the library: its code may still run on other threads while the process exits.
    void keepLoaded() { static_cast<void>(handle_.release()); }

private:
    void* symbol(const char* name) const;

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
};
