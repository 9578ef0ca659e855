/*
 * Waits on a loopback port for the browser redirect that ends a sign-in and hands its code to the
 * caller. bindEphemeralLoopback supplies the socket and port; awaitCallback links a stop token to
 * the cancel signal and runs blockingAcceptLoop, which polls the socket together with the signal's
 * pipe and serves one connection at a time. An unusable request, or one without a code, is closed
 * and the wait goes on. A matching code is returned with its connection still open. The caller
 * owns the listening socket once it is set up.
 */
#include "VexaKit/Cloud/VexaLoopbackCallbackListener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>

#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaHTMLEscaping.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A negative value stands for "no descriptor" and is skipped.
void closeQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

VexaCreditsError listenerFailure(std::string_view en, std::string_view tr) {
    return VexaCreditsError::signInFailed(vexaText(en, tr, VexaLanguage::current()));
}

// Gives 0 to 15, or -1 for a character that is no hex digit; 'b' and 'B' both give 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding as URL components do it: "+" stays a plus; absent on a bad escape or bytes
// that are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the "%". In "a%4" the index is 1 and 1 + 2 reaches the size
        // 3, so the text is refused; "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment steps past the last of them.
        i += 2;
    }
    // Checked on the finished text, because one character can be spread over several escapes:
    // "%C3%BC" is valid only as a pair.
    if (!vexaIsValidUTF8(out)) return std::nullopt;
    return out;
}

// A target a URL can hold: no blanks, controls or characters outside the URL set, and every
// "%" starting a valid escape.
bool isWellFormedTarget(std::string_view target) {
    for (std::size_t i = 0; i < target.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large numbers and fail the range check
        // instead of turning negative.
        const auto c = static_cast<unsigned char>(target[i]);
        if (c <= 0x20 || c >= 0x7F) return false;
        if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        if (c == '%') {
            if (i + 2 >= target.size()) return false;
            if (hexValue(target[i + 1]) < 0 || hexValue(target[i + 2]) < 0) return false;
        }
    }
    return true;
}

struct ParsedTarget {
    std::string path;
    // Items that carry a value, decoded; the last value of a repeated name wins.
    std::map<std::string, std::string> items;
};

// Splits first and decodes each piece afterwards, so an escaped separator stays part of its value.
// "/cb?code=a%26b&state=x" gives the path "/cb", the code "a&b" and the state "x". One piece that
// cannot be decoded rejects the whole target.
std::optional<ParsedTarget> parseTarget(std::string_view target) {
    if (!isWellFormedTarget(target)) return std::nullopt;
    const auto fragment = target.find('#');
    if (fragment != std::string_view::npos) target = target.substr(0, fragment);
    ParsedTarget parsed;
    const auto question = target.find('?');
    // Without a "?" the position is npos, and substr then takes the whole target as the path.
    const auto rawPath = target.substr(0, question);
    auto path = percentDecoded(rawPath);
    if (!path) return std::nullopt;
    parsed.path = std::move(*path);
    if (question == std::string_view::npos) return parsed;
    std::string_view query = target.substr(question + 1);
    while (true) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        // Only the first "=" separates name and value, so "code=a=b" yields "a=b". An item without
        // "=" is left out, while "code=" is kept with an empty value.
        const auto equals = item.find('=');
        if (equals != std::string_view::npos) {
            auto name = percentDecoded(item.substr(0, equals));
            auto value = percentDecoded(item.substr(equals + 1));
            if (!name || !value) return std::nullopt;
            parsed.items[*name] = std::move(*value);
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return parsed;
}

// Linux has no SO_NOSIGPIPE; every send passes MSG_NOSIGNAL instead.
void setTimeouts(int fd) {
    // The five seconds apply to each single recv or send. Connections are served inside the accept
    // loop, so without a limit a client that connects and stays silent would hold up the real
    // redirect.
    timeval five{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &five, sizeof five);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &five, sizeof five);
}

// Builds the page for requests that cannot be accepted; the status is 400 in each case and only
// colour and texts vary.
std::string page(std::string_view accent, std::string_view titleEn, std::string_view titleTr,
                 std::string_view messageEn, std::string_view messageTr, VexaLanguage language) {
    return htmlResponse(400, "Bad Request", accent, vexaText(titleEn, titleTr, language),
                        vexaText(messageEn, messageTr, language));
}

// Serves one accepted connection: a hit or an error ends the loop, nothing goes on waiting.
std::optional<VexaLoopbackHTTP::LoopOutcome> handleConnection(int client,
                                                              std::string_view expectedState,
                                                              VexaLanguage language) {
    // Must come before the first read. From here on this function owns the client: it closes it on
    // each path except the hit, and an empty result tells the accept loop to keep waiting.
    setTimeouts(client);
    const auto target = VexaLoopbackHTTP::readRequestTarget(client);
    if (!target) {
        closeQuietly(client);
        return std::nullopt;
    }
    const auto parsed = parseTarget(*target);
    if (!parsed) {
        VexaLoopbackHTTP::writeRawResponse(
            client, page("#ff647c", "Invalid request", "Geçersiz istek",
                         "You can close this tab and try again.",
                         "Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language));
        closeQuietly(client);
        return std::nullopt;
    }
    // Browsers ask for the icon on their own. Answering here keeps such a request from being
    // treated as a redirect without a code.
    if (parsed->path == "/favicon.ico" || parsed->path == "/robots.txt") {
        VexaLoopbackHTTP::writeRawResponse(client,
                                           "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
        closeQuietly(client);
        return std::nullopt;
    }
    const auto item = [&](const char* name) -> std::optional<std::string> {
        const auto found = parsed->items.find(name);
        if (found == parsed->items.end()) return std::nullopt;
        return found->second;
    };
    // Looked at before code and state, because a declined sign-in carries no code. An empty
    // "error" counts as absent. With "error=access_denied" and no description, the message is
    // "access_denied".
    if (const auto error = item("error"); error && !error->empty()) {
        const std::string message = item("error_description").value_or(*error);
        VexaLoopbackHTTP::writeRawResponse(
            client, htmlResponse(400, "Bad Request", "#ff647c",
                                 vexaText("Connection declined", "Bağlantı reddedildi", language),
                                 message));
        closeQuietly(client);
        return VexaCreditsError::signInFailed(message);
    }
    // A missing item and one of blanks only both end up empty, so the checks below need a single
    // test.
    const std::string code(vexa_unicode::trimmed(item("code").value_or("")));
    const std::string state(vexa_unicode::trimmed(item("state").value_or("")));
    // A missing code does not end the sign-in: the browser gets a page, and the loop waits for
    // another request.
    if (code.empty()) {
        VexaLoopbackHTTP::writeRawResponse(
            client, page("#ffb84d", "Missing authorization code", "Yetkilendirme kodu eksik",
                         "You can close this tab and try connecting again.",
                         "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz.", language));
        closeQuietly(client);
        return std::nullopt;
    }
    // The separate test for an empty state matters when expectedState is empty too, since the
    // comparison alone would then accept it. The received state is trimmed and the expected one is
    // not, so the latter must have no surrounding blanks.
    if (state.empty() || state != expectedState) {
        VexaLoopbackHTTP::writeRawResponse(
            client, page("#ff647c", "Connection verification failed", "Bağlantı doğrulanamadı",
                         "Security state mismatch. Please close this tab and try again.",
                         "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz.",
                         language));
        closeQuietly(client);
        return VexaCreditsError::signInFailed(
            vexaText("OAuth state mismatch during loopback sign-in.",
                     "Geri çağrı güvenlik doğrulaması başarısız oldu.", language));
    }
    // The client descriptor passes to the caller, who has to send the answer page and close it.
    return VexaLoopbackCallbackHit{code, client};
}

}  // namespace

// If no pipe can be made, cancelling still works through cancelled_, but the accept loop then
// notices it only when its current poll ends.
VexaLoopbackCancelSignal::VexaLoopbackCancelSignal() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        readFD_ = fds[0];
        writeFD_ = fds[1];
    }
}

VexaLoopbackCancelSignal::~VexaLoopbackCancelSignal() { closeDescriptors(); }

// Sets the flag and then wakes the poll by making the pipe readable. The byte is not read back
// here, so a poll that starts later returns at once as well. The lock keeps closeDescriptors from
// closing the descriptor between check and write.
void VexaLoopbackCancelSignal::cancel() {
    const std::lock_guard guard(lock_);
    cancelled_ = true;
    if (writeFD_ >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(writeFD_, &byte, 1);
    }
}

bool VexaLoopbackCancelSignal::isCancelled() const {
    const std::lock_guard guard(lock_);
    return cancelled_;
}

// The number is valid only until closeDescriptors runs, which is why the accept loop asks for it
// again in each round.
int VexaLoopbackCancelSignal::readFD() const {
    const std::lock_guard guard(lock_);
    return readFD_;
}

// Resetting both to -1 makes a second call harmless, such as the destructor's after an explicit
// one, and turns a later cancel() into setting the flag only.
void VexaLoopbackCancelSignal::closeDescriptors() {
    const std::lock_guard guard(lock_);
    closeQuietly(readFD_);
    closeQuietly(writeFD_);
    readFD_ = -1;
    writeFD_ = -1;
}

namespace VexaLoopbackHTTP {

// Returns a socket that is already listening, together with its port; the caller must close it.
// Each failure after the socket exists closes it before throwing.
Listener bindEphemeralLoopback() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw listenerFailure("Could not open local loopback socket.",
                              "Yerel bağlantı soketi açılamadı.");
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free one; getsockname below reads back which it was, for use
    // in the redirect address.
    address.sin_port = 0;
    // Binding to the loopback address keeps the port out of reach of other machines.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw listenerFailure("Could not bind loopback callback port.",
                              "Yerel geri çağrı portu bağlanamadı.");
    }
    if (::listen(fd, 8) != 0) {
        ::close(fd);
        throw listenerFailure("Could not listen on loopback callback port.",
                              "Yerel geri çağrı portu dinlenemedi.");
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
        ntohs(bound.sin_port) == 0) {
        ::close(fd);
        throw listenerFailure("Could not determine assigned loopback port.",
                              "Atanan yerel port okunamadı.");
    }
    return {fd, ntohs(bound.sin_port)};
}

LoopOutcome blockingAcceptLoop(int listenFD, std::string_view expectedState, double timeoutSeconds,
                               VexaLoopbackCancelSignal& cancelSignal) {
    // Brings the limit into a usable range: 0.2 becomes 1 second. NaN needs its own test, because
    // std::max would hand it through. The cap of 1e9 seconds below is 1e18 nanoseconds, which
    // still fits a signed 64-bit count.
    const double seconds = std::isnan(timeoutSeconds) ? 1.0 : std::max(timeoutSeconds, 1.0);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::min(seconds, 1.0e9)));
    const VexaLanguage language = VexaLanguage::current();
    if (cancelSignal.isCancelled()) return VexaCreditsError::signInCancelled();
    while (true) {
        const auto remaining = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (remaining <= 0) return VexaCreditsError::signInTimedOut();
        const int pipeFD = cancelSignal.readFD();
        pollfd fds[2] = {{listenFD, POLLIN, 0}, {pipeFD, POLLIN, 0}};
        // Without a pipe only the listening socket is polled, and fds[1] must not be consulted.
        const nfds_t count = pipeFD >= 0 ? 2 : 1;
        // Poll takes milliseconds. With 90 seconds left it waits 60000, then looks again; with
        // 0.02 seconds left it waits 100, so the time-out can come slightly after the deadline.
        const int slice = static_cast<int>(std::clamp(remaining * 1000.0, 100.0, 60000.0));
        const int ready = ::poll(fds, count, slice);
        if (ready < 0) {
            // An interrupted poll is no failure; the next round works out the remaining time
            // afresh.
            if (errno != EINTR) {
                return VexaCreditsError::signInFailed("Loopback poll error (" +
                                                      std::to_string(errno) + ").");
            }
        } else {
            // Tested before the socket, so a cancel wins over a connection that is ready at the
            // same moment.
            if (cancelSignal.isCancelled() ||
                (count == 2 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0)) {
                return VexaCreditsError::signInCancelled();
            }
            if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
                const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) {
                    // These two mean only that no connection was obtained this time, so the loop
                    // polls again; any other error ends the wait.
                    if (errno != EINTR && errno != EAGAIN) {
                        return VexaCreditsError::signInFailed("Loopback accept error (" +
                                                              std::to_string(errno) + ").");
                    }
                } else if (auto outcome = handleConnection(client, expectedState, language)) {
                    return std::move(*outcome);
                }
            }
        }
        // Catches a cancel that came while a connection was being served or the poll was
        // interrupted.
        if (cancelSignal.isCancelled()) return VexaCreditsError::signInCancelled();
    }
}

// Turns the loop's outcome into a return value or an exception. The stop callback is removed when
// the function ends, and its destructor waits for a callback running on another thread, so
// cancelSignal only has to live as long as this call.
VexaLoopbackCallbackHit awaitCallback(int listenFD, std::string_view expectedState,
                                      double timeoutSeconds, VexaLoopbackCancelSignal& cancelSignal,
                                      std::stop_token stop) {
    // Fires at once when the stop was requested before the wait began.
    const std::stop_callback onStop(stop, [&cancelSignal] { cancelSignal.cancel(); });
    auto outcome = blockingAcceptLoop(listenFD, expectedState, timeoutSeconds, cancelSignal);
    if (auto* error = std::get_if<VexaCreditsError>(&outcome)) throw std::move(*error);
    return std::get<VexaLoopbackCallbackHit>(std::move(outcome));
}

// Reads up to the first line ending or 8192 bytes and returns the second word of that line: "GET
// /cb?code=1 HTTP/1.1" gives "/cb?code=1". The headers after it are not interpreted.
std::optional<std::string> readRequestTarget(int fd) {
    constexpr std::size_t kLimit = 8192;
    std::string accumulated;
    char buffer[kLimit];
    while (accumulated.size() < kLimit) {
        const ssize_t got = ::recv(fd, buffer, kLimit - accumulated.size(), 0);
        // Zero means the peer has finished sending, a negative value an error or the receive
        // time-out. Whatever arrived before is still examined.
        if (got <= 0) break;
        accumulated.append(buffer, static_cast<std::size_t>(got));
        if (vexaIsValidUTF8(accumulated) && accumulated.find("\r\n") != std::string::npos) break;
    }
    if (!vexaIsValidUTF8(accumulated)) return std::nullopt;
    // If no line ending was found, npos makes this the whole text received.
    const std::string_view line = std::string_view(accumulated).substr(0, accumulated.find("\r\n"));
    int piece = 0;
    std::size_t position = 0;
    while (position < line.size()) {
        const auto start = line.find_first_not_of(' ', position);
        if (start == std::string_view::npos) break;
        // The last word has no blank after it; std::min turns that npos into the end of the line.
        const auto end = std::min(line.find(' ', start), line.size());
        if (++piece == 2) return std::string(line.substr(start, end - start));
        position = end;
    }
    return std::nullopt;
}

// A send may take only part of the text, so the loop goes on from the offset. It gives up silently
// on an error, and callers are not told whether the page arrived.
void writeRawResponse(int fd, std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        // MSG_NOSIGNAL: a browser that closed early must not kill the process.
        const ssize_t sent = ::send(fd, text.data() + offset, text.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0) return;
        offset += static_cast<std::size_t>(sent);
    }
}

}  // namespace VexaLoopbackHTTP

// Title and message are escaped, since the message can be text taken from the redirect's query.
// Accent and reason go in unchanged and must therefore be fixed strings chosen by the program.
std::string htmlResponse(int status, std::string_view reason, std::string_view accent,
                         std::string_view title, std::string_view message) {
    const std::string escapedTitle = vexaHTMLEscaped(title);
    std::string body = "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>";
    body += escapedTitle;
    body +=
        "</title></head>\n<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,"
        "sans-serif;background:#0d0e1a;color:#f8fafc;padding:48px;text-align:center;line-height:"
        "1.5\">\n<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;"
        "background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n<h2 "
        "style=\"color:";
    body += accent;
    body += ";margin:0 0 12px 0\">";
    body += escapedTitle;
    body += "</h2>\n<p style=\"color:rgba(255,255,255,0.78);margin:0\">";
    body += vexaHTMLEscaped(message);
    body += "</p>\n</div>\n</body>\n</html>";
    // Content-Length counts bytes, as body.size() does, so a Turkish letter of two UTF-8 bytes
    // counts as two.
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
