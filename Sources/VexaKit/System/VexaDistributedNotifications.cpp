#include "VexaKit/System/VexaDistributedNotifications.hpp"

#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/System/VexaSessionBus.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Who is still listening; queued deliveries check it, so a removed observer hears nothing more.
struct Registry {
    std::mutex lock;
    std::map<VexaDistributedNotificationCenter::ObserverToken,
             std::shared_ptr<const VexaDistributedNotificationCenter::Handler>>
        handlers;

    std::shared_ptr<const VexaDistributedNotificationCenter::Handler> handler(
        VexaDistributedNotificationCenter::ObserverToken token) {
        std::lock_guard guard(lock);
        const auto found = handlers.find(token);
        return found == handlers.end() ? nullptr : found->second;
    }
};

// What one signal subscription hands its callback.
struct SignalTarget {
    std::weak_ptr<Registry> registry;
    VexaDistributedNotificationCenter::ObserverToken token = 0;
    std::string name;
};

struct GMainContextUnref {
    void operator()(GMainContext* context) const noexcept {
        VexaGLibLibrary::shared().main_context_unref(context);
    }
};
struct GMainLoopUnref {
    void operator()(GMainLoop* loop) const noexcept {
        VexaGLibLibrary::shared().main_loop_unref(loop);
    }
};

// A bus that does not answer in this time is broken; the observer is kept either way.
constexpr int kSubscribeConfirmationMilliseconds = 5000;

// D-Bus strings are UTF-8 without NUL.
bool isUTF8(std::string_view text) {
    return vexa_unicode::isValidUTF8(text) && text.find('\0') == std::string_view::npos;
}

void onPosted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
              GVariant* parameters, gpointer userData) {
    const auto* target = static_cast<const SignalTarget*>(userData);
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    if (!glib.variant_is_of_type(parameters, vexaVariantType("(ss)"))) return;
    const gchar* name = nullptr;
    const gchar* object = nullptr;
    glib.variant_get(parameters, "(&s&s)", &name, &object);
    if (target->name != name) return;
    std::optional<std::string> delivered;
    if (object[0] != '\0') delivered = std::string(object);
    vexa_main_queue::post(
        [registry = target->registry, token = target->token, delivered = std::move(delivered)] {
            const auto alive = registry.lock();
            if (!alive) return;
            if (const auto handler = alive->handler(token)) (*handler)(delivered);
        });
}

}  // namespace

VexaDistributedNotificationError::VexaDistributedNotificationError(std::string detail)
    : VexaLocalizedError(
          "Cannot listen for suite notifications: the session bus is not available (" + detail +
          ")."),
      detail_(std::move(detail)) {}

std::string VexaDistributedNotificationError::localizedDescription(VexaLanguage language) const {
    return vexaText("Cannot listen for suite notifications: the session bus is not available.",
                    "Uygulama bildirimleri dinlenemiyor: oturum veri yolu kullanılamıyor.",
                    language);
}

// Signal callbacks run on a private GLib loop thread, which hands each notice to the main queue;
// subscribing and unsubscribing happen on that thread too, so no callback races a removal.
struct VexaDistributedNotificationCenter::Impl {
    struct Subscription {
        VexaGObject<GDBusConnection> bus;
        guint id = 0;
        std::unique_ptr<SignalTarget> target;
    };

    std::shared_ptr<Registry> registry = std::make_shared<Registry>();
    // Guards the token counter, the subscriptions, the worker's start and the calls on their way
    // to it; never held while waiting for the loop thread.
    std::mutex lock;
    ObserverToken nextToken = 1;
    std::map<ObserverToken, Subscription> subscriptions;
    // Set once, when the loop thread starts, which then runs until the center is destroyed.
    std::unique_ptr<GMainContext, GMainContextUnref> context;
    std::unique_ptr<GMainLoop, GMainLoopUnref> loop;
    std::thread loopThread;
    std::thread::id worker;
    struct Call {
        std::function<void()> task;
        std::promise<void> done;
    };
    // The calls on their way to the loop thread, one for each invoke. They go through our lock,
    // not only GLib's: its locks are futexes of its own, which ThreadSanitizer cannot see, so what
    // a call's caller wrote before it would look unordered with what the call reads.
    std::deque<Call*> calls;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Drops what is still subscribed on the loop thread, so no callback outlives its target, then
    // ends the loop and joins its thread.
    ~Impl() {
        if (!loopThread.joinable()) return;
        // Once this has run the loop is running, so the quit below cannot come before it starts.
        const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
        runOnWorker([this, &glib] {
            for (auto& [token, subscription] : subscriptions) {
                glib.dbus_connection_signal_unsubscribe(subscription.bus.get(), subscription.id);
            }
        });
        glib.main_loop_quit(loop.get());
        loopThread.join();
    }

    // Starts the loop thread on first use; the caller holds `lock`.
    void ensureWorker() {
        if (context) return;
        const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
        context.reset(glib.main_context_new());
        loop.reset(glib.main_loop_new(context.get(), FALSE));
        loopThread = std::thread([&glib, context = context.get(), loop = loop.get()] {
            glib.main_context_push_thread_default(context);
            glib.main_loop_run(loop);
            glib.main_context_pop_thread_default(context);
        });
        worker = loopThread.get_id();
    }

    // Runs `task` on the loop thread and waits for it; directly when already there.
    void runOnWorker(std::function<void()> task) {
        if (std::this_thread::get_id() == worker) {
            task();
            return;
        }
        Call call{std::move(task), {}};
        auto finished = call.done.get_future();
        {
            const std::lock_guard guard(lock);
            calls.push_back(&call);
        }
        VexaGLibLibrary::shared().main_context_invoke(
            context.get(),
            [](gpointer data) -> gboolean {
                auto* self = static_cast<Impl*>(data);
                Call* pending = nullptr;
                {
                    const std::lock_guard guard(self->lock);
                    pending = self->calls.front();
                    self->calls.pop_front();
                }
                pending->task();
                pending->done.set_value();
                return G_SOURCE_REMOVE;
            },
            this);
        finished.wait();
    }
};

VexaDistributedNotificationCenter::VexaDistributedNotificationCenter()
    : impl_(std::make_unique<Impl>()) {}

VexaDistributedNotificationCenter::~VexaDistributedNotificationCenter() = default;

VexaDistributedNotificationCenter& VexaDistributedNotificationCenter::defaultCenter() {
    // Never destroyed: its loop thread serves until the process ends, and a teardown at exit
    // would race the other libraries' own exit handlers.
    static auto* const center = new VexaDistributedNotificationCenter();
    return *center;
}

void VexaDistributedNotificationCenter::post(std::string_view name,
                                             std::optional<std::string_view> object) {
    const std::string_view objectText = object.value_or(std::string_view());
    if (!isUTF8(name) || !isUTF8(objectText)) return;
    const auto bus = vexa_session_bus::connection();
    if (!bus) return;
    const std::string nameCopy(name);
    const std::string objectCopy(objectText);
    const std::string path(kObjectPath);
    const std::string interface(kInterface);
    const std::string signal(kSignalName);
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    if (glib.dbus_connection_emit_signal(
            bus.get(), nullptr, path.c_str(), interface.c_str(), signal.c_str(),
            glib.variant_new("(ss)", nameCopy.c_str(), objectCopy.c_str()), nullptr)) {
        glib.dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    }
}

VexaDistributedNotificationCenter::ObserverToken VexaDistributedNotificationCenter::addObserver(
    std::string name, Handler handler) {
    std::string failure;
    auto bus = vexa_session_bus::connection(&failure);
    if (!bus) throw VexaDistributedNotificationError(failure);
    if (!isUTF8(name)) throw std::invalid_argument("notification name is not UTF-8");

    ObserverToken token = 0;
    {
        std::lock_guard guard(impl_->lock);
        token = impl_->nextToken++;
        impl_->ensureWorker();
    }
    {
        std::lock_guard registryGuard(impl_->registry->lock);
        impl_->registry->handlers.emplace(token,
                                          std::make_shared<const Handler>(std::move(handler)));
    }
    Impl::Subscription subscription{
        std::move(bus), 0,
        std::make_unique<SignalTarget>(SignalTarget{impl_->registry, token, name})};
    // Not under the lock: a handler running on the loop thread may add or remove observers.
    impl_->runOnWorker([&] {
        const std::string path(kObjectPath);
        const std::string interface(kInterface);
        const std::string signal(kSignalName);
        // The bus itself filters on the first argument, so other names never reach us.
        subscription.id = VexaGLibLibrary::shared().dbus_connection_signal_subscribe(
            subscription.bus.get(), nullptr, interface.c_str(), signal.c_str(), path.c_str(),
            name.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, onPosted, subscription.target.get(), nullptr);
    });
    // The match rule goes out without a reply, so a notice another process sends right after we
    // return could reach the daemon first. The daemon handles one connection's messages in order:
    // once a call sent after the rule has been answered, the rule is in force.
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    if (auto* reply = glib.dbus_connection_call_sync(
            subscription.bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
            kSubscribeConfirmationMilliseconds, nullptr, nullptr)) {
        glib.variant_unref(reply);
    }
    std::lock_guard guard(impl_->lock);
    impl_->subscriptions.emplace(token, std::move(subscription));
    return token;
}

void VexaDistributedNotificationCenter::removeObserver(ObserverToken token) {
    {
        std::lock_guard registryGuard(impl_->registry->lock);
        impl_->registry->handlers.erase(token);
    }
    std::optional<Impl::Subscription> removed;
    {
        std::lock_guard guard(impl_->lock);
        const auto found = impl_->subscriptions.find(token);
        if (found == impl_->subscriptions.end()) return;
        removed = std::move(found->second);
        impl_->subscriptions.erase(found);
    }
    // The target stays alive until the loop thread has dropped the subscription.
    impl_->runOnWorker([&] {
        VexaGLibLibrary::shared().dbus_connection_signal_unsubscribe(removed->bus.get(),
                                                                     removed->id);
    });
}
