#pragma once

#include <QTranslator>

namespace vesk {

// Gives the standard buttons of Qt's dialogs and message boxes ("OK", "Cancel", "Yes", "No"
// ...) their Russian captions, so every window speaks one language without depending on Qt's
// translation files being installed.
class StandardTexts : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
};

} // namespace vesk
