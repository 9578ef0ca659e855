/*
 * Translates Carbon key codes and modifiers to X11 ones and grabs the combinations on the root
 * window, so their presses arrive whichever window has the focus. A registration is translated on
 * the caller's thread, then queued to one X thread, which makes the grabs and answers. That thread
 * turns a press into an id and posts a task to the main queue, where the action is looked up and
 * run. registrationLock is taken before lock, and the X thread must not take the former, since
 * callers hold it while they wait for that thread.
 */
#include "VexaKit/System/VexaGlobalHotkey.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

// The key names must stay the same as those from_json reads, or descriptors already written can no
// longer be read back.
void to_json(Json& json, const VexaHotkeyDescriptor& descriptor) {
    json = Json{{"keyCode", descriptor.keyCode}, {"carbonModifiers", descriptor.carbonModifiers}};
}

// Both numbers are taken as they are: a key code or modifier bit with no X counterpart is accepted
// here and refused only by registerHotkey.
void from_json(const Json& json, VexaHotkeyDescriptor& descriptor) {
    vexa_json::requireObject(json, "hot key");
    descriptor = VexaHotkeyDescriptor{
        .keyCode = vexa_json::required<std::uint32_t>(json, "keyCode"),
        .carbonModifiers = vexa_json::required<std::uint32_t>(json, "carbonModifiers"),
    };
}

namespace {

// Carbon virtual key codes (positions on the ANSI keyboard) to the X key symbol of that key.
// clang-format off
constexpr std::pair<std::uint32_t, KeySym> kKeySymbols[] = {
    {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h},
    {5, XK_g}, {6, XK_z}, {7, XK_x}, {8, XK_c}, {9, XK_v},
    {10, XK_section}, {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e},
    {15, XK_r}, {16, XK_y}, {17, XK_t}, {18, XK_1}, {19, XK_2},
    {20, XK_3}, {21, XK_4}, {22, XK_6}, {23, XK_5}, {24, XK_equal},
    {25, XK_9}, {26, XK_7}, {27, XK_minus}, {28, XK_8}, {29, XK_0},
    {30, XK_bracketright}, {31, XK_o}, {32, XK_u}, {33, XK_bracketleft}, {34, XK_i},
    {35, XK_p}, {36, XK_Return}, {37, XK_l}, {38, XK_j}, {39, XK_apostrophe},
    {40, XK_k}, {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash},
    {45, XK_n}, {46, XK_m}, {47, XK_period}, {48, XK_Tab}, {49, XK_space},
    {50, XK_grave}, {51, XK_BackSpace}, {53, XK_Escape}, {64, XK_F17}, {65, XK_KP_Decimal},
    {67, XK_KP_Multiply}, {69, XK_KP_Add}, {71, XK_Clear}, {75, XK_KP_Divide}, {76, XK_KP_Enter},
    {78, XK_KP_Subtract}, {79, XK_F18}, {80, XK_F19}, {81, XK_KP_Equal}, {82, XK_KP_0},
    {83, XK_KP_1}, {84, XK_KP_2}, {85, XK_KP_3}, {86, XK_KP_4}, {87, XK_KP_5},
    {88, XK_KP_6}, {89, XK_KP_7}, {90, XK_F20}, {91, XK_KP_8}, {92, XK_KP_9},
    {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {99, XK_F3}, {100, XK_F8},
    {101, XK_F9}, {103, XK_F11}, {105, XK_F13}, {106, XK_F16}, {107, XK_F14},
    {109, XK_F10}, {111, XK_F12}, {113, XK_F15}, {114, XK_Insert}, {115, XK_Home},
    {116, XK_Page_Up}, {117, XK_Delete}, {118, XK_F4}, {119, XK_End}, {120, XK_F2},
    {121, XK_Page_Down}, {122, XK_F1}, {123, XK_Left}, {124, XK_Right}, {125, XK_Down},
    {126, XK_Up},
};
// clang-format on

std::optional<KeySym> keySymbolFor(std::uint32_t keyCode) {
    // Codes missing from the table, such as 52, fall through to nullopt, which makes
    // registerHotkey refuse the descriptor.
    for (const auto& [code, symbol] : kKeySymbols) {
        if (code == keyCode) return symbol;
    }
    return std::nullopt;
}

// Command is the Super key here, as desktop shortcuts write it.
std::optional<unsigned> modifierMaskFor(std::uint32_t carbonModifiers) {
    constexpr std::array<std::pair<std::uint32_t, unsigned>, 4> kModifiers{{
        {VexaHotkeyDescriptor::commandKey, Mod4Mask},
        {VexaHotkeyDescriptor::shiftKey, ShiftMask},
        {VexaHotkeyDescriptor::optionKey, Mod1Mask},
        {VexaHotkeyDescriptor::controlKey, ControlMask},
    }};
    // Command and Shift together give Mod4Mask | ShiftMask, which is 64 | 1 = 65.
    unsigned mask = 0;
    std::uint32_t known = 0;
    for (const auto& [carbon, x] : kModifiers) {
        known |= carbon;
        if (carbonModifiers & carbon) mask |= x;
    }
    // A bit outside the four known ones refuses the whole combination; dropping it silently would
    // grab a different shortcut from the one asked for.
    if (carbonModifiers & ~known) return std::nullopt;
    return mask;
}

// X reports errors through one process-wide handler. While a manager's thread checks its own
// requests, the handler records that connection's errors (BadAccess: another client holds the
// key) and passes every other connection's errors to the handler that was there before.
std::mutex errorCaptureLock;
// Atomic because another thread's X error can enter recordError while checkedRequests is storing a
// new value here.
std::atomic<XErrorHandler> previousErrorHandler{nullptr};
// Thread-local, so recordError running on a thread that is not checking requests finds null here
// and passes the error on.
thread_local Display* capturingDisplay = nullptr;
thread_local int capturedError = 0;

int recordError(Display* display, XErrorEvent* event) {
    if (display == capturingDisplay) {
        // Keeps the first error only: several grabs may fail in one batch, and checkedRequests
        // reports one code for them all.
        if (capturedError == 0) capturedError = event->error_code;
        return 0;
    }
    const XErrorHandler previous = previousErrorHandler.load();
    return previous ? previous(display, event) : 0;
}

// Runs `requests` and waits for the server to answer them; returns the first error code, or 0.
template <class Requests>
int checkedRequests(Display* display, Requests&& requests) {
    // Held for the whole exchange, so two managers cannot swap the process-wide handler in an
    // interleaved order and restore the wrong one. `requests` must therefore not call
    // checkedRequests itself.
    std::lock_guard guard(errorCaptureLock);
    capturingDisplay = display;
    capturedError = 0;
    const XErrorHandler previous = XSetErrorHandler(recordError);
    // recordError must not become its own predecessor, or passing on a foreign error would recurse
    // without end.
    previousErrorHandler = previous == recordError ? nullptr : previous;
    requests();
    // X requests are buffered and their errors arrive later. XSync sends them and waits until the
    // server has handled them, so the errors reach recordError before the old handler is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    capturingDisplay = nullptr;
    return capturedError;
}

// A lost connection is fatal in Xlib's default handling: the process exits. The managers'
// connections are only a convenience, so their loss is reported to the manager instead; every
// other connection keeps the handling it had.
std::mutex ownDisplaysLock;
// The displays opened by the managers' threads; adoptDisplay adds them and DisplayCloser removes
// them.
std::set<Display*> ownDisplays;
std::atomic<XIOErrorHandler> previousIOErrorHandler{nullptr};

int onConnectionLost(Display* display) {
    {
        std::lock_guard guard(ownDisplaysLock);
        // Returning lets Xlib go on to the display's exit handler, which run() has set to
        // connectionLost in place of the default that ends the process.
        if (ownDisplays.contains(display)) return 0;  // its exit handler tells the manager
    }
    // Called after the lock is released, because a previous handler may end the process and never
    // return.
    const XIOErrorHandler previous = previousIOErrorHandler.load();
    return previous ? previous(display) : 0;
}

void adoptDisplay(Display* display) {
    static std::once_flag installed;
    // Installed once per process: a second installation would record onConnectionLost as its own
    // previous handler, and a foreign display's failure would then recurse.
    std::call_once(installed,
                   [] { previousIOErrorHandler = XSetIOErrorHandler(onConnectionLost); });
    std::lock_guard guard(ownDisplaysLock);
    ownDisplays.insert(display);
}

struct DisplayCloser {
    void operator()(Display* display) const {
        // Closing comes before the erase because XCloseDisplay still talks to the server: a
        // connection that breaks during it must still be recognised as one of ours.
        XCloseDisplay(display);
        std::lock_guard guard(ownDisplaysLock);
        ownDisplays.erase(display);
    }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct ModifierMapFree {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

}  // namespace

// One X connection and the thread that alone uses it: it grabs and releases keys on request and
// reports the presses of grabbed keys.
class VexaGlobalHotkeyManager::Connection {
public:
    using PressHandler = std::function<void(std::uint32_t id)>;

    // Nothing when there is no X display to connect to.
    static std::unique_ptr<Connection> open(PressHandler onPress) {
        // The constructor is private, which rules out make_unique.
        auto connection = std::unique_ptr<Connection>(new Connection(std::move(onPress)));
        std::promise<bool> opened;
        auto openedResult = opened.get_future();
        connection->thread_ = std::thread(&Connection::run, connection.get(), std::move(opened));
        // Blocks until run() has either connected or given up, so a returned connection already
        // has its display and its Num Lock mask.
        if (!openedResult.get()) return nullptr;  // the thread has ended; the destructor joins it
        return connection;
    }

    ~Connection() {
        {
            std::lock_guard guard(queueLock_);
            // Set before the wake, so the loop finds it when it next takes the lock. Tasks still
            // queued then are not run; finish() drops them.
            stopping_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Turns false for good once the X connection has broken; it may be asked from any thread
    // because lost_ is atomic.
    bool isUsable() const { return !lost_; }

    bool grab(std::uint32_t id, KeySym symbol, unsigned modifiers) {
        // Waits for the X thread's answer; a thread that has stopped counts as a refused grab.
        return perform([=, this] { return grabOnThread(id, symbol, modifiers); }).value_or(false);
    }

    void release(std::uint32_t id) {
        perform([=, this] {
            releaseOnThread(id);
            return true;
        });
    }

private:
    // What the X server was asked for, without the Caps Lock and Num Lock bits; lockVariants()
    // supplies those for both grabbing and ungrabbing.
    struct Grab {
        KeyCode keyCode;
        unsigned modifiers;
    };

    explicit Connection(PressHandler onPress)
        : onPress_(std::move(onPress)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void wake() {
        // Without a valid descriptor run() ends before it reaches the loop, so there is nobody to
        // wake.
        if (!wake_.isValid()) return;
        const std::uint64_t one = 1;
        // The result can be ignored: a counter too full to take another one is still readable and
        // wakes the poll all the same.
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    }

    // Runs `work` on the connection's thread and waits for its answer; nothing when the thread
    // has stopped. From the thread itself (an action run inline) it runs at once.
    template <class Work>
    std::optional<bool> perform(Work&& work) {
        if (std::this_thread::get_id() == thread_.get_id()) return work();
        std::packaged_task<bool()> task(std::forward<Work>(work));
        auto answer = task.get_future();
        {
            std::lock_guard guard(queueLock_);
            // Checked under the lock that finish() also takes, so a task is either refused here or
            // still in the queue when finish() empties it. No caller is left waiting for a thread
            // that has ended.
            if (finished_ || stopping_) return std::nullopt;
            queue_.push_back(std::move(task));
        }
        wake();
        try {
            return answer.get();
        } catch (const std::future_error&) {
            return std::nullopt;  // the connection broke before the work ran
        }
    }

    void run(std::promise<bool> opened) {
        display_.reset(XOpenDisplay(nullptr));
        if (!display_ || !wake_.isValid()) {
            // Before the answer is given, so the thread already counts as finished when open()
            // learns of the failure.
            finish();
            opened.set_value(false);
            return;
        }
        // Must come before further requests on the display, so that a connection lost from here on
        // is already known as ours.
        adoptDisplay(display_.get());
        XSetIOErrorExitHandler(display_.get(), &Connection::connectionLost, this);
        // Held keys then repeat as presses alone, so a held combination fires once.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(display_.get(), True, &detectable);
        numLockMask_ = findNumLockMask();
        opened.set_value(true);

        loop();

        // On a lost connection there is nothing to release, as the server drops a client's grabs
        // when its connection ends.
        if (!lost_) {
            checkedRequests(display_.get(), [this] {
                for (const auto& [id, grab] : grabs_) ungrabVariants(grab);
            });
        }
        // Closed here and not by the destructor, so the display is used by this thread from
        // opening to closing.
        display_.reset();
        finish();
    }

    void loop() {
        Display* const display = display_.get();
        std::array<pollfd, 2> watched{
            {{ConnectionNumber(display), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
        while (true) {
            std::deque<std::packaged_task<bool()>> tasks;
            {
                std::lock_guard guard(queueLock_);
                if (stopping_) return;
                // Takes the whole queue at once and runs it outside the lock, so callers can add
                // work meanwhile. Several wakes may merge into one eventfd reading without a task
                // being missed.
                tasks.swap(queue_);
            }
            for (auto& task : tasks) task();
            // The events must be drained before poll: Xlib may already have read some into its own
            // queue, for instance during the XSync of a grab, and the socket would then not show
            // as readable.
            while (!lost_ && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            if (lost_) return;
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return;
            if (watched[1].revents & POLLIN) {
                std::uint64_t count = 0;
                // Reading resets the counter to zero; otherwise poll would return at once every
                // time round.
                [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof count);
            }
            // A hang-up is noticed by XPending, which then reports the lost connection.
        }
    }

    void finish() {
        // Declared before the guard, so it is destroyed after the lock is released and the waiters
        // are woken outside it.
        std::deque<std::packaged_task<bool()>> abandoned;
        std::lock_guard guard(queueLock_);
        finished_ = true;
        abandoned.swap(queue_);  // their waiters see a broken promise
    }

    static void connectionLost(Display*, void* connection) {
        // Xlib calls this in place of exiting. It only sets the flag, and the X thread's own code
        // checks it after the Xlib call returns.
        static_cast<Connection*>(connection)->lost_ = true;
    }

    // Num Lock has no fixed modifier bit, so the server's map is searched for its key. The map has
    // eight rows of max_keypermod key codes; a match in row 4 gives 1 << 4 = 16, which is
    // Mod2Mask. Returns 0 when the keyboard has no such key or no row holds it.
    unsigned findNumLockMask() const {
        const KeyCode numLock = XKeysymToKeycode(display_.get(), XK_Num_Lock);
        const std::unique_ptr<XModifierKeymap, ModifierMapFree> map(
            XGetModifierMapping(display_.get()));
        if (!map || numLock == 0) return 0;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int key = 0; key < map->max_keypermod; ++key) {
                if (map->modifiermap[modifier * map->max_keypermod + key] == numLock) {
                    return 1u << modifier;
                }
            }
        }
        return 0;
    }

    // The combination also fires while Caps Lock or Num Lock is on.
    std::vector<unsigned> lockVariants() const {
        // A grab matches the modifier state exactly, so each lock state needs its own: two
        // variants without a Num Lock modifier, four with one.
        std::vector<unsigned> variants{0, LockMask};
        if (numLockMask_ != 0) {
            variants.push_back(numLockMask_);
            variants.push_back(numLockMask_ | LockMask);
        }
        return variants;
    }

    void ungrabVariants(const Grab& grab) {
        const Window root = DefaultRootWindow(display_.get());
        for (const unsigned variant : lockVariants()) {
            XUngrabKey(display_.get(), grab.keyCode, grab.modifiers | variant, root);
        }
    }

    bool grabOnThread(std::uint32_t id, KeySym symbol, unsigned modifiers) {
        if (lost_) return false;
        Display* const display = display_.get();
        // The key code is looked up at registration and stored, so a later release ungrabs the
        // same key that was grabbed.
        const Grab grab{XKeysymToKeycode(display, symbol), modifiers};
        if (grab.keyCode == 0) return false;  // the keyboard has no such key
        // The server reports no error when one client grabs the same combination twice, so a
        // duplicate within this manager has to be found here. It also means that a press matches
        // at most one entry.
        for (const auto& [otherID, other] : grabs_) {
            if (other.keyCode == grab.keyCode && other.modifiers == grab.modifiers) return false;
        }
        const Window root = DefaultRootWindow(display);
        const int error = checkedRequests(display, [&] {
            for (const unsigned variant : lockVariants()) {
                XGrabKey(display, grab.keyCode, grab.modifiers | variant, root, False,
                         GrabModeAsync, GrabModeAsync);
            }
        });
        // A connection that broke during the check may have produced no error code, so 0 alone
        // does not prove that the grab was made.
        if (lost_) return false;
        if (error != 0) {
            // Releases only the variants this connection got; another client's stay its own.
            checkedRequests(display, [&] { ungrabVariants(grab); });
            return false;
        }
        grabs_.emplace(id, grab);
        return true;
    }

    void releaseOnThread(std::uint32_t id) {
        const auto found = grabs_.find(id);
        // An id that was never grabbed, or is already released, is ignored.
        if (found == grabs_.end()) return;
        // With the connection lost only the bookkeeping is left to do.
        if (!lost_) checkedRequests(display_.get(), [&] { ungrabVariants(found->second); });
        grabs_.erase(found);
    }

    void handle(const XEvent& event) {
        if (event.type == KeyRelease) {
            // Erased by key code alone, whatever the modifiers, because they are often let go
            // before the key itself.
            held_.erase(event.xkey.keycode);
            return;
        }
        if (event.type != KeyPress) return;
        // Drops the lock bits, so all variants of a grab compare equal to the stored modifiers.
        // Control and Shift with Caps Lock on arrive as 4 | 1 | 2 = 7, and masking leaves 5, which
        // is ControlMask | ShiftMask.
        const unsigned relevant = (ShiftMask | ControlMask | Mod1Mask | Mod4Mask) & ~numLockMask_;
        const unsigned modifiers = event.xkey.state & relevant;
        for (const auto& [id, grab] : grabs_) {
            if (grab.keyCode != event.xkey.keycode || grab.modifiers != modifiers) continue;
            // The insert succeeds only for a key not already held, so repeated presses without a
            // release between them report the id once.
            if (held_.insert(grab.keyCode).second) onPress_(id);
            return;
        }
    }

    // Runs on the connection's thread, so it must return quickly and must not wait for a
    // registration.
    const PressHandler onPress_;
    VexaFileDescriptor wake_;
    std::thread thread_;
    std::atomic<bool> lost_{false};

    std::mutex queueLock_;
    std::deque<std::packaged_task<bool()>> queue_;
    bool stopping_ = false;
    // Set by finish() at the thread's end, while stopping_ is the destructor's request; either one
    // makes perform() refuse new work. Both are guarded by queueLock_.
    bool finished_ = false;

    // Used by the connection's thread only.
    DisplayHandle display_;
    // Zero when no modifier carries Num Lock; lockVariants() then leaves out its two variants.
    unsigned numLockMask_ = 0;
    std::map<std::uint32_t, Grab> grabs_;
    // Key codes whose press has been reported and whose release has not yet been seen.
    std::set<unsigned> held_;
};

struct VexaGlobalHotkeyManager::State {
    // Serialises registrations and releases, which wait for the X thread; never taken there.
    std::mutex registrationLock;
    std::unique_ptr<Connection> connection;

    // Held briefly only, also by queued actions on the main queue.
    mutable std::mutex lock;
    // Only counts up, so an id is not given to a second hot key after its first owner is gone.
    std::uint32_t nextID = 1;
    std::map<std::uint32_t, VexaHotkeyDescriptor> hotKeyRefs;
    std::map<std::uint32_t, Action> handlers;
};

VexaGlobalHotkeyManager::VexaGlobalHotkeyManager() : state_(std::make_shared<State>()) {}

VexaGlobalHotkeyManager::~VexaGlobalHotkeyManager() {
    // Clears the handlers first, so a queued task that still holds the state finds no action to
    // run.
    unregisterAll();
    std::lock_guard guard(state_->registrationLock);
    // Ends and joins the X thread here, because a queued task may keep the state itself alive
    // after the manager is gone.
    state_->connection.reset();
}

std::optional<std::uint32_t> VexaGlobalHotkeyManager::registerHotkey(
    const VexaHotkeyDescriptor& descriptor, Action action) {
    std::lock_guard registration(state_->registrationLock);
    std::uint32_t id = 0;
    {
        std::lock_guard guard(state_->lock);
        // Taken before the descriptor is checked, so a refused registration uses up an id too: if
        // the first call fails with 1, the next one gets 2.
        id = state_->nextID++;
    }
    const auto symbol = keySymbolFor(descriptor.keyCode);
    const auto modifiers = modifierMaskFor(descriptor.carbonModifiers);
    if (!symbol || !modifiers) return std::nullopt;

    // Opened on the first valid registration. A failed open leaves this null, so the next
    // registration tries again.
    if (!state_->connection) {
        // Weak because the state owns the connection, which owns this callback; a shared pointer
        // would close the circle and keep all three alive.
        std::weak_ptr<State> weakState = state_;
        state_->connection = Connection::open([weakState](std::uint32_t pressed) {
            auto state = weakState.lock();
            if (!state) return;
            // Looked up when the task runs: a key released meanwhile runs nothing.
            vexa_main_queue::post([state, pressed] {
                // Copied out and called without the lock, so the action may itself register or
                // unregister hot keys.
                Action found;
                {
                    std::lock_guard guard(state->lock);
                    const auto handler = state->handlers.find(pressed);
                    if (handler != state->handlers.end()) found = handler->second;
                }
                if (found) found();
            });
        });
    }
    if (!state_->connection || !state_->connection->isUsable()) return std::nullopt;
    if (!state_->connection->grab(id, *symbol, *modifiers)) return std::nullopt;

    // Stored only once the grab has succeeded. A press whose task runs before this point finds no
    // handler and does nothing.
    std::lock_guard guard(state_->lock);
    state_->hotKeyRefs.emplace(id, descriptor);
    state_->handlers.emplace(id, std::move(action));
    return id;
}

void VexaGlobalHotkeyManager::unregister(std::uint32_t id) {
    std::lock_guard registration(state_->registrationLock);
    bool wasRegistered = false;
    {
        std::lock_guard guard(state_->lock);
        // The entries go before the grab does, so presses already queued, or arriving while the
        // key is being released, run nothing.
        wasRegistered = state_->hotKeyRefs.erase(id) > 0;
        state_->handlers.erase(id);
    }
    // Done without `lock`, since it waits for the X thread and queued actions need that lock. An
    // unknown id never gets this far.
    if (wasRegistered && state_->connection) state_->connection->release(id);
}

void VexaGlobalHotkeyManager::unregisterAll() {
    std::lock_guard registration(state_->registrationLock);
    std::map<std::uint32_t, VexaHotkeyDescriptor> released;
    {
        std::lock_guard guard(state_->lock);
        // Moves the ids out under the lock and releases the keys after it, so the main queue is
        // not held up while each release waits for the server.
        released.swap(state_->hotKeyRefs);
        state_->handlers.clear();
    }
    if (!state_->connection) return;
    for (const auto& [id, descriptor] : released) state_->connection->release(id);
}

std::uint32_t VexaGlobalHotkeyManager::nextID() const {
    std::lock_guard guard(state_->lock);
    // The id the next registration will take, whether or not it succeeds.
    return state_->nextID;
}

std::vector<std::uint32_t> VexaGlobalHotkeyManager::registeredIDs() const {
    std::lock_guard guard(state_->lock);
    std::vector<std::uint32_t> ids;
    // The map is ordered by id, so the list comes out ascending, oldest registration first.
    for (const auto& [id, descriptor] : state_->hotKeyRefs) ids.push_back(id);
    return ids;
}
