#include "backends/system_ports.h"

namespace zefra {

namespace {

// The system's crypto libraries (CryptoAPI, and CNG where it exists) verify no Ed25519.
// Until an implementation comes with the program, no signature verifies: a build that
// trusts a key (which CMake refuses for Windows) could start with no configuration.
class NoSignatureCheck final : public SignatureCheck {
public:
    bool Verify(const Ed25519PublicKey&, const unsigned char*, std::size_t,
                const Ed25519Signature&) override {
        return false;
    }
};

} // namespace

SignatureCheck& SystemSignatureCheck() {
    static NoSignatureCheck check;
    return check;
}

} // namespace zefra
