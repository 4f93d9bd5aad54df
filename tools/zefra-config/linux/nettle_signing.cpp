#include "backends/linux/file_descriptor.h"
#include "config/config_signature.h"
#include "signing.h"
#include "tool_platform.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <nettle/eddsa.h>
#include <sys/random.h>
#include <unistd.h>
#include <utility>

namespace zefra::tools {

namespace {

using linux_backend::FileDescriptor;

} // namespace

bool CanSign() {
    return true;
}

std::optional<Ed25519PrivateKey> NewPrivateKey() {
    Ed25519PrivateKey key{};
    std::size_t filled = 0;
    while (filled < key.size()) {
        const ssize_t n = ::getrandom(key.data() + filled, key.size() - filled, 0);
        if (n < 0 && errno != EINTR) {
            return std::nullopt;
        }
        filled += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return key;
}

Ed25519PublicKey PublicKeyOf(const Ed25519PrivateKey& key) {
    Ed25519PublicKey publicKey{};
    ed25519_sha512_public_key(publicKey.data(), key.data());
    return publicKey;
}

Ed25519Signature Sign(const Ed25519PrivateKey& key, const Text& message) {
    const Ed25519PublicKey publicKey = PublicKeyOf(key);
    Ed25519Signature signature{};
    ed25519_sha512_sign(publicKey.data(), key.data(), message.size(),
                        reinterpret_cast<const std::uint8_t*>(message.data()), signature.data());
    return signature;
}

bool WriteKeyFile(const std::string& path, const Ed25519PrivateKey& key, std::string& error) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.Get() < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const Text line = LowerHex(key) + "\n";
    std::size_t written = 0;
    bool writtenOk = true;
    while (writtenOk && written < line.size()) {
        const ssize_t n = ::write(file.Get(), line.data() + written, line.size() - written);
        writtenOk = n >= 0 || errno == EINTR;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (!writtenOk || !file.Close()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

std::optional<Ed25519PrivateKey> ReadKeyFile(const std::string& path, std::string& error) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) {
        error = "cannot read the key file " + path;
        return std::nullopt;
    }
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const auto first = content.find_first_not_of(" \t\r\n");
    const auto last = content.find_last_not_of(" \t\r\n");
    Ed25519PrivateKey key{};
    if (first == std::string::npos ||
        !ReadHex(std::string_view(content).substr(first, last - first + 1), key)) {
        error = path + " is no key file: it must hold 64 hex digits (see zefra-config keygen)";
        return std::nullopt;
    }
    return key;
}

} // namespace zefra::tools
