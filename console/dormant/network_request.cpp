/*
 * Builds a QNetworkRequest from the parts of one request. The parameters live in a map sorted by
 * name. GetData percent-encodes them, GetUrl puts them in the query for a GET, and GetRequest adds
 * the body headers for a POST along with the custom headers.
 */
#include "network_request.h"

#include <QUrlQuery>

#include "console_log.h"

namespace Network {

Request::Request(RequestType type, const QString& address) : type_(type) {
    SetAddress(address);
}

void Request::SetAddress(const QString& address) {
    address_ = address;
    // The query items are decoded before they are stored. insert replaces an existing name, so
    // with "a=1&a=2" the value "2" is kept. Parameters from an earlier address stay.
    for (const auto& item : QUrlQuery(QUrl(address)).queryItems(QUrl::FullyDecoded))
        params_.insert(item.first, item.second);
}

void Request::AddParam(const QString& name, const QVariant& value) {
    params_.insert(name, value.toString());
}

bool Request::RemoveParam(const QString& name) {
    return params_.remove(name) > 0;
}

QByteArray Request::GetData() const {
    QByteArray data;
    for (auto it = params_.cbegin(); it != params_.cend(); ++it) {
        if (!data.isEmpty()) data += '&';
        // For example, the map {b: "x y", a: "1"} gives "a=1&b=x%20y": the order is by name, not
        // by insertion.
        data += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return data;
}

QUrl Request::GetUrl() const {
    QUrl url(address_);
    const QByteArray data = GetData();
    // StrictMode applies because the data is already percent-encoded.
    if (type_ == GET && !data.isEmpty()) url.setQuery(QString::fromLatin1(data), QUrl::StrictMode);
    return url;
}

QNetworkRequest Request::GetRequest() const {
    QNetworkRequest request(GetUrl());
    if (type_ == POST) {
        request.setHeader(
            QNetworkRequest::ContentTypeHeader,
            contentType_.isEmpty() ? QStringLiteral("application/x-www-form-urlencoded") : contentType_);
        request.setHeader(QNetworkRequest::ContentLengthHeader, postData_.size());
    }
    // Each header is converted to UTF-8 first, so the line-end test checks the bytes that are
    // actually sent.
    for (auto it = headers_.cbegin(); it != headers_.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray value = it.value().toUtf8();
        // A line end would start a header of the sender's choosing.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n')) {
            qCWarning(lcConsoleObjects).noquote() << "Header with a line end left out: " + it.key();
            continue;
        }
        request.setRawHeader(name, value);
    }
    return request;
}

}  // namespace Network
