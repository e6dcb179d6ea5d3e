/*
 * Holds the fixed traits of the three simple object lists and returns them by kind. Each set is a
 * function-local static, so the references live for the whole program and nothing is copied. Each
 * list finds its group tree through groupKind, whose traits come from groupTreeTraits.
 */
#include "ObjectListKind.h"

namespace vesk {

const ObjectListTraits &objectListTraits(ObjectListKind kind)
{
    // The initialisers are positional and must keep ObjectListTraits' member order. Accounts is
    // the only list that passes the user, needs a group for restricted users, re-reads the list on
    // delete and has a card. Its delete is not on the toolbar, and its first column is labelled by
    // account rather than by name.
    static const ObjectListTraits accounts{"TfAccList",
                                           "cdsAccs",
                                           "dsAccList",
                                           "id_Acc",
                                           "id_Acc_Group",
                                           GroupTreeKind::Accounts,
                                           "Счет",
                                           true,
                                           "UNSel_AccBsn",
                                           2,
                                           "Новый счет - бизнес ",
                                           "Счет",
                                           "Vesk_Acc_Add",
                                           "Vesk_Acc_Edit",
                                           true,
                                           false,
                                           true,
                                           false,
                                           true};
    // Warehouses and manufacts share every flag except setGroupNeedsEditing. Only manufacts set
    // it, so for warehouses "Поместить в группу" stays available in selection mode.
    static const ObjectListTraits warehouses{"TfWHList",
                                             "cdsWareHouses",
                                             "dsWHList",
                                             "id_Warehouse",
                                             "id_Warehouse_Group",
                                             GroupTreeKind::Warehouses,
                                             "Наименование",
                                             false,
                                             "UNSel_WHBsn",
                                             3,
                                             "Новый склад - бизнес ",
                                             "Склад",
                                             "Vesk_WH_Add",
                                             "Vesk_WH_Edit",
                                             false,
                                             true,
                                             false,
                                             false,
                                             false};
    // Manufacts, like warehouses, put delete on the toolbar, and on delete they do not only
    // re-read the list.
    static const ObjectListTraits manufacts{"TfManufactList",
                                            "cdsManufacts",
                                            "dsMNList",
                                            "id_Manufact",
                                            "id_Manufact_Group",
                                            GroupTreeKind::Manufacts,
                                            "Наименование",
                                            false,
                                            "UNSel_ManufBsn",
                                            4,
                                            "Новое производство - бизнес ",
                                            "Производство",
                                            "Vesk_MN_Add",
                                            "Vesk_MN_Edit",
                                            false,
                                            true,
                                            false,
                                            true,
                                            false};
    switch (kind) {
    case ObjectListKind::Accounts:
        return accounts;
    case ObjectListKind::Warehouses:
        return warehouses;
    case ObjectListKind::Manufacts:
        // Manufacts breaks out to the final return, which also serves any value outside the enum.
        break;
    }
    return manufacts;
}

} // namespace vesk
