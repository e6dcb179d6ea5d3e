/*
 * A translator that answers only the platform theme's lookups for standard button captions. It
 * maps the exact English source texts, ampersands included, to Russian captions held in a static
 * table. Every other context and text gets an empty answer.
 */
#include "StandardTexts.h"

#include <QHash>

namespace vesk {

QString StandardTexts::translate(const char *context, const char *sourceText,
                                 const char *disambiguation, int n) const
{
    // Disambiguation and plural count are ignored, so a text always maps to the same caption.
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    // The captions Qt's platform theme gives the standard buttons.
    static const QHash<QByteArray, QString> buttons{
        {"OK", QStringLiteral("OK")},
        {"Cancel", QStringLiteral("Отмена")},
        {"&Yes", QStringLiteral("&Да")},
        {"&No", QStringLiteral("&Нет")},
        {"Yes to &All", QStringLiteral("Да для &всех")},
        {"N&o to All", QStringLiteral("Н&ет для всех")},
        {"Close", QStringLiteral("Закрыть")},
        {"Save", QStringLiteral("Сохранить")},
        {"&Save", QStringLiteral("&Сохранить")},
        {"Save All", QStringLiteral("Сохранить все")},
        {"Open", QStringLiteral("Открыть")},
        {"Apply", QStringLiteral("Применить")},
        {"Reset", QStringLiteral("Сбросить")},
        {"Help", QStringLiteral("Справка")},
        {"Abort", QStringLiteral("Прервать")},
        {"Retry", QStringLiteral("Повторить")},
        {"Ignore", QStringLiteral("Пропустить")},
        {"Discard", QStringLiteral("Не сохранять")},
        {"Restore Defaults", QStringLiteral("Восстановить значения")},
    };
    // An empty result tells Qt this translator has no translation, so other translators or the
    // source text apply.
    if (qstrcmp(context, "QPlatformTheme") != 0 || !sourceText)
        return {};
    // Keys must match exactly: "&Yes" finds "&Да", but "Yes" without the ampersand finds nothing.
    return buttons.value(QByteArray(sourceText));
}

} // namespace vesk
