/*
 * A dialog around the system objects browser frame that lets the user pick one object of the kinds
 * in a KindSet, plus the entry functions that open the frame and read the choice back. The frame's
 * currentChanged signal drives updateState, which refreshes the lower label and enables OK only
 * while the frame can accept. Double-clicks reach eventFilter through every object grid's
 * viewport. Callers build the dialog, open its frame for a function or for one business, and then
 * run it; fill copies the focused object into the caller's record only on acceptance.
 */
#include "VeskSelectorUn.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "fObjList.h"
#include "frVeskEntFrame.h"
#include "VeskGrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TVeskSelectorUn::TVeskSelectorUn(KindSet kinds, QWidget *parent) : QDialog(parent), m_kinds(kinds)
{
    setObjectName(QStringLiteral("VeskSelectorUn"));
    setWindowTitle(QStringLiteral("Объекты системы"));
    resize(800, 500);
    m_upper = new QLabel(prompt(kinds), this);
    m_upper->setObjectName(QStringLiteral("lbUpper"));
    m_frame = new TfVeskEntFrame(this);
    m_lower = new QLabel(this);
    m_lower->setObjectName(QStringLiteral("lbLower"));
    auto *buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_upper);
    layout->addWidget(m_frame, 1);
    layout->addWidget(m_lower);
    layout->addWidget(buttons);
    connect(m_frame, &TfVeskEntFrame::currentChanged, this, &TVeskSelectorUn::updateState);
    // A double-click in the grid of the current kind chooses its object.
    for (VeskGrid *grid : m_frame->objectGrids())
        grid->viewport()->installEventFilter(this);
    // Sets the label and button before the frame is opened, so the dialog starts with "Ничего не
    // выбрано" and OK disabled.
    updateState();
    m_layout = KeepFormLayout(this);
}

QString TVeskSelectorUn::prompt(KindSet kinds)
{
    const QList<std::pair<int, QString>> words{
        {KindAccounts, QStringLiteral("счет")},
        {KindWarehouses, QStringLiteral("склад")},
        {KindManufacts, QStringLiteral("производство")},
        {KindContractors, QStringLiteral("конитрагента")},
        {KindRepresentative, QStringLiteral("представителя")},
        {KindGoods, QStringLiteral("товар")}};
    QStringList chosen;
    // Words follow the fixed order of the list, not the order of the set. For example, goods and
    // warehouses give "склад" then "товар".
    for (const auto &[kind, word] : words) {
        if (hasKind(kinds, kind))
            chosen << word;
    }
    QString text = QStringLiteral("Выберите ");
    // The last two words are joined by " или " and the others by commas. Three kinds give
    // "Выберите счет, склад или товар", and an empty set gives "Выберите ".
    for (int i = 0; i < chosen.size(); ++i) {
        if (i > 0)
            text += i == chosen.size() - 1 ? QStringLiteral(" или ") : QStringLiteral(", ");
        text += chosen[i];
    }
    return text;
}

QString TVeskSelectorUn::chosenText() const
{
    if (!m_frame->CanAccept())
        return QStringLiteral("Ничего не выбрано");
    QString what;
    switch (m_frame->CurrentKind()) {
    case KindAccounts:
        what = QStringLiteral("Выбран счет");
        break;
    case KindWarehouses:
        what = QStringLiteral("Выбран склад");
        break;
    case KindManufacts:
        what = QStringLiteral("Выбрано производство");
        break;
    case KindContractors:
        what = QStringLiteral("Выбран контрагент");
        break;
    // The single and plural representative kinds share one wording.
    case KindRepresentative:
    case KindRepresentatives:
        what = QStringLiteral("Выбран представитель");
        break;
    // Any kind not named above, goods among them, reads as goods.
    default:
        what = QStringLiteral("Выбран товар");
        break;
    }
    return what + QLatin1Char(' ') + m_frame->CurrentObjName();
}

void TVeskSelectorUn::updateState()
{
    m_lower->setText(chosenText());
    m_ok->setEnabled(m_frame->CanAccept());
}

void TVeskSelectorUn::fill(TSelectedObj &selected) const
{
    selected.ObjId = m_frame->CurrentObjId();
    selected.ObjName = m_frame->CurrentObjName();
    selected.Kind = m_frame->CurrentKind();
    const QVariant business = m_frame->CurrentBsnId();
    // The frame reports -1 when no node is current; the record gets a null business instead.
    selected.BsnId = business.toInt() == -1 ? QVariant() : business;
    selected.BsnName = m_frame->CurrentBsnName();
    // Parent fields are written only for a single representative. For other kinds the record keeps
    // whatever parent it held before.
    if (selected.Kind == KindRepresentative) {
        selected.ParentName = m_frame->CurrentParentName();
        selected.ParentId = m_frame->CurrentParentId();
    }
    // An empty parent name becomes null, so callers can test the name with isNull.
    if (selected.ParentName.toString().isEmpty())
        selected.ParentName = QVariant();
}

bool TVeskSelectorUn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        VeskGrid *grid = m_frame->currentGrid();
        // The double-click counts only on the viewport of the grid that is shown for the current
        // kind, and only while something acceptable is focused. It is then consumed so the grid
        // does not act on it too.
        if (grid && watched == grid->viewport() && m_frame->CanAccept()) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

bool runSelector(TVeskSelectorUn &dialog, TSelectedObj &selected)
{
    // CanAccept is asked again after exec, so an accepted dialog whose focus was lost returns
    // false without touching the record.
    if (Dialogs::exec(dialog) != QDialog::Accepted || !dialog.frame()->CanAccept())
        return false;
    dialog.fill(selected);
    return true;
}

} // namespace

bool SelectSysObject(const QVariant &funcCode, TSelectedObj &selected, const QVariant &goodsBlocked,
                     KindSet kinds, int, quint8)
{
    TVeskSelectorUn dialog(kinds);
    // The pages open for editing on this path, whatever the caller asked.
    dialog.frame()->OpenForFunction(selected, funcCode, goodsBlocked, kinds, false);
    return runSelector(dialog, selected);
}

bool SelectSysObjectOfBsn(int business, TSelectedObj &selected, const QVariant &goodsBlocked,
                          KindSet kinds, int warehouse, bool selectionMode)
{
    // -1 means no particular business, so the call goes to the every-business path with a null
    // function code.
    if (business == -1)
        return SelectSysObject(QVariant(), selected, goodsBlocked, kinds, warehouse, 0);
    TVeskSelectorUn dialog(kinds);
    // The warehouse is stored in the frame before the tree is built, so a goods page opened during
    // the build is already limited to it.
    dialog.frame()->OpenForBsnFiltered(selected, business, goodsBlocked, kinds, selectionMode,
                                       warehouse);
    return runSelector(dialog, selected);
}

} // namespace vesk
