/*
 * Edits one goods category as a form. Load fills the edits from the dsCtgGoodsProp row, or blanks
 * them for id -1, and keeps a snapshot of values(). Validate checks the name locally and then with
 * the server. ConfirmChanges and Save compare the current values() with that snapshot; Save sends
 * Ctg_GoodsAdd or Ctg_GoodsEdit. Load has to run first, because the other methods read the id,
 * business, parent, change stamp and snapshot it sets. After a successful Save, the snapshot and
 * stamp are refreshed so the form can be saved again.
 */
#include "fWareCtgProp.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "PropChanges.h"
#include "ServerConnection.h"
#include "WaitCursor.h"
#include "WareCtgSelector.h"
#include "uDM.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace vesk {

namespace {

const QChar Slash = QLatin1Char('/');

// Load reads the third slot of the list back after CtgByID, so the list is passed on by reference
// rather than as a copy.
QVariant callServer(const QString &method, QVariantList &args)
{
    return DM->connection().call(method, args);
}

// Null and -13 both become Null, so there is a single form of "no parent": parent -13 gives Null,
// while parent 5 stays 5.
QVariant nullable(const QVariant &id)
{
    return id.isNull() || id.toInt() == -13 ? QVariant() : id;
}

// An empty edit gives Null, so a cleared field and one that was never filled compare equal in the
// snapshot and reach the server as Null; text made only of spaces stays a string.
QVariant textValue(const QLineEdit *edit)
{
    return edit->text().isEmpty() ? QVariant() : QVariant(edit->text());
}

} // namespace

TfWareCtgProp::TfWareCtgProp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfWareCtgProp"));
    setMinimumSize(430, 100);
    edParent = new QLineEdit(this);
    edParent->setObjectName(QStringLiteral("edParent"));
    edParent->setReadOnly(true);
    btnParent = new QToolButton(this);
    btnParent->setText(QStringLiteral("..."));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(255);
    // Routes edName's key presses through eventFilter before the edit handles them.
    edName->installEventFilter(this);
    edShortName = new QLineEdit(this);
    edShortName->setObjectName(QStringLiteral("edShortName"));
    edShortName->setMaxLength(100);
    cbDisabled = new QCheckBox(QStringLiteral("Заблокировать"), this);
    auto *parentRow = new QHBoxLayout;
    parentRow->addWidget(edParent);
    parentRow->addWidget(btnParent);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Родительская категория"), parentRow);
    form->addRow(QStringLiteral("Название"), edName);
    form->addRow(QStringLiteral("Короткое название"), edShortName);
    form->addRow(QString(), cbDisabled);
    connect(btnParent, &QToolButton::clicked, this, &TfWareCtgProp::chooseParent);
}

QString TfWareCtgProp::slashMessage()
{
    return QStringLiteral("В названиях категорий недопустимо использовать символ \"/\" - знак "
                          "деления. Замените его на другой символ.");
}

void TfWareCtgProp::refuseSlash()
{
    Dialogs::beep();
    Dialogs::error(this, QStringLiteral("Ошибка в названии"), slashMessage());
}

// A key press whose text contains '/' is consumed by returning true, so the character never
// reaches edName. Validate checks the whole name again, so a slash that arrives some other way is
// still refused.
bool TfWareCtgProp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edName && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->text().contains(Slash)) {
        refuseSlash();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfWareCtgProp::Load(const QVariant &id, const QVariant &business, const QVariant &parent)
{
    ClientDataSet row;
    row.setConnection(&DM->connection());
    row.setProviderName(QStringLiteral("dsCtgGoodsProp"));
    row.addParam(QStringLiteral("@id_Ctg"), FieldType::Integer, id);
    row.open();
    // When the provider returns no row, every field reads as Null, including the change stamp.
    auto value = [&row](const char *field) {
        return row.isEmpty() ? QVariant() : row.fieldByName(QLatin1String(field))->value();
    };
    m_id = id;
    m_business = business;
    // A new category takes its business from the argument. The parent's name is fetched with
    // CtgByID using the arguments {0, parent, Null}, and the name is read from slot 2 afterwards.
    if (id.toInt() == -1) {
        m_parent = nullable(parent);
        QString parentName;
        if (!m_parent.isNull()) {
            QVariantList args{0, m_parent, QVariant()};
            callServer(QStringLiteral("CtgByID"), args);
            parentName = args.value(2).toString();
        }
        edParent->setText(parentName);
        edName->clear();
        edShortName->clear();
        cbDisabled->setChecked(false);
        m_caption = QStringLiteral("Новая категория товаров - бизнес \"") +
                    DM->BusinessNameByID(business) + QLatin1Char('"');
        m_editable = true;
    } else {
        // For an existing category, the business and parent come from the stored row, and the
        // business argument is replaced.
        m_business = value("id_business");
        m_parent = value("id_BaseCtg_Goods");
        edParent->setText(value("ParentName").toString());
        edName->setText(value("Name").toString());
        edShortName->setText(value("ShortName").toString());
        cbDisabled->setChecked(value("Disabled").toBool());
        m_caption = QStringLiteral("Категория товаров: ") + edName->text() + QStringLiteral(" (") +
                    id.toString() + QLatin1Char(')');
        // Only a row whose ID_Main is Null can be changed. edParent itself stays read-only in both
        // cases, so the parent changes only through btnParent.
        m_editable = value("ID_Main").isNull();
    }
    m_version = value("LastUpdated");
    for (QWidget *edit : {static_cast<QWidget *>(edName), static_cast<QWidget *>(edShortName),
                          static_cast<QWidget *>(cbDisabled), static_cast<QWidget *>(btnParent)})
        edit->setEnabled(m_editable);
    // The snapshot is taken after the edits are filled, so untouched fields never count as
    // changes.
    m_loaded = values();
    edName->setFocus();
}

QVariantMap TfWareCtgProp::values() const
{
    // The parent is part of the map, so choosing a different parent is on its own enough to make
    // Save send the edit.
    return {{QStringLiteral("id_BaseCtg_Goods"), m_parent},
            {QStringLiteral("Name"), textValue(edName)},
            {QStringLiteral("ShortName"), textValue(edShortName)},
            {QStringLiteral("Disabled"), cbDisabled->isChecked()}};
}

void TfWareCtgProp::chooseParent()
{
    QVariant chosen = m_parent;
    QString name;
    // The current parent is the selector's starting choice. If the selector is cancelled, the
    // parent and its edit stay as they were.
    if (!SelectGoodsCategory(m_business, chosen, name, true, false, m_id, true, this))
        return;
    // A chosen Null or -13 clears both the parent and the shown name.
    m_parent = nullable(chosen);
    edParent->setText(m_parent.isNull() ? QString() : name);
}

bool TfWareCtgProp::Validate()
{
    const QString name = edName->text();
    // Only the emptiness test trims the name; the slash test and the server check use the text
    // exactly as typed.
    if (name.trimmed().isEmpty()) {
        Dialogs::error(this, QStringLiteral("Введены не все данные"),
                       QStringLiteral("Не выбрано наименование"));
        edName->setFocus();
        return false;
    }
    // For "A/B", at is 1, so after the message the slash alone is selected for replacement.
    if (const qsizetype at = name.indexOf(Slash); at >= 0) {
        refuseSlash();
        edName->setFocus();
        edName->setSelection(int(at), 1);
        return false;
    }
    // The server is asked about the same name under the same business and parent, and the
    // category's own id is passed along. A reply of -1 means the name is taken.
    QVariantList args{1, m_business, m_parent, name, m_id};
    if (callServer(QStringLiteral("UN_Check_Ctg_Ware"), args).toInt() == -1) {
        Dialogs::error(this, QStringLiteral("Такое название категории уже существует"),
                       QStringLiteral("Такое название категории уже существует. Измените его"));
        edName->setFocus();
        return false;
    }
    return true;
}

bool TfWareCtgProp::ConfirmChanges()
{
    // A new category is saved without asking for confirmation.
    if (m_id.toInt() == -1)
        return true;
    static const QList<PropLabel> labels{
        {QStringLiteral("Name"), QStringLiteral("Название")},
        {QStringLiteral("ShortName"), QStringLiteral("Короткое название")},
        {QStringLiteral("Disabled"), QStringLiteral("Заблокировать"), false}};
    return vesk::ConfirmChanges(this, ChangedProps(labels, m_loaded, values()));
}

bool TfWareCtgProp::Save()
{
    const QVariantMap now = values();
    // An existing category whose values equal the snapshot sends nothing and counts as saved; a
    // new one is always sent.
    if (m_id.toInt() != -1 && now == m_loaded)
        return true;
    WaitCursor wait;
    QVariantList args{m_business, m_parent, now.value(QStringLiteral("Name")),
                      now.value(QStringLiteral("ShortName")),
                      now.value(QStringLiteral("Disabled"))};
    // A refusal raises the server's own message (the dialog shows it and stays open).
    if (m_id.toInt() == -1) {
        const QVariant id = callServer(QStringLiteral("Ctg_GoodsAdd"), args);
        if (id.toInt() == -1)
            return false;
        m_id = id;
    } else {
        // The edit call's arguments are {id, business, parent, name, short name, disabled, change
        // stamp}. Add gets the same list without the first and last items.
        args.prepend(m_id);
        args.append(m_version);
        if (callServer(QStringLiteral("Ctg_GoodsEdit"), args).toInt() != 1)
            return false;
    }
    // The change stamp is read again so that a later edit from this same form sends the current
    // one. The snapshot moves to the saved values, so an immediate second Save sends nothing.
    m_version = StoredVersion(QStringLiteral("dsCtgGoodsProp"), QStringLiteral("@id_Ctg"), m_id);
    m_loaded = now;
    return true;
}

} // namespace vesk
