/*
 * Binds the GLib, GObject and GIO functions the kit calls to member pointers, all looked up
 * through one library handle. The owning handle types release their memory and references through
 * the shared instance, and the D-Bus code makes its calls through it. Code that can do without
 * GLib asks for the pointer form and tests it for null.
 */
#include "VexaKit/Utilities/VexaGLibLibrary.hpp"

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/System/VexaDynamicLibrary.hpp"

VexaGLibLibrary::VexaGLibLibrary(const std::string& fileName) {
    VexaDynamicLibrary::openKeptLoaded<VexaPlainError>(
        fileName, [this](const VexaDynamicLibrary& library) {
            // Inside the lambda the plain names mean the members, so this fills the member called
            // free and has nothing to do with the C function. A new entry needs a member whose
            // type matches the symbol, as the name is only a string to the compiler.
            library.resolve(free, "g_free");
            // Also sets the caller's pointer to null, which VexaGErrorSlot relies on to hand out
            // an empty slot for the next call.
            library.resolve(clear_error, "g_clear_error");
            library.resolve(quark_to_string, "g_quark_to_string");
            library.resolve(str_hash, "g_str_hash");
            library.resolve(str_equal, "g_str_equal");
            library.resolve(hash_table_new, "g_hash_table_new");
            library.resolve(hash_table_insert, "g_hash_table_insert");
            library.resolve(hash_table_unref, "g_hash_table_unref");
            library.resolve(main_context_new, "g_main_context_new");
            library.resolve(main_context_unref, "g_main_context_unref");
            library.resolve(main_context_invoke, "g_main_context_invoke");
            // A pushed context has to be popped again on the same thread.
            library.resolve(main_context_push_thread_default, "g_main_context_push_thread_default");
            library.resolve(main_context_pop_thread_default, "g_main_context_pop_thread_default");
            library.resolve(main_loop_new, "g_main_loop_new");
            library.resolve(main_loop_run, "g_main_loop_run");
            library.resolve(main_loop_quit, "g_main_loop_quit");
            library.resolve(main_loop_unref, "g_main_loop_unref");
            // The new variant carries a floating reference, which dbus_connection_call_sync takes
            // over when it is passed as the parameters. That is why the ShowItems call does not
            // release its argument, while the reply is owned and released.
            library.resolve(variant_new, "g_variant_new");
            library.resolve(variant_new_array, "g_variant_new_array");
            library.resolve(variant_new_tuple, "g_variant_new_tuple");
            library.resolve(variant_get, "g_variant_get");
            library.resolve(variant_is_of_type, "g_variant_is_of_type");
            library.resolve(variant_unref, "g_variant_unref");
            library.resolve(object_unref, "g_object_unref");
            library.resolve(io_error_quark, "g_io_error_quark");
            library.resolve(dbus_error_quark, "g_dbus_error_quark");
            // Gives the process's shared bus connection, unlike the address lookup and
            // dbus_connection_new_for_address_sync below, which together open a private one that
            // its user may close.
            library.resolve(bus_get_sync, "g_bus_get_sync");
            library.resolve(dbus_address_get_for_bus_sync, "g_dbus_address_get_for_bus_sync");
            library.resolve(dbus_connection_new_for_address_sync,
                            "g_dbus_connection_new_for_address_sync");
            library.resolve(dbus_connection_set_exit_on_close,
                            "g_dbus_connection_set_exit_on_close");
            library.resolve(dbus_connection_call_sync, "g_dbus_connection_call_sync");
            library.resolve(dbus_connection_close_sync, "g_dbus_connection_close_sync");
            library.resolve(dbus_connection_emit_signal, "g_dbus_connection_emit_signal");
            library.resolve(dbus_connection_flush_sync, "g_dbus_connection_flush_sync");
            library.resolve(dbus_connection_send_message, "g_dbus_connection_send_message");
            library.resolve(dbus_connection_signal_subscribe, "g_dbus_connection_signal_subscribe");
            library.resolve(dbus_connection_signal_unsubscribe,
                            "g_dbus_connection_signal_unsubscribe");
            library.resolve(dbus_message_new_method_call, "g_dbus_message_new_method_call");
            library.resolve(dbus_message_set_body, "g_dbus_message_set_body");
            library.resolve(dbus_message_set_flags, "g_dbus_message_set_flags");
        });
}

// The handle deleters call this from noexcept functions, where an exception would end the process.
// They depend on a handle existing only after a successful load.
const VexaGLibLibrary& VexaGLibLibrary::shared() {
    return VexaSharedLibraryLoad<VexaGLibLibrary, VexaPlainError>::get();
}

// Revealing a file uses this form, so that a missing GLib leads to opening the folder instead of
// an exception.
const VexaGLibLibrary* VexaGLibLibrary::sharedIfLoadable() {
    return VexaSharedLibraryLoad<VexaGLibLibrary, VexaPlainError>::ifLoadable();
}
