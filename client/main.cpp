// The workstation's entry: the data module runs the start-up and the login; the main window
// exists only after a successful login.
#include "Decimal.h"
#include "Dialogs.h"
#include "LocalTimeZone.h"
#include "VeskApplication.h"
#include "uDM.h"
#include "uMainForm.h"

#include <memory>

int main(int argc, char *argv[])
{
    vesk::cacheLocalTimeZone();
    vesk::VeskApplication app(argc, argv);
    vesk::registerDecimalType();
    vesk::Dialogs::setApplicationTitle(QStringLiteral("Vesk Manager"));

    auto dm = std::make_unique<vesk::TDM>();
    dm->startUp();
    if (dm->LoginFailed)
        return 0;

    int result = 0;
    {
        vesk::TMainForm mainForm(*dm);
        mainForm.show();
        result = app.exec();
    }
    return result;
}
