#include "backends/windows/cryptoapi_des_block.h"

#include <algorithm>
#include <cstring>
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

namespace zefra::windows_backend {

namespace {

// CryptEncrypt and CryptDecrypt count in DWORD; larger inputs go in pieces of whole
// blocks (ECB has no state between blocks, so the cut changes nothing).
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

class CryptProvider {
public:
    CryptProvider() {
        if (!CryptAcquireContextA(&handle_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
            handle_ = 0;
        }
    }
    ~CryptProvider() {
        if (handle_ != 0) {
            CryptReleaseContext(handle_, 0);
        }
    }
    CryptProvider(const CryptProvider&) = delete;
    CryptProvider& operator=(const CryptProvider&) = delete;

    HCRYPTPROV Get() const { return handle_; }

private:
    HCRYPTPROV handle_ = 0;
};

class CryptKey {
public:
    // A key for DES-ECB without padding, or none (Get() == 0) when the provider refuses.
    CryptKey(const CryptProvider& provider, const DesKey& key) {
        struct PlainTextKeyBlob {
            BLOBHEADER header;
            DWORD size;
            BYTE key[8];
        } blob{};
        blob.header.bType = PLAINTEXTKEYBLOB;
        blob.header.bVersion = CUR_BLOB_VERSION;
        blob.header.aiKeyAlg = CALG_DES;
        blob.size = static_cast<DWORD>(key.size());
        std::copy(key.begin(), key.end(), blob.key);
        if (provider.Get() == 0 ||
            !CryptImportKey(provider.Get(), reinterpret_cast<const BYTE*>(&blob), sizeof blob, 0, 0,
                            &handle_)) {
            handle_ = 0;
        }
        SecureZeroMemory(&blob, sizeof blob);
        DWORD mode = CRYPT_MODE_ECB;
        if (handle_ != 0 &&
            !CryptSetKeyParam(handle_, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0)) {
            CryptDestroyKey(handle_);
            handle_ = 0;
        }
    }
    ~CryptKey() {
        if (handle_ != 0) {
            CryptDestroyKey(handle_);
        }
    }
    CryptKey(const CryptKey&) = delete;
    CryptKey& operator=(const CryptKey&) = delete;

    HCRYPTKEY Get() const { return handle_; }

private:
    HCRYPTKEY handle_ = 0;
};

// Final is FALSE for every piece: the provider pads (and on decryption expects
// padding) only on the final call, and the format brings its own zero fill.
template <typename Transform>
void TransformEcb(const DesKey& key, unsigned char* data, std::size_t length, Transform transform) {
    const CryptProvider provider;
    const CryptKey cryptKey(provider, key);
    bool ok = cryptKey.Get() != 0;
    for (std::size_t done = 0; ok && done < length;) {
        const auto piece = static_cast<DWORD>(std::min(length - done, kPieceSize));
        DWORD count = piece;
        ok = transform(cryptKey.Get(), data + done, &count, piece) && count == piece;
        done += piece;
    }
    if (!ok) {
        std::memset(data, 0, length);
    }
}

} // namespace

void CryptoApiDesBlock::EncryptEcb(const DesKey& key, unsigned char* data, std::size_t length) {
    TransformEcb(key, data, length, [](HCRYPTKEY k, BYTE* piece, DWORD* count, DWORD capacity) {
        return CryptEncrypt(k, 0, FALSE, 0, piece, count, capacity) != FALSE;
    });
}

void CryptoApiDesBlock::DecryptEcb(const DesKey& key, unsigned char* data, std::size_t length) {
    TransformEcb(key, data, length, [](HCRYPTKEY k, BYTE* piece, DWORD* count, DWORD) {
        return CryptDecrypt(k, 0, FALSE, 0, piece, count) != FALSE;
    });
}

} // namespace zefra::windows_backend
