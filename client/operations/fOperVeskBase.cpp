/*
 * Holds the shared part of an operation editor. It loads one record from "dsVeskProp" by operation
 * id and, where used, by mirror flag. It shows that record in a header, a document box, the
 * comment, the essence and distribution combos and the extra-values frame. Reading goes from
 * record to controls in LoadOperation and FollowBusiness. Writing goes the other way in
 * PushControls, which edits and posts the record and so triggers a repaint through the after-post
 * hook. SaveOperation sends the record, the detail rows and the extra values together, then merges
 * both change logs. The m_loading flag mutes painting while loading, and m_validated decides
 * whether blank required inputs turn red.
 */
#include "fOperVeskBase.h"

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "DataSetTools.h"
#include "FormatTools.h"
#include "InputBoxes.h"
#include "OperRows.h"
#include "OperLaunch.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"
#include "uDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// This right decides whether the essence panel and the extra values are shown. It is checked with
// a null business in the constructor and again for each business in showExtraValues.
constexpr int kExtraValuesRight = 24;

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Two nulls are equal and a null never equals a non-null. Anything else is compared as an integer,
// so 5 and "5" match while null and 0 do not.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) == isNullValue(b);
    return a.toLongLong() == b.toLongLong();
}

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

// Index -1 means nothing is chosen yet. DirectionChosen and the essence checks depend on telling
// that apart from item 0.
QComboBox *dropDownList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

// Esc in the essence list picks the settlement with a contractor.
class EssenceEscape : public QObject
{
public:
    using QObject::QObject;

protected:
    // Esc picks item 0, EssenceText(0), and emits activated by hand. setCurrentIndex alone would
    // not reach onEssenceChosen, which listens to activated. Returning true keeps the combo from
    // handling the key itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            auto *combo = static_cast<QComboBox *>(watched);
            combo->setCurrentIndex(0);
            Q_EMIT combo->activated(0);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TfOperVeskBase::TfOperVeskBase(QWidget *parent) : TfOperFrame(parent)
{
    if (DM)
        m_record->setConnection(&DM->connection());
    m_record->setProviderName(QStringLiteral("dsVeskProp"));
    m_record->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    // -1 is the id of a new operation, the same value LoadOperation checks.
    m_record->addParam(QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, -1);
    m_record->addParam(QStringLiteral("@is_Mirr"), FieldType::Boolean);
    // Every post refreshes the shown texts and the red marks and emits recordPosted. Since
    // PushControls ends in post, each push of the controls does all of this.
    m_record->setOnAfterPost([this](ClientDataSet &) {
        ShowRecordTexts();
        PaintRequiredInputs();
        Q_EMIT recordPosted();
    });
    // Both distribution lists are per business. Their @id_Bsn is set and the lists reopened in
    // FollowBusiness.
    auto distributions = [this](const char *provider) {
        auto *rows = new ClientDataSet(this);
        if (DM)
            rows->setConnection(&DM->connection());
        rows->setProviderName(QString::fromLatin1(provider));
        rows->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
        rows->addParam(QStringLiteral("@id_Bsn"), FieldType::Integer);
        return rows;
    };
    m_formal = distributions("dsFormal");
    m_func = distributions("dsFunc");

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto *data = new QWidget(pcMain);
    data->setObjectName(QStringLiteral("tsData"));
    pcMain->addTab(data, QStringLiteral("Данные"));

    auto *header = new QWidget(data);
    header->setObjectName(QStringLiteral("pnlHeader"));
    m_header = new QFormLayout(header);
    m_header->setContentsMargins(0, 0, 0, 0);
    edSrc = readOnlyEdit(header, "edSrc");
    btnSrc = new QToolButton(header);
    btnSrc->setObjectName(QStringLiteral("btnSrc"));
    btnSrc->setText(QStringLiteral("..."));
    edRepr = readOnlyEdit(header, "edRepr");
    btnRepr = new QToolButton(header);
    btnRepr->setObjectName(QStringLiteral("btnRepr"));
    btnRepr->setText(QStringLiteral("..."));
    edBusiness = readOnlyEdit(header, "edBusiness");
    cbDirection = dropDownList(header, "cbDirection",
                               {QStringLiteral("Приходная операция"),
                                QStringLiteral("Расходная операция")});
    edCorrect = readOnlyEdit(header, "edCorrect");

    curOper = new TfCurSelector(data);
    curOper->setObjectName(QStringLiteral("curOper"));
    cbOtherCurrency = new QCheckBox(QStringLiteral("Зачесть в другой валюте"), data);
    cbOtherCurrency->setObjectName(QStringLiteral("cbOtherCurrency"));
    curSys = new TfCurSelector(data);
    curSys->setObjectName(QStringLiteral("curSys"));

    gbDocument = new QGroupBox(QStringLiteral(" Документ: "), data);
    gbDocument->setObjectName(QStringLiteral("gbDocument"));
    auto *documentLayout = new QGridLayout(gbDocument);
    edPayBasic = lineEdit(gbDocument, "edPayBasic", 1000);
    edPayAssignment = lineEdit(gbDocument, "edPayAssignment", 1000);
    edContract = lineEdit(gbDocument, "edContract", 1000);
    documentLayout->addWidget(new QLabel(QStringLiteral("Осн. платежа/накладная"), gbDocument),
                              0, 0);
    documentLayout->addWidget(edPayBasic, 0, 1);
    documentLayout->addWidget(new QLabel(QStringLiteral("Пл. поручение/Счет фактура"), gbDocument),
                              0, 2);
    documentLayout->addWidget(edPayAssignment, 0, 3);
    documentLayout->addWidget(new QLabel(QStringLiteral("Договор"), gbDocument), 1, 0);
    documentLayout->addWidget(edContract, 1, 1, 1, 3);
    documentLayout->setColumnStretch(1, 1);
    documentLayout->setColumnStretch(3, 1);

    GroupBox4 = new QGroupBox(QStringLiteral("Комментарий"), data);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    memComment = new QPlainTextEdit(GroupBox4);
    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->setTabChangesFocus(true);
    memComment->setMinimumHeight(40);
    (new QVBoxLayout(GroupBox4))->addWidget(memComment);

    pnlEssence = new QWidget(data);
    pnlEssence->setObjectName(QStringLiteral("pnlEssence"));
    auto *essenceLayout = new QFormLayout(pnlEssence);
    essenceLayout->setContentsMargins(0, 0, 0, 0);
    // Items are in the order 0, 1, -1, so index 0 is settlement, index 1 is profit and index 2 is
    // cost. PushControls maps the index back to Koeff in that order.
    cbEssence = dropDownList(pnlEssence, "cbEssence",
                             {EssenceText(0), EssenceText(1), EssenceText(-1)});
    cbEssence->installEventFilter(new EssenceEscape(cbEssence));
    cbFormal = new QComboBox(pnlEssence);
    cbFormal->setObjectName(QStringLiteral("cbFormal"));
    cbFormal->setMaxVisibleItems(8);
    cbFunc = new QComboBox(pnlEssence);
    cbFunc->setObjectName(QStringLiteral("cbFunc"));
    cbFunc->setMaxVisibleItems(8);
    // The lists come with the business, after the editor is shown: the combos follow them.
    cbFormal->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbFunc->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Both combos stay disabled until a business is followed in FollowBusiness or onEssenceChosen.
    cbFormal->setEnabled(false);
    cbFunc->setEnabled(false);
    essenceLayout->addRow(QStringLiteral("Суть операции"), cbEssence);
    essenceLayout->addRow(QStringLiteral("Формальное распр."), cbFormal);
    essenceLayout->addRow(QStringLiteral("Функциональное распр."), cbFunc);
    fExtDataVal1 = new TfExtDataValVesk(data);

    AddInfoPage(pcMain);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);

    connect(cbDirection, &QComboBox::currentIndexChanged, this,
            &TfOperVeskBase::PaintRequiredInputs);
    connect(cbEssence, &QComboBox::activated, this, &TfOperVeskBase::onEssenceChosen);
    connect(cbFormal, &QComboBox::currentIndexChanged, this, &TfOperVeskBase::PaintRequiredInputs);
    connect(cbFunc, &QComboBox::currentIndexChanged, this, &TfOperVeskBase::PaintRequiredInputs);
    connect(curOper, &TfCurSelector::currencyChanged, this, &TfOperVeskBase::PaintRequiredInputs);
    for (QLineEdit *edit : {edPayBasic, edPayAssignment, edContract})
        connect(edit, &QLineEdit::textChanged, this, &TfOperVeskBase::PaintRequiredInputs);

    // Without the right to extra values the comment takes the whole lower panel.
    const bool extraValues = !DM || DM->CheckRight(kExtraValuesRight, QVariant());
    pnlEssence->setVisible(extraValues);
    fExtDataVal1->setVisible(extraValues);
}

TfOperVeskBase::~TfOperVeskBase() = default;

// Any value other than -1 or 1, such as 0 or 5, gives the settlement text. A stored Koeff outside
// the three therefore selects item 0.
QString TfOperVeskBase::EssenceText(qint64 koeff)
{
    if (koeff == -1)
        return QStringLiteral("Затрата");
    if (koeff == 1)
        return QStringLiteral("Прибыль");
    return QStringLiteral("Расчет с контрагентом");
}

// Needs to be called to put the business and direction rows into the header. The constructor only
// creates these widgets and does not place them.
void TfOperVeskBase::AddCommonHeaderRows()
{
    QWidget *header = m_header->parentWidget();
    m_header->addRow(QStringLiteral("Бизнес"), edBusiness);
    edCorrect->setMaximumWidth(60);
    m_header->addRow(QStringLiteral("Приход/Расход"),
                     OperRow(header, {cbDirection,
                                      new QLabel(QStringLiteral("Коррекционная"), header),
                                      edCorrect}));
}

// Places the widgets that the constructor made. When a middle widget is given it gets the stretch;
// otherwise the lower splitter takes the remaining height.
void TfOperVeskBase::BuildLayout(QWidget *middle)
{
    QWidget *data = pcMain->widget(0);
    // The comment with the essence beside it, above the extra values; the splitter between
    // them sizes the comment.
    auto *upper = new QWidget(data);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(GroupBox4, 1);
    upperLayout->addWidget(pnlEssence);
    m_lower = new QSplitter(Qt::Vertical, data);
    m_lower->setObjectName(QStringLiteral("splLower"));
    m_lower->addWidget(upper);
    m_lower->addWidget(fExtDataVal1);
    m_lower->setChildrenCollapsible(false);
    m_lower->setStretchFactor(1, 1);
    // These starting sizes hold until a saved layout is restored. The restore callback reads them
    // to share out the space.
    m_lower->setSizes({100, 160});
    fExtDataVal1->setMinimumHeight(80);

    // The comment's height is kept per editor and dialog, written together after "2".
    const QString frameClass = QString::fromLatin1(metaObject()->className()).section(':', -1);
    m_layout = std::make_unique<FrameLayoutKeeper>(
        this,
        [this, frameClass] {
            QWidget *owner = OwnerForm(this);
            // An empty key is returned when the frame has no owner form, or when it is its own top
            // widget.
            if (!owner || owner == this)
                return QString();
            // The key is the registry root, then "2", then the frame class, then the owner class,
            // so each editor/dialog pair keeps its own heights.
            return RegistryKey::root() + QStringLiteral("2") + frameClass
                + QString::fromLatin1(owner->metaObject()->className()).section(':', -1);
        },
        [this](const QString &key) {
            // The comment box and the lower panel of the extra values, each as the user left it.
            const int comment = ReadPaneWidth(key, QStringLiteral("GroupBox4Height5"), 100);
            // If nothing is saved for the extra values, they take what is left after the comment.
            // With the starting 100 and 160 and a saved comment height of 120, they get 140. They
            // never get less than 80.
            const int total = m_lower->sizes().value(0) + m_lower->sizes().value(1);
            const int extra =
                ReadPaneWidth(key, QStringLiteral("fExtDataVal1Height5"), total - comment);
            m_lower->setSizes({comment, qMax(extra, 80)});
        },
        [this](const QString &key) {
            WritePaneWidth(key, QStringLiteral("GroupBox4Height5"), m_lower->sizes().value(0));
            WritePaneWidth(key, QStringLiteral("fExtDataVal1Height5"), m_lower->sizes().value(1));
        });

    auto *layout = new QVBoxLayout(data);
    layout->addWidget(m_header->parentWidget());
    if (middle)
        layout->addWidget(middle, 1);
    layout->addWidget(gbDocument);
    layout->addWidget(m_lower, middle ? 0 : 1);
}

// Follows a fixed order: clear state, open the record, then fill the controls either for a new
// operation or from the stored one. After that it loads the details, turns a copy or correction
// into a new operation, and finally paints.
void TfOperVeskBase::LoadOperation(int id, const OperFlags &flags)
{
    m_id = id;
    m_flags = flags;
    // Filling the combos and edits fires their change signals. While this flag is set,
    // PaintRequiredInputs ignores them.
    m_loading = true;
    m_openedBusiness = QVariant();
    // After Reset, the Open in FollowBusiness reloads even when the new operation has the same
    // business as the last one.
    fExtDataVal1->Reset();
    m_record->close();
    m_record->setParamValue(QStringLiteral("@id_Vesk_Oper"), id);
    // The mirror flag is sent only when UsesMirror is true; otherwise it is null.
    m_record->setParamValue(QStringLiteral("@is_Mirr"),
                            UsesMirror() ? QVariant(flags.mirror) : QVariant());
    m_record->open();
    // An empty result throws before any control is touched, so the frame keeps what it showed
    // before.
    if (m_record->isEmpty())
        throw VeskError(QStringLiteral("Операция не найдена"));

    // For a new operation the direction stays unchosen and must be picked. The creator, the
    // correction flag and the kind are written into the record as returned for id -1.
    if (id == -1) {
        cbDirection->setCurrentIndex(-1);
        cbOtherCurrency->setChecked(false);
        m_record->edit();
        SetField("Correct", flags.correction);
        SetField("is_Mirr", QVariant());
        SetField("id_UserCreator", DM->id_User);
        SetField("OperVid", NewKind());
        m_record->post();
    } else {
        // false keeps the stored distributions and loads the operation's own extra values, not the
        // empty parameters.
        FollowBusiness(false);
        curOper->SetCurrency(FieldValue("Id_CurrencyOper"));
        curSys->SetCurrency(FieldValue("Id_CurrencySys"));
        // An unmatched Koeff gives the settlement text, so findText returns index 0.
        if (m_hasEssence)
            cbEssence->setCurrentIndex(
                cbEssence->findText(EssenceText(FieldValue("Koeff").toLongLong())));
        // The offset box is checked exactly when the record holds a system currency.
        cbOtherCurrency->setChecked(!isNullValue(FieldValue("Id_CurrencySys")));
        // A true OperTypeIn selects index 0, the incoming item. False or null selects index 1.
        cbDirection->setCurrentIndex(FieldValue("OperTypeIn").toBool() ? 0 : 1);
    }
    edPayBasic->setText(FieldValue("Imp_PayBasic").toString());
    edPayAssignment->setText(FieldValue("AccInv_PayAssignment").toString());
    edContract->setText(FieldValue("Contract").toString());
    memComment->setPlainText(FieldValue("OpComment").toString());

    LoadDetails();

    // The source is loaded first and then turned into a new operation. The id becomes -1 and the
    // creator, local date and link are cleared. CopyDetails runs after the post.
    if (flags.copy || flags.correction) {
        m_id = -1;
        m_record->edit();
        SetField("Correct", flags.correction);
        SetField("CreatorFIO", QVariant());
        SetField("id_UserCreator", DM->id_User);
        SetField("DateLocal", QVariant());
        // A copy is an operation of its own: it derives from nothing, unless the editor
        // makes it the shipment of a reservation.
        SetField("id_Vesk_Oper_Ext", QVariant());
        m_record->post();
        CopyDetails();
    }
    // An existing operation is painted right away. A new one or a copy stays unmarked until
    // ValidateObjects sets the flag.
    m_validated = m_id != -1;
    m_loading = false;
    ShowRecordTexts();
    if (flags.readOnly)
        SetReadOnly();
    PaintRequiredInputs();
    pcMain->setCurrentIndex(0);
}

void TfOperVeskBase::SetReadOnly()
{
    TfOperFrame::SetReadOnly();
    // The whole document box, the essence panel and the extra-values frame are disabled together
    // with their children.
    for (QWidget *input : std::initializer_list<QWidget *>{
             btnSrc, btnRepr, cbDirection, curOper, cbOtherCurrency, curSys, gbDocument,
             pnlEssence, fExtDataVal1})
        input->setEnabled(false);
    // The comment is made read-only rather than disabled, so its text can still be scrolled and
    // selected.
    memComment->setReadOnly(true);
    DisableInputs();
}

void TfOperVeskBase::ShowRecordTexts()
{
    if (!m_record->isActive())
        return;
    edSrc->setText(FieldValue("SrcName").toString());
    edRepr->setText(FieldValue("ReprName").toString());
    edBusiness->setText(FieldValue("BusinessName").toString());
    edCorrect->setText(FieldValue("Correct").toBool() ? QStringLiteral("Да")
                                                       : QStringLiteral("Нет"));
    ShowCreation();
}

bool TfOperVeskBase::IsOtherBusiness(const QVariant &business) const
{
    return !sameValue(business, FieldValue("id_business"));
}

// Refills both currency lists for the record's business. If the business changed, it empties the
// distributions and the extra values of the old one. Then it reopens and fills the distribution
// lists, enables them unless read-only, and shows the extra values.
void TfOperVeskBase::FollowBusiness(bool businessChanged)
{
    const QVariant business = FieldValue("id_business");
    curOper->FillCurrencies(business, true, false);
    curSys->FillCurrencies(business, true, false);
    if (businessChanged) {
        // Distributions and extra values belong to a business: none of the old one stays.
        m_record->edit();
        for (const char *name :
             {"id_FormalDistrib", "FormalDistribName", "id_FuncDistrib", "FuncDistribName"})
            SetField(name, QVariant());
        m_record->post();
    }
    // Each list is closed before its parameter is set, so that open fetches the rows for the new
    // business.
    for (ClientDataSet *rows : {m_formal, m_func}) {
        rows->close();
        rows->setParamValue(QStringLiteral("@id_Bsn"), business);
        rows->open();
    }
    fillDistributions();
    const bool editable = !m_flags.readOnly;
    cbFormal->setEnabled(editable);
    cbFunc->setEnabled(editable);
    if (businessChanged)
        fExtDataVal1->Reset();
    showExtraValues(business, businessChanged);
    PaintRequiredInputs();
}

void TfOperVeskBase::showExtraValues(const QVariant &business, bool businessChanged)
{
    const bool allowed = DM->CheckRight(kExtraValuesRight, business);
    pnlEssence->setVisible(allowed);
    fExtDataVal1->setVisible(allowed);
    // The values are listed even while hidden: the save sends every slot, and a slot not
    // listed would be sent empty.
    try {
        // The values of the operation as loaded (a copy's are those of its source); the
        // empty parameters of the business for a new operation or another business.
        const bool empty = businessChanged
            || m_record->fieldByName(QStringLiteral("id_Vesk_Oper"))->isNull();
        fExtDataVal1->Open(empty ? QVariant(-1)
                               : QVariant(m_record->fieldByName(QStringLiteral("id_Vesk_Oper"))
                                              ->value()),
                           business);
    } catch (const VeskError &) {
        // Without the right, a failure to list the values is swallowed, since the hidden frame
        // shows nothing. With the right, the error propagates.
        if (allowed)
            throw;
    }
}

void TfOperVeskBase::fillDistributions()
{
    fillDistribution(cbFormal, m_formal, FieldValue("id_FormalDistrib"));
    fillDistribution(cbFunc, m_func, FieldValue("id_FuncDistrib"));
}

void TfOperVeskBase::fillDistribution(QComboBox *combo, ClientDataSet *rows,
                                      const QVariant &current)
{
    // Blocking signals stops clear and addItem from reaching PaintRequiredInputs while the list is
    // only half built.
    const QSignalBlocker blocker(combo);
    combo->clear();
    // The blank first item carries null data. PushControls then writes null for "no distribution",
    // and PaintRequiredInputs treats index 0 as unfilled.
    combo->addItem(QString(), QVariant());
    // Each item's data is the value of the row's first field, read again at every row the loop
    // visits.
    const Field *key = rows->fields().empty() ? nullptr : rows->field(0);
    for (rows->first(); !rows->eof(); rows->next())
        combo->addItem(rows->fieldByName(QStringLiteral("Name"))->asString(), key->value());
    int index = 0;
    if (!isNullValue(current)) {
        for (int i = 1; i < combo->count(); ++i) {
            // The loop does not stop at a match, so if an id repeats, the last matching item is
            // chosen. A null or unmatched current leaves index 0.
            if (combo->itemData(i).toLongLong() == current.toLongLong())
                index = i;
        }
    }
    combo->setCurrentIndex(index);
}

void TfOperVeskBase::onEssenceChosen()
{
    // Enabling the distributions needs an open record with a business, because their lists come
    // from that business.
    if (m_record->isActive() && !isNullValue(FieldValue("id_business"))) {
        cbFormal->setEnabled(!m_flags.readOnly);
        cbFunc->setEnabled(!m_flags.readOnly);
    }
    PaintRequiredInputs();
}

void TfOperVeskBase::ClearForeignObject()
{
    for (const char *name :
         {"id_Repr", "id_Warehouse_Ext", "id_Manufact_Ext", "ReprName", "id_Acc_Ext"})
        SetField(name, QVariant());
}

// The own side counts as chosen if any of its three ids is set, or if the source edit shows a
// name.
bool TfOperVeskBase::OwnObjectChosen() const
{
    for (const char *name : {"id_Acc", "id_Warehouse", "id_Manufact"}) {
        if (!isNullValue(FieldValue(name)))
            return true;
    }
    return !edSrc->text().isEmpty();
}

bool TfOperVeskBase::ForeignObjectChosen() const
{
    for (const char *name : {"id_Repr", "id_Acc_Ext", "id_Warehouse_Ext", "id_Manufact_Ext"}) {
        if (!isNullValue(FieldValue(name)))
            return true;
    }
    return !edRepr->text().isEmpty();
}

bool TfOperVeskBase::Incoming() const
{
    return cbDirection->currentIndex() == 0;
}

bool TfOperVeskBase::DirectionChosen() const
{
    return cbDirection->currentIndex() >= 0;
}

// Sets m_validated first, so the red marks appear from now on. Pushes the controls so the checks
// read current values. Then it checks direction, own object (only when a message is given) and
// counterpart, in that order. The first failure returns what Fail returns, for that control.
bool TfOperVeskBase::ValidateObjects(const QString &ownMissing)
{
    m_validated = true;
    PushControls();
    if (!DirectionChosen())
        return Fail(cbDirection, QStringLiteral("Не выбран тип операции"));
    if (!ownMissing.isEmpty() && !OwnObjectChosen())
        return Fail(btnSrc, ownMissing);
    if (!ForeignObjectChosen())
        return Fail(btnRepr, QStringLiteral("Не введен получатель"));
    return true;
}

bool TfOperVeskBase::Offsetting() const
{
    return cbOtherCurrency->isChecked();
}

// A blank or whitespace-only edit gives null rather than zero, so an unfilled sum stays null in
// the record.
QVariant TfOperVeskBase::SumOf(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return QVariant();
    return StrToFloatClean(text);
}

void TfOperVeskBase::ShowSum(QLineEdit *edit, const QVariant &value)
{
    edit->setText(isNullValue(value) ? QString() : FormatFloat(QStringLiteral("0.##"),
                                                                value.toDouble()));
}

// Builds an edit with a "..." button and hands the edit back through the reference. The button
// opens a number box prefilled with SumOf and pushes the controls only when the box is accepted.
QWidget *TfOperVeskBase::SumEdit(QLineEdit *&edit, const char *name)
{
    auto *box = new QWidget(this);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(name));
    auto *button = new QToolButton(box);
    button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    QLineEdit *target = edit;
    connect(button, &QToolButton::clicked, this, [this, target] {
        runGuarded([this, target] {
            QVariant value = SumOf(target);
            if (InputNumber(this, QStringLiteral("Сумма"), QStringLiteral("Сумма"), value)) {
                ShowSum(target, value);
                PushControls();
            }
        });
    });
    connect(edit, &QLineEdit::textChanged, this, &TfOperVeskBase::PaintRequiredInputs);
    return box;
}

void TfOperVeskBase::PushControls()
{
    // Does nothing on a closed or empty record, so it is harmless before LoadOperation.
    if (!m_record->isActive() || m_record->isEmpty())
        return;
    m_record->edit();
    const QVariant currency = curOper->CurrencyId();
    SetField("Id_CurrencyOper", currency);
    SetField("CurrencyOperShortName", curOper->CurrencyText());
    // The currency's name follows a changed currency, so that the change list shows it.
    SetField("CurrencyOperName", CurrencyFullName("CurrencyOperName", "Id_CurrencyOper", currency));
    // When offsetting is off, the system currency and its short name are cleared, so no stale
    // offset currency stays behind.
    if (Offsetting()) {
        SetField("Id_CurrencySys", curSys->CurrencyId());
        SetField("CurrencySysShortName", curSys->CurrencyText());
    } else {
        SetField("Id_CurrencySys", QVariant());
        SetField("CurrencySysShortName", QVariant());
    }
    SetField("OperTypeIn", Incoming());
    // Koeff is written only when this frame uses the essence and an item is chosen. Index 1 gives
    // 1, index 2 gives -1 and index 0 gives 0.
    if (m_hasEssence && cbEssence->currentIndex() >= 0) {
        const qint64 koeff = cbEssence->currentIndex() == 1 ? 1
            : cbEssence->currentIndex() == 2                ? -1
                                                            : 0;
        SetField("Koeff", koeff);
        SetField("KoeffName", cbEssence->currentText());
    }
    SetField("id_FormalDistrib", cbFormal->currentData());
    SetField("id_FuncDistrib", cbFunc->currentData());
    PushText(*m_record, "FormalDistribName", cbFormal->currentText());
    PushText(*m_record, "FuncDistribName", cbFunc->currentText());
    PushText(*m_record, "Imp_PayBasic", edPayBasic->text());
    PushText(*m_record, "AccInv_PayAssignment", edPayAssignment->text());
    PushText(*m_record, "Contract", edContract->text());
    PushText(*m_record, "OpComment", memComment->toPlainText());
    PushOwn();
    m_record->post();
}

bool TfOperVeskBase::SaveOperation()
{
    // PrepareSave runs before the change test, so any values it writes count as changes.
    PrepareSave();
    if (!HasChanges())
        return true;
    SaveVeskOperation(m_id, *m_record, DetailRows(), fExtDataVal1);
    // The change logs are merged only after SaveVeskOperation returns, so a later HasChanges sees
    // the saved state as unchanged.
    m_record->mergeChangeLog();
    fExtDataVal1->cdsExtData()->mergeChangeLog();
    return true;
}

bool TfOperVeskBase::DetailChanges() const
{
    // Detail changes here mean changes to the extra values. A closed dataset counts as unchanged.
    return fExtDataVal1->cdsExtData()->isActive()
        && fExtDataVal1->cdsExtData()->changeCount() > 0;
}

void TfOperVeskBase::PaintRequiredInputs()
{
    if (m_loading)
        return;
    // A blank input is marked only when m_validated is set; otherwise each control is unmarked.
    const bool paint = m_validated;
    auto required = [paint](QWidget *control, bool empty) {
        PaintRequired(control, paint && empty);
    };
    // A disabled distribution is never required. An enabled one counts as blank at index 0 (the
    // empty item) or at -1.
    required(cbFormal, cbFormal->isEnabled() && cbFormal->currentIndex() <= 0);
    required(cbFunc, cbFunc->isEnabled() && cbFunc->currentIndex() <= 0);
    required(cbDirection, cbDirection->currentIndex() < 0);
    required(edRepr, !ForeignObjectChosen());
    PaintOwnRequired();
}

QVariant TfOperVeskBase::CurrencyFullName(const char *nameField, const char *idField,
                                          const QVariant &id) const
{
    const Field *name = m_record->fieldByName(QString::fromLatin1(nameField));
    // A null id gives a null name. A currency equal to the record's old one returns the old name
    // with no server call.
    if (isNullValue(id))
        return QVariant();
    if (sameValue(id, m_record->fieldByName(QString::fromLatin1(idField))->oldValue()))
        return name->oldValue();
    // The change list names the old and the new currency alike: both by their full names.
    QVariantList args{id, QVariant(), QVariant(), QVariant()};
    // CurByID gets four arguments. When it returns 1, the name is taken from the second argument;
    // any other result gives null.
    if (DM->connection().call(QStringLiteral("CurByID"), args).toInt() == 1)
        return args.value(1);
    return QVariant();
}

QStringList TfOperVeskBase::SettlementChangeList()
{
    QStringList list;
    ListChanges(list, {{"Correct", QStringLiteral("Коррекция")},
                       {"SrcName", QStringLiteral("Счет")},
                       {"ReprName", QStringLiteral("Получатель")},
                       {"BusinessName", QStringLiteral("Бизнес")},
                       {"PriceOper", QStringLiteral("Сумма")},
                       {"CurrencyOperName", QStringLiteral("Валюта")}});
    // Offset sums and currencies are listed only while offsetting is on.
    if (Offsetting())
        ListChanges(list, {{"SummSys", QStringLiteral("Зачетная сумма")},
                           {"CurrencySysName", QStringLiteral("Зачетная валюта")}});
    ListChanges(list, {{"FormalDistribName", QStringLiteral("Формальное распределение")},
                       {"FuncDistribName", QStringLiteral("Функциональное распределение")}});
    // false is passed for Koeff, unlike the other fields listed here.
    ListChanges(list, {{"Koeff", QStringLiteral("Суть операции")}}, false);
    return list;
}

void TfOperVeskBase::ListChanges(QStringList &list,
                                 const QList<QPair<const char *, QString>> &fields,
                                 bool withValues)
{
    for (const auto &[field, label] : fields)
        ListFieldChange(*m_record, QString::fromLatin1(field), label, QStringLiteral("0.##"),
                        withValues, list);
}

} // namespace vesk
