/*
 * Edits one goods item as a form. Load reads the dsGoodsProp row into the edits and keeps a
 * snapshot of values(). For an existing item the name, category and unit of measure are locked.
 * Validate checks the name, the name's uniqueness within the category, the code's uniqueness and
 * the unit, in that order. ConfirmChanges and Save compare with the snapshot, and Save sends
 * WareAdd or WareEdit. MakeCode writes a code built from the item's business number and its id
 * into the code edit.
 */
#include "fWareProp.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "PropChanges.h"
#include "ServerConnection.h"
#include "MeasureSelector.h"
#include "VeskApplication.h"
#include "WaitCursor.h"
#include "WareCtgSelector.h"
#include "uDM.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vesk {

namespace {

// Fields of the item as the edits show them, in the order the confirmation lists them.
const QList<PropLabel> &labels()
{
    static const QList<PropLabel> list{
        {QStringLiteral("Name"), QStringLiteral("Название")},
        {QStringLiteral("ShortName"), QStringLiteral("Короткое название")},
        {QStringLiteral("BarCode"), QStringLiteral("Код")},
        {QStringLiteral("Disabled"), QStringLiteral("Заблокировано")},
        {QStringLiteral("Country"), QStringLiteral("Страна")},
        {QStringLiteral("GTD"), QStringLiteral("ГТД")},
        {QStringLiteral("DocNomCode"), QStringLiteral("Код продукции")},
        {QStringLiteral("DocPriceCode"), QStringLiteral("Номер прейскуранта")},
        {QStringLiteral("DocArt"), QStringLiteral("Артикул")},
        {QStringLiteral("DocNumber"), QStringLiteral("№ по складской картотеке")}};
    return list;
}

// The list is taken by value, so calls can pass a braced list directly, such as {code}; no output
// is read back from it.
QVariant callServer(const QString &method, QVariantList args)
{
    return DM->connection().call(method, args);
}

QVariant textValue(const QLineEdit *edit)
{
    return edit->text().isEmpty() ? QVariant() : QVariant(edit->text());
}

} // namespace

TfWareProp::TfWareProp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfWareProp"));
    auto edit = [this](const char *name, int length) {
        auto *line = new QLineEdit(this);
        line->setObjectName(QLatin1String(name));
        line->setMaxLength(length);
        return line;
    };
    edName = edit("edName", 255);
    edShortName = edit("edShortName", 100);
    edBarCode = edit("edBarCode", 20);
    edCategory = edit("edCategory", 255);
    edCategory->setReadOnly(true);
    edMeasure = edit("edMeasure", 50);
    edMeasure->setReadOnly(true);
    edGTD = edit("edGTD", 50);
    edCountry = edit("edCountry", 255);
    edDocNomCode = edit("edDocNomCode", 50);
    edDocPriceCode = edit("edDocPriceCode", 50);
    edDocArt = edit("edDocArt", 50);
    edDocNumber = edit("edDocNumber", 50);
    cbDisabled = new QCheckBox(QStringLiteral("Заблокировано"), this);
    // The button is created into the member through the reference, so btnCategory and btnMeasure
    // exist before the connects below.
    auto withButton = [this](QLineEdit *line, QToolButton *&button) {
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        auto *row = new QHBoxLayout;
        row->addWidget(line);
        row->addWidget(button);
        return row;
    };
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Название"), edName);
    form->addRow(QStringLiteral("Короткое название"), edShortName);
    form->addRow(QStringLiteral("Код"), edBarCode);
    form->addRow(QStringLiteral("Категория"), withButton(edCategory, btnCategory));
    form->addRow(QStringLiteral("Единица измерения"), withButton(edMeasure, btnMeasure));
    form->addRow(QStringLiteral("ГТД"), edGTD);
    form->addRow(QStringLiteral("Страна"), edCountry);
    form->addRow(QStringLiteral("Код продукции"), edDocNomCode);
    form->addRow(QStringLiteral("Номер прейскуранта"), edDocPriceCode);
    form->addRow(QStringLiteral("Артикул"), edDocArt);
    form->addRow(QStringLiteral("№ по складской картотеке"), edDocNumber);
    form->addRow(QString(), cbDisabled);
    connect(btnCategory, &QToolButton::clicked, this,
            [this] { runGuarded([this] { chooseCategory(); }); });
    connect(btnMeasure, &QToolButton::clicked, this,
            [this] { runGuarded([this] { chooseMeasure(); }); });
}

void TfWareProp::Load(const QVariant &category, const QVariant &id, const QVariant &business)
{
    ClientDataSet row;
    row.setConnection(&DM->connection());
    row.setProviderName(QStringLiteral("dsGoodsProp"));
    row.addParam(QStringLiteral("@id_Goods"), FieldType::Integer, id);
    row.open();
    auto value = [&row](const QString &field) {
        return row.isEmpty() ? QVariant() : row.fieldByName(field)->value();
    };
    m_id = id;
    m_business = business;
    // Only ids of 1 and above count as stored items. A new item takes the category argument, and
    // Null or -13 mean no category.
    const bool existing = id.toInt() >= 1;
    m_category = existing ? value(QStringLiteral("id_Ctg_Goods"))
                 : category.isNull() || category.toInt() == -13 ? QVariant()
                                                                : category;
    m_measure = value(QStringLiteral("id_Measure"));
    m_version = value(QStringLiteral("LastUpdated"));
    edName->setText(value(QStringLiteral("Name")).toString());
    edShortName->setText(value(QStringLiteral("ShortName")).toString());
    edBarCode->setText(value(QStringLiteral("BarCode")).toString());
    edMeasure->setText(value(QStringLiteral("MeasureName")).toString());
    const QList<std::pair<QLineEdit *, const char *>> texts{{edGTD, "GTD"},
                                                            {edCountry, "Country"},
                                                            {edDocNomCode, "DocNomCode"},
                                                            {edDocPriceCode, "DocPriceCode"},
                                                            {edDocArt, "DocArt"},
                                                            {edDocNumber, "DocNumber"}};
    for (const auto &[line, field] : texts)
        line->setText(value(QLatin1String(field)).toString());
    // A new item always starts unblocked, whatever the row says.
    cbDisabled->setChecked(existing && value(QStringLiteral("Disabled")).toBool());
    QString categoryName;
    // The category name is fetched only for a positive id, so an item with no category shows an
    // empty edit.
    if (!m_category.isNull() && m_category.toInt() > 0) {
        QVariantList args{0, m_category, QVariant()};
        DM->connection().call(QStringLiteral("CtgByID"), args);
        categoryName = args.value(2).toString();
    }
    edCategory->setText(categoryName);
    // An existing item keeps its name, category and unit; the other fields and the blocked flag
    // stay editable.
    edName->setReadOnly(existing);
    btnCategory->setEnabled(!existing);
    btnMeasure->setEnabled(!existing);
    m_caption =
        existing ? QStringLiteral("Товар: ") + edName->text() : QStringLiteral("Новый товар");
    m_loaded = values();
    edName->setFocus();
}

QVariantMap TfWareProp::values() const
{
    return {{QStringLiteral("id_Ctg_Goods"), m_category},
            {QStringLiteral("id_Measure"), m_measure},
            {QStringLiteral("Name"), textValue(edName)},
            {QStringLiteral("ShortName"), textValue(edShortName)},
            {QStringLiteral("BarCode"), textValue(edBarCode)},
            {QStringLiteral("Disabled"), cbDisabled->isChecked()},
            {QStringLiteral("GTD"), textValue(edGTD)},
            {QStringLiteral("Country"), textValue(edCountry)},
            {QStringLiteral("DocNomCode"), textValue(edDocNomCode)},
            {QStringLiteral("DocPriceCode"), textValue(edDocPriceCode)},
            {QStringLiteral("DocArt"), textValue(edDocArt)},
            {QStringLiteral("DocNumber"), textValue(edDocNumber)}};
}

void TfWareProp::chooseCategory()
{
    QVariant chosen = m_category;
    QString name;
    if (!SelectGoodsCategory(m_business, chosen, name, false, true, {}, true, this))
        return;
    m_category = chosen;
    edCategory->setText(name);
}

void TfWareProp::chooseMeasure()
{
    QVariant chosen = m_measure;
    QString name;
    if (!SelectMeasure(m_business, chosen, name, this))
        return;
    m_measure = chosen;
    edMeasure->setText(name);
}

// Returns false so Validate can return the result straight away.
bool TfWareProp::refuse(QWidget *edit, const QString &caption, const QString &text)
{
    Dialogs::error(this, caption, text);
    edit->setFocus();
    return false;
}

bool TfWareProp::Validate()
{
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        return refuse(edName, QStringLiteral("Введены не все данные"),
                      QStringLiteral("Не выбрано наименование"));
    }
    // A new item sends -1 as its own id, both to the name check and in the code comparison below.
    const QVariant ownId = m_id.toInt() >= 1 ? m_id : QVariant(-1);
    if (callServer(QStringLiteral("UN_Check_Ware"), {1, m_category, name, ownId}).toInt() == -1) {
        return refuse(edName, QStringLiteral("Такое название уже существует"),
                      QStringLiteral("Такое название уже существует. Измените его"));
    }
    const QString code = edBarCode->text();
    if (!code.trimmed().isEmpty()) {
        // The code is refused when the server returns a holder that is not Null, not -1 and not
        // this item. For example, new item (own id -1) and holder 42 is refused; editing item 42
        // with its own code passes.
        const QVariant holder = callServer(QStringLiteral("CheckGoods"), {code});
        const bool someoneElse = holder.toLongLong() != ownId.toLongLong();
        if (!holder.isNull() && holder.toInt() != -1 && someoneElse) {
            return refuse(edBarCode, QStringLiteral("Код должен быть уникальным"),
                          QStringLiteral("Код ") + code +
                              QStringLiteral(" уже используется! Введите уникальный код."));
        }
    }
    if (m_measure.isNull()) {
        // For an existing item the unit button is disabled, so focus goes to the read-only unit
        // edit instead.
        return refuse(btnMeasure->isEnabled() ? static_cast<QWidget *>(btnMeasure) : edMeasure,
                      QStringLiteral("Введены не все данные"),
                      QStringLiteral("Не выбрана единица измерения"));
    }
    return true;
}

bool TfWareProp::ConfirmChanges()
{
    if (m_id.toInt() < 1)
        return true;
    return vesk::ConfirmChanges(this, ChangedProps(labels(), m_loaded, values()));
}

bool TfWareProp::Save()
{
    const QVariantMap now = values();
    if (m_id.toInt() >= 1 && now == m_loaded)
        return true;
    WaitCursor wait;
    // The arguments are the category, the trimmed name, then the ten fields in the listed order.
    // WareAdd gets 0 in front; WareEdit gets 0 and the id in front and the change stamp at the
    // end.
    QVariantList args{m_category, now.value(QStringLiteral("Name")).toString().trimmed()};
    for (const char *field : {"ShortName", "BarCode", "Disabled", "id_Measure", "GTD", "Country",
                              "DocNomCode", "DocPriceCode", "DocArt", "DocNumber"})
        args << now.value(QLatin1String(field));
    // A refusal raises the server's own message (the dialog shows it and stays open).
    if (m_id.toInt() < 1) {
        const QVariant id = callServer(QStringLiteral("WareAdd"), QVariantList{0} + args);
        // Either Null or -1 from WareAdd means the item was not created.
        if (id.isNull() || id.toInt() == -1)
            return false;
        m_id = id;
    } else if (callServer(QStringLiteral("WareEdit"), QVariantList{0, m_id} + args << m_version)
                   .toInt() != 1) {
        return false;
    }
    // The change stamp is read again and the snapshot moved, so a second Save without changes
    // sends nothing and a later edit sends the current stamp.
    m_version = StoredVersion(QStringLiteral("dsGoodsProp"), QStringLiteral("@id_Goods"), m_id);
    m_loaded = now;
    return true;
}

QString TfWareProp::goodsCode(const QString &businessNumber, const QVariant &goodsId)
{
    // The id is padded with zeros to at least five digits and never cut: business "12" and id 345
    // give "12-1-00345", while id 123456 gives "12-1-123456".
    return businessNumber + QStringLiteral("-1-") +
           QStringLiteral("%1").arg(goodsId.toLongLong(), 5, 10, QLatin1Char('0'));
}

void TfWareProp::MakeCode()
{
    // The item's business is asked from the server by the item's id, and that business's number
    // starts the code.
    const QVariant business = callServer(QStringLiteral("UNSel_PL_GoodsInf"), {m_id});
    edBarCode->setText(goodsCode(DM->BusinessNumByID(business), m_id));
}

} // namespace vesk
