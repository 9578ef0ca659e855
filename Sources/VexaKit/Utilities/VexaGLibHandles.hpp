// Owning pointers for GLib handles (errors, strings, hash tables, variants, objects), so each is
// released exactly once on every path. Used by the kit's libsecret and GIO D-Bus code; include it
// from source files only, since GLib headers do not mix with Qt's keywords. A handle only exists
// once the library that made it is loaded, so releasing one never loads it.
#pragma once

#include <memory>

#include "VexaKit/Utilities/VexaGLibLibrary.hpp"

struct VexaGFree {
    void operator()(gpointer memory) const noexcept { VexaGLibLibrary::shared().free(memory); }
};
using VexaGString = std::unique_ptr<gchar, VexaGFree>;

struct VexaGHashTableUnref {
    void operator()(GHashTable* table) const noexcept {
        VexaGLibLibrary::shared().hash_table_unref(table);
    }
};
using VexaGHashTable = std::unique_ptr<GHashTable, VexaGHashTableUnref>;

struct VexaGVariantUnref {
    void operator()(GVariant* variant) const noexcept {
        VexaGLibLibrary::shared().variant_unref(variant);
    }
};
using VexaGVariant = std::unique_ptr<GVariant, VexaGVariantUnref>;

struct VexaGObjectUnref {
    void operator()(gpointer object) const noexcept {
        VexaGLibLibrary::shared().object_unref(object);
    }
};
template <typename T>
using VexaGObject = std::unique_ptr<T, VexaGObjectUnref>;

// Receives a GError through a `GError**` argument and owns it afterwards:
//   VexaGErrorSlot error;
//   if (!call(..., error.out())) report(error.get());
class VexaGErrorSlot {
public:
    VexaGErrorSlot() = default;
    ~VexaGErrorSlot() { reset(); }
    VexaGErrorSlot(const VexaGErrorSlot&) = delete;
    VexaGErrorSlot& operator=(const VexaGErrorSlot&) = delete;

    // Frees any earlier error, so one slot can serve several calls.
    GError** out() {
        reset();
        return &error_;
    }
    const GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }

private:
    void reset() {
        if (error_ != nullptr) VexaGLibLibrary::shared().clear_error(&error_);
    }

    GError* error_ = nullptr;
};
