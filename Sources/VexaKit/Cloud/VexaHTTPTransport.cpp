/*
 * Runs HTTP exchanges over libcurl's multi interface, on the caller's thread. A Transfer owns the
 * handles of one exchange; its pump() drives libcurl, whose callbacks fill the head and a bounded
 * body buffer. Opening a stream returns once the head is known, and the body then advances only
 * while the caller reads lines or bytes; sending pumps to the end and returns the whole answer. A
 * stop request wakes the poll, and the loop that notices it closes the exchange through halt().
 */
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"

#include <algorithm>
#include <utility>

#include "VexaKit/Cloud/VexaCurlLibrary.hpp"
#include "VexaKit/Cloud/VexaStreamLines.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

namespace {

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// RFC 9110 token characters.
bool isTokenCharacter(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A value with a line break or another control character could split one header into two.
void requireSafeHeader(const VexaHTTPHeader& field) {
    if (field.name.empty() || !std::all_of(field.name.begin(), field.name.end(), [](char c) {
            return isTokenCharacter(static_cast<unsigned char>(c));
        })) {
        throw VexaHTTPError(VexaHTTPError::Kind::invalidRequest,
                            "header name \"" + field.name + "\" is not allowed");
    }
    for (const char c : field.value) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab is the one control character allowed; bytes from 0x80 up pass, so UTF-8 values are
        // accepted.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            throw VexaHTTPError(VexaHTTPError::Kind::invalidRequest,
                                "header \"" + field.name + "\" holds a control character");
        }
    }
}

std::string_view trimmedOfBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

struct CurlEasyDeleter {
    const VexaCurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct CurlMultiDeleter {
    const VexaCurlLibrary* curl;
    void operator()(CURLM* handle) const { curl->multi_cleanup(handle); }
};
struct CurlListDeleter {
    const VexaCurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

// Wakes the transfer's poll so that a stop is seen at once, not at the next poll time-out.
struct MultiWaker {
    const VexaCurlLibrary* curl;
    CURLM* multi;
    void operator()() const noexcept { curl->multi_wakeup(multi); }
};

// The longest single wait. Data or a wake-up ends it sooner, and the loops look at the stop token
// again after each round.
constexpr int kPollMilliseconds = 1000;

}  // namespace

void VexaHTTPHeaders::add(std::string name, std::string value) {
    fields_.push_back({std::move(name), std::move(value)});
}

// Replaces all fields of that name, whatever their case, with one at the end of the list. The name
// is moved only after the comparison has finished with it.
void VexaHTTPHeaders::set(std::string name, std::string value) {
    std::erase_if(fields_, [&](const VexaHTTPHeader& field) {
        return equalsIgnoringASCIICase(field.name, name);
    });
    add(std::move(name), std::move(value));
}

// With duplicate names the first one added wins.
std::optional<std::string> VexaHTTPHeaders::value(std::string_view name) const {
    for (const auto& field : fields_) {
        if (equalsIgnoringASCIICase(field.name, name)) return field.value;
    }
    return std::nullopt;
}

namespace {

std::string describe(VexaHTTPError::Kind kind, const std::string& detail, VexaLanguage language) {
    using Kind = VexaHTTPError::Kind;
    // Kinds that skip this helper (timed out, cancelled, too large) show a fixed sentence, so
    // their detail never reaches the user.
    const auto withDetail = [&](std::string_view en, std::string_view tr) {
        return vexaText(en, tr, language) + detail;
    };
    switch (kind) {
        case Kind::invalidRequest:
            return withDetail("The request could not be sent: ", "İstek gönderilemedi: ");
        case Kind::cannotConnect:
            return withDetail("Could not connect to the server: ", "Sunucuya bağlanılamadı: ");
        case Kind::timedOut:
            return vexaText("The request timed out.", "İstek zaman aşımına uğradı.", language);
        case Kind::cancelled:
            return vexaText("The request was cancelled.", "İstek iptal edildi.", language);
        case Kind::tooLarge:
            return vexaText("The server's answer is too large.", "Sunucunun yanıtı çok büyük.",
                            language);
        case Kind::transport:
            break;
    }
    return withDetail("Network error: ", "Ağ hatası: ");
}

}  // namespace

// The base class is initialized first, so describe() reads the detail before it is moved into the
// member.
VexaHTTPError::VexaHTTPError(Kind kind, std::string detail)
    : VexaLocalizedError(describe(kind, detail, VexaLanguage::en)),
      kind_(kind),
      detail_(std::move(detail)) {}

std::string VexaHTTPError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, detail_, language);
}

// State of one exchange. libcurl keeps raw pointers to this object and to its error buffer, so it
// must stay at one address until the easy handle is gone; hence no copying, and streams hold it
// through a pointer.
struct VexaHTTPStream::Transfer {
    Transfer(const VexaHTTPRequest& request, const VexaHTTPTransportConfiguration& configuration,
             bool wholeBody, std::stop_token stopToken);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // One round of work: moves whatever data is ready, else waits up to a second for some.
    void pump();
    // Pumps until the head is known; throws when the exchange failed or was stopped first.
    void awaitHead();
    [[noreturn]] void throwFailure() const;
    bool stopRequested() const { return stop.stop_requested(); }
    // Ends the exchange for good after a stop: the connection is closed at once.
    void halt();

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);

    // Loaded before anything else: without libcurl the exchange fails here with the reason.
    const VexaCurlLibrary& curl;
    std::unique_ptr<CURL, CurlEasyDeleter> easy;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi;
    std::unique_ptr<curl_slist, CurlListDeleter> headerList;
    std::stop_token stop;
    // Declared after `multi`, so it is gone before the handle it wakes.
    std::optional<std::stop_callback<MultiWaker>> waker;
    // Filled by libcurl when a transfer fails; stays empty if it has nothing to add to the result
    // code.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    VexaHTTPResponseHead head;
    // Set by the first body chunk. From then on the head counts as complete and later header lines
    // are ignored.
    bool bodyStarted = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    // Tells a full buffer apart from other write errors, which libcurl reports with the same code.
    bool overflowed = false;
    bool stopped = false;

    VexaStreamLines body;
    // Limits the unread bytes, not the total: a stream whose lines are consumed may run far past
    // it.
    std::size_t maximumBuffered;
};

VexaHTTPStream::Transfer::Transfer(const VexaHTTPRequest& request,
                                   const VexaHTTPTransportConfiguration& configuration,
                                   bool wholeBody, std::stop_token stopToken)
    : curl(VexaCurlLibrary::shared()),
      easy(nullptr, CurlEasyDeleter{&curl}),
      multi(nullptr, CurlMultiDeleter{&curl}),
      headerList(nullptr, CurlListDeleter{&curl}),
      stop(std::move(stopToken)),
      maximumBuffered(configuration.maximumBufferedBytes) {
    // Headers and address are checked before a handle exists, so a refused request touches no
    // network.
    for (const auto& field : request.headers.fields()) requireSafeHeader(field);
    // The address is passed as a C string, which would silently end at the NUL.
    if (request.url.find('\0') != std::string::npos) {
        throw VexaHTTPError(VexaHTTPError::Kind::invalidRequest, "the address holds a NUL byte");
    }

    easy.reset(curl.easy_init());
    multi.reset(curl.multi_init());
    if (!easy || !multi) {
        throw VexaHTTPError(VexaHTTPError::Kind::transport, "libcurl could not start a transfer");
    }
    CURL* handle = easy.get();
    const auto timeout = request.timeout.value_or(configuration.requestTimeout);
    // At least 1, because libcurl takes 0 as "use the default" rather than "at once". The stall
    // window rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
    const auto timeoutMs = std::max<long>(1, static_cast<long>(timeout.count()));
    // The low-speed window counts whole seconds; a stall of that long fails the exchange.
    const long stallSeconds = std::max<long>(1, (timeoutMs + 999) / 1000);

    curl.easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which does not work well in a program
    // with several threads.
    curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl.easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Below one byte per second for the whole stall window, libcurl ends the transfer with
    // CURLE_OPERATION_TIMEDOUT, which becomes timedOut.
    curl.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    // The limit on total duration applies only when the whole body is collected; an opened stream
    // may last as long as data keeps coming.
    if (wholeBody && configuration.resourceTimeout) {
        curl.easy_setopt(
            handle, CURLOPT_TIMEOUT_MS,
            std::max<long>(1, static_cast<long>(configuration.resourceTimeout->count())));
    }
    curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl.easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl.easy_setopt(handle, CURLOPT_WRITEDATA, this);

    if (request.method == "GET") {
        curl.easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl.easy_setopt(handle, CURLOPT_POST, 1L);
    } else if (request.method == "HEAD") {
        curl.easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // The size must be set before the copy: without it libcurl would measure the body with
        // strlen and cut binary data at its first NUL.
        curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
        curl.easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
    } else if (request.method == "POST") {
        // A POST without a body needs an explicit empty one, or libcurl would try to read the data
        // through its read callback.
        curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl.easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, "");
    }

    curl_slist* list = nullptr;
    const auto append = [&](const std::string& line) {
        // On failure slist_append returns null and leaves the old list alive, so it is freed here;
        // until headerList takes over, nothing else owns it.
        curl_slist* grown = curl.slist_append(list, line.c_str());
        if (grown == nullptr) {
            curl.slist_free_all(list);
            throw VexaHTTPError(VexaHTTPError::Kind::transport, "out of memory for headers");
        }
        list = grown;
    };
    for (const auto& field : request.headers.fields()) {
        // "Name:" alone would remove curl's own header; "Name;" sends an empty one.
        append(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
    }
    // No "Expect: 100-continue" round trip before a body.
    if (!request.headers.contains("Expect")) append("Expect:");
    // libcurl does not copy the list, so the member keeps it alive for the length of the transfer.
    headerList.reset(list);
    curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

    // Only registers the transfer; the first pump() starts the work.
    if (curl.multi_add_handle(multi.get(), handle) != CURLM_OK) {
        throw VexaHTTPError(VexaHTTPError::Kind::transport, "libcurl could not start a transfer");
    }
    // Comes last because a token that is already stopped runs the callback right here, and that
    // needs the multi handle.
    waker.emplace(stop, MultiWaker{&curl, multi.get()});
}

VexaHTTPStream::Transfer::~Transfer() { halt(); }

void VexaHTTPStream::Transfer::halt() {
    // Records the stop before tearing down, so wasStopped() stays true. Dropping the waker then
    // waits for a callback still running on another thread. Later calls find no easy handle and do
    // no harm, which lets the destructor call this again.
    stopped = stopped || stopRequested();
    waker.reset();
    // Removing an unfinished transfer makes libcurl close its connection.
    if (multi && easy) curl.multi_remove_handle(multi.get(), easy.get());
    easy.reset();
    done = true;
}

std::size_t VexaHTTPStream::Transfer::onHeader(char* data, std::size_t size, std::size_t count,
                                               void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Trailers after the body are not part of the head.
    if (transfer->bodyStarted) return length;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new answer (after a redirect or an interim 1xx) replaces the previous head.
        transfer->head.headers = VexaHTTPHeaders();
        return length;
    }
    // The blank line that ends a head has no colon and is skipped. "Content-Type: text/html" with
    // its line break becomes the name "Content-Type" and the value "text/html".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return length;
    transfer->head.headers.add(std::string(line.substr(0, colon)),
                               std::string(trimmedOfBlanks(line.substr(colon + 1))));
    return length;
}

std::size_t VexaHTTPStream::Transfer::onBody(char* data, std::size_t size, std::size_t count,
                                             void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer->bodyStarted = true;
    // With a maximum of 100 and 90 bytes unread, a chunk of 20 is refused whole. Returning 0 makes
    // libcurl fail the transfer, and the flag turns that into tooLarge.
    if (transfer->body.unreadSize() + length > transfer->maximumBuffered) {
        transfer->overflowed = true;
        return 0;
    }
    transfer->body.append(std::string_view(data, length));
    return length;
}

void VexaHTTPStream::Transfer::pump() {
    if (done || !easy) return;
    int running = 0;
    // A multi error carries no result for the transfer, so a failing code is set by hand;
    // throwFailure() reports it as a transport error.
    if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
        done = true;
        result = CURLE_OUT_OF_MEMORY;
        return;
    }
    int queued = 0;
    while (CURLMsg* message = curl.multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) {
            done = true;
            result = message->data.result;
        }
    }
    // No waiting when there is nothing left to wait for. A stop arriving just after this check
    // still ends the poll at once, since a wake-up is remembered for the next poll.
    if (done || stopRequested()) return;
    curl.multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
}

void VexaHTTPStream::Transfer::awaitHead() {
    // Waits for the first body byte or the end, because a header line alone cannot tell whether a
    // redirect or another interim answer follows. A stop requested beforehand throws before any
    // network work.
    while (!bodyStarted && !done) {
        if (stopRequested()) {
            halt();
            throw VexaHTTPError(VexaHTTPError::Kind::cancelled, "");
        }
        pump();
    }
    // A failure after the first body bytes surfaces when the body is read.
    if (done && result != CURLE_OK && !bodyStarted) throwFailure();
    long code = 0;
    // Needs the easy handle, so it must run before halt() releases it. After redirects this is the
    // last answer's status.
    curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code);
    head.statusCode = static_cast<int>(code);
}

void VexaHTTPStream::Transfer::throwFailure() const {
    std::string detail =
        errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl.easy_strerror(result));
    using Kind = VexaHTTPError::Kind;
    // Checked before the code: the refused chunk shows up as a write error and would otherwise be
    // reported as a plain transport failure.
    if (overflowed) throw VexaHTTPError(Kind::tooLarge, "");
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            throw VexaHTTPError(Kind::timedOut, std::move(detail));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            throw VexaHTTPError(Kind::cannotConnect, std::move(detail));
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            throw VexaHTTPError(Kind::invalidRequest, std::move(detail));
        default:
            throw VexaHTTPError(Kind::transport, std::move(detail));
    }
}

VexaHTTPStream::VexaHTTPStream(std::unique_ptr<Transfer> transfer)
    : transfer_(std::move(transfer)) {}
// Moving a stream moves only the pointer, so the Transfer address registered with libcurl stays
// valid.
VexaHTTPStream::VexaHTTPStream(VexaHTTPStream&&) noexcept = default;
VexaHTTPStream& VexaHTTPStream::operator=(VexaHTTPStream&&) noexcept = default;
VexaHTTPStream::~VexaHTTPStream() = default;

const VexaHTTPResponseHead& VexaHTTPStream::head() const { return transfer_->head; }

bool VexaHTTPStream::wasStopped() const { return transfer_->stopped; }

// Order matters: a stop wins even over buffered lines, complete lines are handed out before a
// failure is thrown, and the unfinished last line comes only after a clean end.
std::optional<std::string> VexaHTTPStream::nextLine() {
    Transfer& t = *transfer_;
    while (true) {
        if (t.stopped || t.stopRequested()) {
            t.halt();
            return std::nullopt;
        }
        if (auto line = t.body.nextLine()) return line;
        if (t.done) {
            if (t.result != CURLE_OK) t.throwFailure();
            return t.body.rest();
        }
        t.pump();
    }
}

// Pumps until limit bytes are buffered or the exchange ends. A stop does not throw: the bytes
// received so far are returned, and wasStopped() tells that case from a normal end.
std::string VexaHTTPStream::readBody(std::size_t limit) {
    Transfer& t = *transfer_;
    while (t.body.unreadSize() < limit && !t.done) {
        if (t.stopRequested()) {
            t.halt();
            break;
        }
        t.pump();
    }
    // A failure is held back when enough bytes arrived before it to fill the limit.
    if (t.done && t.result != CURLE_OK && t.body.unreadSize() < limit) t.throwFailure();
    return t.body.take(limit);
}

VexaHTTPTransport::VexaHTTPTransport(VexaHTTPTransportConfiguration configuration)
    : configuration_(std::move(configuration)) {}

VexaHTTPStream VexaHTTPTransport::open(const VexaHTTPRequest& request, std::stop_token stop) const {
    auto transfer =
        std::make_unique<VexaHTTPStream::Transfer>(request, configuration_, false, std::move(stop));
    // If this throws, the unique_ptr destroys the transfer and closes the connection.
    transfer->awaitHead();
    return VexaHTTPStream(std::move(transfer));
}

// Nothing is consumed while pumping, so here the buffer maximum limits the whole body. A stop
// before the end throws cancelled instead of returning part of the answer; once the transfer is
// done, a late stop no longer matters.
VexaHTTPResponse VexaHTTPTransport::send(const VexaHTTPRequest& request,
                                         std::stop_token stop) const {
    VexaHTTPStream::Transfer transfer(request, configuration_, true, std::move(stop));
    transfer.awaitHead();
    while (!transfer.done) {
        if (transfer.stopRequested()) {
            transfer.halt();
            throw VexaHTTPError(VexaHTTPError::Kind::cancelled, "");
        }
        transfer.pump();
    }
    if (transfer.result != CURLE_OK) transfer.throwFailure();
    // The body is copied into a string of its own because the buffer dies with the local transfer.
    return VexaHTTPResponse{transfer.head.statusCode, std::move(transfer.head.headers),
                            std::string(transfer.body.unread())};
}
