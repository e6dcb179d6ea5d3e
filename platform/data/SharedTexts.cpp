#include "SharedTexts.h"

#include <QStringDecoder>

namespace vesk {

std::optional<QString> SharedTexts::text(QByteArrayView utf8)
{
    if (!m_off) {
        const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
        if (const auto found = m_seen.constFind(key); found != m_seen.cend())
            return found.value();
    }
    // A byte order mark at the start is a character of the text like any other.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    QString text = decode(utf8);
    if (decode.hasError())
        return std::nullopt;
    // Decoding allocates a character for every byte, more than a Cyrillic text needs. Trim
    // it before it is shared: a shared text would be copied to be trimmed.
    if (text.capacity() > text.size())
        text.squeeze();
    if (m_off)
        return text;
    if (m_seen.size() >= MaxDistinct) {
        m_off = true;
        m_seen.clear();
    } else {
        m_seen.insert(utf8.toByteArray(), text); // a copy: the caller reuses its bytes
    }
    return text;
}

} // namespace vesk
