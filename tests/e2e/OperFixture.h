#pragma once

#include "ClientDataSet.h"
#include "ShellFixture.h"
#include "OperVeskDialog.h"
#include "SelectedObj.h"
#include "ServerConnection.h"
#include "VeskGridEh.h"
#include "VeskSelectorUn.h"
#include "fWare.h"
#include "fObjList.h"
#include "fReprListVesk.h"
#include "frVeskEntFrame.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include "uDM.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace vesk::test {

using Script = ScriptedDialogs::DialogScript;

// Demo objects of the first business the operation cases use.
namespace demo {
constexpr int North = 1;
constexpr int East = 2;
constexpr int SberAccount = 1;   // "Расчетный счет в Сбербанке"
constexpr int OfficeCash = 2;    // "Касса офиса"
constexpr int MainWarehouse = 1; // "Главный склад"
constexpr int Romashka = 3;      // representative "ООО \"Ромашка\""
constexpr int Kuznetsov = 4;     // representative "Кузнецов Игорь Николаевич"
constexpr int AlmatyWarehouse = 4;
constexpr int Altyn = 7;         // representative of the second business
constexpr int Rouble = 1;
constexpr int Dollar = 3;
constexpr int OffsetPaper65 = 4; // goods in kg, a pack of 25 kg
constexpr int OffsetPaper120 = 6; // goods in kg without further measures
constexpr int Pack = 4;          // measure "уп"
constexpr int VisaedFin = 19;
constexpr int OpenOffset = 20;
constexpr int OpenEmpty = 21;
constexpr int OpenWare = 7;
constexpr int OpenReservation = 10; // nothing of it shipped yet
} // namespace demo

// Answers a system object selector with one object, found as a user finds it: the kind's
// node of the business in the tree, then the object in its list (goods by their bar code).
inline Script pick(quint8 kind, int business, qint64 id)
{
    return [=](QDialog &dialog) {
        auto &selector = static_cast<TVeskSelectorUn &>(dialog);
        TfVeskEntFrame *frame = selector.frame();
        QTreeWidgetItemIterator it(frame->tree());
        for (; *it; ++it) {
            frame->tree()->setCurrentItem(*it);
            if (frame->CurrentKind() == kind && frame->CurrentBsnId().toInt() == business)
                break;
        }
        if (!*it)
            return int(QDialog::Rejected);
        if (kind == KindGoods) // the demo goods carry codes made of business and id
            frame->goods()->SearchByCode(QStringLiteral("%1-1-%2")
                                             .arg(business, 3, 10, QLatin1Char('0'))
                                             .arg(id, 5, 10, QLatin1Char('0')));
        else if (kind == KindRepresentatives)
            frame->representatives()->LocateRepresentative(id);
        else if (frame->list(kind))
            frame->list(kind)->OpenObjectList(business, false, false, true, id);
        if (!frame->CanAccept() || frame->CurrentObjId().toLongLong() != id) {
            qWarning() << "not found:" << kind << id << frame->CurrentObjId();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    };
}

// Types a value into a cell of a grid the way a user does: the cell's editor, then Enter.
inline bool typeIntoCell(QAbstractItemView *grid, int row, int column, const QString &text)
{
    // Editors closed before linger hidden until they are deleted: the open one is shown.
    const auto openEditor = [grid]() -> QLineEdit * {
        for (QLineEdit *each : grid->viewport()->findChildren<QLineEdit *>()) {
            if (each->isVisibleTo(grid->viewport()))
                return each;
        }
        return nullptr;
    };
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    // The cell may already be in edit, as a new line's quantity is.
    if (!openEditor())
        grid->edit(index);
    QLineEdit *editor = openEditor();
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits its text once the key has been handled, as it does for a user.
    QCoreApplication::processEvents();
    return true;
}

// Rows of a provider as the server answers them now, field name -> value.
inline QList<QVariantMap> providerRows(const QString &provider, const QList<Param> &params)
{
    ClientDataSet rows;
    rows.setConnection(&DM->connection());
    rows.setProviderName(provider);
    rows.setParams(params);
    rows.open();
    QList<QVariantMap> result;
    for (rows.first(); !rows.eof(); rows.next()) {
        QVariantMap row;
        for (const auto &field : rows.fields())
            row.insert(field->fieldName(), field->value());
        result << row;
    }
    return result;
}

inline QVariantMap savedOperation(int id)
{
    const QList<QVariantMap> rows = providerRows(
        QStringLiteral("dsVeskProp"),
        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
         {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id},
         {QStringLiteral("@is_Mirr"), FieldType::Boolean, false}});
    return rows.value(0);
}

inline QList<QVariantMap> savedLines(int id)
{
    return providerRows(QStringLiteral("dsVeskWare"),
                        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                         {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id}});
}

inline QList<QVariantMap> savedExtraValues(int id)
{
    return providerRows(QStringLiteral("dsExtData"),
                        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                         {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id},
                         {QStringLiteral("@id_business"), FieldType::Integer, {}}});
}

inline bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace vesk::test
