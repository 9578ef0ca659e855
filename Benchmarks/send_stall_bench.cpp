// Measures how long sending a chat message keeps the studio's main thread from the event loop
// with a large chat history: a heartbeat timer ticks every 5 ms on the main thread and the
// largest gap between two ticks is the longest stall. For each history size the data folder
// gets 200 conversations (4 MB, then 40 MB, in all) written through the persistence store; the
// studio view model is made on it, and with the heartbeat running a message is typed into the
// composer and sent as Return does, answered at once by a scripted runtime on a loopback port,
// until the answer is in the conversation and in the conversations file on disk. Each send is
// measured on its own; the reference is the same heartbeat over an idle loop.
//
//   send_stall_bench [--conversations N] [--sends N] [--sizes-mb 4,40]

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "StallHeartbeat.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = stall_bench::Clock;

constexpr std::string_view kAnswer = "The stored answer of the send bench";

// Answers every request at once, on a thread of its own: a chat with a whole Ollama stream, any
// other request (the model list) with an empty list.
class ScriptedRuntime {
public:
    ScriptedRuntime() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~ScriptedRuntime() {
        thread_.request_stop();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string baseURL() const { return fmt::format("http://127.0.0.1:{}", port_); }

private:
    void serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            answer(connection);
            ::close(connection);
        }
    }
    static void answer(int connection) {
        std::string request;
        char buffer[65536];
        std::size_t bodyStart = std::string::npos;
        std::size_t bodyLength = 0;
        while (bodyStart == std::string::npos || request.size() < bodyStart + bodyLength) {
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0) return;
            request.append(buffer, static_cast<std::size_t>(count));
            if (bodyStart == std::string::npos) {
                const std::size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                bodyStart = end + 4;
                std::string head = request.substr(0, end);
                std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                if (const std::size_t at = head.find("content-length:"); at != std::string::npos)
                    bodyLength = std::stoul(head.substr(at + 15));
            }
        }
        const bool chat = request.starts_with("POST /api/chat");
        const std::string body = chat ? fmt::format(
                                            "{{\"message\":{{\"content\":\"{}\"}}}}\n"
                                            "{{\"done\":true,\"eval_count\":3}}\n",
                                            kAnswer)
                                      : std::string("{\"models\":[]}");
        const std::string reply = fmt::format(
            "HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\n"
            "Connection: close\r\n\r\n{}",
            chat ? "application/x-ndjson" : "application/json", body.size(), body);
        (void)::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int listener_ = -1;
    int port_ = 0;
    std::jthread thread_;
};

// 200 conversations of about `totalBytes` in all, in messages of about 2 KB.
void writeHistory(const fs::path& dataFolder, int conversationCount, std::size_t totalBytes,
                  const std::string& endpoint) {
    LumoPersistenceStore store(dataFolder);
    LumoSettings settings;
    settings.language = VexaLanguage::en;
    settings.systemPrompt = "";
    for (const LumoProviderKind kind :
         {LumoProviderKind::ollama, LumoProviderKind::lmStudio, LumoProviderKind::mlxServer,
          LumoProviderKind::openAICompatible, LumoProviderKind::trelvinCredits}) {
        settings.setEndpoint(endpoint, kind);
    }
    store.settings().saveSettings(settings);
    constexpr std::size_t kMessageBytes = 2000;
    const std::size_t messagesEach =
        std::max<std::size_t>(1, totalBytes / kMessageBytes / conversationCount);
    const auto now = vexa_json::nowSeconds();
    std::vector<LumoConversation> conversations;
    for (int c = 0; c < conversationCount; ++c) {
        LumoConversation conversation{.id = vexa_json::makeUUID(),
                                      .title = fmt::format("Conversation {}", c + 1),
                                      .modelName = settings.selectedModel,
                                      .createdAt = now,
                                      .updatedAt = now};
        for (std::size_t m = 0; m < messagesEach; ++m) {
            std::string text;
            while (text.size() < kMessageBytes) text += fmt::format("word{} ", (c * 31 + m) % 997);
            conversation.messages.push_back(
                LumoMessage{.id = vexa_json::makeUUID(),
                            .role = m % 2 == 0 ? LumoMessageRole::user : LumoMessageRole::assistant,
                            .content = std::move(text),
                            .createdAt = now});
        }
        conversations.push_back(std::move(conversation));
    }
    store.conversations().saveConversations(conversations);
}

using stall_bench::Heartbeat;
using stall_bench::serveUntil;

// How many answers of the bench the file holds; read on a thread of its own, so that the main
// thread's stalls are the studio's alone.
class StoredAnswers {
public:
    explicit StoredAnswers(fs::path file) : file_(std::move(file)) {
        thread_ = std::jthread([this](std::stop_token stop) {
            std::optional<std::pair<fs::file_time_type, std::uintmax_t>> seen;
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // Read again only once the file was replaced: reading is not free.
                std::error_code failed;
                const auto stamp =
                    std::pair(fs::last_write_time(file_, failed), fs::file_size(file_, failed));
                if (failed || stamp == seen) continue;
                seen = stamp;
                std::ifstream in(file_, std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
                std::size_t found = 0;
                for (std::size_t at = text.find(kAnswer); at != std::string::npos;
                     at = text.find(kAnswer, at + 1))
                    ++found;
                count_ = found;
            }
        });
    }
    std::size_t count() const { return count_; }

private:
    fs::path file_;
    std::atomic<std::size_t> count_{0};
    std::jthread thread_;
};

// In the selected conversation, where the sends go: looking through the whole history after
// every event would be a main-thread cost of the bench's own that grows with it.
std::size_t answersShown(LumoStudioViewModel& studio) {
    const LumoConversation* selected = studio.conversations()->selectedConversation();
    if (selected == nullptr) return 0;
    return static_cast<std::size_t>(
        std::count_if(selected->messages.begin(), selected->messages.end(),
                      [](const LumoMessage& message) { return message.content == kAnswer; }));
}

std::vector<int> parseSizes(std::string_view text) {
    std::vector<int> sizes;
    std::stringstream in{std::string(text)};
    for (std::string piece; std::getline(in, piece, ',');) sizes.push_back(std::stoi(piece));
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    int conversationCount = 200;
    int sends = 3;
    std::vector<int> sizesMB = {4, 40};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--conversations") conversationCount = std::atoi(argv[i + 1]);
        if (flag == "--sends") sends = std::atoi(argv[i + 1]);
        if (flag == "--sizes-mb") sizesMB = parseSizes(argv[i + 1]);
    }
    const fs::path home = fs::temp_directory_path() / fmt::format("send-stall-bench-{}", getpid());
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    const ScriptedRuntime runtime;
    Heartbeat heartbeat;
    heartbeat.start();
    serveUntil([] { return false; }, 1.0);
    fmt::print("idle loop (reference): longest stall {:.1f} ms\n", heartbeat.stop());

    for (const int megabytes : sizesMB) {
        const fs::path dataFolder = home / fmt::format("data-{}mb", megabytes);
        writeHistory(dataFolder, conversationCount, static_cast<std::size_t>(megabytes) << 20,
                     runtime.baseURL());
        const std::uintmax_t fileBytes = fs::file_size(dataFolder / "conversations.json");
        auto studio = std::make_unique<LumoStudioViewModel>(
            LumoStudioViewModel::Environment{.dataFolder = dataFolder});
        if (!serveUntil([&] { return LumoStudioTestAccess::isDataLoaded(*studio); }, 600)) {
            fmt::print("{} MB: the stored data never came in\n", megabytes);
            return 1;
        }
        serveUntil([] { return false; }, 0.5);
        const StoredAnswers stored(dataFolder / "conversations.json");
        for (int send = 1; send <= sends; ++send) {
            const std::size_t want = answersShown(*studio) + 1;
            heartbeat.start();
            const Clock::time_point sent = Clock::now();
            // Return in the composer, from the event loop as the key comes.
            QTimer::singleShot(0, [&] {
                studio->chat()->setComposerText(fmt::format("Question number {}", send));
                studio->chat()->sendCurrentComposerMessage();
            });
            const bool done = serveUntil(
                [&] { return answersShown(*studio) >= want && stored.count() >= want; }, 120);
            const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
            const double worst = heartbeat.stop();
            fmt::print(
                "{} MB ({} conversations, {:.1f} MB file), send {}: longest stall {:.1f} ms{}\n",
                megabytes, conversationCount, static_cast<double>(fileBytes) / (1 << 20), send,
                worst,
                done ? fmt::format(", stored in {:.2f} s", seconds) : " (the answer never came)");
            serveUntil([] { return false; }, 0.3);
        }
        studio.reset();
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return 0;
}
