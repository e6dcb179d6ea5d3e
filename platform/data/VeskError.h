#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace vesk {

// An error whose text is meant for the user (Russian, as the system raises it).
// Every layer throws this (or a subclass) for runtime failures; the window layer shows it.
class VeskError : public std::exception
{
public:
    explicit VeskError(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The connection to the application server is gone (it could not be opened, broke, timed out
// or fell out of step): the request may never have reached the server. Never a refusal; the
// workstation offers to log in again and carries on with the same windows.
class ConnectionLost : public VeskError
{
public:
    using VeskError::VeskError;
};

// Stops the running action without showing anything (the user has already been told).
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};

} // namespace vesk
