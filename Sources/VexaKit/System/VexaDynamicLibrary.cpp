/*
 * Opens a shared library, looks up its symbols and closes it through the dlfcn calls, turning each
 * refusal by the loader into a VexaDynamicLibraryError that carries dlerror's text.
 */
#include "VexaKit/System/VexaDynamicLibrary.hpp"

#include <dlfcn.h>

namespace {

std::string lastLoaderError() {
    const char* reason = dlerror();
    return reason != nullptr ? std::string(reason) : std::string("unknown reason");
}

}  // namespace

VexaDynamicLibrary::VexaDynamicLibrary(const std::string& fileName) {
    // Clears an error left by an earlier call, so the text thrown below belongs to this dlopen.
    dlerror();
    handle_.reset(dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle_) throw VexaDynamicLibraryError(lastLoaderError());
}

void* VexaDynamicLibrary::symbol(const char* name) const {
    dlerror();
    void* address = dlsym(handle_.get(), name);
    if (address == nullptr) throw VexaDynamicLibraryError(lastLoaderError());
    return address;
}

std::string VexaDynamicLibrary::failureText(std::string_view fileName, std::string_view reason) {
    return std::string(fileName) + " could not be loaded: " + std::string(reason);
}

void VexaDynamicLibrary::Closer::operator()(void* handle) const { dlclose(handle); }
