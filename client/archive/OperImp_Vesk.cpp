/*
 * Builds the import window: the user picks a target business and an .ads file, and import loads
 * the whole file into cdsImport, turns it into a plan, checks that the target business has every
 * goods item the plan names, asks for confirmation and creates all the operations in one server
 * transaction, listing their new ids. The window is disabled while import runs and re-enabled by a
 * local guard that also hides the progress, however import ends. Errors other than
 * MixedBusinessesError leave import and go back to the button's runGuarded call.
 */
#include "OperImp_Vesk.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "InputBoxes.h"
#include "OperExchange.h"
#include "ServerConnection.h"
#include "ServerTransaction.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "fBsnSelector.h"
#include "uDM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

TOperImp_Vesk::TOperImp_Vesk(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("OperImp_Vesk"));
    setWindowTitle(QStringLiteral("Импорт операций"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 380);

    cdsImport = new ClientDataSet(this);
    cdsImport->setObjectName(QStringLiteral("cdsImport"));

    auto *layout = new QVBoxLayout(this);
    bsnSelector = new TfBsnSelector(this);
    layout->addWidget(bsnSelector);

    auto *fileRow = new QHBoxLayout;
    auto *fileLabel = new QLabel(QStringLiteral("Файл"), this);
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    fileLabel->setBuddy(edFile);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Выбрать файл"));
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(btnBrowse);
    layout->addLayout(fileRow);

    auto *numbers = new QGroupBox(QStringLiteral("Номера операций"), this);
    auto *numbersLayout = new QVBoxLayout(numbers);
    mmNumbers = new QPlainTextEdit(numbers);
    mmNumbers->setObjectName(QStringLiteral("mmNumbers"));
    mmNumbers->setReadOnly(true);
    numbersLayout->addWidget(mmNumbers);
    layout->addWidget(numbers, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnImport = new QPushButton(QStringLiteral("Импортировать"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnExit = new QPushButton(QStringLiteral("Выход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnImport);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);

    connect(btnBrowse, &QToolButton::clicked, this, [this] { runGuarded([this] { browse(); }); });
    connect(btnImport, &QPushButton::clicked, this, [this] { runGuarded([this] { import(); }); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
}

void TOperImp_Vesk::browse()
{
    const QString path = Dialogs::openFileName(
        this, QStringLiteral("Открыть"), edFile->text(),
        QStringLiteral("Файлы экспорта системы учета (*.ads);;Все файлы (*.*)"));
    if (!path.isEmpty())
        edFile->setText(path);
}

void TOperImp_Vesk::import()
{
    const QVariant business = bsnSelector->businessId();
    // A business id below zero counts as none chosen; a successful import sets the selector back
    // to -1.
    if (business.toLongLong() < 0) {
        Dialogs::error(this, QStringLiteral("Выберите бизнес"),
                       QStringLiteral("Не выбран бизнес, в который надо импортировать операции."));
        bsnSelector->setFocus();
        return;
    }
    if (edFile->text().trimmed().isEmpty()) {
        Dialogs::error(this, QStringLiteral("Выберите файл"),
                       QStringLiteral("Не выбран файл данных."));
        edFile->setFocus();
        return;
    }
    setEnabled(false);
    // Its destructor runs on every return and on every exception below, so the window never stays
    // disabled and no progress is left showing.
    struct Enable
    {
        QWidget *window;
        ~Enable()
        {
            HideProgress();
            window->setEnabled(true);
        }
    } enable{this};

    // The whole file is read and checked before anything is sent.
    LoadExchangeFile(*cdsImport, edFile->text().trimmed());
    ImportPlan plan;
    // Only a file mixing two businesses is reported here; every other refusal of PlanImport
    // propagates.
    try {
        plan = PlanImport(*cdsImport, [this](int row, int count) {
            ShowProgress(this, row, count, -1, -1, QStringLiteral("Проверка данных"));
        });
    } catch (const MixedBusinessesError &error) {
        HideProgress();
        Dialogs::error(this, QStringLiteral("Импорт невозможен"), error.message());
        return;
    }
    // The missing names are listed in «» quotes, separated by commas, together with the chosen
    // business's name.
    const QStringList missing = MissingGoods(DM->connection(), business, plan);
    HideProgress();
    if (!missing.isEmpty()) {
        QStringList quoted;
        for (const QString &name : missing)
            quoted.append(QStringLiteral("«%1»").arg(name));
        Dialogs::error(this, QStringLiteral("Импорт невозможен"),
                       QStringLiteral("В бизнесе «%1» нет товаров: %2. Импорт невозможен.")
                           .arg(bsnSelector->businessName(), quoted.join(QStringLiteral(", "))));
        return;
    }
    // The question defaults to No, so nothing is sent unless the user confirms.
    if (!Dialogs::question(this, QStringLiteral("Подтвердите импорт"),
                           QStringLiteral("Импортировать операции?"), QMessageBox::Question,
                           QMessageBox::No)) {
        return;
    }

    mmNumbers->clear();
    QList<qint64> ids;
    // ids is assigned only when SendImport returns; if anything throws, the list is cleared and
    // the error goes on.
    try {
        SaveInServerTransaction(DM->connection(), [&] {
            ids = SendImport(
                DM->connection(), business, DM->id_User, plan, [this](int done, int count) {
                    ShowProgress(this, done, count, -1, -1, QStringLiteral("Импорт данных"));
                });
            return true;
        });
    } catch (...) {
        // Rolled back: none of the ids exists any more.
        mmNumbers->clear();
        throw;
    }
    // After success the ids are listed one per line, and the file field and business are cleared,
    // so the next import must choose both again.
    QStringList lines;
    for (qint64 id : ids)
        lines.append(QString::number(id));
    mmNumbers->setPlainText(lines.join(QLatin1Char('\n')));
    edFile->clear();
    bsnSelector->setBusinessId(-1);
    HideProgress();
    Dialogs::information(this, QStringLiteral("Импорт завершен"),
                         QStringLiteral("Операции успешно импортированы. Всего %1 операций. "
                                        "Их номера приведены в списке")
                             .arg(ids.size()));
}

// Unlike the export, nothing is filled here; WA_DeleteOnClose frees the window once it is closed.
TOperImp_Vesk *ImportOperations()
{
    auto *window = new TOperImp_Vesk;
    try {
        window->show();
    } catch (...) {
        delete window;
        throw;
    }
    return window;
}

} // namespace vesk
