#pragma once

#include <QString>
#include <exception>
#include <string>

// The runtime's exception family. Every failure of the module is one of
// these; each carries a UTF-16 message that can be prefixed before the same
// exception is raised again.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)) {}
    ~Exception() override = default;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message)
    {
        m_message = message;
        m_utf8.clear();
    }
    // Puts `prefix` in front of the message; used as `e.Prefix("Error X: "); throw;`.
    void Prefix(const QString &prefix) { SetMessage(prefix + m_message); }

    const char *what() const noexcept override;
    virtual const char *ClassName() const { return "Exception"; }

private:
    QString m_message;
    mutable std::string m_utf8;
};

#define VALTIQ_EXCEPTION(Name, Base)                                                                                             \
    class Name : public Base                                                                                                     \
    {                                                                                                                            \
    public:                                                                                                                      \
        using Base::Base;                                                                                                        \
        const char *ClassName() const override { return #Name; }                                                                 \
    }

// A text that cannot be read as a number or a date, a bad picture.
VALTIQ_EXCEPTION(EConvertError, Exception);
// A date or time outside what the calendar can hold.
VALTIQ_EXCEPTION(EDateEncodeError, EConvertError);
// Files: create, write, close.
VALTIQ_EXCEPTION(EInOutError, Exception);
// The database or the application server refused a statement.
VALTIQ_EXCEPTION(EDatabaseError, Exception);
// The database itself failed, not one statement: the connection is lost,
// the server shut down or stopped answering, a statement ran out of time,
// the database file cannot be used. Nothing more can be asked of it.
VALTIQ_EXCEPTION(EDatabaseUnavailable, EDatabaseError);
// The database server refused the user name or the password of a login;
// the same login tried again is refused again.
VALTIQ_EXCEPTION(EDatabaseLoginRefused, EDatabaseError);
// A text longer than its column, or the engine's texts, can hold.
VALTIQ_EXCEPTION(EDatabaseValueTooLong, EDatabaseError);
// An object to create (table, index, sequence) exists already.
VALTIQ_EXCEPTION(EDatabaseObjectExists, EDatabaseError);
// A variant that cannot take the kind asked of it.
VALTIQ_EXCEPTION(EVariantError, Exception);
VALTIQ_EXCEPTION(EVariantTypeCastError, EVariantError);
// Floating-point faults: division by zero.
VALTIQ_EXCEPTION(EMathError, Exception);
VALTIQ_EXCEPTION(EZeroDivide, EMathError);
// An index outside a list.
VALTIQ_EXCEPTION(EListError, Exception);
// A component of the wrong kind for the operation.
VALTIQ_EXCEPTION(EInvalidCast, Exception);
