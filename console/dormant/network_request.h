#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace Network {

// One HTTP request of the dormant HTTP client: its type, address, query parameters, body and headers.
class Request {
  public:
    enum RequestType { GET = 0, POST = 1 };

    Request(RequestType type = GET, const QString& address = QString());

    RequestType GetRequestType() const { return type_; }
    void SetRequestType(RequestType type) { type_ = type; }

    QString GetAddress() const { return address_; }
    // The query part of the address becomes the parameters.
    void SetAddress(const QString& address);

    // Stores the value's text.
    void AddParam(const QString& name, const QVariant& value);
    bool RemoveParam(const QString& name);
    QStringList GetParamsNames() const { return params_.keys(); }
    QMap<QString, QString> GetParams() const { return params_; }

    // The parameters in name order as "name=value" joined by "&", names and values percent-encoded.
    QByteArray GetData() const;
    // The address; for GET with parameters, they replace its query.
    QUrl GetUrl() const;
    QNetworkRequest GetRequest() const;

    void SetPostData(const QByteArray& data) { postData_ = data; }
    QByteArray GetPostData() const { return postData_; }
    void SetContentType(const QString& type) { contentType_ = type; }
    QString GetContentType() const { return contentType_; }

    void AddHeader(const QString& name, const QString& value) { headers_.insert(name, value); }
    bool RemoveHeader(const QString& name) { return headers_.remove(name) > 0; }
    QMap<QString, QString> GetHeaders() const { return headers_; }

  private:
    RequestType type_;
    QString address_;
    QMap<QString, QString> params_;
    QByteArray postData_;
    QString contentType_;
    QMap<QString, QString> headers_;
};

}  // namespace Network
