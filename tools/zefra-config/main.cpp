// zefra-config: the operator's tool for the configuration server. It encrypts and
// decrypts configuration payloads, makes a ready one from two addresses, signed when
// given a key, and makes signing keys.
#include "backends/system_ports.h"
#include "config/cipher.h"
#include "config/config_signature.h"
#include "config/config_text.h"
#include "serve.h"
#include "signing.h"
#include "state/build_constants.h"
#include "text/utf8_gbk.h"
#include "tool_platform.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

using zefra::Bytes;
using zefra::Text;

// Command-line words are UTF-8 (tool_platform.h); the system's texts are GBK.
Text GbkFromArgument(const std::string& utf8) {
    return zefra::Utf8ToGbk(zefra::BytesFromText(utf8), zefra::SystemCodePage());
}

Bytes ReadAll(std::istream& in) {
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Fail(const std::string& message) {
    std::cerr << "zefra-config: " << message << "\n";
    return 1;
}

// Writes to `path`, or to standard output for "-". Binary payloads are not written
// to a terminal, where they would only garble it.
int WriteOut(const Bytes& bytes, const std::string& path, bool binary) {
    if (path == "-") {
        if (binary && zefra::tools::StandardOutputIsTerminal()) {
            return Fail("refusing to write a binary payload to a terminal; use -o FILE or a pipe");
        }
        std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        return std::cout ? 0 : Fail("cannot write to standard output");
    }
    std::ofstream out(zefra::tools::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? 0 : Fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    zefra::tools::UseBinaryStandardStreams();
    std::ios::sync_with_stdio(false);
    std::cin >> std::noskipws;

    CLI::App app{"zefra-config: make, encrypt and decrypt Zefra configuration payloads.\n"
                 "Texts are GBK inside the payload; addresses and pass phrases given on the\n"
                 "command line are converted from UTF-8."};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("zefra-config ") + zefra::kVersion);

    std::string passPhrase = zefra::kConfigPassPhrase;
    std::string output = "-";

    auto* encrypt = app.add_subcommand(
        "encrypt", "Encrypt standard input (the plain configuration text) to standard output");
    auto* decrypt =
        app.add_subcommand("decrypt", "Decrypt a payload from standard input to standard output");
    auto* make = app.add_subcommand(
        "make", "Write a ready payload holding the server page and the home page addresses");
    for (auto* command : {encrypt, decrypt, make}) {
        command->add_option("--pass-phrase", passPhrase, "Pass phrase (default: the system's own)");
    }
    for (auto* command : {encrypt, make}) {
        command->add_option("-o,--output", output, "Payload file, - for standard output")
            ->capture_default_str();
    }
    auto* serve = app.add_subcommand(
        "serve", "Serve a payload at /config.asp and the upload website at /, on loopback");
    serve->add_option("--pass-phrase", passPhrase, "Pass phrase (default: the system's own)");
    std::string serverUrl;
    std::string homeUrl;
    for (auto* command : {make, serve}) {
        command->add_option("--server", serverUrl, "Address the browser control navigates to")
            ->required();
        command->add_option("--home", homeUrl, "Home page shown full-page in the window")
            ->required();
    }
    zefra::tools::ServeOptions serveOptions;
    serve->add_option("--host", serveOptions.host, "Address to listen on")->capture_default_str();
    serve->add_option("--port", serveOptions.port, "Port to listen on, 0 for any free one")
        ->capture_default_str();
    serve->add_option("--root", serveOptions.root, "Folder of static files to serve as well");
    serve->add_option("--log", serveOptions.log, "Request log file, - for standard error");
    double headerTimeout = 10;
    serve
        ->add_option("--header-timeout", headerTimeout,
                     "Seconds a connection has to send a request's whole header")
        // The range alone lets NaN through, which compares false with both ends.
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                const double value = std::strtod(text.c_str(), nullptr);
                return std::isfinite(value) ? std::string() : "Value " + text + " is not a finite number";
            },
            "FINITE"))
        ->check(CLI::Range(0.1, 3600.0))
        ->capture_default_str();
    std::string signKeyFile;
    for (auto* command : {make, serve}) {
        command->add_option("--sign-key", signKeyFile,
                            "Sign the configuration with the private key in this file");
    }
    auto* keygen = app.add_subcommand(
        "keygen", "Write a new private signing key and print its public key (64 hex digits) "
                  "for ZEFRA_CONFIG_PUBLIC_KEY");
    std::string keyFile;
    keygen->add_option("-o,--output", keyFile, "Key file to create (mode 0600, never replaced)")
        ->required();

    const std::vector<std::string> words = zefra::tools::Utf8Arguments(argc, argv);
    std::vector<const char*> wordPointers;
    for (const std::string& word : words) {
        wordPointers.push_back(word.c_str());
    }
    CLI11_PARSE(app, static_cast<int>(wordPointers.size()), wordPointers.data());

    if ((*keygen || !signKeyFile.empty()) && !zefra::tools::CanSign()) {
        return Fail(zefra::tools::kNoSigningHere);
    }
    if (*keygen) {
        const std::optional<zefra::tools::Ed25519PrivateKey> key = zefra::tools::NewPrivateKey();
        if (!key) {
            return Fail("the system gives no random bytes");
        }
        std::string error;
        if (!zefra::tools::WriteKeyFile(keyFile, *key, error)) {
            return Fail(error);
        }
        std::cout << zefra::LowerHex(zefra::tools::PublicKeyOf(*key)) << std::endl;
        return 0;
    }
    const Text phrase = GbkFromArgument(passPhrase);
    if (*encrypt) {
        const Bytes plain = ReadAll(std::cin);
        if (plain.empty()) {
            return Fail("nothing to encrypt: standard input is empty");
        }
        const Bytes payload = zefra::ConfigEncrypt(plain, phrase, zefra::SystemDesBlock());
        if (payload.empty()) {
            return Fail("the input is too large for a payload");
        }
        return WriteOut(payload, output, true);
    }
    if (*decrypt) {
        const Bytes payload = ReadAll(std::cin);
        const Bytes plain = zefra::ConfigDecrypt(payload, phrase, zefra::SystemDesBlock());
        if (plain.empty()) {
            return Fail("the input (" + std::to_string(payload.size()) +
                        " bytes) is not a configuration payload for this pass phrase");
        }
        return WriteOut(plain, "-", false);
    }
    // Converted to GBK, bytes that are not UTF-8 would become "?" without a word.
    for (const auto& [option, address] :
         {std::pair{"--server", &serverUrl}, {"--home", &homeUrl}}) {
        if (!zefra::IsWellFormedUtf8(*address)) {
            return Fail(std::string("the address of ") + option + " is not UTF-8 text");
        }
    }
    Text config = zefra::MakeConfigText(GbkFromArgument(serverUrl), GbkFromArgument(homeUrl));
    if (config.empty()) {
        return Fail("an address may not contain \"}\": it would end the entry early");
    }
    if (!signKeyFile.empty()) {
        std::string error;
        const std::optional<zefra::tools::Ed25519PrivateKey> key =
            zefra::tools::ReadKeyFile(signKeyFile, error);
        if (!key) {
            return Fail(error);
        }
        config =
            zefra::WithSignatureEntry(config, zefra::LowerHex(zefra::tools::Sign(*key, config)));
    }
    const Bytes payload =
        zefra::ConfigEncrypt(zefra::BytesFromText(config), phrase, zefra::SystemDesBlock());
    if (*serve) {
        serveOptions.payload = payload;
        serveOptions.headerTimeout = std::chrono::milliseconds(std::llround(headerTimeout * 1000));
        return zefra::tools::Serve(serveOptions);
    }
    return WriteOut(payload, output, true);
}
