#include "ui/dialogs/DialogPatterns.hpp"

#include <QRegularExpression>

namespace qr {

namespace {

// PCRE's "$" also matches before a final line break, which the patterns'
// own regular-expression dialect does not; anchoring the whole pattern once
// more makes it the end of the text.
bool matchesWhole(const QRegularExpression& pattern, const QString& text) {
    return pattern.match(text).hasMatch();
}

const QRegularExpression& addressExpression() {
    static const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QString::fromLatin1(ipv4AddressPattern)));
    return expression;
}

const QRegularExpression& portExpression() {
    static const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QString::fromLatin1(portPattern)));
    return expression;
}

}  // namespace

bool matchesIpv4AddressPattern(const QString& text) {
    return matchesWhole(addressExpression(), text);
}

bool matchesPortPattern(const QString& text) {
    return matchesWhole(portExpression(), text);
}

std::optional<Ipv4Address> readDialogAddress(const QString& text) {
    if (!matchesIpv4AddressPattern(text)) {
        return std::nullopt;
    }
    // Dotted decimal, part by part.
    return Ipv4Address::parse(text.toStdString());
}

QString normalisedDialogAddress(const QString& text) {
    const auto address = readDialogAddress(text);
    return address ? QString::fromStdString(address->toString()) : text;
}

std::optional<int> readDialogPort(const QString& text) {
    if (!matchesPortPattern(text)) {
        return std::nullopt;
    }
    return text.toInt();
}

}  // namespace qr
