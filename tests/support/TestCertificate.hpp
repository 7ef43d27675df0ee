#pragma once

#include <QTemporaryDir>

#include <string>

namespace qr::test {

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl in
// a temporary folder that goes away with it.
class TestCertificate {
public:
    TestCertificate();
    std::string keyFile() const;
    std::string certFile() const;
    // Base64 of the SHA-256 digest of the certificate's public key (its
    // SubjectPublicKeyInfo), as certificate pins are written.
    std::string publicKeyPin() const;

private:
    QTemporaryDir dir_;
};

}  // namespace qr::test
