#pragma once
// Errors the components raise: a message for the user, in Spanish. The
// application's default error report shows the message of any of them that
// no handler catches.

#include <QByteArray>
#include <QString>
#include <exception>

namespace sonarium::vcl {

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A request to the media player component failed: the device layer's text,
// or "No hay dispositivos MCI abiertos" when no device was open.
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace sonarium::vcl
