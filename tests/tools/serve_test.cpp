// `zefra-config serve` as its clients meet it: the real program on a free loopback port,
// spoken to over plain sockets. The program's path comes from $ZEFRA_CONFIG_TOOL.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stop_token>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kServerUrl[] = "http://127.0.0.1/server.html";
constexpr char kHomeUrl[] = "http://127.0.0.1/home.html";

std::string ToolPath() {
    const char* path = std::getenv("ZEFRA_CONFIG_TOOL");
    return path ? path : "";
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

pid_t Spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// Runs the tool to its end; its exit status, or -1.
int RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{ToolPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(command, nullptr);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zefra-serve-XXXXXX");
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// `zefra-config serve` on a free loopback port, for the life of the object.
class ServeProcess {
public:
    // `launcher`, when given, starts the tool (a command and its options before the
    // tool's path).
    explicit ServeProcess(const std::vector<std::string>& options,
                          const std::vector<std::string>& launcher = {}) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return;
        }
        output_ = Fd(pipeEnds[0]);
        Fd writeEnd(pipeEnds[1]);
        std::vector<std::string> command = launcher;
        for (const char* word :
             {"serve", "--port", "0", "--server", kServerUrl, "--home", kHomeUrl}) {
            command.push_back(word);
        }
        command.insert(command.begin() + static_cast<std::ptrdiff_t>(launcher.size()), ToolPath());
        command.insert(command.end(), options.begin(), options.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output_.get());
        pid_ = Spawn(command, &actions);
        posix_spawn_file_actions_destroy(&actions);
        writeEnd = Fd();
        if (pid_ < 0) {
            return;
        }
        // "listening on http://127.0.0.1:PORT" once the port is bound.
        std::string line;
        const auto deadline = Clock::now() + 10s;
        while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd wait{output_.get(), POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) {
                continue;
            }
            char buffer[256];
            const ssize_t got = read(output_.get(), buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            line.append(buffer, static_cast<std::size_t>(got));
        }
        std::smatch match;
        if (std::regex_search(line, match,
                              std::regex("listening on http://127\\.0\\.0\\.1:(\\d+)"))) {
            port_ = std::stoi(match[1]);
        }
    }
    ~ServeProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    Fd output_; // held open so that the server never writes to a closed pipe
    int port_ = 0;
};

// A connection from `from`, one of the loopback addresses (127.0.0.0/8) when given.
Fd Connect(int port, const char* from = nullptr) {
    Fd socket(::socket(AF_INET, SOCK_STREAM, 0));
    if (from != nullptr) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
            return {};
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return socket;
}

bool SendAll(int socket, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Everything the server sends until it closes the connection, or until nothing arrives
// for five seconds.
std::string ReadToEnd(int socket) {
    std::string all;
    for (;;) {
        pollfd wait{socket, POLLIN, 0};
        if (poll(&wait, 1, 5000) <= 0) {
            return all;
        }
        char buffer[4096];
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return all;
        }
        all.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string Exchange(int port, std::string_view request) {
    const Fd socket = Connect(port);
    if (socket.get() < 0 || !SendAll(socket.get(), request)) {
        return {};
    }
    return ReadToEnd(socket.get());
}

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "" : found->second;
    }
};

// The first final answer in `wire`, past any interim (1xx) ones.
Reply ParseReply(std::string_view wire) {
    Reply reply;
    for (;;) {
        const std::size_t headEnd = wire.find("\r\n\r\n");
        if (!wire.starts_with("HTTP/1.") || headEnd == std::string_view::npos) {
            return reply;
        }
        std::istringstream head(std::string(wire.substr(0, headEnd)));
        wire.remove_prefix(headEnd + 4);
        std::string line;
        std::getline(head, line);
        reply.status = std::atoi(line.c_str() + 9);
        if (reply.status >= 200) {
            while (std::getline(head, line)) {
                const std::size_t colon = line.find(':');
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                value.erase(value.find_last_not_of("\r ") + 1);
                reply.headers[name] = value;
            }
            reply.body = wire;
            return reply;
        }
    }
}

std::string Get(std::string_view target, std::string_view headers = "") {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           std::string(headers) + "Connection: close\r\n\r\n";
}

std::string Form(const std::string& fieldName, const std::string& content,
                 std::string_view headers = "") {
    const std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"" + fieldName +
                             "\"; filename=\"a.torrent\"\r\nContent-Type: "
                             "application/x-bittorrent\r\n\r\n" +
                             content + "\r\n--b0undary--\r\n";
    return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
           "boundary=b0undary\r\n" +
           std::string(headers) + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ToolPath().empty()) << "set ZEFRA_CONFIG_TOOL to zefra-config";
        ASSERT_FALSE(folder_.path().empty());
        const auto payloadFile = folder_.path() / "config.bin";
        ASSERT_EQ(RunTool({"make", "--server", kServerUrl, "--home", kHomeUrl, "-o",
                           payloadFile.string()}),
                  0);
        payload_ = ReadFile(payloadFile);
        ASSERT_FALSE(payload_.empty());
    }

    TempFolder folder_;
    std::string payload_;
};

TEST_F(ServeTest, AnswersEachRouteAndRefusesPathsOutOfTheRoot) {
    const auto root = folder_.path() / "site";
    WriteFile(root / "a.txt", "hello");
    WriteFile(root / "sub" / "b.js", "x");
    WriteFile(root / "dir" / "index.html", "<p>dir");
    WriteFile(folder_.path() / "secret.txt", "secret");
    const auto log = folder_.path() / "requests.log";
    const ServeProcess server({"--root", root.string(), "--log", log.string()});
    ASSERT_GT(server.Port(), 0);

    struct Case {
        std::string request;
        int status;
        std::optional<std::string> contentType; // nothing: no Content-Type
        std::string body;
        bool wholeBody = true; // otherwise the body must contain `body`
        std::string logged;    // "METHOD TARGET STATUS"
    };
    const std::string text = "text/plain";
    const std::string html = "text/html; charset=utf-8";
    const std::vector<Case> cases{
        {Get("/config.asp"), 200, "application/octet-stream", payload_, true,
         "GET /config.asp 200"},
        {Get("/config.asp?v=2"), 200, "application/octet-stream", payload_, true,
         "GET /config.asp?v=2 200"},
        {"HEAD /config.asp HTTP/1.1\r\nConnection: close\r\n\r\n", 200, "application/octet-stream",
         "", true, "HEAD /config.asp 200"},
        {Get("/"), 200, html, "action=\"/upload\"", false, "GET / 200"},
        {Get("/a.txt"), 200, text, "hello", true, "GET /a.txt 200"},
        {Get("/%61.txt"), 200, text, "hello", true, "GET /%61.txt 200"},
        {Get("/sub/b.js"), 200, "text/javascript", "x", true, "GET /sub/b.js 200"},
        {Get("/dir/"), 200, "text/html", "<p>dir", true, "GET /dir/ 200"},
        {Get("/a.txt", "Range: bytes=1-2\r\n"), 206, text, "el", true, "GET /a.txt 206"},
        {Get("/a.txt", "Range: bytes=9-\r\n"), 416, std::nullopt, "", true, "GET /a.txt 416"},
        {Get("/missing.txt"), 404, std::nullopt, "", true, "GET /missing.txt 404"},
        {Get("/../secret.txt"), 404, std::nullopt, "", true, "GET /../secret.txt 404"},
        {Get("/..%2fsecret.txt"), 404, std::nullopt, "", true, "GET /..%2fsecret.txt 404"},
        {Get("/%2e%2e/secret.txt"), 404, std::nullopt, "", true, "GET /%2e%2e/secret.txt 404"},
        {Get("/sub/../../secret.txt"), 404, std::nullopt, "", true,
         "GET /sub/../../secret.txt 404"},
        {Get("/dir/..%2F..%2Fsecret.txt"), 404, std::nullopt, "", true,
         "GET /dir/..%2F..%2Fsecret.txt 404"},
        {Form("torrent", "abc"), 200, html, "<code>bte71fa2190541574b</code>", false,
         "POST /upload 200"},
        {Form("torrent", std::string(3000, 'z'), "Expect: 100-continue\r\n"), 200, html, "<code>bt",
         false, "POST /upload 200"},
        {Form("other", "abc"), 400, "text/plain; charset=utf-8", "no file", true,
         "POST /upload 400"},
        {Get("/upload"), 404, std::nullopt, "", true, "GET /upload 404"},
        {"FOO / HTTP/1.1\r\n\r\n", 400, std::nullopt, "", true, "FOO / 400"},
        // What a client sent reaches the log escaped, never as a terminal's control code.
        {"G\x1b[31mET / HTTP/1.1\r\n\r\n", 400, std::nullopt, "", true, "G\\x1B[31mET / 400"},
        {"GET /\x1b]0;owned\x07 HTTP/1.1\r\n\r\n", 400, std::nullopt, "", true,
         "GET /\\x1B]0;owned\\x07 400"},
        // Overlapping ranges would send the bytes again and again.
        {Get("/a.txt", "Range: bytes=0-4,0-4,0-4,0-4\r\n"), 416, std::nullopt, "", true,
         "GET /a.txt 416"},
        {Get("/a.txt", "Range: bytes=0-2,1-\r\n"), 416, std::nullopt, "", true, "GET /a.txt 416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, c.request.find('\r')));
        const Reply reply = ParseReply(Exchange(server.Port(), c.request));
        EXPECT_EQ(reply.status, c.status);
        const auto type = reply.headers.find("content-type");
        if (c.contentType) {
            EXPECT_TRUE(type != reply.headers.end() && type->second == *c.contentType);
        } else {
            EXPECT_TRUE(type == reply.headers.end()) << type->second;
        }
        if (c.wholeBody) {
            EXPECT_EQ(reply.body, c.body);
        } else {
            EXPECT_NE(reply.body.find(c.body), std::string::npos) << reply.body;
        }
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
    }
    const Reply head = ParseReply(Exchange(server.Port(), cases[2].request));
    EXPECT_EQ(head.Header("content-length"), std::to_string(payload_.size()));
    const Reply range = ParseReply(Exchange(server.Port(), cases[8].request));
    EXPECT_EQ(range.Header("content-range"), "bytes 1-2/5");

    // One line per request, "MILLISECONDS METHOD TARGET STATUS", in order.
    std::istringstream lines(ReadFile(log));
    std::string line;
    std::vector<std::string> logged;
    const std::regex format("(\\d{13}) (.*)");
    while (std::getline(lines, line)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, format)) << line;
        logged.push_back(match[2]);
    }
    ASSERT_EQ(logged.size(), cases.size() + 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(logged[i], cases[i].logged);
    }
}

// A body whose end the server cannot know, or a body where none belongs, could hide a
// request of its own: the request is refused and its connection closed, so that nothing
// after it is answered (RFC 9112, 6.1). So is a malformed upload.
TEST_F(ServeTest, RefusesABodyThatCouldHideARequestAndEndsTheConnection) {
    const ServeProcess server({});
    ASSERT_GT(server.Port(), 0);
    const std::string hidden = "GET /config.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::string> requests;
    for (const char* coding : {"xchunked", "gzip", "identity", "chunked, identity"}) {
        for (const char* line : {"POST /upload HTTP/1.1", "GET / HTTP/1.1"}) {
            requests.push_back(std::string(line) + "\r\nHost: 127.0.0.1\r\nTransfer-Encoding: " +
                               coding + "\r\n\r\n" + hidden);
        }
    }
    for (const char* line : {"GET / HTTP/1.1", "HEAD /config.asp HTTP/1.1"}) {
        requests.push_back(std::string(line) + "\r\nHost: 127.0.0.1\r\nContent-Length: " +
                           std::to_string(hidden.size()) + "\r\n\r\n" + hidden);
        requests.push_back(std::string(line) +
                           "\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                           "0\r\n\r\n" + hidden);
    }
    std::string badForm = Form("other", "abc");
    badForm.replace(badForm.find("Connection: close\r\n"), 19, "");
    requests.push_back(badForm + hidden);
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, request.find("\r\n\r\n")));
        const Fd socket = Connect(server.Port());
        ASSERT_TRUE(SendAll(socket.get(), request));
        const auto start = Clock::now();
        const std::string wire = ReadToEnd(socket.get());
        EXPECT_EQ(ParseReply(wire).status, 400);
        EXPECT_EQ(wire.find("HTTP/1.1", 1), std::string::npos) << "a second answer: " << wire;
        EXPECT_LT(Clock::now() - start, 4s) << "the connection stayed open";
    }
    // Content-Length: 0 is no body, and an upload's body is what it is for.
    EXPECT_EQ(ParseReply(Exchange(server.Port(), Get("/config.asp", "Content-Length: 0\r\n"))).body,
              payload_);
    EXPECT_EQ(ParseReply(Exchange(server.Port(), Form("torrent", "abc"))).status, 200);
}

TEST_F(ServeTest, RefusesOptionsThatAreNoValue) {
    for (const char* timeout : {"nan", "NaN", "inf", "-inf", "0", "-1", "1e400", "abc", "0.05"}) {
        EXPECT_NE(RunTool({"serve", "--port", "0", "--server", kServerUrl, "--home", kHomeUrl,
                           "--header-timeout", timeout}),
                  0)
            << timeout;
    }
    // Bytes that are not UTF-8 would turn into "?" in the payload.
    const std::string output = (folder_.path() / "bad.bin").string();
    EXPECT_EQ(RunTool({"make", "--server", "http://127.0.0.1/\xC0\xAF.html", "--home", kHomeUrl,
                       "-o", output}),
              1);
    EXPECT_EQ(RunTool({"make", "--server", kServerUrl, "--home", "http://\xFF/", "-o", output}), 1);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(RunTool({"make", "--server", "http://127.0.0.1/视频.html", "--home", kHomeUrl, "-o",
                       output}),
              0);
}

TEST_F(ServeTest, AnswersRequestsInTurnOnOneConnection) {
    const ServeProcess server({});
    ASSERT_GT(server.Port(), 0);
    const std::string first = "GET /config.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string wire = Exchange(server.Port(), first + Get("/config.asp"));
    const Reply reply = ParseReply(wire);
    EXPECT_EQ(reply.status, 200);
    const std::string answer = "Content-Length: " + std::to_string(payload_.size());
    const std::size_t firstAnswer = wire.find(answer);
    ASSERT_NE(firstAnswer, std::string::npos);
    EXPECT_NE(wire.find(answer, firstAnswer + 1), std::string::npos) << "one answer only";
    EXPECT_EQ(wire.substr(wire.size() - payload_.size()), payload_);
}

TEST_F(ServeTest, AnswersTwoHundredClientsAtOnce) {
    const ServeProcess server({});
    ASSERT_GT(server.Port(), 0);
    std::vector<std::string> bodies(200);
    {
        std::vector<std::jthread> clients;
        for (std::string& body : bodies) {
            clients.emplace_back(
                [&] { body = ParseReply(Exchange(server.Port(), Get("/config.asp"))).body; });
        }
    }
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), payload_), 200);
}

// Idle connections by the thousand, from one address and from several, against a server
// that may hold 256 descriptors: a new client is answered, not left waiting in the
// queue until the idle ones' deadline, as it was when they took every descriptor.
TEST_F(ServeTest, IdleConnectionsNeverLockANewClientOut) {
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < 2200) {
        GTEST_SKIP() << "this test needs 2,200 descriptors of its own";
    }
    own.rlim_cur = std::max<rlim_t>(own.rlim_cur, 2200);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    const ServeProcess server({"--header-timeout", "60"}, {"/usr/bin/prlimit", "--nofile=256:256"});
    ASSERT_GT(server.Port(), 0);

    std::vector<Fd> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(Connect(server.Port()));
        ASSERT_GE(idle.back().get(), 0);
    }
    EXPECT_EQ(ParseReply(Exchange(server.Port(), Get("/config.asp"))).body, payload_);

    for (int i = 0; i < 800; ++i) {
        const std::string from = "127.0.0." + std::to_string(2 + i % 8);
        idle.push_back(Connect(server.Port(), from.c_str()));
        ASSERT_GE(idle.back().get(), 0);
    }
    for (const char* from : {"127.0.0.1", "127.0.0.5", "127.0.0.20"}) {
        const Fd socket = Connect(server.Port(), from);
        ASSERT_TRUE(SendAll(socket.get(), Get("/config.asp"))) << from;
        EXPECT_EQ(ParseReply(ReadToEnd(socket.get())).body, payload_) << from;
    }
}

// Clients that send a header a byte a second hold no worker: others are answered at once,
// and each slow one is closed when its whole header is overdue, the bytes it kept sending
// notwithstanding.
TEST_F(ServeTest, SlowHeadersNeitherDelayOthersNorOutliveTheirDeadline) {
    constexpr int kSlowClients = 200;
    constexpr auto kHeaderTimeout = 3s;
    const ServeProcess server({"--header-timeout", "3"});
    ASSERT_GT(server.Port(), 0);

    std::vector<Fd> slow;
    std::vector<Clock::time_point> opened;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(Connect(server.Port()));
        ASSERT_GE(slow.back().get(), 0);
        opened.push_back(Clock::now());
        ASSERT_TRUE(SendAll(slow.back().get(), "G"));
    }
    // A header that never ends, a byte a second on every slow connection.
    const std::string trickle = "ET /config.asp HTTP/1.1\r\nX-Slow: " + std::string(100, 'a');
    std::mutex mutex;
    std::condition_variable_any tick;
    std::jthread dripper([&](std::stop_token stop) {
        for (std::size_t next = 0; next < trickle.size(); ++next) {
            std::unique_lock lock(mutex);
            tick.wait_for(lock, stop, 1s, [] { return false; });
            if (stop.stop_requested()) {
                return;
            }
            for (const Fd& socket : slow) {
                send(socket.get(), &trickle[next], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    });
    std::this_thread::sleep_for(1200ms);

    std::vector<double> milliseconds;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        const Reply reply = ParseReply(Exchange(server.Port(), Get("/config.asp")));
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, payload_);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::cout << "GET /config.asp beside " << kSlowClients << " slow connections: median "
              << milliseconds[milliseconds.size() / 2] << " ms, worst " << milliseconds.back()
              << " ms\n";
    EXPECT_LT(milliseconds.back(), 2000.0);

    // Each slow connection must end, unanswered, no sooner than its deadline and well
    // before the header it keeps sending would be complete.
    std::vector<std::optional<Clock::duration>> closedAfter(kSlowClients);
    int open = kSlowClients;
    const auto giveUp = Clock::now() + kHeaderTimeout + 6s;
    while (open > 0 && Clock::now() < giveUp) {
        std::vector<pollfd> waits;
        std::vector<int> which;
        for (int i = 0; i < kSlowClients; ++i) {
            if (!closedAfter[i]) {
                waits.push_back({slow[i].get(), POLLIN, 0});
                which.push_back(i);
            }
        }
        if (poll(waits.data(), waits.size(), 100) <= 0) {
            continue;
        }
        for (std::size_t k = 0; k < waits.size(); ++k) {
            if (waits[k].revents == 0) {
                continue;
            }
            char byte;
            const ssize_t got = recv(waits[k].fd, &byte, 1, MSG_DONTWAIT);
            EXPECT_LE(got, 0) << "a slow connection got an answer";
            if (got == 0 || (got < 0 && errno != EAGAIN)) {
                closedAfter[which[k]] = Clock::now() - opened[which[k]];
                --open;
            }
        }
    }
    dripper.request_stop();
    EXPECT_EQ(open, 0) << "slow connections still open";
    for (const auto& after : closedAfter) {
        if (after) {
            EXPECT_GE(*after, kHeaderTimeout - 100ms);
            EXPECT_LE(*after, kHeaderTimeout + 4s);
        }
    }
    // The server goes on as before.
    EXPECT_EQ(ParseReply(Exchange(server.Port(), Get("/config.asp"))).body, payload_);
}

} // namespace
