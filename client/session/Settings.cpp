/*
 * Builds the settings dialog from three stacked panels. The top panel has a fixed height and holds
 * the server and port fields and a note. The middle panel holds twelve preference check boxes. The
 * bottom panel, also of fixed height, holds OK and cancel. The dialog keeps no values of its own:
 * the caller fills the widgets, shows the dialog and reads them back. setServerOnly hides the
 * middle panel, and preferenceBoxes hands out the boxes by index in the order they were added.
 */
#include "Settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Fixed heights of the top and bottom panels; setServerOnly adds them up to size the dialog when
// the middle panel is hidden.
constexpr int kTopHeight = 73;
constexpr int kBottomHeight = 41;
} // namespace

TSettings::TSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(430, 317);

    m_topPanel = new QWidget(this);
    m_topPanel->setFixedHeight(kTopHeight);
    edServer = new QLineEdit(m_topPanel);
    edServer->setObjectName(QStringLiteral("edServer"));
    // The validator set below accepts zero to five digits, so the port field may also be left
    // empty.
    edPort = new QLineEdit(m_topPanel);
    edPort->setObjectName(QStringLiteral("edPort"));
    // Digits only: points and commas typed by habit are simply dropped.
    edPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edPort));
    auto *note = new QLabel(QStringLiteral("Если все ПО установлено на этом компьютере, Вы можете "
                                           "ввести в качестве имени сервера localhost"),
                            m_topPanel);
    note->setWordWrap(true);
    auto *top = new QGridLayout(m_topPanel);
    top->setContentsMargins(8, 4, 8, 4);
    top->addWidget(new QLabel(QStringLiteral("Сервер"), m_topPanel), 0, 0);
    top->addWidget(edServer, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Порт"), m_topPanel), 0, 2);
    top->addWidget(edPort, 0, 3);
    top->addWidget(note, 1, 0, 1, 4);

    m_prefPanel = new QWidget(this);
    auto *prefs = new QVBoxLayout(m_prefPanel);
    // Each call creates one box in the middle panel and appends it to its layout. The order of the
    // calls below is therefore the on-screen order, and preferenceBoxes and the data module's
    // preference names follow the same order by index.
    auto box = [this, prefs](QCheckBox *&target, const char *name, const QString &text) {
        target = new QCheckBox(text, m_prefPanel);
        target->setObjectName(QString::fromLatin1(name));
        prefs->addWidget(target);
    };
    box(cbShowSplash, "cbShowSplash", QStringLiteral("Показывать заставку при загрузке"));
    box(cbAReadOneObj, "cbAReadOneObj",
        QStringLiteral("По возможности автоматически заполнять поля склад, счет, контрагент"));
    box(cbFin, "cbFin", QStringLiteral("Скрыть счета"));
    box(cbWH, "cbWH", QStringLiteral("Скрыть склады"));
    box(cbMnf, "cbMnf", QStringLiteral("Скрыть производства"));
    box(cbCA, "cbCA", QStringLiteral("Скрыть контрагентов"));
    box(cbWare, "cbWare", QStringLiteral("Скрыть товары"));
    box(cbAllWares, "cbAllWares", QStringLiteral("Скрыть категорию \"Все товары\""));
    box(cbVatIn, "cbVatIn", QStringLiteral("НДС включен в цену"));
    box(cbOpenDay, "cbOpenDay", QStringLiteral("Напоминать о неоткрытом дне"));
    box(cbAP, "cbAP", QStringLiteral("Генерировать операции по условиям"));
    box(cbArcOptim, "cbArcOptim", QStringLiteral("Оптимизированное обновление архива"));

    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setFixedHeight(kBottomHeight);
    auto *ok = new QPushButton(QStringLiteral("OK"), m_bottomPanel);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), m_bottomPanel);
    auto *bottom = new QHBoxLayout(m_bottomPanel);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no margins or spacing, the dialog's height is the sum of the panels' heights. The
    // stretch factor below gives all extra height to the middle panel.
    layout->setSpacing(0);
    layout->addWidget(m_topPanel);
    layout->addWidget(m_prefPanel, 1);
    layout->addWidget(m_bottomPanel);
}

void TSettings::setServerOnly(bool serverOnly)
{
    // Visibility follows the flag both ways, but the dialog is resized only when the panel is
    // hidden.
    m_prefPanel->setVisible(!serverOnly);
    if (serverOnly)
        resize(width(), kTopHeight + kBottomHeight + 27);
}

QList<QCheckBox *> TSettings::preferenceBoxes() const
{
    // This order must stay the one kPrefNames lists in the data module, which pairs its entries
    // with these boxes by index.
    return {cbShowSplash, cbAReadOneObj, cbFin,   cbWH,      cbMnf, cbCA,
            cbWare,       cbAllWares,    cbVatIn, cbOpenDay, cbAP,  cbArcOptim};
}

} // namespace vesk
