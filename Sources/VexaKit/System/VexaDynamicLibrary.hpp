// A shared library or plug-in module opened at run time with dlopen, for the parts that load a
// heavy library only on first use (libcurl for HTTP, libcrypto for digests, the PDF text module).
// Closed when dropped, unless kept loaded for the rest of the process.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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

    // What the wrappers loaded at run time do: opens `fileName`, lets `bind` resolve on it what
    // the wrapper needs, then keeps it loaded. When the loader refuses the file or a symbol,
    // throws `makeError(failureText(fileName, reason))`; whatever `bind` throws itself passes as
    // it is, and the library is closed again either way.
    template <typename Bind, typename MakeError>
    static void openKeptLoaded(const std::string& fileName, const Bind& bind,
                               const MakeError& makeError) {
        try {
            VexaDynamicLibrary library(fileName);
            bind(library);
            library.keepLoaded();
        } catch (const VexaDynamicLibraryError& error) {
            throw makeError(failureText(fileName, error.what()));
        }
    }
    // The same, throwing `Error(failureText(fileName, reason))`.
    template <class Error, typename Bind>
    static void openKeptLoaded(const std::string& fileName, const Bind& bind) {
        openKeptLoaded(fileName, bind, [](std::string text) { return Error(std::move(text)); });
    }
    // "<fileName> could not be loaded: <reason>".
    static std::string failureText(std::string_view fileName, std::string_view reason);

private:
    void* symbol(const char* name) const;

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
};

// The process's one instance of a wrapper over a library opened on first use: made from
// `Library::kFileName` by the first call from any thread. A load that failed keeps its `Error`,
// which every later call to get() throws again; the load is not retried.
template <class Library, class Error>
class VexaSharedLibraryLoad {
public:
    static const Library& get() {
        const State& state = load();
        if (!state.library) throw *state.failure;
        return *state.library;
    }
    static const Library* ifLoadable() {
        const State& state = load();
        return state.library ? &*state.library : nullptr;
    }

private:
    struct State {
        std::optional<Library> library;
        std::optional<Error> failure;
    };
    static const State& load() {
        static const State state = [] {
            State result;
            try {
                result.library.emplace(Library::kFileName);
            } catch (const Error& error) {
                result.failure = error;
            }
            return result;
        }();
        return state;
    }
};
