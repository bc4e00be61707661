// MD5 digests by an implementation other than ours: libavutil's on Linux,
// the system's CryptoAPI on Windows (which has no libav).
#include "md5_hex.h"

#include <cstdint>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#else
extern "C" {
#include <libavutil/md5.h>
}
#endif

// Either platform branch fills the same 16-byte digest, which is then written as lowercase hex.
std::string md5Hex(const std::string& bytes)
{
    std::uint8_t digest[16];
#ifdef _WIN32
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    DWORD size = sizeof digest;
    // The && chain stops at the first failing call, so later handles stay 0. The cleanup below
    // releases only what was actually acquired before any throw.
    const bool done = CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
                      CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
                      CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
                      CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
    if (hash)
        CryptDestroyHash(hash);
    if (provider)
        CryptReleaseContext(provider, 0);
    if (!done)
        throw std::runtime_error("md5Hex - the system's CryptoAPI gives no MD5");
#else
    av_md5_sum(digest, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
#endif
    // Each byte becomes two digits, high nibble first: 0xA5 gives "a5". The result is 32
    // characters long.
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}
