// The GLib, GObject and GIO functions the kit's D-Bus code and handles call, resolved from GIO's
// shared library at run time on first use: linking the three (and what they pull in) cost every
// command milliseconds at start, while only the session bus and the keychain need them. The kit
// calls GLib only through it; include it from source files only, as GLib headers do not mix with
// Qt's keywords.
#pragma once

#include <gio/gio.h>

#include <string>

class VexaGLibLibrary {
public:
    // The library's name as the dynamic loader looks it up; GLib and GObject come with it.
    static constexpr const char* kFileName = "libgio-2.0.so.0";

    // Opens the library and resolves every function below. Throws VexaPlainError
    // "<fileName> could not be loaded: <reason>" when the file or one of the functions is
    // missing. A loaded library stays loaded for the process's life.
    explicit VexaGLibLibrary(const std::string& fileName);

    // The process's GIO, loaded by the first call from any thread. Throws the loader's
    // VexaPlainError on every call when it could not be loaded; the load is not retried.
    static const VexaGLibLibrary& shared();
    // The same library, or null when it could not be loaded.
    static const VexaGLibLibrary* sharedIfLoadable();

    // GLib
    decltype(&::g_free) free = nullptr;
    decltype(&::g_clear_error) clear_error = nullptr;
    decltype(&::g_quark_to_string) quark_to_string = nullptr;
    decltype(&::g_str_hash) str_hash = nullptr;
    decltype(&::g_str_equal) str_equal = nullptr;
    decltype(&::g_hash_table_new) hash_table_new = nullptr;
    decltype(&::g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&::g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&::g_main_context_new) main_context_new = nullptr;
    decltype(&::g_main_context_unref) main_context_unref = nullptr;
    decltype(&::g_main_context_invoke) main_context_invoke = nullptr;
    decltype(&::g_main_context_push_thread_default) main_context_push_thread_default = nullptr;
    decltype(&::g_main_context_pop_thread_default) main_context_pop_thread_default = nullptr;
    decltype(&::g_main_loop_new) main_loop_new = nullptr;
    decltype(&::g_main_loop_run) main_loop_run = nullptr;
    decltype(&::g_main_loop_quit) main_loop_quit = nullptr;
    decltype(&::g_main_loop_unref) main_loop_unref = nullptr;
    decltype(&::g_variant_new) variant_new = nullptr;
    decltype(&::g_variant_new_array) variant_new_array = nullptr;
    decltype(&::g_variant_new_tuple) variant_new_tuple = nullptr;
    decltype(&::g_variant_get) variant_get = nullptr;
    decltype(&::g_variant_is_of_type) variant_is_of_type = nullptr;
    decltype(&::g_variant_unref) variant_unref = nullptr;
    // GObject
    decltype(&::g_object_unref) object_unref = nullptr;
    // GIO
    decltype(&::g_io_error_quark) io_error_quark = nullptr;
    decltype(&::g_dbus_error_quark) dbus_error_quark = nullptr;
    decltype(&::g_bus_get_sync) bus_get_sync = nullptr;
    decltype(&::g_dbus_address_get_for_bus_sync) dbus_address_get_for_bus_sync = nullptr;
    decltype(&::g_dbus_connection_new_for_address_sync) dbus_connection_new_for_address_sync =
        nullptr;
    decltype(&::g_dbus_connection_set_exit_on_close) dbus_connection_set_exit_on_close = nullptr;
    decltype(&::g_dbus_connection_call_sync) dbus_connection_call_sync = nullptr;
    decltype(&::g_dbus_connection_close_sync) dbus_connection_close_sync = nullptr;
    decltype(&::g_dbus_connection_emit_signal) dbus_connection_emit_signal = nullptr;
    decltype(&::g_dbus_connection_flush_sync) dbus_connection_flush_sync = nullptr;
    decltype(&::g_dbus_connection_send_message) dbus_connection_send_message = nullptr;
    decltype(&::g_dbus_connection_signal_subscribe) dbus_connection_signal_subscribe = nullptr;
    decltype(&::g_dbus_connection_signal_unsubscribe) dbus_connection_signal_unsubscribe = nullptr;
    decltype(&::g_dbus_message_new_method_call) dbus_message_new_method_call = nullptr;
    decltype(&::g_dbus_message_set_body) dbus_message_set_body = nullptr;
    decltype(&::g_dbus_message_set_flags) dbus_message_set_flags = nullptr;
};

// A variant type named by its literal text, as G_VARIANT_TYPE gives it without its run-time
// check, which would be a call into the library.
inline const GVariantType* vexaVariantType(const char* typeString) {
    return reinterpret_cast<const GVariantType*>(typeString);
}
