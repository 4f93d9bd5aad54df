#include "serve.h"

#include "common/request_log.h"
#include "http_parts.h"
#include "tool_platform.h"

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace zefra::tools {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = std::uint64_t{64} << 20;
// While a body arrives or an answer leaves, each read or write must move some bytes
// within this time; a stalled peer is dropped.
constexpr std::chrono::seconds kProgressTimeout{20};
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// One client address may hold this many connections; beyond it, its own oldest idle one
// makes room. Well above a browser's six per host, and the bursts of a test or a proxy.
constexpr std::size_t kConnectionsPerAddress = 256;
// Descriptors kept for the listener, the log and the standard streams; every connection
// may hold two (its socket and a file it sends).
constexpr std::size_t kReservedDescriptors = 64;
// Where the system sets no descriptor limit.
constexpr std::size_t kMostConnections = 8192;

constexpr char kUploadPage[] = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>BT上传</title>
<style>body{font-family:sans-serif;margin:3em;max-width:40em}code{background:#eee;padding:2px 6px}</style>
</head><body>
<h1>BT上传</h1>
<p>选择种子文件并上传，得到BT加密字符，然后复制到 Zefra 的链接框里播放。</p>
<form method="post" action="/upload" enctype="multipart/form-data">
<input type="file" name="torrent" accept=".torrent" required> <button type="submit">上传</button>
</form>
</body></html>
)HTML";

// A short, stable code for an uploaded file: FNV-1a over its bytes, in hexadecimal.
std::string UploadCode(std::string_view content) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : content) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char code[32];
    std::snprintf(code, sizeof code, "bt%016llx", static_cast<unsigned long long>(hash));
    return code;
}

// An answer's body: texts and slices of one open file, sent in order, so that a large
// file or a range of it goes out in chunks without being read whole.
struct ContentBody {
    struct Piece {
        std::string text = {};
        std::uint64_t offset = 0; // of the slice of the file, when `fromFile`
        std::uint64_t length = 0;
        bool fromFile = false;

        std::uint64_t Size() const { return fromFile ? length : text.size(); }
    };

    struct value_type {
        beast::file file;
        std::vector<Piece> pieces;
    };

    static std::uint64_t size(const value_type& body) {
        std::uint64_t total = 0;
        for (const Piece& piece : body.pieces) {
            total += piece.Size();
        }
        return total;
    }

    class writer {
    public:
        using const_buffers_type = net::const_buffer;

        template <bool isRequest, class Fields>
        writer(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(beast::error_code& error) { error = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& error) {
            error = {};
            while (index_ < body_.pieces.size() && done_ == body_.pieces[index_].Size()) {
                ++index_;
                done_ = 0;
            }
            if (index_ == body_.pieces.size()) {
                return boost::none;
            }
            const Piece& piece = body_.pieces[index_];
            if (!piece.fromFile) {
                const std::uint64_t start = done_;
                done_ = piece.text.size();
                return std::pair{
                    net::const_buffer(piece.text.data() + start, piece.text.size() - start), true};
            }
            body_.file.seek(piece.offset + done_, error);
            if (error) {
                return boost::none;
            }
            const auto want = static_cast<std::size_t>(
                std::min<std::uint64_t>(chunk_.size(), piece.length - done_));
            const std::size_t got = body_.file.read(chunk_.data(), want, error);
            if (error) {
                return boost::none;
            }
            if (got == 0) {
                error = http::error::short_read; // the file shrank under us
                return boost::none;
            }
            done_ += got;
            return std::pair{net::const_buffer(chunk_.data(), got), true};
        }

    private:
        value_type& body_;
        std::size_t index_ = 0;
        std::uint64_t done_ = 0; // bytes of the current piece already handed out
        std::array<char, 64 * 1024> chunk_;
    };
};

using Request = http::request<http::string_body>;
using Response = http::response<ContentBody>;

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

// What a route found, before ranges and HEAD shape the answer.
struct Resource {
    http::status status = http::status::ok;
    std::string contentType; // no Content-Type when empty
    std::string contentRange;
    ContentBody::value_type content;
};

Resource TextResource(std::string text, std::string contentType,
                      http::status status = http::status::ok) {
    Resource resource;
    resource.status = status;
    resource.contentType = std::move(contentType);
    resource.content.pieces.push_back({.text = std::move(text)});
    return resource;
}

Resource EmptyResource(http::status status) {
    Resource resource;
    resource.status = status;
    return resource;
}

ContentBody::Piece Slice(const ContentBody::Piece& whole, const ByteRange& range) {
    if (whole.fromFile) {
        return {.offset = whole.offset + range.first, .length = range.length, .fromFile = true};
    }
    return {.text = whole.text.substr(range.first, range.length)};
}

std::string ContentRange(std::uint64_t first, std::uint64_t length, std::uint64_t size) {
    return "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" +
           std::to_string(size);
}

std::string RandomBoundary() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string boundary = "zefra-byteranges-";
    for (int i = 0; i < 24; ++i) {
        boundary += kLetters[pick(device)];
    }
    return boundary;
}

// Answers a Range request of a whole resource (one piece): 206 with the range, or with
// multipart/byteranges for several, or 416.
void ApplyRanges(Resource& resource, std::string_view rangeValue) {
    const std::uint64_t size = ContentBody::size(resource.content);
    const auto ranges = ParseRanges(rangeValue, size);
    if (!ranges) {
        Resource refused = EmptyResource(http::status::range_not_satisfiable);
        refused.contentRange = "bytes */" + std::to_string(size);
        resource = std::move(refused);
        return;
    }
    const ContentBody::Piece whole = std::move(resource.content.pieces.front());
    resource.content.pieces.clear();
    resource.status = http::status::partial_content;
    if (ranges->size() == 1) {
        resource.content.pieces.push_back(Slice(whole, ranges->front()));
        resource.contentRange = ContentRange(ranges->front().first, ranges->front().length, size);
        return;
    }
    const std::string boundary = RandomBoundary();
    for (const ByteRange& range : *ranges) {
        std::string head = "--" + boundary + "\r\n";
        if (!resource.contentType.empty()) {
            head += "Content-Type: " + resource.contentType + "\r\n";
        }
        head += "Content-Range: " + ContentRange(range.first, range.length, size) + "\r\n\r\n";
        resource.content.pieces.push_back({.text = std::move(head)});
        resource.content.pieces.push_back(Slice(whole, range));
        resource.content.pieces.push_back({.text = "\r\n"});
    }
    resource.content.pieces.push_back({.text = "--" + boundary + "--\r\n"});
    resource.contentType = "multipart/byteranges; boundary=" + boundary;
}

bool IsKnownMethod(http::verb method) {
    switch (method) {
    case http::verb::get:
    case http::verb::head:
    case http::verb::post:
    case http::verb::put:
    case http::verb::delete_:
    case http::verb::connect:
    case http::verb::options:
    case http::verb::trace:
    case http::verb::patch:
        return true;
    default:
        return false;
    }
}

// The configuration payload, the upload website and the static files: what each request
// gets. Static files come first, as a file of the root may stand in for a route.
class Site {
public:
    Site(const ServeOptions& options, std::ostream* log)
        : payload_(options.payload.begin(), options.payload.end()),
          root_(PathFromUtf8(options.root)), headerTimeout_(options.headerTimeout), log_(log) {}

    std::chrono::milliseconds HeaderTimeout() const { return headerTimeout_; }

    Response Answer(const Request& request) const {
        const http::verb method = request.method();
        const bool head = method == http::verb::head;
        const std::string path = TargetPath(View(request.target()));
        std::optional<Resource> resource;
        if (method == http::verb::get || head) {
            resource = StaticFile(path);
            if (!resource && path == "/config.asp") {
                resource = TextResource(payload_, "application/octet-stream");
            } else if (!resource && path == "/") {
                resource = TextResource(kUploadPage, "text/html; charset=utf-8");
            }
            const auto range = request.find(http::field::range);
            if (resource && range != request.end()) {
                ApplyRanges(*resource, View(range->value()));
            }
        } else if (method == http::verb::post && path == "/upload") {
            resource = Upload(request);
        }
        if (!resource) {
            resource = EmptyResource(http::status::not_found);
        }

        Response response{resource->status, request.version()};
        if (!resource->contentType.empty()) {
            response.set(http::field::content_type, resource->contentType);
        }
        const std::uint64_t size = ContentBody::size(resource->content);
        const bool found = resource->status == http::status::ok ||
                           resource->status == http::status::partial_content;
        if (found && (method == http::verb::get || head)) {
            response.set(http::field::accept_ranges, "bytes");
        }
        if (!resource->contentRange.empty()) {
            response.set(http::field::content_range, resource->contentRange);
        }
        response.content_length(size);
        response.body() = std::move(resource->content);
        if (head) {
            response.body().pieces.clear(); // the length stays that of a GET
        }
        return response;
    }

    void Log(std::string_view method, std::string_view target, int status) const {
        if (log_) {
            LogRequest(*log_, logMutex_, {}, method, target, status);
        }
    }

private:
    std::optional<Resource> StaticFile(const std::string& path) const {
        if (root_.empty()) {
            return std::nullopt;
        }
        const auto name = FileUnderRoot(root_, path);
        std::error_code error;
        if (!name || !std::filesystem::is_regular_file(*name, error)) {
            return std::nullopt;
        }
        Resource resource;
        beast::error_code openError;
        // The file layer takes narrow names: on Windows, names outside the ANSI code page are
        // not served.
        resource.content.file.open(name->string().c_str(), beast::file_mode::scan, openError);
        const std::uint64_t size = openError ? 0 : resource.content.file.size(openError);
        if (openError) {
            return std::nullopt;
        }
        resource.content.pieces.push_back({.offset = 0, .length = size, .fromFile = true});
        resource.contentType = ContentTypeOfFile(name->filename().string());
        if (resource.contentType.empty() && size > 0) {
            resource.contentType = "text/plain";
        }
        return resource;
    }

    static Resource Upload(const Request& request) {
        const auto fields = ParseFormData(View(request[http::field::content_type]), request.body());
        if (!fields) {
            return EmptyResource(http::status::bad_request);
        }
        for (const FormField& field : *fields) {
            if (field.name == "torrent") {
                return TextResource("<!DOCTYPE html><meta charset=\"utf-8\"><p>BT加密字符：<code>" +
                                        UploadCode(field.content) + "</code></p>",
                                    "text/html; charset=utf-8");
            }
        }
        return TextResource("no file", "text/plain; charset=utf-8", http::status::bad_request);
    }

    const std::string payload_;
    const std::filesystem::path root_;
    const std::chrono::milliseconds headerTimeout_;
    std::ostream* const log_;
    mutable std::mutex logMutex_;
};

class Session;

// The open connections, the one idle longest first, so that idle connections never lock
// a new client out: when a client address holds its share, or the server all it may
// hold below the descriptor limit, the oldest idle connection (of that address, or of
// all) is closed to make room, and a new one is turned away only when none is idle.
class Connections {
public:
    struct Entry {
        net::ip::address address;
        Session* session;
        bool idle;
    };
    using Slot = std::list<Entry>::iterator;

    explicit Connections(std::size_t most)
        : most_(most), perAddress_(std::min(kConnectionsPerAddress, most)) {}

    // Whether a connection from `address` may be taken, after closing what makes room.
    bool MakeRoom(const net::ip::address& address);
    Slot Add(const net::ip::address& address, Session* session) {
        ++perAddressCount_[address];
        return entries_.insert(entries_.end(), {address, session, true});
    }
    void Remove(Slot slot) {
        if (--perAddressCount_[slot->address] == 0) {
            perAddressCount_.erase(slot->address);
        }
        entries_.erase(slot);
    }
    // An idle connection waits for a request; it goes behind those idle longer.
    void SetIdle(Slot slot, bool idle) {
        slot->idle = idle;
        if (idle) {
            entries_.splice(entries_.end(), entries_, slot);
        }
    }

private:
    // Closes the connection idle longest (of `address`, when given); false if none is.
    bool CloseOldestIdle(const net::ip::address* address);

    const std::size_t most_;
    const std::size_t perAddress_;
    std::list<Entry> entries_;
    std::map<net::ip::address, std::size_t> perAddressCount_;
};

// One connection: requests in turn, each answered before the next is read. It holds no
// thread; an idle or slow connection costs a socket and its buffers.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const Site& site, Connections& connections,
            const net::ip::address& address)
        : stream_(std::move(socket)), site_(site), connections_(connections),
          slot_(connections.Add(address, this)) {}
    ~Session() {
        if (slot_) {
            connections_.Remove(*slot_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Start() { AwaitRequest(); }

    // Closed to make room: its entry is gone already, and its pending operations end.
    void Evict() {
        slot_.reset();
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }

private:
    // The deadline covers the whole header, from the end of the previous answer (or the
    // accept) on; bytes that trickle in do not move it.
    void AwaitRequest() {
        SetIdle(true);
        stream_.expires_after(site_.HeaderTimeout());
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    self->OnHeader(error);
                                });
    }

    void SetIdle(bool idle) {
        if (slot_) {
            connections_.SetIdle(*slot_, idle);
        }
    }

    void OnHeader(beast::error_code error) {
        SetIdle(false);
        if (error) {
            return OnReadError(error);
        }
        const Request& request = parser_->get();
        if (!IsKnownMethod(request.method()) ||
            (request.version() != 10 && request.version() != 11) || !AcceptableBody(request)) {
            return Refuse(http::status::bad_request);
        }
        if (!parser_->is_done() && beast::iequals(request[http::field::expect], "100-continue")) {
            stream_.expires_after(kProgressTimeout);
            net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                                 if (error) {
                                     return self->Close();
                                 }
                                 self->ReadBody();
                             });
            return;
        }
        ReadBody();
    }

    // Only an upload has a body. A Transfer-Encoding whose final coding is not chunked
    // leaves the body's end unknown (RFC 9112, 6.1): what follows could be read as a
    // request of its own, so such a request is refused and its connection closed.
    bool AcceptableBody(const Request& request) const {
        if (request.find(http::field::transfer_encoding) != request.end() && !parser_->chunked()) {
            return false;
        }
        const bool hasBody = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        return !hasBody || request.method() == http::verb::post;
    }

    void ReadBody() {
        if (parser_->is_done()) {
            return Answer();
        }
        stream_.expires_after(kProgressTimeout);
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code error, std::size_t) {
                                  if (error) {
                                      return self->OnReadError(error);
                                  }
                                  self->ReadBody();
                              });
    }

    void OnReadError(beast::error_code error) {
        if (error == http::error::header_limit) {
            return Refuse(http::status::request_header_fields_too_large);
        }
        if (error == http::error::body_limit) {
            return Refuse(http::status::payload_too_large);
        }
        const bool malformed =
            error.category() == http::make_error_code(http::error::end_of_stream).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message;
        if (malformed) {
            return Refuse(http::status::bad_request);
        }
        Close(); // closed by the peer, or out of time
    }

    // A request that the site refuses as malformed ends its connection too.
    void Answer() {
        const Request request = parser_->release();
        Response response = site_.Answer(request);
        const bool refused = response.result() == http::status::bad_request;
        Send(std::move(response), std::string(View(request.method_string())),
             std::string(View(request.target())), refused || !request.keep_alive());
    }

    // Answers a request that cannot be served and ends the connection, as what follows
    // it cannot be trusted to start a request. The log names what the request line held.
    void Refuse(http::status status) {
        std::string method;
        std::string target;
        unsigned version = 11;
        // The parser fills the message's request line before it reads the fields.
        if (const Request& request = parser_->get(); !request.method_string().empty()) {
            method = View(request.method_string());
            target = View(request.target());
            version = request.version() == 10 ? 10 : 11;
        } else {
            std::string line = beast::buffers_to_string(buffer_.data());
            line.resize(std::min(line.find_first_of("\r\n"), line.size()));
            const std::size_t space = line.find(' ');
            method = line.substr(0, space);
            if (space != std::string::npos) {
                target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
            }
        }
        Response response{status, version};
        response.content_length(0);
        Send(std::move(response), std::move(method), std::move(target), true);
    }

    void Send(Response response, std::string method, std::string target, bool close) {
        response.keep_alive(!close);
        close_ = close;
        logMethod_ = std::move(method);
        logTarget_ = std::move(target);
        logStatus_ = response.result_int();
        response_.emplace(std::move(response));
        serializer_.emplace(*response_);
        WriteSome();
    }

    void WriteSome() {
        stream_.expires_after(kProgressTimeout);
        http::async_write_some(stream_, *serializer_,
                               [self = shared_from_this()](beast::error_code error, std::size_t) {
                                   self->OnWritten(error);
                               });
    }

    void OnWritten(beast::error_code error) {
        if (!error && !serializer_->is_done()) {
            return WriteSome();
        }
        site_.Log(logMethod_, logTarget_, static_cast<int>(logStatus_));
        serializer_.reset();
        response_.reset();
        if (error || close_) {
            return Close();
        }
        AwaitRequest();
    }

    // Nothing holds the session afterwards; the socket closes with it.
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    const Site& site_;
    Connections& connections_;
    std::optional<Connections::Slot> slot_; // none once evicted
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<Response> response_;
    std::optional<http::response_serializer<ContentBody>> serializer_;
    bool close_ = false;
    std::string logMethod_;
    std::string logTarget_;
    unsigned logStatus_ = 0;
};

bool Connections::MakeRoom(const net::ip::address& address) {
    const auto count = perAddressCount_.find(address);
    if (count != perAddressCount_.end() && count->second >= perAddress_ &&
        !CloseOldestIdle(&address)) {
        return false;
    }
    return entries_.size() < most_ || CloseOldestIdle(nullptr);
}

bool Connections::CloseOldestIdle(const net::ip::address* address) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->idle && (address == nullptr || entry->address == *address)) {
            Session* session = entry->session;
            Remove(entry);
            session->Evict();
            return true;
        }
    }
    return false;
}

class Listener {
public:
    Listener(net::io_context& io, tcp::acceptor acceptor, const Site& site,
             std::size_t mostConnections)
        : acceptor_(std::move(acceptor)), retry_(io), site_(site), connections_(mostConnections) {}

    void Accept() {
        acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (!error) {
                beast::error_code peerError;
                const tcp::endpoint peer = socket.remote_endpoint(peerError);
                if (!peerError && connections_.MakeRoom(peer.address())) {
                    std::make_shared<Session>(std::move(socket), site_, connections_,
                                              peer.address())
                        ->Start();
                }
                Accept(); // a socket turned away closes here
                return;
            }
            if (error == net::error::operation_aborted) {
                return;
            }
            // Out of descriptors, most likely: wait for connections to end rather than spin.
            retry_.expires_after(std::chrono::milliseconds(50));
            retry_.async_wait([this](beast::error_code) { Accept(); });
        });
    }

private:
    tcp::acceptor acceptor_;
    net::steady_timer retry_;
    const Site& site_;
    Connections connections_;
};

// The first address of `host` that takes a listening socket on `port`.
std::optional<tcp::acceptor> Listen(net::io_context& io, const std::string& host, int port) {
    if (port < 0 || port > 65535) {
        return std::nullopt;
    }
    beast::error_code error;
    tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(
        host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, error);
    if (error) {
        return std::nullopt;
    }
    for (const auto& entry : endpoints) {
        tcp::acceptor acceptor(io);
        acceptor.open(entry.endpoint().protocol(), error);
        if (!error) {
            acceptor.set_option(net::socket_base::reuse_address(true), error);
        }
        if (!error) {
            acceptor.bind(entry.endpoint(), error);
        }
        if (!error) {
            acceptor.listen(net::socket_base::max_listen_connections, error);
        }
        if (!error) {
            return acceptor;
        }
    }
    return std::nullopt;
}

} // namespace

int Serve(const ServeOptions& options) {
    std::unique_ptr<std::ofstream> logFile;
    std::ostream* log = nullptr;
    if (options.log == "-") {
        log = &std::cerr;
    } else if (!options.log.empty()) {
        logFile = std::make_unique<std::ofstream>(PathFromUtf8(options.log), std::ios::app);
        log = logFile.get();
    }
    std::error_code error;
    if (!options.root.empty() &&
        !std::filesystem::is_directory(PathFromUtf8(options.root), error)) {
        std::cerr << "zefra-config: no such folder: " << options.root << "\n";
        return 1;
    }
    const Site site(options, log);

    net::io_context io(1);
    auto acceptor = Listen(io, options.host, options.port);
    if (!acceptor) {
        std::cerr << "zefra-config: cannot listen on " << options.host << ":" << options.port
                  << "\n";
        return 1;
    }
    const std::size_t descriptors = RaiseConnectionLimit();
    const std::size_t mostConnections =
        descriptors == 0
            ? kMostConnections
            : std::clamp<std::size_t>(
                  descriptors > kReservedDescriptors ? (descriptors - kReservedDescriptors) / 2 : 1,
                  1, kMostConnections);
    std::cout << "listening on http://" << options.host << ":" << acceptor->local_endpoint().port()
              << std::endl;
    Listener listener(io, std::move(*acceptor), site, mostConnections);
    listener.Accept();
    for (;;) {
        try {
            io.run();
            return 0;
        } catch (const std::exception& failure) {
            // One connection's handler failed; the others and the listener go on.
            std::cerr << "zefra-config: " << failure.what() << "\n";
        }
    }
}

} // namespace zefra::tools
