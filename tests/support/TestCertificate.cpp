/*
 * Makes a self-signed certificate by running the openssl command-line tool into a QTemporaryDir,
 * and reads it back to derive a public key pin. The key and certificate sit under fixed names in
 * that folder, which goes away with the object.
 */
#include "support/TestCertificate.hpp"

#include <QCryptographicHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

#include <stdexcept>

#include "device/base/QtText.hpp"

namespace qr::test {

TestCertificate::TestCertificate() {
    if (!dir_.isValid()) {
        throw std::runtime_error("Cannot make a temporary folder for the test certificate");
    }
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
         toQString(keyFile()), QStringLiteral("-out"), toQString(certFile())});
    // Waits up to 30 seconds. A timeout, a crash or a non-zero exit throws with openssl's merged
    // output in the message.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + openssl.readAll().toStdString());
    }
}

std::string TestCertificate::keyFile() const {
    return dir_.filePath(QStringLiteral("key.pem")).toStdString();
}

std::string TestCertificate::certFile() const {
    return dir_.filePath(QStringLiteral("cert.pem")).toStdString();
}

std::string TestCertificate::publicKeyPin() const {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(toQString(certFile()));
    // The file must hold exactly one certificate for the pin to be unambiguous.
    if (certificates.size() != 1) {
        throw std::runtime_error("The test certificate cannot be read back");
    }
    const QByteArray spki = certificates.front().publicKey().toDer();
    return QCryptographicHash::hash(spki, QCryptographicHash::Sha256).toBase64().toStdString();
}

}  // namespace qr::test
