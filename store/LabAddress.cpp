#include "store/LabAddress.h"

#include "store/LabTexts.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace {
// libpq's connection keywords that the driver passes through; anything else is a typing error that
// libpq would refuse with a less helpful message.
const QStringList KnownKeys = {QStringLiteral("host"),
                               QStringLiteral("hostaddr"),
                               QStringLiteral("port"),
                               QStringLiteral("dbname"),
                               QStringLiteral("user"),
                               QStringLiteral("passfile"),
                               QStringLiteral("service"),
                               QStringLiteral("connect_timeout"),
                               QStringLiteral("sslmode"),
                               QStringLiteral("sslrootcert"),
                               QStringLiteral("sslcert"),
                               QStringLiteral("sslkey"),
                               QStringLiteral("sslcrl"),
                               QStringLiteral("sslcompression"),
                               QStringLiteral("requiressl"),
                               QStringLiteral("application_name"),
                               QStringLiteral("options"),
                               QStringLiteral("keepalives"),
                               QStringLiteral("keepalives_idle"),
                               QStringLiteral("target_session_attrs"),
                               QStringLiteral("gssencmode"),
                               QStringLiteral("krbsrvname"),
                               QStringLiteral("channel_binding"),
                               QStringLiteral("ssl_min_protocol_version"),
                               QStringLiteral("tcp_user_timeout"),
                               QStringLiteral("sslsni"),
                               QStringLiteral("require_auth")};

// Connects fail fast when the server is away, so the sender's retries stay short.
constexpr int DefaultConnectTimeout = 5;

QString quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
} // namespace

bool LabAddress::set(const QString& key, const QString& value, QString* error) {
    if (key == QLatin1String("password")) {
        *error = LabTexts::PasswordInAddress;
        return false;
    }
    if (!KnownKeys.contains(key)) {
        *error = LabTexts::UnknownAddressKey.arg(key);
        return false;
    }
    // The driver separates its options with ';' and cannot quote one; the C library it hands them to
    // ends a value at a NUL ("5432\0x" would be taken as 5432), and no option holds a control character.
    const bool control = std::any_of(value.cbegin(), value.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    if (value.contains(QLatin1Char(';')) || control) {
        QString shown = key + QLatin1Char('=');
        for (const QChar c : value)
            shown += c.unicode() < 0x20 || c.unicode() == 0x7F
                         ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'))
                         : QString(c);
        *error = LabTexts::BadAddress.arg(shown);
        return false;
    }
    m_values.insert(key, value);
    return true;
}

namespace {
// postgresql://user:secret@host… and password=secret (bare or quoted), in a URI's query too.
const QRegularExpression& userInfoSecret() {
    static const QRegularExpression re(QStringLiteral("^(\\s*[A-Za-z]+://[^/@?#:]*:)([^/?#]*)@"));
    return re;
}
const QRegularExpression& pairSecret() {
    static const QRegularExpression re(
        QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?[^\\s&;]*|[^\\s&;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

QString LabAddress::Masked(const QString& text) {
    QString out = text;
    out.replace(userInfoSecret(), QStringLiteral("\\1***@"));
    out.replace(pairSecret(), QStringLiteral("\\1***"));
    return out;
}

std::optional<LabAddress> LabAddress::parse(const QString& input, QString* error) {
    std::optional<LabAddress> address = parseText(input, error);
    if (address)
        return address;
    // Every message shows the address as typed, but never a password in it, whole or in part.
    const QString text = input.trimmed();
    error->replace(text, Masked(text));
    QStringList secrets;
    if (const QRegularExpressionMatch m = userInfoSecret().match(text); m.hasMatch())
        secrets << m.captured(2) << QUrl::fromPercentEncoding(m.captured(2).toUtf8());
    for (auto it = pairSecret().globalMatch(text); it.hasNext();) {
        const QString value = it.next().captured(2);
        secrets << value << QUrl::fromPercentEncoding(value.toUtf8());
        if (value.startsWith(QLatin1Char('\'')))
            secrets << value.mid(1).chopped(value.endsWith(QLatin1Char('\'')) && value.size() > 1 ? 1 : 0);
    }
    for (const QString& secret : secrets)
        if (secret.size() >= 4 && secret != QLatin1String("***"))
            error->replace(secret, QStringLiteral("***"));
    return address;
}

std::optional<LabAddress> LabAddress::parseText(const QString& input, QString* error) {
    LabAddress address;
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        *error = LabTexts::NoAddress;
        return std::nullopt;
    }
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            *error = LabTexts::BadAddress.arg(text);
            return std::nullopt;
        }
        if (!url.password().isEmpty()) {
            *error = LabTexts::PasswordInAddress;
            return std::nullopt;
        }
        if (!url.userName().isEmpty() && !address.set(QStringLiteral("user"), url.userName(), error))
            return std::nullopt;
        if (!url.host().isEmpty() && !address.set(QStringLiteral("host"), url.host(), error))
            return std::nullopt;
        if (url.port() != -1 && !address.set(QStringLiteral("port"), QString::number(url.port()), error))
            return std::nullopt;
        const QString path = url.path(QUrl::FullyDecoded).mid(1);
        if (!path.isEmpty() && !address.set(QStringLiteral("dbname"), path, error))
            return std::nullopt;
        for (const QString& pair :
             url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                *error = LabTexts::BadAddress.arg(pair);
                return std::nullopt;
            }
            const QString key = QUrl::fromPercentEncoding(pair.left(eq).toUtf8());
            const QString value = QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
            if (!address.set(key, value, error))
                return std::nullopt;
        }
    } else {
        // key = value pairs, a value in single quotes with \' and \\ inside.
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            while (i < n && text[i].isSpace())
                ++i;
            if (i >= n)
                break;
            const qsizetype keyStart = i;
            while (i < n && text[i] != QLatin1Char('=') && !text[i].isSpace())
                ++i;
            const QString key = text.mid(keyStart, i - keyStart);
            while (i < n && text[i].isSpace())
                ++i;
            if (key.isEmpty() || i >= n || text[i] != QLatin1Char('=')) {
                *error = LabTexts::BadAddress.arg(text);
                return std::nullopt;
            }
            ++i;
            while (i < n && text[i].isSpace())
                ++i;
            QString value;
            if (i < n && text[i] == QLatin1Char('\'')) {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                        value += text[i + 1];
                        i += 2;
                    } else if (text[i] == QLatin1Char('\'')) {
                        ++i;
                        closed = true;
                        break;
                    } else {
                        value += text[i++];
                    }
                }
                if (!closed) {
                    *error = LabTexts::BadAddress.arg(text);
                    return std::nullopt;
                }
            } else {
                while (i < n && !text[i].isSpace()) {
                    if (text[i] == QLatin1Char('\\') && i + 1 < n)
                        ++i;
                    value += text[i++];
                }
            }
            if (!address.set(key, value, error))
                return std::nullopt;
        }
    }
    if (!address.value(QStringLiteral("port")).isEmpty() && address.port() == -1) {
        *error = LabTexts::BadAddress.arg(QStringLiteral("port=") + address.value(QStringLiteral("port")));
        return std::nullopt;
    }
    if (address.value(QStringLiteral("connect_timeout")).isEmpty())
        address.m_values.insert(QStringLiteral("connect_timeout"), QString::number(DefaultConnectTimeout));
    return address;
}

int LabAddress::port() const {
    bool ok = false;
    const int number = value(QStringLiteral("port")).toInt(&ok);
    return ok && number > 0 && number < 65536 ? number : -1;
}

void LabAddress::configure(QSqlDatabase& db) const {
    db.setHostName(host());
    db.setDatabaseName(database());
    db.setUserName(user());
    db.setPort(port());
    QStringList options;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        static const QStringList own = {QStringLiteral("host"), QStringLiteral("dbname"),
                                        QStringLiteral("user"), QStringLiteral("port")};
        if (!own.contains(it.key()))
            options << it.key() + QLatin1Char('=') + quoted(it.value());
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

QString LabAddress::describe() const {
    QString text;
    if (!user().isEmpty())
        text += user() + QLatin1Char('@');
    text += host().isEmpty() ? QStringLiteral("localhost") : host();
    if (port() != -1)
        text += QLatin1Char(':') + QString::number(port());
    if (!database().isEmpty())
        text += QLatin1Char('/') + database();
    if (!value(QStringLiteral("service")).isEmpty())
        text += QStringLiteral(" (service ") + value(QStringLiteral("service")) + QLatin1Char(')');
    return text;
}
